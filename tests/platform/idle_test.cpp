// A window whose picture would not change is not drawn again: a frame is presented only when
// something that shows has changed since the frame presented last.

#include "platform/display.h"
#include "platform/runtime.h"
#include "platform/transition.h"
#include "tests/support/platform.h"

namespace {

using testing_platform::PlatformTest;
using testing_platform::Rgba;

// The desktop's frames, in an offscreen window.
class IdleWindow : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    platform::shutdown();
    // The GPU drivers that an accelerated renderer loads keep allocations of their own until
    // the process ends; presenting is decided the same way on the software renderer.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    platform::init({.headless = false,
                    .windowWidth = 480,
                    .windowHeight = 320,
                    .assetDir = assets_,
                    .prefsDir = prefs_,
                    .audio = false});
  }
  // Frames presented by the next n display frames.
  std::uint64_t presentedOver(int n) {
    const auto before = platform::framesPresented();
    for (int i = 0; i < n; ++i) platform::stepFrame();
    return platform::framesPresented() - before;
  }
};

TEST_F(IdleWindow, OnlyAChangeThatShowsPresentsAFrame) {
  writeSolid("box.png", 8, 8, {255, 0, 0, 255});
  writeSolid("cover.png", 8, 8, {0, 0, 255, 255});
  auto box = platform::newImageRect(nullptr, "box.png", 40, 40);
  box->x = 100;
  box->y = 100;
  auto under = platform::newImageRect(nullptr, "box.png", 10, 10);
  under->x = 300;
  under->y = 160;
  auto cover = platform::newImageRect(nullptr, "cover.png", 80, 80);
  cover->x = 300;
  cover->y = 160;
  auto label = platform::newText(nullptr, "Puzzle", 240, 280, "system", 20);
  EXPECT_EQ(presentedOver(1), 1u) << "the first frame";
  EXPECT_EQ(presentedOver(30), 0u) << "a second of nothing";

  struct Case {
    const char* name;
    std::function<void()> change;
    std::uint64_t presented;
  };
  const std::vector<Case> cases = {
      {"moved", [&] { box->x += 1; }, 1},
      {"faded", [&] { box->alpha = 0.5f; }, 1},
      {"tinted",
       [&] {
         box->tint = {0.5f, 1, 1, 1};
       },
       1},
      {"hidden", [&] { box->isVisible = false; }, 1},
      {"shown again", [&] { box->isVisible = true; }, 1},
      {"moved and moved back", [&] { box->x += 5, box->x -= 5; }, 0},
      {"raised above the others", [&] { box->toFront(); }, 1},  // the order is part of the picture
      {"moved under an opaque cover", [&] { under->x += 3; }, 0},
      {"a new text of the same length", [&] { label->setText("Puzzel"); }, 1},
      {"a new image in the same place",
       [&] { platform::newImageRect(nullptr, "cover.png", 80, 80)->x = -1000; }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    EXPECT_EQ(presentedOver(5), c.presented);
  }
}

TEST_F(IdleWindow, ARunningTransitionPresentsEveryFrameAndThenStops) {
  writeSolid("box.png", 8, 8, {255, 0, 0, 255});
  auto box = platform::newImageRect(nullptr, "box.png", 40, 40);
  presentedOver(1);
  platform::transition::to(box, {.x = 400.0f, .timeMs = 500});
  EXPECT_EQ(presentedOver(15), 15u);
  EXPECT_LE(presentedOver(10), 1u);  // the end value may land a frame late
  EXPECT_EQ(presentedOver(10), 0u);
}

TEST_F(IdleWindow, TheFrameShownIsTheFrameDrawn) {
  // After frames that were not presented, a screenshot still draws what the tree holds.
  writeSolid("box.png", 8, 8, {0, 255, 0, 255});
  auto box = platform::newImageRect(nullptr, "box.png", 480, 320);
  box->x = 240;
  box->y = 160;
  presentedOver(10);
  box->tint = {1, 0, 0, 1};
  presentedOver(3);
  const auto shot = assets_ / "shot.png";
  ASSERT_TRUE(platform::driver::screenshot(shot));
  SDL_Surface* read = IMG_Load(shot.string().c_str());
  ASSERT_NE(read, nullptr);
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(read, SDL_PIXELFORMAT_RGBA32, 0);
  const auto* p = static_cast<const unsigned char*>(rgba->pixels) + 160 * rgba->pitch + 240 * 4;
  EXPECT_EQ(p[1], 0);  // green, tinted red: black
  SDL_FreeSurface(rgba);
  SDL_FreeSurface(read);
}

}  // namespace
