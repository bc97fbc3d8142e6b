// Quads that nothing of shows are left out of a frame: wholly under a fully opaque quad drawn
// later, or off the target. Every frame stays pixel for pixel what drawing everything gives,
// and a composed group draws as the group itself did.

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/render.h"
#include "tests/support/frame.h"
#include "tests/support/platform.h"

namespace {

using platform::Image;
using platform::newImageRect;
using testing_platform::PlatformTest;
using testing_platform::Rgba;

std::shared_ptr<Image> place(const std::string& file, float w, float h, float x, float y,
                             platform::Group* parent = nullptr) {
  auto image = newImageRect(parent, file, w, h);
  image->x = x;
  image->y = y;
  return image;
}

// Pixels of the side x side square at (x0, y0) further than slack in a channel from what
// over(file, ground, file alpha) gives for the file's pixel there over the ground (10, 20, 30).
template <typename Over>
int wrongOverGround(const velmora::testing::Frame& frame, int x0, int y0, int side,
                    const std::function<Rgba(int, int)>& pixel, Over over, float slack) {
  int wrong = 0;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const Rgba want = pixel(x, y);
      const unsigned char* got = frame.at(x0 + x, y0 + y);
      wrong += std::abs(got[0] - over(want.r, 10, want.a)) > slack ||
               std::abs(got[1] - over(want.g, 20, want.a)) > slack ||
               std::abs(got[2] - over(want.b, 30, want.a)) > slack;
    }
  }
  return wrong;
}

class HiddenQuads : public PlatformTest {
 protected:
  // The frame as drawn, every pixel of the target.
  std::vector<unsigned char> frame(bool skipping) {
    platform::detail::setHiddenQuadsSkipped(skipping);
    auto drawn = velmora::testing::drawnFrame();
    platform::detail::setHiddenQuadsSkipped(true);
    return std::move(drawn.rgba);
  }
  // Quads left out of the frame; it must look as drawing everything does.
  std::size_t hiddenAndSame() {
    frame(true);  // an image drawn small at one size twice running gets a version of that size
    const auto skipped = frame(true);
    const std::size_t hidden = platform::renderer().quadsHiddenThisFrame();
    const auto everything = frame(false);
    EXPECT_EQ(platform::renderer().quadsHiddenThisFrame(), 0u);
    EXPECT_TRUE(skipped == everything) << "leaving quads out changed the frame";
    return hidden;
  }
  // A square with a transparent square hole in its middle, a third of its side.
  void writeFrame(const std::string& file, int side) {
    writeImage(file, side, side, [side](int x, int y) {
      const bool hole = x >= side / 3 && x < 2 * side / 3 && y >= side / 3 && y < 2 * side / 3;
      return hole ? Rgba{0, 0, 0, 0} : Rgba{(x * 7) % 256, (y * 5) % 256, 200, 255};
    });
  }
};

TEST_F(HiddenQuads, OnlyWhatAFullyOpaqueQuadWhollyCoversIsLeftOut) {
  writeImage("below.png", 16, 16, [](int x, int y) { return Rgba{255, x * 16, y * 16, 255}; });
  writeSolid("cover.png", 8, 8, {0, 0, 255, 255});
  writeSolid("almost.png", 8, 8, {0, 0, 255, 254});
  writeFrame("frame.png", 192);
  struct Case {
    const char* name;
    std::function<void()> build;  // draws "below.png" at (240, 160), then covers it
    std::size_t hidden;
  };
  const std::vector<Case> cases = {
      {"an opaque image over it", [] { place("cover.png", 100, 100, 240, 160); }, 1},
      {"an opaque image that leaves an edge out", [] { place("cover.png", 100, 100, 240 + 50 - 13, 160); },
       0},
      {"the same, shifted to cover it", [] { place("cover.png", 100, 100, 240 + 50 - 22, 160); }, 1},
      {"a cover not quite opaque", [] { place("almost.png", 100, 100, 240, 160); }, 0},
      {"a cover at 0.99 alpha", [] { place("cover.png", 100, 100, 240, 160)->alpha = 0.99f; }, 0},
      {"a tinted cover",
       [] {
         place("cover.png", 100, 100, 240, 160)->tint = {0.5f, 0.2f, 1, 1};
       },
       1},
      {"a cover whose tint is not opaque",
       [] {
         place("cover.png", 100, 100, 240, 160)->tint = {1, 1, 1, 0.9f};
       },
       0},
      {"a cover drawn additively",
       [] { place("cover.png", 100, 100, 240, 160)->blendMode = platform::BlendMode::add; }, 0},
      {"a turned cover around it", [] { place("cover.png", 100, 100, 240, 160)->rotation = 30; }, 1},
      {"a flipped, scaled cover",
       [] {
         auto c = place("cover.png", 50, 50, 240, 160);
         c->xScale = -2;
         c->yScale = 2;
       },
       1},
      {"a group at half alpha around the cover",
       [] {
         auto g = platform::newGroup(nullptr);
         g->alpha = 0.5f;
         place("cover.png", 100, 100, 240, 160, g.get());
       },
       0},
      {"two opaque images that cover it together",
       [] {
         place("cover.png", 40, 100, 240 - 18, 160);
         place("cover.png", 40, 100, 240 + 18, 160);
       },
       1},
      {"two opaque images with a gap between them",
       [] {
         place("cover.png", 40, 100, 240 - 21, 160);
         place("cover.png", 40, 100, 240 + 21, 160);
       },
       0},
      {"two covers together, one of them not quite opaque",
       [] {
         place("cover.png", 40, 100, 240 - 18, 160);
         place("almost.png", 40, 100, 240 + 18, 160);
       },
       0},
      {"a frame whose window is over it", [] { place("frame.png", 150, 150, 240, 160); }, 0},
      {"a frame whose band is over it", [] { place("frame.png", 150, 150, 240 + 50, 160); }, 1},
      {"an opaque fill over it",
       [] {
         auto r = platform::newRect(nullptr, 240, 160, 100, 100);
         r->setFillColor({0.2f, 0.4f, 0.6f, 1});
       },
       1},
      {"a fill not opaque",
       [] {
         auto r = platform::newRect(nullptr, 240, 160, 100, 100);
         r->setFillColor({0.2f, 0.4f, 0.6f, 0.5f});
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::stage().removeAll();
    place("below.png", 30, 30, 240, 160);
    c.build();
    EXPECT_EQ(hiddenAndSame(), c.hidden);
  }
}

// An image copied at its own size and seen only along one edge is cut to that edge, its far
// edge included, and still shows there.
TEST_F(HiddenQuads, AnImageSeenOnlyAlongAnEdgeShowsThere) {
  writeImage("own.png", 16, 16, [](int x, int y) { return Rgba{255, x * 16, y * 16, 255}; });
  writeSolid("cover.png", 8, 8, {0, 0, 255, 255});
  struct Case {
    const char* name;
    float coverX, coverY;
  };
  const Case cases[] = {{"its left edge", 240 + 50 - 6, 160},
                        {"its right edge", 240 - 50 + 6, 160},
                        {"its top edge", 240, 160 + 50 - 6},
                        {"its bottom edge", 240, 160 - 50 + 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::stage().removeAll();
    place("own.png", 16, 16, 240, 160);
    place("cover.png", 100, 100, c.coverX, c.coverY);
    EXPECT_EQ(hiddenAndSame(), 0u);
  }
}

TEST_F(HiddenQuads, WhatLiesOffTheTargetIsLeftOut) {
  writeSolid("box.png", 8, 8, {255, 0, 0, 255});
  place("box.png", 40, 40, -300, 160);
  place("box.png", 40, 40, 240, 500);
  place("box.png", 40, 40, 240, 160);
  EXPECT_EQ(hiddenAndSame(), 2u);
}

TEST_F(HiddenQuads, WhatHangsOffTheTargetNeedsNoCoverThere) {
  // The content area is centred in a wider window, which shows units -120 to 600 across.
  start(1440, 640);
  writeImage("below.png", 16, 16, [](int x, int y) { return Rgba{255, x * 16, y * 16, 255}; });
  writeSolid("cover.png", 8, 8, {0, 0, 255, 255});
  struct Case {
    const char* name;
    float belowX, coverX, coverW;
    std::size_t hidden;
  };
  const Case cases[] = {
      {"a cover from the left edge", -110, -80, 80, 1},
      {"a cover to the right edge", 590, 560, 80, 1},
      {"a cover that stops short of the right edge", 590, 559, 78, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::stage().removeAll();
    place("below.png", 60, 60, c.belowX, 160);
    place("cover.png", c.coverW, 100, c.coverX, 160);
    EXPECT_EQ(hiddenAndSame(), c.hidden);
  }
}

TEST_F(HiddenQuads, AQuadHiddenUnderOneCoverIsStillDrawnWhereTheCoverMoves) {
  writeSolid("below.png", 8, 8, {255, 0, 0, 255});
  writeSolid("cover.png", 8, 8, {0, 255, 0, 255});
  place("below.png", 20, 20, 100, 100);
  auto cover = place("cover.png", 60, 60, 100, 100);
  EXPECT_EQ(hiddenAndSame(), 1u);
  EXPECT_EQ(at(100, 100).g, 255);
  cover->x = 300;
  EXPECT_EQ(hiddenAndSame(), 0u);
  EXPECT_EQ(at(100, 100).r, 255);
}

// Drawn at its own pixels, an image is copied pixel for pixel, whatever parts it is held in:
// none of them stretched by a texel where a texture coordinate falls a rounding short.
TEST_F(HiddenQuads, AnImageAtItsOwnPixelsIsCopiedPixelForPixel) {
  start(1440, 960);  // 3 device pixels a unit
  struct Case {
    const char* name;
    int side;
    std::function<Rgba(int, int)> pixel;
    float alpha;
  };
  const auto pattern = [](int x, int y) { return Rgba{(x * 7) % 256, (y * 5) % 256, (x * y) % 256, 255}; };
  const std::vector<Case> cases = {
      {"an opaque image", 312, pattern, 1},
      {"the same faded", 312, pattern, 0.5f},
      {"a frame held as the bands around its window", 414,
       [&](int x, int y) {
         const bool hole = x >= 60 && x < 351 && y >= 60 && y < 351;
         return hole ? Rgba{0, 0, 0, 0} : pattern(x, y);
       },
       1},
      // Held with a pixel of margin, 107 wide: a texel's edge at 1 / 107 of it lands short.
      {"a canvas trimmed to its content", 312,
       [&](int x, int y) {
         return x >= 100 && x < 205 && y >= 100 && y < 205 ? pattern(x, y) : Rgba{0, 0, 0, 0};
       },
       1},
  };
  writeSolid("ground.png", 4, 4, {10, 20, 30, 255});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::stage().removeAll();
    writeImage("copied.png", c.side, c.side, c.pixel);
    place("ground.png", 480, 320, 240, 160);
    auto image =
        place("copied.png", static_cast<float>(c.side) / 3, static_cast<float>(c.side) / 3, 240, 160);
    image->alpha = c.alpha;
    const auto over = [&](int file, int ground, int a) {
      return static_cast<float>((file * a + ground * (255 - a)) / 255) * c.alpha +
             static_cast<float>(ground) * (1 - c.alpha);
    };
    EXPECT_EQ(wrongOverGround(velmora::testing::drawnFrame(), 720 - c.side / 2, 480 - c.side / 2, c.side,
                              c.pixel, over, 1.5f),
              0)
        << "pixels not copied from their own pixel of the file";
  }
}

// The software renderer fades an image with alpha drawn at its own pixels by rewriting the
// alpha it holds, along the runs of texels that show: each frame shows every copy at its own
// fade, whatever the frames before did, in each part the image is cut into.
TEST_F(HiddenQuads, AnImageFadedInOneFrameIsItselfInTheNext) {
  const auto pattern = [](int x, int y) {
    return Rgba{(x * 7) % 256, (y * 5) % 256, 120, (x + 3 * y) % 256};
  };
  struct Case {
    const char* what;
    int side;  // file pixels, drawn at three device pixels a unit: one to one
    std::function<Rgba(int, int)> pixel;
    bool cut;  // into the bands around a window
  };
  const Case cases[] = {
      {"an image with alpha", 150, pattern, false},
      {"a frame cut into bands around its window", 300,
       [&](int x, int y) {
         const bool window = x >= 60 && x < 240 && y >= 60 && y < 240;
         return window ? Rgba{0, 0, 0, 0} : pattern(x, y);
       },
       true},
  };
  // The copies' fades, frame by frame, the copies side by side.
  const std::vector<std::vector<float>> frames = {{0.5f},    {1},     {0.3f, 0.3f}, {0.3f, 0.8f},
                                                  {0.8f, 1}, {0.05f}, {1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start(1440, 960);  // 3 device pixels a unit
    writeImage("faded.png", c.side, c.side, c.pixel);
    writeSolid("ground.png", 4, 4, {10, 20, 30, 255});
    place("ground.png", 480, 320, 240, 160);
    const float units = static_cast<float>(c.side) / 3;
    std::vector<std::shared_ptr<Image>> copies;
    for (int i = 0; i < 2; ++i)
      copies.push_back(place("faded.png", units, units, 10 + units * (0.5f + i) + 10 * i, 160));
    ASSERT_EQ(copies[0]->texture()->parts().size() > 1, c.cut);
    for (std::size_t f = 0; f < frames.size(); ++f) {
      SCOPED_TRACE("frame " + std::to_string(f));
      for (std::size_t i = 0; i < copies.size(); ++i) {
        copies[i]->isVisible = i < frames[f].size();
        if (copies[i]->isVisible) copies[i]->alpha = frames[f][i];
      }
      const auto frame = velmora::testing::drawnFrame();
      for (std::size_t i = 0; i < frames[f].size(); ++i) {
        const float fade = frames[f][i];
        const auto over = [fade](int file, int ground, int a) {
          return static_cast<float>(ground) +
                 static_cast<float>(file - ground) * static_cast<float>(a) / 255 * fade;
        };
        const int x0 = static_cast<int>(std::lround(copies[i]->x * 3)) - c.side / 2;
        EXPECT_EQ(wrongOverGround(frame, x0, 480 - c.side / 2, c.side, c.pixel, over, 4), 0)
            << "copy " << i << " at " << fade;
      }
    }
  }
}

TEST_F(HiddenQuads, DenseFilesResampledAtLoadStillHideAndShowTheSame) {
  start(1440, 960);  // 3 device pixels a unit: "@4x" files are held at three quarters
  writeImage("board@4x.png", 400, 400, [](int x, int y) {
    return Rgba{x % 256, y % 256, (x ^ y) % 256, 255};
  });
  writeImage("piece@4x.png", 120, 120, [](int x, int y) {
    return Rgba{250, x * 2, y * 2, (x + y) % 3 ? 255 : 90};
  });
  // Decoded ahead, as scenes do; a load on the drawing thread keeps the file's pixels.
  const auto ahead = platform::preloadImages({"board.png", "piece.png"}, platform::FileChoice::byDensity);
  auto piece = place("piece.png", 30, 30, 200, 150);
  place("board.png", 100, 100, 200, 150);
  place("piece.png", 30, 30, 210, 160)->rotation = 15;
  EXPECT_EQ(hiddenAndSame(), 1u);
  EXPECT_FLOAT_EQ(piece->texture()->density(), 0.75f);
}

// A dense file cut into parts (the bands of a frame around its window) holds each of them on
// the file's own grid of texels: drawn at its pixels, every band shows what the file held
// whole shows there, no texel shifted or stretched.
TEST_F(HiddenQuads, ADenseFileCutIntoPartsDrawsAsTheFileHeldWhole) {
  start(1440, 960);  // 3 device pixels a unit: "@4x" files are held at three quarters
  const auto pattern = [](int x, int y) { return Rgba{(x * 7) % 256, (y * 5) % 256, (x ^ y) % 256, 255}; };
  writeImage("window@4x.png", 384, 384, [&](int x, int y) {
    const bool window = x >= 128 && x < 256 && y >= 128 && y < 256;
    return window ? Rgba{0, 0, 0, 0} : pattern(x, y);
  });
  writeImage("whole@4x.png", 384, 384, pattern);
  const auto ahead = platform::preloadImages({"window.png", "whole.png"}, platform::FileChoice::byDensity);
  const auto framed = place("window.png", 96, 96, 240, 160);
  ASSERT_GT(framed->texture()->parts().size(), 1u) << "the window should cut the file into bands";
  const auto cut = velmora::testing::drawnFrame();
  platform::stage().removeAll();
  place("whole.png", 96, 96, 240, 160);
  const auto whole = velmora::testing::drawnFrame();
  // The image covers device pixels 576 to 864 across and 336 to 624 down; its window, and a
  // pixel or two around it, is left out.
  const auto nearWindow = [](int x, int y) { return x >= 670 && x < 770 && y >= 430 && y < 530; };
  int differing = 0;
  for (int y = 336; y < 624; ++y) {
    for (int x = 576; x < 864; ++x) {
      if (!nearWindow(x, y)) differing += std::memcmp(cut.at(x, y), whole.at(x, y), 4) != 0;
    }
  }
  EXPECT_EQ(differing, 0);
}

// --- Composed groups ---------------------------------------------------------------------------

// The colours of two frames are the same; the target's alpha is not shown, and blending a
// layer over an opaque pixel may leave it a little short there.
bool sameColours(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (i % 4 != 3 && a[i] != b[i]) return false;
  }
  return true;
}

class ComposedGroup : public HiddenQuads {};

TEST_F(ComposedGroup, DrawsAsTheGroupDidFromOneOpaqueTexture) {
  for (const auto& [w, h] : {std::pair{480, 320}, std::pair{1440, 960}, std::pair{1000, 700}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    start(w, h);
    writeImage("back.png", 97, 81, [](int x, int y) { return Rgba{20 + x, 30 + y, 90, 255}; });
    writeImage("faint.png", 64, 53, [](int x, int y) {
      return Rgba{(x * 9) % 256, (y * 13) % 256, 40, 255};
    });
    writeImage("lines.png", 80, 66, [](int x, int y) {
      return x % 10 == 0 || y % 11 == 0 ? Rgba{240, 240, 240, 200} : Rgba{0, 0, 0, 0};
    });
    place("faint.png", 60, 60, 200, 120);  // below the board: hidden by it once composed
    auto board = platform::newGroup(nullptr);
    place("back.png", 387, 322, 287.5f, 161, board.get());
    place("faint.png", 385, 320, 288, 160, board.get())->alpha = 0.3f;
    place("lines.png", 388, 320, 290, 160, board.get());
    const auto live = frame(false);

    const auto texturesBefore = platform::Texture::liveCount();
    auto composed = platform::newComposedImage(nullptr, *board);
    EXPECT_EQ(platform::Texture::liveCount(), texturesBefore + 1);
    board->isVisible = false;
    EXPECT_TRUE(sameColours(frame(true), live)) << "the composed image draws otherwise than its group";
    EXPECT_EQ(platform::renderer().quadsHiddenThisFrame(), 1u) << "the composed board is opaque";
    EXPECT_EQ(composed->texture()->parts().size(), 1u);
  }
}

// Layers blended over an opaque one may leave the target's alpha a little short of opaque;
// the composed image is opaque there all the same, under a turned layer too, so that it shows
// nothing of what lies below it. (A turned layer's own edge is blended over nothing.)
TEST_F(ComposedGroup, IsOpaqueWhereverAnOpaqueLayerIs) {
  start(1440, 960);  // 3 device pixels a unit
  writeSolid("ground.png", 4, 4, {255, 255, 255, 255});
  writeImage("back.png", 97, 81, [](int x, int y) { return Rgba{20 + x, 30 + y, 90, 255}; });
  // Drawn at its own pixels, and faded: the blending that leaves alpha short.
  writeImage("lines.png", 360, 270, [](int x, int y) {
    return x % 10 == 0 || y % 11 == 0 ? Rgba{240, 240, 240, 200} : Rgba{0, 0, 0, 100};
  });
  for (const float turn : {0.0f, 7.0f, -31.0f}) {
    SCOPED_TRACE("turned " + std::to_string(turn));
    platform::stage().removeAll();
    place("ground.png", 480, 320, 240, 160);
    auto board = platform::newGroup(nullptr);
    place("back.png", 250, 200, 240, 160, board.get())->rotation = turn;
    place("lines.png", 120, 90, 240, 160, board.get())->alpha = 0.6f;
    const auto live = velmora::testing::drawnFrame();
    platform::newComposedImage(nullptr, *board);
    board->isVisible = false;
    const auto composed = velmora::testing::drawnFrame();
    // Every pixel but those within two pixels of the back's edge (750 x 600 pixels).
    const float c = std::cos(turn * 3.14159265f / 180), s = std::sin(turn * 3.14159265f / 180);
    int inside = 0, through = 0, covered = 0;
    for (int y = 0; y < 960; ++y) {
      for (int x = 0; x < 1440; ++x) {
        const float dx = static_cast<float>(x) + 0.5f - 720, dy = static_cast<float>(y) + 0.5f - 480;
        const float across = std::abs(c * dx + s * dy), down = std::abs(-s * dx + c * dy);
        const bool in = across < 373 && down<298, out = across> 377 || down > 302;
        if (!in && !out) continue;
        inside += in;
        const unsigned char *got = composed.at(x, y), *want = live.at(x, y);
        const bool same = got[0] == want[0] && got[1] == want[1] && got[2] == want[2];
        through += in && !same;
        covered += out && !same;
      }
    }
    EXPECT_GT(inside, 400000);
    EXPECT_EQ(through, 0) << "the composed image lets the ground through";
    EXPECT_EQ(covered, 0) << "the composed image covers the ground beside it";
  }
}

// An opaque image drawn faded is blended as if over opaque pixels, which a composed image
// has only where something opaque was drawn before it.
TEST_F(ComposedGroup, AFadedOpaqueImageComposesOnlyOverOpaquePixels) {
  writeSolid("back.png", 8, 8, {20, 90, 160, 255});
  writeSolid("faint.png", 8, 8, {200, 40, 10, 255});
  writeImage("lines.png", 8, 8, [](int x, int) {
    return x % 2 ? Rgba{240, 240, 240, 200} : Rgba{0, 0, 0, 0};
  });
  struct Case {
    const char* name;
    const char* over;
    float overX;
    bool composes;
  };
  const Case cases[] = {
      {"a faded opaque image within the back", "faint.png", 240, true},
      {"the same reaching past it", "faint.png", 330, false},
      {"a faded image with alpha reaching past it", "lines.png", 330, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::stage().removeAll();
    auto board = platform::newGroup(nullptr);
    place("back.png", 200, 150, 240, 160, board.get());
    place(c.over, 100, 100, c.overX, 160, board.get())->alpha = 0.4f;
    if (c.composes) {
      EXPECT_NO_THROW(platform::newComposedImage(nullptr, *board));
    } else {
      EXPECT_THROW(platform::newComposedImage(nullptr, *board), platform::LoadError);
    }
  }
}

TEST_F(ComposedGroup, AGroupThatDrawsNothingCannotBeComposed) {
  auto empty = platform::newGroup(nullptr);
  EXPECT_THROW(platform::newComposedImage(nullptr, *empty), platform::LoadError);
}

}  // namespace
