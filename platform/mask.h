#pragma once

// Masks: coverage bitmaps that show an element only where they cover it.
//
// Ownership: a mask is shared, immutable once made: any thread may read it. Loading one by
// name is the loader's (on the thread that draws); one made from pixels or coverage may be
// made on any thread.

#include <memory>
#include <string>
#include <vector>

struct SDL_Surface;

namespace platform {

// A coverage bitmap for masking an element: 0 hides, 255 shows. One mask pixel is one unit
// of the masked element's own (unscaled) coordinates. Outside the bitmap everything is hidden.
class Mask {
 public:
  // Loads a PNG as it is named (no density suffix is added): an 8-bit greyscale one is its
  // coverage as it stands, any other's luminance times alpha. Throws LoadError. (The loader's:
  // loader.cpp.)
  static std::shared_ptr<const Mask> load(const std::string& file);
  // The same from decoded pixels (RGBA32); file names it. Any thread may call it.
  static std::shared_ptr<const Mask> fromPixels(const SDL_Surface& rgba, std::string file);
  static std::shared_ptr<const Mask> fromCoverage(int width, int height, std::vector<unsigned char> coverage,
                                                  std::string file = "");

  int width() const { return width_; }
  int height() const { return height_; }
  // Coverage at a point in mask pixels from the mask's top-left corner; 0 outside.
  unsigned char at(float px, float py) const;
  const std::vector<unsigned char>& coverage() const { return coverage_; }
  // The file it was read from; empty for one made from coverage.
  const std::string& file() const { return file_; }

 private:
  std::string file_;
  int width_ = 0, height_ = 0;
  std::vector<unsigned char> coverage_;
};

}  // namespace platform
