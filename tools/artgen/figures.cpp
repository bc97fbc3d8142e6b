/*
 * Measures pictures pixel by pixel: how much is dark, where plain sky surrounds a pixel, and how
 * much such sky each puzzle piece shows. The colour tests read pixels through channels. The flags
 * from plainSky are meant for plainSkyOfPieces, which needs them for a whole picture at the same
 * factor and in the same row order.
 */
#include "tools/artgen/figures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "pieces/pieces.h"
#include "tools/piecegen/cut.h"

namespace artgen {

namespace {

// Red, green and blue of every pixel, row by row (the images are opaque, so premultiplied is
// straight).
std::vector<std::array<int, 3>> channels(const Image& image) {
  // Cairo may hold drawing back, so the surface is flushed before its memory is read directly.
  cairo_surface_flush(image.surface());
  const unsigned char* data = cairo_image_surface_get_data(image.surface());
  // The stride is in bytes and can exceed the visible width, so rows are found through it and not
  // through the width.
  const int stride = cairo_image_surface_get_stride(image.surface());
  std::vector<std::array<int, 3>> out;
  out.reserve(static_cast<std::size_t>(image.width()) * image.height());
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
    for (int x = 0; x < image.width(); ++x)
      out.push_back({static_cast<int>(row[x] >> 16 & 255), static_cast<int>(row[x] >> 8 & 255),
                     static_cast<int>(row[x] & 255)});
  }
  return out;
}

}  // namespace

// Weighs the channels as Rec. 709 luma does, so pure blue counts as about 18 of 255. A pixel
// exactly at darkLuma is not dark, and an empty picture gives 0.
double darkShare(const Image& picture) {
  const auto pixels = channels(picture);
  if (pixels.empty()) return 0;
  std::size_t dark = 0;
  for (const auto& p : pixels)
    if (0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2] < darkLuma) ++dark;
  return double(dark) / double(pixels.size());
}

std::vector<bool> plainSky(const Image& picture, const Image& sky, int factor) {
  const int w = picture.width(), h = picture.height();
  if (sky.width() != w || sky.height() != h)
    throw std::invalid_argument("the sky and the picture differ in size");
  const auto p = channels(picture), s = channels(sky);
  // How many pixels above and left of each corner show something besides the sky, so that
  // any window is counted with four look-ups.
  const std::size_t stride = static_cast<std::size_t>(w) + 1;
  // The extra row and column of zeros let windows touching the top or left edge use the same four
  // look-ups.
  std::vector<int> other(stride * (static_cast<std::size_t>(h) + 1), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * w + x;
      bool onlySky = true;
      // Each channel may differ by up to 6, so small rendering differences still pass as sky.
      for (int k = 0; k < 3; ++k) onlySky = onlySky && std::abs(p[i][k] - s[i][k]) <= 6;
      other[(y + 1) * stride + x + 1] =
          other[y * stride + x + 1] + other[(y + 1) * stride + x] - other[y * stride + x] + (onlySky ? 0 : 1);
    }
  // The window is a square reaching r pixels to each side.
  const int r = static_cast<int>(std::lround(skyRadius * factor));
  std::vector<bool> plain(static_cast<std::size_t>(w) * h, false);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The ends are half-open and cut at the border, so nothing outside counts against a pixel.
      // With r = 2 and x = 1, the columns are 0 to 3.
      const int x0 = std::max(0, x - r), x1 = std::min(w, x + r + 1);
      const int y0 = std::max(0, y - r), y1 = std::min(h, y + r + 1);
      plain[static_cast<std::size_t>(y) * w + x] = other[y1 * stride + x1] - other[y0 * stride + x1] -
                                                       other[y1 * stride + x0] + other[y0 * stride + x0] ==
                                                   0;
    }
  return plain;
}

// Fills each outline row by row and counts the flagged pixels inside it. Piece 1 is at index 0 of
// the result.
std::vector<double> plainSkyOfPieces(const std::vector<bool>& plain, int factor, int count) {
  const int w = pieces::pictureWidth * factor, h = pieces::pictureHeight * factor;
  if (plain.size() != static_cast<std::size_t>(w) * h)
    throw std::invalid_argument("the flags are not of a whole picture");
  const piecegen::Cut cut = piecegen::makeCut(count);
  std::vector<double> shares;
  std::vector<double> crossings;
  for (int piece = 1; piece <= count; ++piece) {
    // The cut lies on the board; the piece shows the picture moved by its board offset.
    const double offset = pieces::boardOffset(count, piece);
    std::vector<piecegen::Pt> shape = piecegen::pieceOutline(cut, piece);
    for (auto& q : shape) q = {(q.x - offset) * factor, q.y * factor};
    long inside = 0, sky = 0;
    for (int y = 0; y < h; ++y) {
      const double cy = y + 0.5;
      crossings.clear();
      for (std::size_t k = 0; k < shape.size(); ++k) {
        const piecegen::Pt a = shape[k], b = shape[(k + 1) % shape.size()];
        // Counting an end point on one side only makes a corner shared by two edges cross once,
        // and skips level edges, which would divide by zero below.
        if ((a.y <= cy) == (b.y <= cy)) continue;
        crossings.push_back(a.x + (cy - a.y) * (b.x - a.x) / (b.y - a.y));
      }
      std::sort(crossings.begin(), crossings.end());
      for (std::size_t k = 0; k + 1 < crossings.size(); k += 2) {
        // Pixels whose centres lie between the two crossings.
        const int from = std::max(0, static_cast<int>(std::ceil(crossings[k] - 0.5)));
        const int to = std::min(w, static_cast<int>(std::ceil(crossings[k + 1] - 0.5)));
        for (int x = from; x < to; ++x) {
          ++inside;
          if (plain[static_cast<std::size_t>(y) * w + x]) ++sky;
        }
      }
    }
    // A piece that covers no pixel centre gets 0 instead of a division by zero.
    shares.push_back(inside ? double(sky) / double(inside) : 0);
  }
  return shares;
}

}  // namespace artgen
