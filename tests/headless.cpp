// Every test binary runs headless, also when started by hand: SDL's offscreen video and
// dummy audio, unless the environment already chose.

#include <cstdlib>

namespace {

const bool headless = [] {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  return true;
}();

}  // namespace
