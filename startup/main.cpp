// The desktop entry point.

#include <cstdio>
#include <stdexcept>

#include "platform/platform.h"
#include "startup/launch.h"
#include "startup/splash.h"

int main() {
  try {
    platform::init({.windowWidth = 960, .windowHeight = 640, .firstImages = velmora::splash::firstImages()});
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
