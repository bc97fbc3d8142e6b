// The desktop entry point. The game takes no options: --help and --version only say what it
// is, for a packager or a user who asks, and anything else is refused before a window opens.

#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "buildconfig.h"
#include "platform/platform.h"
#include "services/gamefacts.h"
#include "startup/launch.h"
#include "startup/splash.h"

namespace {

constexpr const char* usage =
    "Usage: velmora [--help | --version]\n"
    "Space jigsaw puzzles for young children. Started without options, it opens the game.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n";

// The exit status when the arguments end the program before the game starts. Any argument
// it does not take is refused, whatever else is given with it.
std::optional<int> answer(int argc, char** argv) {
  const char* asked = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") != 0 && std::strcmp(argv[i], "--version") != 0) {
      std::fprintf(stderr, "velmora: unknown argument '%s'\nTry 'velmora --help'.\n", argv[i]);
      return 2;
    }
    if (!asked) asked = argv[i];
  }
  if (!asked) return std::nullopt;
  if (std::strcmp(asked, "--help") == 0) {
    std::fputs(usage, stdout);
  } else {
    std::puts("velmora " VELMORA_VERSION);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (const auto code = answer(argc, argv)) {
    if (std::fflush(stdout) == 0) return *code;
    std::perror("velmora: cannot write the answer");
    return 1;
  }
  try {
    platform::Options options = velmora::platformOptions();
    options.firstImages = velmora::splash::firstImages();
    platform::init(options);
  } catch (const std::runtime_error& error) {
    std::fprintf(stderr, "velmora: %s\n", error.what());
    return 1;
  }
  try {
    velmora::registerScenes();
    velmora::launch();
  } catch (const std::exception& error) {
    // Start-up's own images are missing or unreadable: there is nothing to show, so end
    // cleanly with the reason rather than abort. A file that cannot be read has been named.
    const auto* load = dynamic_cast<const platform::LoadError*>(&error);
    if (!load || !load->named()) std::fprintf(stderr, "velmora: %s\n", error.what());
    platform::shutdown();
    return 1;
  }
  const int code = platform::run();
  platform::shutdown();
  return code;
}
