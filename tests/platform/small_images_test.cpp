// An image drawn at less than half its pixels is drawn from a smaller version made by
// averaging: fine detail turns to its average colour instead of whichever pixel the sampling
// happens to land on. One drawn a little larger is copied from a version made once to the
// pixels it covers, which the software renderer would otherwise scale it to in every frame.

#include <cmath>
#include <cstring>

#include "platform/display.h"
#include "platform/render.h"
#include "platform/scenes.h"
#include "tests/support/frame.h"
#include "tests/support/platform.h"

namespace {

using testing_platform::PlatformTest;
using testing_platform::Rgba;

class SmallImages : public PlatformTest {};

TEST_F(SmallImages, FineDetailDrawnSmallIsItsAverage) {
  // One-pixel stripes of white and blue: their average is a light blue (a pixel that covers
  // two and a half stripes may hold a little more of one).
  writeImage("stripes.png", 256, 256, [](int x, int) {
    return x % 2 ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 255, 255};
  });
  struct Case {
    float side;  // units, one device pixel each
    bool averaged;
  };
  for (const Case& c :
       {Case{256, false}, Case{160, false}, Case{100, true}, Case{64, true}, Case{20, true}, Case{3, true}}) {
    SCOPED_TRACE(c.side);
    platform::stage().removeAll();
    auto image = platform::newImageRect(nullptr, "stripes.png", c.side, c.side);
    image->x = 240;
    image->y = 160;
    int light = 0, pixels = 0;
    for (int dx = -static_cast<int>(c.side / 2) + 1; dx < static_cast<int>(c.side / 2) - 1; ++dx) {
      const Rgba p = pixel(240 + dx, 160);
      light += std::abs(p.r - 128) < 40 && p.b == 255;
      ++pixels;
    }
    if (c.averaged) {
      EXPECT_EQ(light, pixels) << "drawn small, the stripes should blend";
    } else {
      EXPECT_EQ(light, 0) << "drawn near full size, each stripe shows";
    }
  }
}

TEST_F(SmallImages, SmallerVersionsAreMadeOnceEachAndCounted) {
  writeSolid("big.png", 200, 100, {10, 20, 30, 255});
  auto image = platform::newImageRect(nullptr, "big.png", 200, 100);
  image->x = 240;
  image->y = 160;
  pixel(0, 0);
  const auto full = platform::Texture::liveBytes();
  const auto grownBy = [&](std::size_t before) {
    pixel(0, 0);
    return (platform::Texture::liveBytes() - before) / 4;
  };
  image->xScale = image->yScale = 0.2f;
  EXPECT_EQ(grownBy(full), 100u * 50u + 50u * 25u) << "a fifth: two halvings";
  const auto halvings = platform::Texture::liveBytes();
  EXPECT_EQ(grownBy(halvings), 40u * 20u) << "a frame at one size: a version of that size";
  EXPECT_EQ(grownBy(halvings), 40u * 20u) << "made once";
  image->xScale = image->yScale = 0.21f;
  EXPECT_EQ(grownBy(halvings), 40u * 20u);
  EXPECT_EQ(grownBy(halvings), 42u * 21u) << "the new size replaces the old";
}

TEST_F(SmallImages, AnImageDrawnALittleLargerIsCopiedFromAVersionOfThePixelsItCovers) {
  // A checked plate in a transparent margin, which its texture is trimmed to: squares of ten
  // pixels, each copied onto ten or eleven.
  writeImage("plate.png", 110, 70, [](int x, int y) {
    if (x < 5 || x >= 105 || y < 5 || y >= 65) return Rgba{0, 0, 0, 0};
    return ((x - 5) / 10 + (y - 5) / 10) % 2 ? Rgba{200, 40, 90, 255} : Rgba{30, 160, 220, 255};
  });
  writeSolid("ground.png", 4, 4, {10, 20, 30, 255});
  auto ground = platform::newImageRect(nullptr, "ground.png", 480, 320);
  ground->x = 240;
  ground->y = 160;
  auto plate = platform::newImageRect(nullptr, "plate.png", 110, 70);
  plate->x = 200.3f;  // at no whole pixel
  plate->y = 150.6f;
  plate->xScale = 1.07f;
  plate->yScale = 1.1f;
  const auto before = platform::Texture::liveBytes();
  const auto scaled = velmora::testing::drawnFrame();  // scaled by SDL; the size is noted
  const auto copied = velmora::testing::drawnFrame();  // from the version made in between
  EXPECT_EQ((platform::Texture::liveBytes() - before) / 4, 107u * 66u) << "the plate at the pixels it covers";
  // Only a pixel that straddles two squares may differ: averaged, it holds some of each. So
  // a row differs at one pixel a column of squares at most, but for the few rows that
  // straddle two rows of squares; and so down the columns.
  const auto differing = [&](int x0, int y0, int dx, int dy) {
    int count = 0;
    for (int x = x0, y = y0; x < 480 && y < 320; x += dx, y += dy)
      count += std::memcmp(scaled.at(x, y), copied.at(x, y), 3) != 0;
    return count;
  };
  int straddlingRows = 0, straddlingColumns = 0;
  for (int y = 0; y < 320; ++y) straddlingRows += differing(0, y, 1, 0) > 10;
  for (int x = 0; x < 480; ++x) straddlingColumns += differing(x, 0, 0, 1) > 6;
  EXPECT_LE(straddlingRows, 5) << "the plate moved or changed size down the window";
  EXPECT_LE(straddlingColumns, 9) << "the plate moved or changed size across the window";
  // Growing, it is not made again at every step.
  for (int step = 1; step <= 5; ++step) {
    plate->yScale = 1.1f + 0.02f * static_cast<float>(step);
    velmora::testing::drawnFrame();
  }
  EXPECT_EQ((platform::Texture::liveBytes() - before) / 4, 107u * 66u);
}

// A change of scene draws two of them, each frame, and its last frame uploads what waited:
// the version waits until a frame has drawn the scene alone.
TEST_F(SmallImages, AnImageDrawnALittleLargerDuringAChangeOfSceneIsMadeOnceItIsOver) {
  writeSolid("plate.png", 100, 60, {200, 40, 90, 255});
  platform::stage().insert(platform::scenes::view());
  platform::scenes::registerScene("plated", [] {
    auto group = std::make_shared<platform::Group>();
    auto plate = platform::newImageRect(group.get(), "plate.png", 100, 60);
    plate->x = 240;
    plate->y = 160;
    plate->yScale = 1.1f;
    return group;
  });
  platform::scenes::gotoScene("plated");
  const auto before = platform::Texture::liveBytes();
  while (platform::scenes::isChanging()) {
    velmora::testing::drawnFrame();
    platform::stepFrame();
  }
  EXPECT_EQ(platform::Texture::liveBytes(), before) << "made during the change";
  velmora::testing::drawnFrame();  // the change's last frame
  EXPECT_EQ(platform::Texture::liveBytes(), before) << "made after the change's last frame";
  velmora::testing::drawnFrame();  // the scene alone: the size is noted
  velmora::testing::drawnFrame();
  EXPECT_EQ((platform::Texture::liveBytes() - before) / 4, 100u * 66u);
}

TEST_F(SmallImages, FineDetailDrawnALittleLargerIsAveragedOverThePixelsItCovers) {
  writeImage("stripes.png", 100, 100, [](int x, int) {
    return x % 2 ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 255, 255};
  });
  auto image = platform::newImageRect(nullptr, "stripes.png", 100, 100);
  image->x = 240;
  image->y = 160;
  image->xScale = 1.4f;
  const auto mixed = [] {
    const auto frame = velmora::testing::drawnFrame();
    int count = 0;
    for (int x = 180; x < 300; ++x) count += std::abs(frame.at(x, 160)[0] - 128) < 100;
    return count;
  };
  EXPECT_EQ(mixed(), 0) << "its first frame copies texels as they are";
  EXPECT_GT(mixed(), 20) << "a pixel that covers parts of two stripes holds some of each";
}

}  // namespace
