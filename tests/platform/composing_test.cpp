// Layers composed over the frames to come, off them: on the desktop and on the virtual clock,
// drawn by a worker from copies of their texels or drawn on one frame and read on the next, the
// image made is pixel for pixel the one composed at once; it comes on the same frame on every
// machine on the virtual clock; layers that change meanwhile, or a handle let go, leave nothing.

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/display.h"
#include "platform/render.h"
#include "platform/texture.h"
#include "tests/support/platform.h"

namespace {

using testing_platform::PlatformTest;
using testing_platform::Rgba;

// On the virtual clock, or in a window of the desktop loop's own, where nothing waits.
class Composing : public PlatformTest {
 protected:
  Composing() : PlatformTest(960, 640) {}

  platform::Options options() override {
    platform::Options o = PlatformTest::options();
    if (!windowed_) return o;
    o.headless = false;
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");  // a window nobody sees
    return o;
  }
  void startWindowed(bool windowed, bool onAFrame = false) {
    windowed_ = windowed;
    // SDL forgets its hints when it quits: down first, so that the window's are the ones used.
    platform::shutdown();
    start(options());
    platform::detail::setComposingOnWorkers(!onAFrame);
  }
  void TearDown() override {
    platform::detail::setComposingOnWorkers(true);
    PlatformTest::TearDown();
  }

  // A board as a puzzle has one: a background, a faint picture and an outline, made at this
  // window's 2 pixels a unit, so drawn one to one (the outline fading its own alpha) unless
  // scaled; with a fill too when asked.
  platform::GroupPtr board(bool withFill, float scale = 1) {
    constexpr int w = 120 * 2, h = 90 * 2;
    writeImage("back@2x.png", w, h, [](int x, int y) { return Rgba{20 + x / 2, 30 + y / 2, 90, 255}; });
    writeImage("faint@2x.png", w, h, [](int x, int y) {
      return Rgba{(x * 9) % 256, (y * 13) % 256, 40, 255};
    });
    writeImage("lines@2x.png", w, h, [](int x, int y) {
      return x % 10 == 0 || y % 11 == 0 ? Rgba{240, 240, 240, 200} : Rgba{0, 0, 0, 0};
    });
    auto group = platform::newGroup(nullptr);
    for (const auto& [file, alpha] :
         {std::pair{"back.png", 1.0f}, {"faint.png", 0.3f}, {"lines.png", 0.6f}}) {
      auto image = platform::newImageRect(group.get(), file, 120 * scale, 90 * scale);
      image->x = 240;
      image->y = 160;
      image->alpha = alpha;
    }
    if (withFill) {
      auto fill = platform::newRect(group.get(), 200, 150, 60, 40);
      fill->setFillColor({0.9f, 0.2f, 0.1f, 1});
      fill->alpha = 0.5f;
    }
    return group;
  }

  // The frame as the window shows it, its colours alone.
  std::vector<unsigned char> colours() {
    platform::detail::drawFrame();
    SDL_Renderer* r = platform::renderer().sdl();
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(r, &w, &h);
    std::vector<unsigned char> rgba(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    EXPECT_EQ(SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), w * 4), 0);
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 0;
    return rgba;
  }

  // Steps the making once a frame until it has come to something or nothing; the image and the
  // steps it took.
  std::pair<std::shared_ptr<platform::Image>, int> made(platform::ComposingImage& making) {
    for (int steps = 1; steps <= 2000; ++steps) {
      if (auto image = making.step()) return {image, steps};
      if (!making.active()) return {nullptr, steps};
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ADD_FAILURE() << "the image was never made";
    return {nullptr, 0};
  }

  bool windowed_ = false;
};

TEST_F(Composing, MakesThePixelsComposingAtOnceMakes) {
  struct Case {
    const char* name;
    bool windowed, onAFrame;
    float scale;
    int headlessSteps;  // on the virtual clock, the step it comes on
  };
  const Case cases[] = {
      {"drawn by a worker, on the virtual clock", false, false, 1, 1},
      {"drawn on a frame and read on the next, on the virtual clock", false, true, 1, 2},
      {"drawn by a worker, in a window", true, false, 1, 0},
      {"drawn scaled by a worker, in a window", true, false, 0.75f, 0},
      {"drawn on a frame and read on the next, in a window", true, true, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    startWindowed(c.windowed, c.onAFrame);
    auto group = board(c.onAFrame, c.scale);
    // Drawn first, as a puzzle's layers are in its fade: a part drawn smaller for two frames
    // has its version made, so that both images are made from the same texels.
    for (int i = 0; i < 2; ++i) colours();
    auto atOnce = platform::newComposedImage(nullptr, *group);
    group->isVisible = false;
    const auto want = colours();
    atOnce->removeSelf();
    group->isVisible = true;

    const auto textures = platform::Texture::liveCount();
    auto making = platform::startComposing(nullptr, {group});
    EXPECT_TRUE(making.active());
    const auto [image, steps] = made(making);
    ASSERT_NE(image, nullptr);
    if (c.headlessSteps > 0) {
      EXPECT_EQ(steps, c.headlessSteps);
    }
    EXPECT_FALSE(making.active());
    EXPECT_EQ(making.step(), nullptr) << "an image is made once";
    EXPECT_EQ(platform::Texture::liveCount(), textures + 1);
    EXPECT_EQ(image->parent(), &platform::stage());
    group->isVisible = false;
    EXPECT_TRUE(colours() == want) << "the image made over frames draws otherwise than the one made at once";
  }
}

// What the layers draw is taken when the making starts: if it is not what they draw once the
// image is made, nothing is made of it.
TEST_F(Composing, LayersThatChangeMeanwhileComeToNothing) {
  struct Case {
    const char* name;
    void (*change)(platform::Group& board);
  };
  const Case cases[] = {
      {"a layer moved", [](platform::Group& b) { b.children()[1]->x += 3; }},
      {"a layer faded", [](platform::Group& b) { b.children()[2]->alpha = 0.5f; }},
      {"a layer hidden", [](platform::Group& b) { b.children()[0]->isVisible = false; }},
  };
  for (const bool windowed : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (windowed ? ", in a window" : ", on the virtual clock"));
      startWindowed(windowed);
      auto group = board(false);
      const auto textures = platform::Texture::liveCount();
      auto making = platform::startComposing(nullptr, {group});
      c.change(*group);
      const auto [image, steps] = made(making);
      EXPECT_EQ(image, nullptr);
      EXPECT_FALSE(making.active());
      EXPECT_EQ(platform::Texture::liveCount(), textures);
    }
  }
}

// A making let go of, its worker still busy or its target drawn, stops without an image; one
// whose layers have gone meanwhile makes nothing; one still being made when the platform goes
// down is let go of after it.
TEST_F(Composing, LetGoOrLeftWithoutItsLayersItMakesNothing) {
  for (const bool onAFrame : {false, true}) {
    SCOPED_TRACE(onAFrame ? "drawn on a frame" : "drawn by a worker");
    startWindowed(true, onAFrame);
    auto group = board(onAFrame);
    const auto textures = platform::Texture::liveCount();
    { auto dropped = platform::startComposing(nullptr, {group}); }
    auto outlived = platform::startComposing(nullptr, {group});
    auto orphaned = platform::startComposing(nullptr, {group});
    group->removeAll();
    EXPECT_EQ(made(orphaned).first, nullptr);
    EXPECT_LT(platform::Texture::liveCount(), textures) << "the layers' textures went with them";
    platform::shutdown();
  }
}

TEST_F(Composing, WhatCannotBeComposedAtOnceCannotBeOverFramesEither) {
  auto empty = platform::newGroup(nullptr);
  EXPECT_THROW(platform::startComposing(nullptr, {empty}), platform::LoadError);
}

}  // namespace
