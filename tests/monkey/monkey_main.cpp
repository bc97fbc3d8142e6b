// The long monkey run: velmora-monkey [--seed N] [--events N] [--window WxH] [--assets DIR]

#include <signal.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>

#include "tests/monkey/monkey.h"
#include "tools/replay/arguments.h"

namespace {

// Runs the monkey from the command line: the arguments fill the options, the run gets a settings
// folder of its own, and its report is printed before that folder is removed. A signal doesn't end
// the process at once; its handler sets a flag that the run polls between events, so reporting and
// removal still take place. The exit status then tells a stopped run, a failed one and a good one
// apart.
constexpr const char* usage =
    "usage: velmora-monkey [--seed N] [--events N] [--window WxH] [--assets DIR]\n"
    "Drives the whole game, headless, with a seeded random child; the same seed replays the run.\n"
    "  --seed N       the run's seed (default: a random one, printed first)\n"
    "  --events N     how many taps, drags, holds and key presses (default 200000)\n"
    "  --window WxH   the window in device pixels (default 960x640); it sets the density tier\n"
    "  --assets DIR   the generated assets (default: those of this build)\n";

std::atomic<bool> stopped{false};
volatile sig_atomic_t stopSignal = 0;

// Runs in signal context, so it does no more than two plain stores; the number is stored first, so
// whoever sees the flag set finds it in place.
void onStop(int signal) {
  stopSignal = signal;
  stopped = true;
}

// 0 when the run may start, else the exit status; -1 for an answer that ends it well.
int parse(int argc, char** argv, monkey::Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag == "--help") {
      std::cout << usage;
      return -1;
    }
    if (flag != "--seed" && flag != "--events" && flag != "--window" && flag != "--assets") {
      std::cerr << "velmora-monkey: unknown argument '" << flag << "'\n" << usage;
      return 2;
    }
    // Checked before the value is taken, as the step to the next argument below would otherwise
    // land on the null that ends argv.
    if (i + 1 == argc) {
      std::cerr << "velmora-monkey: " << flag << " needs a value\n" << usage;
      return 2;
    }
    const std::string value = argv[++i];
    bool ok = true;
    if (flag == "--seed") {
      const auto seed = replay::wholeNumber(value, UINT64_MAX);
      if ((ok = seed.has_value())) options.seed = *seed;
    } else if (flag == "--events") {
      const auto events = replay::wholeNumber(value, LONG_MAX);
      // Zero events are refused, and the LONG_MAX limit keeps the cast from changing the number.
      if ((ok = events && *events > 0)) options.events = static_cast<long>(*events);
    } else if (flag == "--window") {
      const auto size = replay::windowSize(value);
      if ((ok = size.has_value())) {
        options.windowWidth = size->width;
        options.windowHeight = size->height;
      }
    } else {
      options.assetDir = value;
    }
    if (!ok) {
      std::cerr << "velmora-monkey: " << flag << " does not take '" << value << "'\n" << usage;
      return 2;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Headless like the tests: the offscreen video driver and no sound card.
  ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  monkey::Options options;
  options.seed = std::random_device{}();
  options.events = 200000;
  options.assetDir = VELMORA_ASSET_DIR;
  // A negative code becomes exit status 0, so --help succeeds, while 2 for a bad argument is
  // passed on; 0 goes on to the run.
  if (const int code = parse(argc, argv, options)) return code < 0 ? 0 : code;

  options.prefsDir = monkey::freshPrefsFolder(options.seed);
  if (options.prefsDir.empty()) {
    std::cerr << "velmora-monkey: cannot make a settings folder\n";
    return 1;
  }
  // Stopped by hand, the run still reports and takes its folder away.
  struct sigaction action {};
  action.sa_handler = onStop;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
  options.stop = &stopped;
  std::cout << "seed " << options.seed << ", " << options.events << " events, window " << options.windowWidth
            << "x" << options.windowHeight << std::endl;

  monkey::Report report;
  int status = 0;
  try {
    // If this throws, the report stays as constructed, so the summary below shows zeros and the
    // folder is still removed.
    report = monkey::run(options);
  } catch (const std::exception& error) {
    std::cerr << "velmora-monkey: " << error.what() << "\n";
    status = 1;
  }
  // Hours are counted at 30 frames a second: 108000 frames make 3600 seconds, printed as 1.
  std::cout << "events " << report.events << ", frames " << report.frames << " ("
            << static_cast<double>(report.frames) / 30 / 3600 << " simulated hours), launches "
            << report.launches << ", puzzles completed " << report.completedPuzzles << ", alerts answered "
            << report.alertsAnswered << "\n";
  for (const auto& [scene, count] : report.visits) std::cout << "  " << scene << ": " << count << "\n";
  for (const auto& problem : report.problems) std::cout << "PROBLEM " << problem << "\n";
  std::error_code error;
  // With an error code the removal doesn't throw, so a leftover folder doesn't change the exit
  // status.
  std::filesystem::remove_all(options.prefsDir, error);
  if (stopSignal != 0) {
    std::cout << "stopped by signal " << stopSignal << " after " << report.events << " of " << options.events
              << " events\n";
    // The shell's convention for a signal: SIGINT, number 2, gives 130. It takes precedence over a
    // failure or problems found.
    return 128 + stopSignal;
  }
  return status != 0 ? status : report.problems.empty() ? 0 : 1;
}
