#pragma once

// The game headless as its tests start it: the game's own platform options over this build's
// assets, an English device, the Google store target, and the globals as start-up leaves them.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/platform.h"
#include "platform/scenes.h"
#include "platform/system.h"
#include "services/gamefacts.h"
#include "services/globals.h"
#include "services/links.h"
#include "tests/support/headless.h"
#include "text/language.h"

namespace velmora::testing {

inline platform::Options gameOptions(const std::filesystem::path& prefs, int windowWidth = 960,
                                     int windowHeight = 640, bool audio = false) {
  return headless(platformOptions(), prefs, VELMORA_ASSET_DIR, windowWidth, windowHeight, audio);
}

// Starts the platform with the game's options, the device and globals as a launch on an
// English Google device finds them.
inline void startGame(const platform::Options& options) {
  platform::init(options);
  auto info = platform::system::info();
  info.localeIdentifier = "en_US";
  info.localeLanguage = "en";
  platform::system::setInfo(info);
  switchscene = false;
  textfactor = 5;
  text::setLanguage("en");
  setStoreTarget(StoreTarget::google);
}

// The same with the scenes' view on the stage, where start-up puts it: for a test of screens
// without start-up.
inline void startScreens(const platform::Options& options) {
  startGame(options);
  platform::stage().insert(platform::scenes::view());
}

// One test on the game headless (without start-up and without the scenes' view), over a
// preferences folder of its own.
class GameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(prefs_.path().empty());
    start();
  }
  void TearDown() override {
    if (platform::initialized()) platform::shutdown();
  }

  // Starts (or starts again) at a window size, keeping the preferences folder.
  void start(int windowWidth = 960, int windowHeight = 640) {
    if (platform::initialized()) platform::shutdown();
    startGame(gameOptions(prefs_.path(), windowWidth, windowHeight, audio_));
  }

  const std::filesystem::path& prefs() const { return prefs_.path(); }

  bool audio_ = false;  // a fixture that listens to sounds opens the (dummy) device

 private:
  ScratchDir prefs_{"game"};
};

}  // namespace velmora::testing
