// The desktop entry point.

#include <SDL.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "platform/platform.h"
#include "startup/launch.h"

namespace {

// The generated assets lie next to the executable, or one folder up in a build tree.
std::filesystem::path findAssets() {
  std::filesystem::path base;
  if (char* path = SDL_GetBasePath()) {
    base = path;
    SDL_free(path);
  }
  for (const auto& candidate : {base / "assets", base.parent_path().parent_path() / "assets"}) {
    std::error_code error;
    if (std::filesystem::is_directory(candidate, error)) return candidate;
  }
  return {};
}

}  // namespace

int main() {
  try {
    platform::init({.windowWidth = 960, .windowHeight = 640, .assetDir = findAssets()});
  } catch (const std::runtime_error& error) {
    std::fprintf(stderr, "velmora: %s\n", error.what());
    return 1;
  }
  try {
    velmora::registerScenes();
    velmora::launch();
  } catch (const std::exception& error) {
    // Start-up's own images are missing or unreadable: there is nothing to show, so end
    // cleanly with the reason rather than abort.
    std::fprintf(stderr, "velmora: %s\n", error.what());
    platform::shutdown();
    return 1;
  }
  const int code = platform::run();
  platform::shutdown();
  return code;
}
