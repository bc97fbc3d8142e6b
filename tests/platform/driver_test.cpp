/*
 * Runs the driver calls against a headless platform: screenshots read back from disk, the display
 * tree parsed from its JSON dump, and frames stepped between repeated starts and shutdowns. The
 * fixture has already started the platform when a test body begins, so a test calls start again
 * only for another window size or after shutting down itself. Images written earlier stay loadable
 * across those restarts.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <nlohmann/json.hpp>

#include "platform/render.h"
#include "tests/support/platform.h"

using namespace platform;
using testing_platform::PlatformTest;
using testing_platform::Rgba;

using Driver = PlatformTest;

TEST_F(Driver, ScreenshotWritesThePngOfTheFrame) {
  start(960, 640);
  auto r = newRect(nullptr, 240, 160, 100, 100);
  r->setFillColor({0, 1, 0, 1});
  const auto file = assets_ / "shot.png";
  ASSERT_TRUE(driver::screenshot(file));
  SDL_Surface* loaded = IMG_Load(file.string().c_str());
  ASSERT_NE(loaded, nullptr);
  SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  EXPECT_EQ(s->w, 960);
  EXPECT_EQ(s->h, 640);
  // Row 320, column 480, four bytes a pixel: the rectangle's centre (240, 160) at two device
  // pixels a unit.
  const auto* mid = static_cast<const unsigned char*>(s->pixels) + 320 * s->pitch + 480 * 4;
  EXPECT_EQ(mid[0], 0);
  EXPECT_EQ(mid[1], 255);
  const auto* corner = static_cast<const unsigned char*>(s->pixels);
  EXPECT_EQ(corner[1], 0);
  SDL_FreeSurface(s);
  EXPECT_FALSE(driver::screenshot("/nonexistent-dir/x/shot.png"));
}

TEST_F(Driver, AScreenshotThatCannotBeWrittenWholeFailsAndLeavesNoFile) {
  start(960, 640);
  const auto file = assets_ / "shot.png";
  // Not one byte fits, as on a full disk; the limit's signal is ignored so that the writes
  // report it instead.
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit none = old;
  // Only the soft limit drops; the hard one stays, so the process may raise it back afterwards.
  none.rlim_cur = 0;
  auto* previous = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &none), 0);
  // The result is kept and checked later, since until the limit is restored no regular file can
  // grow, a redirected test log included.
  const bool written = driver::screenshot(file);
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, previous);
  EXPECT_FALSE(written);
  EXPECT_FALSE(std::filesystem::exists(file)) << "a part of a screenshot was left";

  // A device that is always full: the failure is reported, the device left alone.
  if (std::filesystem::exists("/dev/full")) {
    EXPECT_FALSE(driver::screenshot("/dev/full"));
    // Unlike the regular file above, which must be gone, the device node has to survive the failed
    // write.
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
  }
}

TEST_F(Driver, DumpListsTheTreeInDrawingOrder) {
  writeSolid("box.png", 4, 4, {255, 0, 0, 255});
  auto g = newGroup(nullptr);
  g->name = "scene";
  auto img = newImageRect(g.get(), "box.png", 10, 10);
  img->x = 12.5f;
  img->rotation = 30;
  img->xScale = -1;
  auto r = newRect(g.get(), 1, 2, 3, 4);
  // A hidden object is still listed in the dump, with its flag.
  r->isVisible = false;
  // 0.25, like 12.5 above, is exact in binary, so it compares equal after the trip through JSON.
  r->alpha = 0.25f;
  const auto j = nlohmann::json::parse(driver::dumpTree());
  const auto& scene = j["stage"]["children"][0];
  EXPECT_EQ(scene["kind"], "group");
  EXPECT_EQ(scene["name"], "scene");
  ASSERT_EQ(scene["children"].size(), 2u);
  EXPECT_EQ(scene["children"][0]["kind"], "image");
  EXPECT_EQ(scene["children"][0]["image"], "box.png");
  EXPECT_EQ(scene["children"][0]["x"], 12.5);
  EXPECT_EQ(scene["children"][0]["rotation"], 30);
  EXPECT_EQ(scene["children"][0]["xScale"], -1);
  EXPECT_EQ(scene["children"][1]["kind"], "rect");
  EXPECT_EQ(scene["children"][1]["isVisible"], false);
  EXPECT_EQ(scene["children"][1]["alpha"], 0.25);
  EXPECT_TRUE(j["alerts"].is_array());
}

TEST_F(Driver, InitAndShutdownRepeatAndFreeEverything) {
  writeSolid("box.png", 8, 8, {255, 0, 0, 255});
  for (int i = 0; i < 3; ++i) {
    start(480 + i * 240, 320 + i * 160);
    // Only a weak reference is kept, so the image expires once shutdown lets go of the stage's
    // objects.
    std::weak_ptr<Image> img = newImageRect(nullptr, "box.png", 10, 10);
    EXPECT_GT(Texture::liveBytes(), 0u);
    driver::stepFrames(2);
    platform::shutdown();
    EXPECT_FALSE(platform::initialized());
    EXPECT_TRUE(img.expired());
    EXPECT_EQ(stage().numChildren(), 0u);
  }
  start(480, 320);
}

TEST_F(Driver, ImageHeldPastShutdownIsHarmless) {
  writeSolid("box.png", 8, 8, {255, 0, 0, 255});
  auto img = newImageRect(nullptr, "box.png", 10, 10);
  platform::shutdown();
  // The held image keeps its Texture object, but the SDL texture inside went with the renderer.
  EXPECT_EQ(img->texture()->sdl(), nullptr);
  start(480, 320);
  stage().insert(img);
  driver::stepFrames(1);  // draws nothing for it, and does not crash
  img.reset();
}
