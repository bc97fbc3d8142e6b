// The long monkey run: velmora-monkey [--seed N] [--events N] [--assets DIR]

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>

#include "tests/monkey/monkey.h"

int main(int argc, char** argv) {
  // Headless like the tests: the offscreen video driver and no sound card.
  ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  monkey::Options options;
  // Drawn afresh unless --seed replaces it, so runs differ by default and a chosen one can be
  // replayed.
  options.seed = std::random_device{}();
  options.events = 200000;
  options.assetDir = VELMORA_ASSET_DIR;
  // Flags come in pairs of name and value, hence the step of 2; i + 1 < argc keeps argv[i + 1]
  // inside the arguments.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--seed")
      options.seed = std::strtoull(argv[i + 1], nullptr, 10);
    else if (flag == "--events")
      options.events = std::strtol(argv[i + 1], nullptr, 10);
    else if (flag == "--assets")
      options.assetDir = argv[i + 1];
    else {
      std::cerr << "usage: velmora-monkey [--seed N] [--events N] [--assets DIR]\n";
      return 2;
    }
  }
  // Waits until the flags are read, because the folder is made for the final seed.
  options.prefsDir = monkey::freshPrefsFolder(options.seed);
  if (options.prefsDir.empty()) {
    std::cerr << "velmora-monkey: cannot make a settings folder\n";
    return 1;
  }
  // std::endl flushes, so the seed needed for a replay is already out if the run crashes.
  std::cout << "seed " << options.seed << ", " << options.events << " events" << std::endl;

  const monkey::Report report = monkey::run(options);
  // At 30 frames per second, 108000 frames make one simulated hour.
  std::cout << "events " << report.events << ", frames " << report.frames << " ("
            << static_cast<double>(report.frames) / 30 / 3600 << " simulated hours), launches "
            << report.launches << ", puzzles completed " << report.completedPuzzles << ", alerts answered "
            << report.alertsAnswered << "\n";
  for (const auto& [scene, count] : report.visits) std::cout << "  " << scene << ": " << count << "\n";
  for (const auto& problem : report.problems) std::cout << "PROBLEM " << problem << "\n";
  std::filesystem::remove_all(options.prefsDir);
  // The exit status tells a script the outcome: 0 for no problems, 1 for problems or no settings
  // folder, 2 for an unknown flag.
  return report.problems.empty() ? 0 : 1;
}
