// A short monkey run on every test run; the long run is the velmora-monkey program.

#include "tests/monkey/monkey.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>

namespace {

// Takes the seed from the environment when the variable is set, which replays an earlier run;
// otherwise each run draws a new one.
std::uint64_t seedFromEnvironment() {
  if (const char* seed = std::getenv("VELMORA_MONKEY_SEED")) return std::strtoull(seed, nullptr, 10);
  return static_cast<std::uint64_t>(std::random_device{}());
}

TEST(Monkey, ShortRunSurvivesAndKeepsTheSettingsValid) {
  monkey::Options options;
  options.seed = seedFromEnvironment();
  options.events = 1500;
  options.assetDir = VELMORA_ASSET_DIR;
  options.prefsDir = monkey::freshPrefsFolder(options.seed);
  // Stops here on failure, since an empty path must not reach the run or the removal at the end.
  ASSERT_FALSE(options.prefsDir.empty());
  std::cout << "monkey seed " << options.seed << " (replay with VELMORA_MONKEY_SEED=" << options.seed
            << ")\n";

  const monkey::Report report = monkey::run(options);
  // Each problem becomes a failure of its own and the test goes on, so one run shows them all.
  for (const auto& problem : report.problems) ADD_FAILURE() << problem;
  // A run that ended early would report fewer events than the 1500 asked for.
  EXPECT_EQ(report.events, options.events);
  EXPECT_TRUE(report.visits.count("title")) << "the title screen was never reached";
  std::filesystem::remove_all(options.prefsDir);
}

TEST(Monkey, RunsWithOneSeedHaveAFolderEachAndLeaveTheOthersAlone) {
  const auto first = monkey::freshPrefsFolder(7);
  ASSERT_FALSE(first.empty());
  // A marker in the first folder: it would vanish if the second call with the same seed emptied or
  // replaced that folder.
  std::ofstream(first / "settings.json") << "{}";
  const auto second = monkey::freshPrefsFolder(7);
  ASSERT_FALSE(second.empty());
  EXPECT_NE(first, second);
  EXPECT_TRUE(std::filesystem::is_directory(second));
  EXPECT_TRUE(std::filesystem::exists(first / "settings.json"))
      << "the second run removed the first's settings";
  for (const auto& folder : {first, second}) std::filesystem::remove_all(folder);
}

TEST(Monkey, SettingsCheckCatchesBadBoxes) {
  const auto folder = monkey::freshPrefsFolder(0);
  ASSERT_FALSE(folder.empty());
  const auto file = folder / "settings.json";
  struct Case {
    const char* text;
    bool valid;
  };
  // One valid box, then three that differ from it in one way: a piece count of 15 instead of 16,
  // no adsactive3 key, and text cut off in the middle of a key.
  for (const Case& c : {Case{R"({"numberofpieces":16,"backhelp":true,"outline":false,"margin":40,)"
                             R"("puzzleplace":100,"adsactive3":true})",
                             true},
                        Case{R"({"numberofpieces":15,"backhelp":true,"outline":false,"margin":40,)"
                             R"("puzzleplace":100,"adsactive3":true})",
                             false},
                        Case{R"({"numberofpieces":16,"backhelp":true,"outline":false,"margin":40,)"
                             R"("puzzleplace":100})",
                             false},
                        Case{R"({"numberofpieces":16,"backh)", false}}) {
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // check reads it. Opening it again truncates the previous case.
    std::ofstream(file) << c.text;
    EXPECT_EQ(monkey::checkSettingsFile(file).empty(), c.valid) << c.text;
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
