#pragma once

// What every test that starts the platform shares: a scratch folder that goes with its owner,
// and the platform's options for a headless run (offscreen target, virtual clock, no audio
// device). Game tests start from the game's options (tests/support/game.h); platform tests
// from the platform's own.

#include <filesystem>
#include <string>

#include "platform/platform.h"
#include "tools/drive/scratch.h"

namespace velmora::testing {

using drive::ScratchDir;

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
