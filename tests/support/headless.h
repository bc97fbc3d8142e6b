#pragma once

// What every test that starts the platform shares: a scratch folder that goes with its owner,
// and the platform's options for a headless run (offscreen target, virtual clock, no audio
// device). Game tests start from the game's options (tests/support/game.h); platform tests
// from the platform's own.

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/platform.h"

namespace velmora::testing {

// A fresh folder under the temporary folder, removed with everything in it when its owner
// goes.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& tag) {
    std::string pattern = (std::filesystem::temp_directory_path() / ("velmora-" + tag + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code error;
    if (!path_.empty()) std::filesystem::remove_all(path_, error);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// The options made headless over a preferences folder and an asset folder, at a window size
// in device pixels (960 x 640 is the 2x tier), with no audio device unless asked.
inline platform::Options headless(platform::Options options, const std::filesystem::path& prefs,
                                  const std::filesystem::path& assets, int windowWidth = 960,
                                  int windowHeight = 640, bool audio = false) {
  options.headless = true;
  options.windowWidth = windowWidth;
  options.windowHeight = windowHeight;
  options.assetDir = assets;
  options.prefsDir = prefs;
  options.audio = audio;
  return options;
}

}  // namespace velmora::testing
