// The frame as the player sees it, read back from the offscreen target in RGBA byte order,
// whatever the target's own pixel format.

#pragma once

#include <SDL.h>

#include <cstddef>
#include <vector>

#include "platform/internal.h"
#include "platform/render.h"

namespace velmora::testing {

struct Frame {
  int w = 0, h = 0;
  std::vector<unsigned char> rgba;  // rows of w * 4 bytes
  const unsigned char* at(int x, int y) const {
    return rgba.data() +
           (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4;
  }
};

// Draws the current frame and reads it back.
inline Frame drawnFrame() {
  platform::detail::drawFrame();
  SDL_RenderFlush(platform::renderer().sdl());
  const SDL_Surface* t = platform::detail::headlessTarget();
  Frame f{t->w, t->h,
          std::vector<unsigned char>(static_cast<std::size_t>(t->w) * static_cast<std::size_t>(t->h) * 4)};
  SDL_ConvertPixels(t->w, t->h, t->format->format, t->pixels, t->pitch, SDL_PIXELFORMAT_RGBA32, f.rgba.data(),
                    t->w * 4);
  return f;
}

}  // namespace velmora::testing
