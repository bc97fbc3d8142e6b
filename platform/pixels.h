#pragma once

// Pixel work that needs no renderer, so that worker threads can do it: decoding, area
// resampling, and cutting an image into the parts a texture holds (trimmed to its content,
// large transparent holes left out, each part's opaque rectangle known). Internal to the
// platform.
//
// Ownership: a Surface owns its SDL surface; a PreparedImage owns its parts' pixels until a
// texture is made of it.

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Mask;
}

namespace platform::detail {

struct SurfaceFree {
  void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

// Takes the surface and returns it as RGBA32 (converted when it is not); null stays null.
Surface toRGBA(SDL_Surface* surface);
// An image file decoded as the image library gives it; null when it cannot be read whole:
// SDL then says why, and the file is named once on stderr (damage.h).
Surface decodeWhole(const std::string& path);
// A mask from the file at path, which file names: an 8-bit greyscale PNG is its coverage as it
// stands, any other image's luminance times alpha. Null when it cannot be read (SDL says why).
std::shared_ptr<const Mask> decodeMask(const std::string& path, std::string file);
// The same, as RGBA32.
Surface decodeFile(const std::string& path);
// The pixel size a PNG or JPEG file declares in its header, read without decoding it;
// nullopt for any other file, or one whose header is not whole.
std::optional<SDL_Point> declaredSize(const std::string& path);

// The rectangle `from` of src (RGBA32) averaged over exact pixel areas into outW x outH
// pixels. Colours are weighted by their alpha, so that transparent pixels lend no colour.
Surface resampleArea(const SDL_Surface& src, SDL_Rect from, int outW, int outH);

// A stretch of one row of RGBA32 pixels: the byte of its first pixel's alpha, and how many.
struct PixelRun {
  std::uint32_t first = 0, length = 0;
};
// Where pixels show, row by row: their stretches fully opaque and partly so. A fade of their
// alpha touches these alone, and has only the partial ones' alpha to keep.
struct ShowingRuns {
  std::vector<PixelRun> opaque, partial;
  bool empty() const { return opaque.empty() && partial.empty(); }
};
// Found in RGBA32 pixels `pitch` bytes a row apart.
ShowingRuns findShowing(const unsigned char* pixels, int pitch, int width, int height);

struct PreparedPart {
  SDL_Rect area{};    // image pixels this part draws
  SDL_Rect held{};    // image pixels its pixels hold: the area, and a margin where the image goes on
  SDL_Rect opaque{};  // the largest rectangle of the area that is fully opaque (w 0: none)
  Surface pixels;     // held, at the image's density
  // Where its pixels show, found where it is prepared, off the thread that draws (none when
  // every pixel is opaque).
  ShowingRuns showing;
  // Made ahead for where it will first be drawn small: held pixels to device pixels.
  Surface fitted;
  float fittedPer = 0;
};

// The rectangle `from` of src, which a part holds in heldW x heldH pixels, averaged to the
// size it is drawn at: perX and perY device pixels to a held pixel.
Surface fittedPixels(const SDL_Surface& src, SDL_Rect from, int heldW, int heldH, float perX, float perY);

struct PreparedImage {
  int width = 0, height = 0;  // image pixels
  float density = 1;          // pixels held per image pixel (below 1: resampled at load)
  std::vector<PreparedPart> parts;
};

// Gives each part that will first be drawn at less than half its pixels, at
// `devicePerImagePixel`, its version of that size.
void fitAhead(PreparedImage& image, float devicePerImagePixel);

// Cuts a decoded image (RGBA32, image pixels) into parts: trimmed to where it is not fully
// transparent and, where a large transparent hole remains (a frame's window), into the bands
// around the hole. Each part is resampled to the density (at most 1).
PreparedImage prepare(const SDL_Surface& rgba, float density);

// An image file decoded and prepared at the density; nullopt when it cannot be read. Images
// without an alpha channel (JPEG) are known opaque without looking at their pixels. When
// decoded is given, it receives the decoded pixels too.
std::optional<PreparedImage> prepareFile(const std::string& path, float density,
                                         std::shared_ptr<SDL_Surface>* decoded = nullptr);

// A picture's rectangle (image pixels of the picture) drawn at width x height units, showing
// only where the mask covers it: the mask's centre at the rectangle's centre plus
// (maskX, maskY) units, one mask pixel a unit. The result has the rectangle's size in
// image pixels (rounded up), trimmed to the mask's coverage and resampled to the density.
PreparedImage prepareMasked(const SDL_Surface& picture, float srcX, float srcY, float srcW, float srcH,
                            float width, float height, const Mask& mask, float maskX, float maskY,
                            float density);

// The density at which a file is held when the window shows it at fewer device pixels than
// it has: its own pixels per unit come from its name ("@4x" 4, "@2x" 2, else 1).
float densityFor(const std::string& file, float devicePixelsPerUnit);

}  // namespace platform::detail
