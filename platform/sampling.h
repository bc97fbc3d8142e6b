#pragma once

// A quad's texels drawn onto whole device pixels the way a window's renderer draws them with
// linear filtering: every pixel whose centre lies inside the quad takes the texture at that
// centre, blended from the four texels nearest it, clamped at the texture's edge. SDL's
// software renderer scales nearest and turns quads without filtering; it is handed these
// pixels instead, to copy one to one. Arithmetic on pixels alone: SDL is only asked how a
// pixel format lays its bytes out.
//
// Ownership: the caller owns the texels read and the pixels written.

#include <SDL.h>

#include <array>
#include <cstdint>
#include <optional>

#include "platform/quads.h"

namespace platform::detail {

// 32-bit texels, `pitch` texels a row apart. Their four bytes are filtered alike, whatever
// channel each holds; `noAlpha` names the byte (0 lowest) a texture without alpha leaves
// unused, which is drawn opaque (-1: the texels have alpha).
struct Texels {
  const std::uint32_t* pixels = nullptr;
  int width = 0, height = 0, pitch = 0;
  int noAlpha = -1;
};

// Where a 32-bit pixel format holds each channel: the byte (0 lowest) of red, green, blue and
// alpha, in that order; a format without alpha has it in the byte its channels leave unused
// (`noAlpha` for its texels, `withAlpha` the same format with alpha there). Null for a
// format of another size.
struct Bytes {
  std::array<int, 4> of{};
  int noAlpha = -1;
  Uint32 withAlpha = SDL_PIXELFORMAT_UNKNOWN;
};
std::optional<Bytes> bytesOf(Uint32 format);

// The pixels within `within` that the quad may land on: a rectangle holding every pixel
// whose centre lies inside it. Its corners are v[0] to v[3], its texture coordinates run
// over the whole texture from 0 to 1; it is a parallelogram (an upright rectangle, turned,
// stretched or mirrored).
Pixels sampledPixels(const SDL_Vertex (&v)[4], const Pixels& within);

// Writes the area's pixels, `pitch` pixels a row apart: where a pixel's centre lies inside
// the quad, the filtered texel with each byte scaled by `scale` (255: as it is), which bakes
// a tint and a fade in; elsewhere 0, which blends as nothing.
void sample(const SDL_Vertex (&v)[4], const Texels& from, const std::array<Uint8, 4>& scale,
            const Pixels& area, std::uint32_t* out, int pitch);

}  // namespace platform::detail
