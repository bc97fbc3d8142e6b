#pragma once

// A headless platform over a fresh preferences folder, with start-up's globals as a launch
// finds them.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/platform.h"
#include "platform/store.h"
#include "platform/system.h"
#include "services/globals.h"
#include "services/links.h"
#include "text/language.h"

namespace velmora::testing {

class Headless : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-startup-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    prefs_ = pattern;
    platform::init({.headless = true, .assetDir = VELMORA_ASSET_DIR, .prefsDir = prefs_});
    // An English device, whatever the machine running the tests is set to.
    auto info = platform::system::info();
    info.localeIdentifier = "en_US";
    info.localeLanguage = "en";
    platform::system::setInfo(info);
    switchscene = false;
    text::language = "en";
    setStoreTarget(StoreTarget::google);
  }
  void TearDown() override {
    platform::shutdown();
    std::error_code error;
    std::filesystem::remove_all(prefs_, error);
  }

  const std::filesystem::path& prefs() const { return prefs_; }

 private:
  std::filesystem::path prefs_;
};

}  // namespace velmora::testing
