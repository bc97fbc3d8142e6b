#pragma once

// Which of the characters' sprite sheets the platform holds now, as the textures it has loaded
// show: a sheet is loaded when its image is.

#include <string>
#include <vector>

#include "platform/render.h"
#include "spacesprites/spacesprites.h"
#include "tests/support/tree.h"

namespace velmora::testing {

// The names of the sheet modules whose images are alive, in module order.
inline std::vector<std::string> sheetsLoaded() {
  std::vector<std::string> loaded;
  const auto files = platform::Texture::liveFiles();
  for (const spacesprites::SheetModule* module : spacesprites::all()) {
    for (const std::string& file : files) {
      if (withoutDensity(file) == module->image) {
        loaded.push_back(module->name);
        break;
      }
    }
  }
  return loaded;
}

}  // namespace velmora::testing
