/*
 * Builds coverage bitmaps of one byte a pixel, rows packed without padding, and looks up the
 * coverage at a point. Both factories fill a fresh mask and hand it out as const. The lookup
 * indexes by width and height without checking the byte count, so each factory has to leave
 * exactly width times height bytes.
 */
#include "platform/mask.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace platform {

std::shared_ptr<const Mask> Mask::fromPixels(const SDL_Surface& rgba, std::string file) {
  std::vector<unsigned char> coverage(static_cast<std::size_t>(rgba.w) * static_cast<std::size_t>(rgba.h));
  const auto* px = static_cast<const unsigned char*>(rgba.pixels);
  for (int j = 0; j < rgba.h; ++j) {
    // Rows are stepped by the surface's pitch, which may be longer than four bytes a pixel.
    const unsigned char* row = px + static_cast<std::ptrdiff_t>(j) * rgba.pitch;
    for (int i = 0; i < rgba.w; ++i) {
      const unsigned char* p = row + static_cast<std::ptrdiff_t>(i) * 4;
      // Rec. 601 luminance, weights out of 1000.
      const unsigned lum = (299u * p[0] + 587u * p[1] + 114u * p[2] + 500u) / 1000u;
      // Both divisions round to nearest: white at alpha 128 gives luminance 255, then (255 * 128 +
      // 127) / 255 = 128.
      coverage[static_cast<std::size_t>(j) * static_cast<std::size_t>(rgba.w) + static_cast<std::size_t>(i)] =
          static_cast<unsigned char>((lum * p[3] + 127u) / 255u);
    }
  }
  auto mask = std::make_shared<Mask>();
  mask->file_ = std::move(file);
  mask->width_ = rgba.w;
  mask->height_ = rgba.h;
  mask->coverage_ = std::move(coverage);
  return mask;
}

std::shared_ptr<const Mask> Mask::fromCoverage(int width, int height, std::vector<unsigned char> coverage,
                                               std::string file) {
  // Signs are tested first, since a negative size would turn huge in the cast. A size of 0 by 0
  // with no bytes passes.
  if (width < 0 || height < 0 ||
      coverage.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    throw std::invalid_argument("mask coverage does not match its size");
  }
  auto mask = std::make_shared<Mask>();
  mask->file_ = std::move(file);
  mask->width_ = width;
  mask->height_ = height;
  mask->coverage_ = std::move(coverage);
  return mask;
}

unsigned char Mask::at(float px, float py) const {
  // Compared before any conversion: NaN, and values too large for a whole number, are outside.
  const bool inside =
      px >= 0 && py >= 0 && px < static_cast<float>(width_) && py < static_cast<float>(height_);
  if (!inside) return 0;
  const auto i = static_cast<long long>(std::floor(px)), j = static_cast<long long>(std::floor(py));
  // A width above 2^24 can round up as a float, so the whole indices are tested again.
  if (i >= width_ || j >= height_) return 0;
  return coverage_[static_cast<std::size_t>(j) * static_cast<std::size_t>(width_) +
                   static_cast<std::size_t>(i)];
}

}  // namespace platform
