// Loaded ahead of SDL (LD_PRELOAD), this ends a program on its first presented frame and
// tells its starter when that was: the monotonic clock in nanoseconds, written as text to
// the file descriptor named by VELMORA_FIRST_PRESENT_FD. Both start-up programs, the game
// and the bare one, are measured through it in the same way.

#include <SDL.h>
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
  using Present = void (*)(SDL_Renderer*);
  static const auto real = reinterpret_cast<Present>(::dlsym(RTLD_NEXT, "SDL_RenderPresent"));
  real(renderer);
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  if (const char* fd = std::getenv("VELMORA_FIRST_PRESENT_FD")) {
    char line[32];
    const int n = std::snprintf(line, sizeof line, "%lld\n",
                                static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    if (n > 0 && ::write(std::atoi(fd), line, static_cast<std::size_t>(n)) < 0) ::_exit(3);
  }
  ::_exit(0);
}
