// The generated masks and outlines against the piece tables: assembled at their targets the
// pieces must rebuild the picture exactly, and the outline must draw where the pieces meet.

#include <SDL.h>
#include <SDL_image.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pieces/pieces.h"

namespace {

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

Surface loadPng(const std::string& name) {
  const std::string path = std::string(VELMORA_ASSET_DIR) + "/" + name;
  Surface s(cairo_image_surface_create_from_png(path.c_str()), &cairo_surface_destroy);
  if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) ADD_FAILURE() << "cannot read " << path;
  cairo_surface_flush(s.get());
  return s;
}

// A piece mask, one grey channel, as cairo masks and paints with it: white at its coverage.
Surface loadMask(const std::string& name) {
  Surface grey = loadPng(name);
  if (cairo_image_surface_get_format(grey.get()) != CAIRO_FORMAT_RGB24) return grey;
  const int w = cairo_image_surface_get_width(grey.get()), h = cairo_image_surface_get_height(grey.get());
  Surface white(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h), &cairo_surface_destroy);
  const unsigned char* from = cairo_image_surface_get_data(grey.get());
  unsigned char* to = cairo_image_surface_get_data(white.get());
  const int fromStride = cairo_image_surface_get_stride(grey.get()),
            toStride = cairo_image_surface_get_stride(white.get());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t c = *reinterpret_cast<const uint32_t*>(from + y * fromStride + x * 4) & 255;
      *reinterpret_cast<uint32_t*>(to + y * toStride + x * 4) =
          c << 24 | c << 16 | c << 8 | c;  // premultiplied
    }
  cairo_surface_mark_dirty(white.get());
  return white;
}

// Coverage as the platform reads it: luminance times alpha, 0..1.
struct Coverage {
  int width = 0, height = 0;
  std::vector<float> values;
  float at(int x, int y) const { return values[static_cast<std::size_t>(y) * width + x]; }
};

Coverage coverageOf(cairo_surface_t* s) {
  Coverage c;
  c.width = cairo_image_surface_get_width(s);
  c.height = cairo_image_surface_get_height(s);
  const int stride = cairo_image_surface_get_stride(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  c.values.resize(static_cast<std::size_t>(c.width) * c.height);
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      const uint32_t px = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
      // Premultiplied: the colour channels already carry alpha.
      const float r = ((px >> 16) & 255) / 255.0f, g = ((px >> 8) & 255) / 255.0f, b = (px & 255) / 255.0f;
      c.values[static_cast<std::size_t>(y) * c.width + x] = 0.299f * r + 0.587f * g + 0.114f * b;
    }
  return c;
}

float alphaAt(cairo_surface_t* s, int x, int y) {
  const unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  return data[y * stride + x * 4 + 3] / 255.0f;  // little-endian ARGB32: alpha is the 4th byte
}

constexpr int tier = 2;  // image pixels per base unit at the 2x tier
constexpr int boardW = 490 * tier, boardH = 320 * tier;
constexpr int outlineLeft = 96 * tier;  // outline centre 290, width 388

// The pieces of one count composited at their targets at one tier: one cell per image pixel.
struct Assembly {
  int count = 0, tier = 0, width = 0, height = 0;
  std::vector<float> sum;             // total coverage per board pixel
  std::vector<int> owner;             // the piece that covers a pixel most, 0 for none
  std::vector<float> best;            // that piece's coverage
  std::vector<float> through;         // share of the board that shows through, pieces drawn over it
  std::vector<float> throughBetween;  // the most of it between this pixel and the next ones down and right
  std::vector<float> cellSum;         // total coverage of the masks shrunk by a pixel
  std::vector<float> cellBest;        // the largest shrunk coverage
  float beyondFrame = 0;              // coverage that falls outside a piece's own image
  float belowPicture = 0;             // coverage on the band below the picture's bottom edge
  int boardLeft = 0, boardRight = 0;  // board pixels every outer piece has picture for
  std::vector<Coverage> masks;
};

Assembly assemble(int count, int factor = 2) {
  const char* suffix = factor == 1 ? "" : factor == 2 ? "@2x" : "@4x";
  const int width = 490 * factor, height = 320 * factor;
  Assembly a;
  a.count = count;
  a.tier = factor;
  a.width = width;
  a.height = height;
  a.sum.assign(static_cast<std::size_t>(width) * height, 0);
  a.owner.assign(a.sum.size(), 0);
  a.best.assign(a.sum.size(), 0);
  a.through.assign(a.sum.size(), 1);
  a.throughBetween.assign(a.sum.size(), 1);
  a.cellSum.assign(a.sum.size(), 0);
  a.cellBest.assign(a.sum.size(), 0);
  a.boardLeft = 0;
  a.boardRight = width;
  const auto& rows = pieces::table(count);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int offset = pieces::boardOffset(count, static_cast<int>(i) + 1);
    if (rows[i].frameX == 0) a.boardLeft = std::max(a.boardLeft, offset * factor);
    if (rows[i].frameX + rows[i].frameWidth == pieces::pictureWidth)
      a.boardRight = std::min(a.boardRight, (offset + pieces::pictureWidth) * factor);
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int n = static_cast<int>(i) + 1;
    const pieces::Piece& p = rows[i];
    const int offset = pieces::boardOffset(count, n);

    Surface s = loadMask(pieces::maskStem(count, n) + suffix + ".png");
    Coverage m = coverageOf(s.get());
    // The mask's centre lies on the image's centre plus the offset times the factor factor.
    const int imageW = p.frameWidth * factor, imageH = p.frameHeight * factor;
    const float ox = imageW / 2.0f + p.maskOffsetX * factor - m.width / 2.0f;
    const float oy = imageH / 2.0f + p.maskOffsetY * factor - m.height / 2.0f;
    EXPECT_EQ(ox, std::floor(ox)) << "mask pixels must fall on image pixels: " << n;
    EXPECT_EQ(oy, std::floor(oy)) << n;
    const int bx0 = (offset + p.frameX) * factor + static_cast<int>(ox),
              by0 = p.frameY * factor + static_cast<int>(oy);
    auto onBoard = [&](int mx, int my) {
      const int bx = bx0 + mx, by = by0 + my;
      return bx >= a.boardLeft && bx < a.boardRight && by >= 0 && by < pieces::pictureHeight * factor;
    };
    // The mask shrunk by the pixel it was grown by (the smallest coverage of each pixel's 3 x 3
    // neighbourhood on the board): the piece's own share of the board.
    auto shrunk = [&](int mx, int my) {
      float c = 1;
      for (int v = my - 1; v <= my + 1; ++v)
        for (int u = mx - 1; u <= mx + 1; ++u)
          if (onBoard(u, v))
            c = std::min(c, u < 0 || v < 0 || u >= m.width || v >= m.height ? 0.0f : m.at(u, v));
      return c;
    };
    for (int my = 0; my < m.height; ++my)
      for (int mx = 0; mx < m.width; ++mx) {
        const float c = m.at(mx, my);
        if (c <= 0) continue;
        const int ix = static_cast<int>(ox) + mx, iy = static_cast<int>(oy) + my;
        if (ix < 0 || iy < 0 || ix >= imageW || iy >= imageH) {
          a.beyondFrame += c;
          continue;
        }
        if (p.frameY * factor + iy >= pieces::pictureHeight * factor) {
          a.belowPicture += c;
          continue;
        }
        const int bx = (offset + p.frameX) * factor + ix, by = p.frameY * factor + iy;
        if (bx >= width) {
          ADD_FAILURE() << "piece " << n << " reaches past the board";
          continue;
        }
        const std::size_t k = static_cast<std::size_t>(by) * width + bx;
        a.sum[k] += c;
        if (c > a.best[k]) a.best[k] = c, a.owner[k] = n;
        a.through[k] *= 1 - c;  // normal blending, whatever the order
        // A scaled piece is sampled between its pixels, blending the four around the point: its
        // coverage there is at least the least of them.
        if (mx + 1 < m.width && my + 1 < m.height)
          a.throughBetween[k] *= 1 - std::min({c, m.at(mx + 1, my), m.at(mx, my + 1), m.at(mx + 1, my + 1)});
        const float e = shrunk(mx, my);
        a.cellSum[k] += e;
        a.cellBest[k] = std::max(a.cellBest[k], e);
      }
    a.masks.push_back(std::move(m));
  }
  return a;
}

class PieceAssets : public ::testing::TestWithParam<int> {};

TEST_P(PieceAssets, EveryMaskExistsForEveryTierAtItsScale) {
  const int count = GetParam();
  for (int n = 1; n <= count; ++n) {
    int w1 = 0, h1 = 0;
    for (const auto& [suffix, factor] : {std::pair{"", 1}, {"@2x", 2}, {"@4x", 4}}) {
      Surface s = loadMask(pieces::maskStem(count, n) + suffix + ".png");
      const int w = cairo_image_surface_get_width(s.get()), h = cairo_image_surface_get_height(s.get());
      EXPECT_EQ(w % 2, 0);
      EXPECT_EQ(h % 2, 0);
      if (factor == 1) w1 = w, h1 = h;
      // The tiers are one mask at three scales.
      EXPECT_EQ(w, w1 * factor) << pieces::maskStem(count, n) << suffix;
      EXPECT_EQ(h, h1 * factor) << pieces::maskStem(count, n) << suffix;
    }
  }
}

TEST_P(PieceAssets, MasksLeaveTheirBorderEmpty) {
  const Assembly a = assemble(GetParam());
  for (std::size_t i = 0; i < a.masks.size(); ++i) {
    const Coverage& m = a.masks[i];
    float border = 0;
    for (int x = 0; x < m.width; ++x) border += m.at(x, 0) + m.at(x, m.height - 1);
    for (int y = 0; y < m.height; ++y) border += m.at(0, y) + m.at(m.width - 1, y);
    EXPECT_EQ(border, 0) << "the shape is cut off by its mask: piece " << i + 1;
  }
}

TEST_P(PieceAssets, AssembledPiecesRebuildThePictureOnce) {
  const int count = GetParam();
  for (int factor : {1, 2, 4}) {
    SCOPED_TRACE(factor);
    const Assembly a = assemble(count, factor);
    EXPECT_EQ(a.beyondFrame, 0) << "a mask shows where its piece has no picture";
    EXPECT_EQ(a.belowPicture, 0) << "the band below the picture shows";

    // Where two antialiased edges meet, each rounded to 8 bits, the sum may miss 1 by a few
    // levels; anything less is a gap.
    const float tolerance = 8 / 255.0f;
    // Shrinking undoes the growth exactly along straight edges, and where the knobs curve to
    // within a quarter of a pixel, a few hundredths on average (most at the plain tier, where a
    // knob spans the fewest pixels); a mask off by a pixel covers whole pixels twice.
    const float shrunkTolerance = 0.5f;
    int holes = 0, doubles = 0, outside = 0, seams = 0;
    double error = 0;
    float worst = 0;
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x) {
        const std::size_t k = static_cast<std::size_t>(y) * a.width + x;
        const float s = a.sum[k];
        if (x < a.boardLeft || x >= a.boardRight) {
          if (s > 0) ++outside;
          continue;
        }
        if (s < 1 - tolerance) ++holes;
        // Each mask is grown by a pixel past its neighbours, so that blended one over another
        // they leave no faint line where their antialiased edges meet; the overlap shows the
        // same picture from both. Shrunk by that pixel again, the masks must cover no pixel
        // twice: anything more than that pixel's overlap is a misplaced or misshapen mask.
        const float cells = a.cellSum[k];
        worst = std::max(worst, std::abs(cells - 1));
        error += std::abs(cells - 1);
        if (cells > 1 + shrunkTolerance) ++doubles;
        if (a.cellBest[k] < 1) ++seams;
      }
    EXPECT_EQ(holes, 0);
    EXPECT_EQ(doubles, 0) << "masks overlap by more than the pixel they are grown by";
    EXPECT_EQ(outside, 0) << "pieces cover the board beyond the picture";
    EXPECT_GT(seams, 0) << "the seams should be antialiased";
    EXPECT_LT(error, 0.03 * seams) << "seam coverage does not add up";
    RecordProperty("worst", std::to_string(worst));
    RecordProperty("error per seam pixel", std::to_string(error / seams));
  }
}

// The pieces are drawn one over another with normal blending, in the order they were put in:
// edges whose coverages add up to 1 still let the board show through as a hairline unless
// one of the pieces covers the pixel fully.
TEST_P(PieceAssets, AssembledPiecesHideTheBoardEverywhere) {
  const int count = GetParam();
  for (int factor : {1, 2, 4}) {
    SCOPED_TRACE(factor);
    const Assembly a = assemble(count, factor);
    int lines = 0, linesBetween = 0;
    float worst = 0, worstBetween = 0;
    for (int y = 0; y < a.height; ++y)
      for (int x = a.boardLeft; x < a.boardRight; ++x) {
        const std::size_t k = static_cast<std::size_t>(y) * a.width + x;
        worst = std::max(worst, a.through[k]);
        if (a.through[k] > 0.5f / 255) ++lines;
        if (x + 1 >= a.boardRight || y + 1 >= a.height) continue;
        worstBetween = std::max(worstBetween, a.throughBetween[k]);
        if (a.throughBetween[k] > 0.5f / 255) ++linesBetween;
      }
    EXPECT_EQ(lines, 0) << "board pixels show through the assembled pieces, up to " << worst * 255
                        << " of 255";
    // The 4x pieces are shown at three quarters of their size on a 1440 x 960 display.
    EXPECT_EQ(linesBetween, 0) << "the board shows between pixels of the assembled pieces, up to "
                               << worstBetween * 255 << " of 255";
  }
}

// Every place where two pieces meet has a line on the outline picture, and the outline's
// lines lie on such places: the outline is drawn where the outline picture is placed.
TEST_P(PieceAssets, OutlineDrawsTheCut) {
  const int count = GetParam();
  const Assembly a = assemble(count);
  Surface outline = loadPng(std::to_string(count) + "outline@2x.png");
  ASSERT_EQ(cairo_image_surface_get_width(outline.get()), 388 * tier);
  ASSERT_EQ(cairo_image_surface_get_height(outline.get()), 320 * tier);
  const int ow = 388 * tier, oh = 320 * tier;

  std::vector<char> seam(a.owner.size(), 0);
  for (int y = 0; y + 1 < boardH; ++y)
    for (int x = a.boardLeft; x + 1 < a.boardRight; ++x) {
      const std::size_t k = static_cast<std::size_t>(y) * boardW + x;
      if (a.owner[k] != a.owner[k + 1] || a.owner[k] != a.owner[k + boardW]) seam[k] = 1;
    }
  auto near = [&](auto&& test, int x, int y, int r) {
    for (int dy = -r; dy <= r; ++dy)
      for (int dx = -r; dx <= r; ++dx)
        if (test(x + dx, y + dy)) return true;
    return false;
  };
  int unmarked = 0, stray = 0, seamCount = 0;
  for (int y = 2; y < boardH - 2; ++y)
    for (int x = std::max(a.boardLeft, outlineLeft) + 2; x < std::min(a.boardRight, outlineLeft + ow) - 2;
         ++x) {
      if (!seam[static_cast<std::size_t>(y) * boardW + x]) continue;
      ++seamCount;
      if (!near([&](int u, int v) { return alphaAt(outline.get(), u - outlineLeft, v) > 0.3f; }, x, y, 2))
        ++unmarked;
    }
  for (int v = 0; v < oh; ++v)
    for (int u = 0; u < ow; ++u) {
      if (alphaAt(outline.get(), u, v) < 0.5f) continue;
      const int x = u + outlineLeft;
      if (!near(
              [&](int bx, int by) {
                return bx >= 0 && by >= 0 && bx < boardW && by < boardH &&
                       seam[static_cast<std::size_t>(by) * boardW + bx];
              },
              x, v, 3))
        ++stray;
    }
  EXPECT_GT(seamCount, 0);
  EXPECT_EQ(unmarked, 0) << "seam pixels with no outline near them";
  EXPECT_EQ(stray, 0) << "outline pixels away from every seam";
}

// For review by eye: each piece in its own colour, assembled, with the outline on top, and a
// few masks on black.
TEST_P(PieceAssets, WritesReviewPictures) {
  const int count = GetParam();
  const Assembly a = assemble(count);
  std::filesystem::create_directories(VELMORA_REVIEW_DIR);
  Surface board(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, boardW, boardH), &cairo_surface_destroy);
  const int stride = cairo_image_surface_get_stride(board.get());
  unsigned char* data = cairo_image_surface_get_data(board.get());
  for (int y = 0; y < boardH; ++y)
    for (int x = 0; x < boardW; ++x) {
      const std::size_t k = static_cast<std::size_t>(y) * boardW + x;
      const int n = a.owner[k];
      const float s = std::min(1.0f, a.sum[k]);
      const float hue = n * 0.618f;
      const float r = 0.55f + 0.45f * std::sin(6.283f * hue),
                  g = 0.55f + 0.45f * std::sin(6.283f * (hue + 0.33f)),
                  b = 0.55f + 0.45f * std::sin(6.283f * (hue + 0.66f));
      const auto ch = [&](float v) { return static_cast<uint32_t>(std::lround(255 * (n ? v * s : 0.1f))); };
      *reinterpret_cast<uint32_t*>(data + y * stride + x * 4) =
          0xff000000u | ch(r) << 16 | ch(g) << 8 | ch(b);
    }
  cairo_surface_mark_dirty(board.get());
  Surface outline = loadPng(std::to_string(count) + "outline@2x.png");
  cairo_t* cr = cairo_create(board.get());
  cairo_set_source_surface(cr, outline.get(), outlineLeft, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  const std::string dir = VELMORA_REVIEW_DIR;
  EXPECT_EQ(
      cairo_surface_write_to_png(board.get(), (dir + "/board" + std::to_string(count) + "@2x.png").c_str()),
      CAIRO_STATUS_SUCCESS);
  for (int n : {1, count / 2 + 1, count}) {
    Surface m = loadMask(pieces::maskStem(count, n) + "@2x.png");
    const int w = cairo_image_surface_get_width(m.get()), h = cairo_image_surface_get_height(m.get());
    Surface out(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h), &cairo_surface_destroy);
    cairo_t* c = cairo_create(out.get());
    cairo_set_source_rgb(c, 0.1, 0.1, 0.3);
    cairo_paint(c);
    cairo_set_source_surface(c, m.get(), 0, 0);
    cairo_paint(c);
    cairo_destroy(c);
    cairo_surface_write_to_png(out.get(), (dir + "/mask" + pieces::maskStem(count, n) + "@2x.png").c_str());
  }
}

// The real picture cut and reassembled, with the outline on top, the way the board shows it.
TEST_P(PieceAssets, WritesTheAssembledPicture) {
  const int count = GetParam();
  const int puzzle = 1 + count % 12;  // a different picture for each count
  const std::string file = std::string(VELMORA_ASSET_DIR) + "/puzzle" + std::to_string(puzzle) + "@2x.jpg";
  SDL_Surface* loaded = IMG_Load(file.c_str());
  if (!loaded) GTEST_SKIP() << "no picture yet: " << file;
  SDL_Surface* picture = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  ASSERT_NE(picture, nullptr);
  ASSERT_EQ(picture->w, pieces::pictureWidth * tier);
  ASSERT_EQ(picture->h, pieces::pictureHeight * tier);

  Surface board(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, boardW, boardH), &cairo_surface_destroy);
  cairo_t* cr = cairo_create(board.get());
  cairo_set_source_rgb(cr, 0.1, 0.1, 0.3);
  cairo_paint(cr);
  const auto& rows = pieces::table(count);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int n = static_cast<int>(i) + 1;
    const pieces::Piece& p = rows[i];
    // The piece image: its frame of the picture, transparent where the frame leaves the picture.
    const int iw = p.frameWidth * tier, ih = p.frameHeight * tier;
    Surface image(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, iw, ih), &cairo_surface_destroy);
    unsigned char* dst = cairo_image_surface_get_data(image.get());
    const int ds = cairo_image_surface_get_stride(image.get());
    for (int y = 0; y < ih; ++y)
      for (int x = 0; x < iw; ++x) {
        const int px = p.frameX * tier + x, py = p.frameY * tier + y;
        uint32_t v = 0;
        if (px < picture->w && py < picture->h)
          v = *reinterpret_cast<const uint32_t*>(static_cast<const unsigned char*>(picture->pixels) +
                                                 py * picture->pitch + px * 4) |
              0xff000000u;
        *reinterpret_cast<uint32_t*>(dst + y * ds + x * 4) = v;
      }
    cairo_surface_mark_dirty(image.get());
    Surface mask = loadMask(pieces::maskStem(count, n) + "@2x.png");
    const double mx = iw / 2.0 + p.maskOffsetX * tier - cairo_image_surface_get_width(mask.get()) / 2.0;
    const double my = ih / 2.0 + p.maskOffsetY * tier - cairo_image_surface_get_height(mask.get()) / 2.0;
    const double bx = (pieces::boardOffset(count, n) + p.frameX) * tier, by = p.frameY * tier;
    cairo_set_source_surface(cr, image.get(), bx, by);
    cairo_mask_surface(cr, mask.get(), bx + mx, by + my);
  }
  Surface outline = loadPng(std::to_string(count) + "outline@2x.png");
  cairo_set_source_surface(cr, outline.get(), outlineLeft, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  SDL_FreeSurface(picture);
  std::filesystem::create_directories(VELMORA_REVIEW_DIR);
  const std::string out = std::string(VELMORA_REVIEW_DIR) + "/picture" + std::to_string(count) + "@2x.png";
  EXPECT_EQ(cairo_surface_write_to_png(board.get(), out.c_str()), CAIRO_STATUS_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(Counts, PieceAssets, ::testing::ValuesIn(pieces::counts),
                         [](const ::testing::TestParamInfo<int>& p) {
                           return std::to_string(p.param) + "pieces";
                         });

}  // namespace
