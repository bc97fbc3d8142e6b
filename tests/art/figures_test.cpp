// The two figures that say how much a child can make out in a picture: the share of dark
// pixels, and the share of plain sky in each piece of a cut; and the twelve pictures hold both:
// bright enough, and something to see in every piece of every cut.

#include "tools/artgen/figures.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "pieces/pieces.h"
#include "puzzles/puzzles.h"
#include "tools/artgen/decor.h"
#include "tools/artgen/manifest.h"

namespace {

using artgen::Image;

Image filled(int width, int height, unsigned rgb) {
  Image image(width, height);
  cairo_t* cr = image.context();
  cairo_set_source_rgb(cr, (rgb >> 16 & 255) / 255.0, (rgb >> 8 & 255) / 255.0, (rgb & 255) / 255.0);
  cairo_paint(cr);
  cairo_destroy(cr);
  return image;
}

void fillRect(const Image& image, double x, double y, double w, double h, unsigned rgb) {
  cairo_t* cr = image.context();
  cairo_set_source_rgb(cr, (rgb >> 16 & 255) / 255.0, (rgb >> 8 & 255) / 255.0, (rgb & 255) / 255.0);
  cairo_rectangle(cr, x, y, w, h);
  cairo_fill(cr);
  cairo_destroy(cr);
}

TEST(DarkPixels, ACellIsDarkWhenItsLumaIsBelowAQuarterGrey) {
  struct Case {
    unsigned rgb;
    bool dark;
  };
  const Case cases[] = {
      {0x404040, false},  // 25 % grey itself
      {0x3f3f3f, true},
      {0xff0000, true},  // full red is dark to the eye: luma 54, though its channels average 85
      {0x00007f, true},
      {0x2040ff, false},  // a bright blue: luma 71
      {0x1b1f4b, true},   // the old navy sky
      {0x5b5fc7, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rgb);
    EXPECT_DOUBLE_EQ(artgen::darkShare(filled(4, 4, c.rgb)), c.dark ? 1.0 : 0.0);
  }
}

TEST(DarkPixels, TheShareCountsPixels) {
  const Image image = filled(40, 10, 0xffffff);
  fillRect(image, 0, 0, 10, 10, 0x101010);
  EXPECT_DOUBLE_EQ(artgen::darkShare(image), 0.25);
}

class PlainSky : public ::testing::Test {
 protected:
  static constexpr int factor = 2;
  static constexpr int width = pieces::pictureWidth * factor, height = pieces::pictureHeight * factor;
  static constexpr unsigned skyColour = 0x3a4aa8;

  // A sky dotted with stars, as the backdrop's sky layer draws it.
  Image starrySky() const {
    Image sky = filled(width, height, skyColour);
    for (int x = 5; x < width; x += 17)
      for (int y = 3; y < height; y += 13) fillRect(sky, x, y, 2, 2, 0xfff6d5);
    return sky;
  }
};

TEST_F(PlainSky, StarsOfTheSkyAreSkyAndAThingDrawnOverItIsNot) {
  const Image sky = starrySky();
  const Image picture = starrySky();
  fillRect(picture, 100, 100, 20, 20, 0x7ed957);  // a prop, 10 units wide
  const auto plain = artgen::plainSky(picture, sky, factor);
  auto at = [&](int x, int y) { return bool(plain[static_cast<std::size_t>(y) * width + x]); };
  EXPECT_TRUE(at(5, 3)) << "a star of the sky is plain sky";
  EXPECT_TRUE(at(400, 400));
  EXPECT_FALSE(at(110, 110)) << "the prop itself";
  const int reach = static_cast<int>(artgen::skyRadius * factor);
  EXPECT_FALSE(at(100 - reach, 110)) << "sky right beside the prop shows its rim";
  EXPECT_TRUE(at(100 - reach - 1, 110)) << "sky beyond the radius is plain again";
  EXPECT_FALSE(at(110, 119 + reach));
  EXPECT_TRUE(at(110, 120 + reach));
}

TEST_F(PlainSky, ImagesOfDifferentSizesAreRefused) {
  EXPECT_THROW(artgen::plainSky(filled(10, 10, 0), filled(10, 11, 0), 1), std::invalid_argument);
  EXPECT_THROW(artgen::plainSkyOfPieces(std::vector<bool>(100, true), factor, 9), std::invalid_argument);
  EXPECT_THROW(artgen::plainSkyOfPieces(std::vector<bool>(width * height, true), factor, 10),
               std::runtime_error);
}

TEST_F(PlainSky, EachPieceCountsThePictureItShows) {
  // The picture's right third is ground, the rest plain sky: of a 3 x 3 cut the right column
  // of pieces is mostly ground, the two left columns all sky but for the knobs between them.
  std::vector<bool> plain(static_cast<std::size_t>(width) * height, true);
  const int ground = 257 * factor;
  for (int y = 0; y < height; ++y)
    for (int x = ground; x < width; ++x) plain[static_cast<std::size_t>(y) * width + x] = false;
  const auto shares = artgen::plainSkyOfPieces(plain, factor, 9);
  ASSERT_EQ(shares.size(), 9u);
  for (int piece = 1; piece <= 9; ++piece) {
    SCOPED_TRACE("piece " + std::to_string(piece));
    const double share = shares[static_cast<std::size_t>(piece - 1)];
    if (piece % 3 == 0) {
      EXPECT_LT(share, 0.2);
    } else if (piece % 3 == 1) {
      EXPECT_DOUBLE_EQ(share, 1.0);
    } else {
      EXPECT_GT(share, 0.9);
    }
  }
}

TEST_F(PlainSky, APieceOfTwentyFourIsFoundWhereTheBoardPlacesIt) {
  // The cut lies on the board, 95 or 96 units right of the picture's edge as each piece of 24 is
  // placed; the measure must move every piece back by its own offset to find what it shows.
  for (int piece = 1; piece <= 24; ++piece) {
    SCOPED_TRACE("piece " + std::to_string(piece));
    const auto& p = pieces::table(24)[static_cast<std::size_t>(piece - 1)];
    std::vector<bool> plain(static_cast<std::size_t>(width) * height, true);
    // Ground over the middle of the piece's frame: at least a quarter of the piece.
    const int x0 = (p.frameX + p.frameWidth / 4) * factor, x1 = (p.frameX + 3 * p.frameWidth / 4) * factor;
    const int y0 = (p.frameY + p.frameHeight / 4) * factor, y1 = (p.frameY + 3 * p.frameHeight / 4) * factor;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) plain[static_cast<std::size_t>(y) * width + x] = false;
    const auto shares = artgen::plainSkyOfPieces(plain, factor, 24);
    EXPECT_LT(shares[static_cast<std::size_t>(piece - 1)], 0.75);
  }
}

class EveryPicture : public ::testing::TestWithParam<int> {
 protected:
  const std::string artDir = std::string(VELMORA_SOURCE_DIR) + "/assets/art";
  artgen::SvgCache svgs{artDir};
  std::vector<artgen::ManifestEntry> manifest = artgen::readManifest(artDir + "/images.txt");
};

TEST_P(EveryPicture, IsBrightAndShowsSomethingInEveryPieceOfEveryCut) {
  constexpr int factor = 2;  // the tier most pieces are cut from
  constexpr double darkLimit = 0.35, skyLimit = 0.85;
  const auto& decor = puzzles::record(GetParam());
  const Image picture = artgen::composePicture(svgs, manifest, decor, factor);
  EXPECT_LE(artgen::darkShare(picture), darkLimit) << "too much of the picture is dark";
  const auto plain = artgen::plainSky(picture, artgen::composeSky(svgs, manifest, decor, factor), factor);
  for (int count : pieces::counts) {
    const auto shares = artgen::plainSkyOfPieces(plain, factor, count);
    for (std::size_t k = 0; k < shares.size(); ++k)
      EXPECT_LE(shares[k], skyLimit) << "piece " << k + 1 << " of " << count << " is nearly all plain sky";
  }
}

INSTANTIATE_TEST_SUITE_P(Puzzles, EveryPicture, ::testing::Range(1, puzzles::puzzleCount + 1),
                         [](const auto& puzzle) { return "puzzle" + std::to_string(puzzle.param); });

}  // namespace
