#pragma once

// The monkey: the real game, headless from start-up, driven by a seeded stream of what a
// small child does to it (taps, drags, long holds, drags off the edges, back presses, alert
// answers). The same seed replays the same run: the game's own random draws come from the
// monkey's stream too.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace monkey {

struct Options {
  std::uint64_t seed = 1;
  long events = 1000;
  int windowWidth = 960, windowHeight = 640;  // device pixels; sets the density tier
  std::filesystem::path prefsDir;
  std::filesystem::path assetDir;
  // When it turns true (a signal, say), the run ends after the event under way.
  const std::atomic<bool>* stop = nullptr;
};

struct Report {
  long events = 0;
  std::uint64_t frames = 0;
  int launches = 0;
  std::map<std::string, int> visits;  // scene name -> times entered
  int completedPuzzles = 0;
  int alertsAnswered = 0;
  // What went wrong: an invalid settings box after a change of scene, and where.
  std::vector<std::string> problems;
};

Report run(const Options& options);

// Checks the settings box on disk: every key present with a valid value. Empty when valid.
std::string checkSettingsFile(const std::filesystem::path& file);

// A new settings folder for one run, under the temporary folder; empty when none can be made.
std::filesystem::path freshPrefsFolder(std::uint64_t seed);

}  // namespace monkey
