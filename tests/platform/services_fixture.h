/*
 * Gives each test a temporary root folder, makes the preference and asset folders in it, then
 * starts the platform on them. SetUp fills root_ before it calls the virtual options(), so an
 * override may build paths from root_. TearDown stops the platform before it deletes the tree.
 */
#pragma once

// A headless platform per test, with its own preferences and asset folders.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/platform.h"

namespace velmora::testing {

inline std::filesystem::path makeTempDir(const std::string& tag) {
  std::string pattern = (std::filesystem::temp_directory_path() / ("velmora-" + tag + "-XXXXXX")).string();
  // mkdtemp replaces the X's in place, so it needs a writable string; a failure gives an empty
  // path, which SetUp asserts against.
  if (!::mkdtemp(pattern.data())) return {};
  return pattern;
}

class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = makeTempDir("services");
    ASSERT_FALSE(root_.empty());
    std::filesystem::create_directories(root_ / "prefs");
    std::filesystem::create_directories(root_ / "assets");
    start(options());
  }
  void TearDown() override {
    platform::shutdown();
    std::error_code error;
    std::filesystem::remove_all(root_, error);
  }
  virtual platform::Options options() {
    return {.headless = true,
            .windowWidth = 960,
            .windowHeight = 640,
            .assetDir = root_ / "assets",
            .prefsDir = root_ / "prefs",
            .audio = false};
  }
  void start(const platform::Options& o) { platform::init(o); }
  std::filesystem::path prefs() const { return root_ / "prefs"; }
  std::filesystem::path assets() const { return root_ / "assets"; }

  std::filesystem::path root_;
};

}  // namespace velmora::testing
