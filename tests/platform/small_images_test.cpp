// An image drawn at less than half its pixels is drawn from a smaller version made by
// averaging: fine detail turns to its average colour instead of whichever pixel the sampling
// happens to land on. Nearer its own size it is filtered from its own pixels, as a window's
// renderer filters it. One drawn a little larger is copied from a version made once to the
// pixels it covers, which the software renderer would otherwise filter in every frame.

#include <algorithm>
#include <cmath>
#include <vector>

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
  enum class Drawn { copied, filtered, averaged };
  struct Case {
    float side;  // units, one device pixel each
    Drawn drawn;
  };
  for (const Case& c : {Case{256, Drawn::copied}, Case{160, Drawn::filtered}, Case{100, Drawn::averaged},
                        Case{64, Drawn::averaged}, Case{20, Drawn::averaged}, Case{3, Drawn::averaged}}) {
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
    switch (c.drawn) {
      case Drawn::averaged: EXPECT_EQ(light, pixels) << "drawn small, the stripes should blend"; break;
      case Drawn::copied: EXPECT_EQ(light, 0) << "drawn at full size, each stripe shows"; break;
      case Drawn::filtered:
        // A pixel whose centre falls between two stripes holds both; most fall nearer one.
        EXPECT_GT(light, 0) << "drawn near full size, the stripes should be filtered";
        EXPECT_LE(light, pixels / 4) << "drawn near full size, most stripes show";
        break;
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
  const auto scaled = velmora::testing::drawnFrame();  // filtered; the size is noted
  const auto copied = velmora::testing::drawnFrame();  // from the version made in between
  EXPECT_EQ((platform::Texture::liveBytes() - before) / 4, 107u * 66u) << "the plate at the pixels it covers";
  // Filtered where it is, or copied onto the whole pixels nearest, the plate stands within
  // half a pixel of one place and a pixel of one size, and the edges between its squares
  // stand where they did from the plate's own edge, to a fraction of a pixel. Only a line
  // that straddles two rows of squares (or the plate's edge) may differ.
  using Share = double (*)(const unsigned char*);
  const Share onPlate = [](const unsigned char* p) {
    return std::clamp((p[0] + p[1] + p[2] - 60) / 270.0, 0.0, 1.0);  // the ground is 60 in all
  };
  const Share blue = [](const unsigned char* p) { return std::clamp((p[1] - 40) / 120.0, 0.0, 1.0); };
  // Where along a row or a column the share turns past a half, to a fraction of a pixel.
  const auto turns = [](const velmora::testing::Frame& f, bool rows, int line, Share share) {
    std::vector<double> found;
    double last = share(rows ? f.at(0, line) : f.at(line, 0));
    for (int i = 1; i < (rows ? 480 : 320); ++i) {
      const double now = share(rows ? f.at(i, line) : f.at(line, i));
      if ((last < 0.5) != (now < 0.5)) found.push_back(i - 0.5 + (0.5 - last) / (now - last));
      last = now;
    }
    return found;
  };
  // The edges between squares, from the plate's first edge.
  const auto inside = [](const std::vector<double>& squares, const std::vector<double>& edges) {
    std::vector<double> found;
    for (const double at : squares) {
      if (at > edges.front() + 1.5 && at < edges.back() - 1.5) found.push_back(at - edges.front());
    }
    return found;
  };
  for (const bool rows : {true, false}) {
    int apart = 0;
    for (int line = 0; line < (rows ? 320 : 480); ++line) {
      const auto edges = turns(scaled, rows, line, onPlate), copiedEdges = turns(copied, rows, line, onPlate);
      if (edges.empty() && copiedEdges.empty()) continue;
      if (edges.size() != 2 || copiedEdges.size() != 2 || std::abs(edges[0] - copiedEdges[0]) > 0.5 ||
          std::abs(edges[1] - copiedEdges[1]) > 1) {
        ++apart;
        continue;
      }
      const auto squares = inside(turns(scaled, rows, line, blue), edges);
      const auto copiedSquares = inside(turns(copied, rows, line, blue), copiedEdges);
      bool same = squares.size() == copiedSquares.size();
      for (std::size_t i = 0; same && i < squares.size(); ++i)
        same = std::abs(squares[i] - copiedSquares[i]) <= 0.5;
      apart += !same;
    }
    EXPECT_LE(apart, rows ? 5 : 9) << "the plate moved or changed size " << (rows ? "down" : "across")
                                   << " the window";
  }
  // Growing, it is not made again at every step.
  for (int step = 1; step <= 5; ++step) {
    plate->yScale = 1.1f + 0.02f * static_cast<float>(step);
    velmora::testing::drawnFrame();
  }
  EXPECT_EQ((platform::Texture::liveBytes() - before) / 4, 107u * 66u);
}

// Drawn a little smaller, upright, an image is filtered in its first frame and copied from
// a version filtered once at that size in the frames after: the same pixels, made once. A
// turned one is filtered in every frame, and gets no version.
TEST_F(SmallImages, AnImageDrawnALittleSmallerIsCopiedFromAVersionFilteredOnce) {
  writeImage("plate.png", 100, 60, [](int x, int y) {
    return ((x / 7 + y / 5) % 2) ? Rgba{200, 40, 90, 255} : Rgba{30, 160, 220, 255};
  });
  auto plate = platform::newImageRect(nullptr, "plate.png", 100, 60);
  plate->x = 240;  // its corners on whole pixels
  plate->y = 160;
  plate->xScale = plate->yScale = 0.8f;
  const auto before = platform::Texture::liveBytes();
  const auto filtered = velmora::testing::drawnFrame();
  const auto copied = velmora::testing::drawnFrame();
  EXPECT_EQ((platform::Texture::liveBytes() - before) / 4, 80u * 48u)
      << "a version of the size it is drawn at";
  EXPECT_TRUE(filtered.rgba == copied.rgba) << "the version draws what filtering drew";
  velmora::testing::drawnFrame();
  EXPECT_EQ((platform::Texture::liveBytes() - before) / 4, 80u * 48u) << "made once";
  plate->rotation = 10;
  for (int i = 0; i < 3; ++i) velmora::testing::drawnFrame();
  EXPECT_EQ((platform::Texture::liveBytes() - before) / 4, 80u * 48u) << "turned, it needs no other";
}

// Drawn a rounding larger, an image may cover a pixel more than it holds: its version holds
// every pixel it may be copied onto, so that it is copied, wherever it stands.
TEST_F(SmallImages, AnImageDrawnARoundingLargerIsCopiedOntoEveryPixelItCovers) {
  writeSolid("plate.png", 100, 60, {200, 40, 90, 255});
  auto plate = platform::newImageRect(nullptr, "plate.png", 100, 60);
  plate->x = 240.6f;  // from 190.4 to 290.8: 101 pixels' centres
  plate->y = 160;
  plate->xScale = 1.004f;
  const auto before = platform::Texture::liveBytes();
  for (int i = 0; i < 3; ++i) velmora::testing::drawnFrame();
  EXPECT_EQ((platform::Texture::liveBytes() - before) / 4, 101u * 60u);
  const auto& quads = platform::renderer().frame().quads;
  ASSERT_EQ(quads.size(), 1u);
  const auto copy = platform::detail::copyOf(quads.front());
  ASSERT_TRUE(copy.has_value()) << "copied, not filtered";
  EXPECT_EQ(copy->to, (platform::detail::Pixels{190, 130, 291, 190}));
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
  EXPECT_GT(mixed(), 20) << "its first frame is filtered: a pixel between two stripes holds some of each";
  EXPECT_GT(mixed(), 20) << "averaged: a pixel that covers parts of two stripes holds some of each";
}

}  // namespace
