// The drawn art fits the data that places it: every sheet frame's drawing lies inside its
// rectangle on the canvas (and fills it, as a trimmed frame does), and a puzzle picture shows
// its decor where, and as, the record places it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "tools/artgen/decor.h"
#include "tools/artgen/manifest.h"
#include "tools/artgen/render.h"

namespace {

const std::string artDir = std::string(VELMORA_SOURCE_DIR) + "/assets/art";

struct Box {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;  // inclusive pixel bounds; empty when x1 < x0
  bool empty() const { return x1 < x0; }
};

// Where the image is more than faintly opaque.
Box inkBox(const artgen::Image& image, int threshold) {
  Box b;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.alphaAt(x, y) > threshold) {
        b.x0 = std::min(b.x0, x);
        b.y0 = std::min(b.y0, y);
        b.x1 = std::max(b.x1, x);
        b.y1 = std::max(b.y1, y);
      }
  return b;
}

class SheetFrames : public ::testing::Test {
 protected:
  artgen::SvgCache svgs{artDir};
};

TEST_F(SheetFrames, EachFrameDrawingStaysInsideItsRectangleAndFillsIt) {
  constexpr int factor = 2;
  constexpr int antialias = 1;  // pixels of soft edge allowed outside the rectangle
  constexpr int faint = 24;     // alpha below this is antialiasing, not drawing
  constexpr double slack = 6;   // units of the rectangle the drawing may leave empty
  for (const auto* module : spacesprites::all()) {
    const auto& frames = module->getSheet().frames;
    for (int k = 1; k <= static_cast<int>(frames.size()); ++k) {
      SCOPED_TRACE(module->name + " frame " + std::to_string(k));
      const auto& f = frames[static_cast<size_t>(k - 1)];
      const artgen::Image layer = artgen::renderFrameLayer(svgs, *module, k, factor);
      const int rx0 = f.sourceX.value_or(0) * factor, ry0 = f.sourceY.value_or(0) * factor;
      const int rx1 = rx0 + f.width * factor - 1, ry1 = ry0 + f.height * factor - 1;
      const Box ink = inkBox(layer, faint);
      ASSERT_FALSE(ink.empty()) << "the frame has no drawing";
      EXPECT_GE(ink.x0, rx0 - antialias) << "drawing leaves its rectangle on the left";
      EXPECT_GE(ink.y0, ry0 - antialias) << "drawing leaves its rectangle at the top";
      EXPECT_LE(ink.x1, rx1 + antialias) << "drawing leaves its rectangle on the right";
      EXPECT_LE(ink.y1, ry1 + antialias) << "drawing leaves its rectangle at the bottom";
      EXPECT_LE(ink.x0, rx0 + slack * factor) << "drawing stops short of the left edge";
      EXPECT_LE(ink.y0, ry0 + slack * factor) << "drawing stops short of the top edge";
      EXPECT_GE(ink.x1, rx1 - slack * factor) << "drawing stops short of the right edge";
      EXPECT_GE(ink.y1, ry1 - slack * factor) << "drawing stops short of the bottom edge";
    }
  }
}

class Pictures : public ::testing::Test {
 protected:
  artgen::SvgCache svgs{artDir};
  std::vector<artgen::ManifestEntry> manifest = artgen::readManifest(artDir + "/images.txt");

  puzzles::PuzzleDecor backdropOnly() const {
    puzzles::PuzzleDecor d;
    d.pictureName = "test";
    d.backdropImage = "spacesprites/starfield.jpg";
    return d;
  }

  // Sum of colour differences per column between two pictures of one size.
  std::vector<long> columnDifference(const artgen::Image& a, const artgen::Image& b) const {
    std::vector<long> columns(static_cast<size_t>(a.width()), 0);
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x) {
        int p[4], q[4];
        a.rgbaAt(x, y, p);
        b.rgbaAt(x, y, q);
        columns[static_cast<size_t>(x)] +=
            std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]);
      }
    return columns;
  }
};

TEST_F(Pictures, AnElementIsDrawnAroundItsPlacementAndNowhereElse) {
  const auto plain = artgen::composePicture(svgs, manifest, backdropOnly(), 1);
  auto decor = backdropOnly();
  decor.decorSwitches = {puzzles::DecorElement::mars};
  decor.placement[puzzles::DecorElement::mars] = {200, 100, 0.5f, 0};
  const auto withMars = artgen::composePicture(svgs, manifest, decor, 1);
  // Mars is 172 x 163, so at half size it covers content x 157 to 243: the picture's x 61.5 to
  // 147.5, as the picture's left edge is at content x 95.5.
  const auto columns = columnDifference(plain, withMars);
  long inside = 0, outside = 0;
  for (int x = 0; x < static_cast<int>(columns.size()); ++x)
    (x >= 60 && x <= 149 ? inside : outside) += columns[static_cast<size_t>(x)];
  EXPECT_GT(inside, 0);
  EXPECT_EQ(outside, 0);
}

TEST_F(Pictures, ANegativeScaleMirrorsTheElement) {
  // The comet's head is on the right of its image; at scale -1 it must be on the left.
  const auto plain = artgen::composePicture(svgs, manifest, backdropOnly(), 1);
  long leftSide[2] = {0, 0}, rightSide[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    auto decor = backdropOnly();
    decor.decorSwitches = {puzzles::DecorElement::comet};
    decor.placement[puzzles::DecorElement::comet] = {288, 160, i == 0 ? 1.0f : -1.0f, 0};
    const auto columns = columnDifference(plain, artgen::composePicture(svgs, manifest, decor, 1));
    for (int x = 0; x < static_cast<int>(columns.size()); ++x)
      (x < 192 ? leftSide[i] : rightSide[i]) += columns[static_cast<size_t>(x)];
  }
  EXPECT_GT(rightSide[0], leftSide[0]) << "unflipped, the head is on the right";
  EXPECT_GT(leftSide[1], rightSide[1]) << "flipped, the head is on the left";
}

TEST_F(Pictures, OverlappingElementsStackAsTheRevealStacksThem) {
  using E = puzzles::DecorElement;
  struct Case {
    E lower, upper;
    bool saucerAboveRocket;
  };
  const Case cases[] = {
      {E::alien, E::martian, false},
      {E::martiansaucer, E::redrocket, false},
      {E::flyingsaucer, E::martiansaucer, false},
      {E::flyingsaucer, E::bluerocket, false},
      {E::orangerocket, E::flyingsaucer, true},
      {E::comet, E::blueastronaut, false},
      {E::mars, E::earthplanet, false},
      {E::uranus, E::saturnplanet, false},
      {E::blueastronaut, E::redastronaut, false},
  };
  auto picture = [&](std::initializer_list<E> elements, bool saucerAboveRocket) {
    auto decor = backdropOnly();
    decor.flyingSaucerAboveRocket = saucerAboveRocket;
    decor.exhaustOffset = puzzles::ExhaustOffset{0, 400};  // keep the exhaust out of the way
    for (E e : elements) {
      decor.decorSwitches.insert(e);
      decor.placement[e] = {288, 160, 1, 0};
    }
    return artgen::composePicture(svgs, manifest, decor, 1);
  };
  auto differ = [](const int* p, const int* q) {
    return std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 60;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(puzzles::nameOf(c.lower)) + " under " + puzzles::nameOf(c.upper));
    const auto lower = picture({c.lower}, c.saucerAboveRocket);
    const auto upper = picture({c.upper}, c.saucerAboveRocket);
    const auto both = picture({c.lower, c.upper}, c.saucerAboveRocket);
    const auto plain = picture({}, false);
    // Where both are drawn and look different, the two together must look like the upper one.
    int overlap = 0, wrong = 0;
    for (int y = 0; y < both.height(); ++y)
      for (int x = 0; x < both.width(); ++x) {
        int l[4], u[4], b[4], p[4];
        lower.rgbaAt(x, y, l);
        upper.rgbaAt(x, y, u);
        both.rgbaAt(x, y, b);
        plain.rgbaAt(x, y, p);
        if (!differ(l, u) || !differ(l, p) || !differ(u, p)) continue;
        ++overlap;
        if (differ(b, u)) ++wrong;
      }
    ASSERT_GT(overlap, 0);
    EXPECT_LT(wrong, overlap / 4) << "the lower element covers the upper one";
  }
}

TEST_F(Pictures, EveryPuzzleComposesFromItsRecord) {
  for (int n = 1; n <= puzzles::puzzleCount; ++n) {
    SCOPED_TRACE("puzzle " + std::to_string(n));
    const auto& record = puzzles::record(n);
    auto bare = record;
    bare.decorSwitches.clear();
    const auto withDecor = artgen::composePicture(svgs, manifest, record, 1);
    const auto backdrop = artgen::composePicture(svgs, manifest, bare, 1);
    long changed = 0;
    for (long c : columnDifference(withDecor, backdrop)) changed += c;
    EXPECT_GT(changed, 0) << "no decor shows in the picture";
  }
}

}  // namespace
