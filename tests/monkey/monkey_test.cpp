// A short monkey run on every test run; the long run is the velmora-monkey program.

#include "tests/monkey/monkey.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>

namespace {

std::uint64_t seedFromEnvironment() {
  if (const char* seed = std::getenv("VELMORA_MONKEY_SEED")) return std::strtoull(seed, nullptr, 10);
  return static_cast<std::uint64_t>(std::random_device{}());
}

TEST(Monkey, ShortRunSurvivesAndKeepsTheSettingsValid) {
  monkey::Options options;
  options.seed = seedFromEnvironment();
  options.events = 1500;
  options.assetDir = VELMORA_ASSET_DIR;
  options.prefsDir =
      std::filesystem::temp_directory_path() / ("velmora-monkey-" + std::to_string(options.seed));
  std::filesystem::remove_all(options.prefsDir);
  std::filesystem::create_directories(options.prefsDir);
  std::cout << "monkey seed " << options.seed << " (replay with VELMORA_MONKEY_SEED=" << options.seed
            << ")\n";

  const monkey::Report report = monkey::run(options);
  for (const auto& problem : report.problems) ADD_FAILURE() << problem;
  EXPECT_EQ(report.events, options.events);
  EXPECT_TRUE(report.visits.count("title")) << "the title screen was never reached";
  std::filesystem::remove_all(options.prefsDir);
}

TEST(Monkey, SettingsCheckCatchesBadBoxes) {
  const auto file = std::filesystem::temp_directory_path() / "velmora-monkey-check.json";
  struct Case {
    const char* text;
    bool valid;
  };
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
    std::ofstream(file) << c.text;
    EXPECT_EQ(monkey::checkSettingsFile(file).empty(), c.valid) << c.text;
  }
  std::filesystem::remove(file);
}

}  // namespace
