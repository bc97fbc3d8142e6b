#pragma once

// The renderer SDL chose for the running platform, and on OpenGL the driver that draws for it
// (llvmpipe without a GPU): what a benchmark's figures were drawn with.

#include <SDL.h>

#include <string>

#include "platform/render.h"

namespace bench {

inline std::string rendererName() {
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(platform::renderer().sdl(), &info);
  std::string name = info.name ? info.name : "";
  if (name.starts_with("opengl")) {
    using GetString = const unsigned char* (*)(unsigned);
    constexpr unsigned glRenderer = 0x1F01;
    if (const auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"))) {
      if (const unsigned char* driver = get(glRenderer))
        name += std::string(", ") + reinterpret_cast<const char*>(driver);
    }
  }
  return name;
}

}  // namespace bench
