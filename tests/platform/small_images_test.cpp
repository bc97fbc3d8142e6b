// An image drawn at less than half its pixels is drawn from a smaller version made by
// averaging: fine detail turns to its average colour instead of whichever pixel the sampling
// happens to land on.

#include <cmath>

#include "platform/display.h"
#include "platform/render.h"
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

}  // namespace
