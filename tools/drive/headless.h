#pragma once

// The platform's options made headless, as every test, benchmark and tool that runs the game
// or the platform without a window starts it: an offscreen software target, the virtual
// clock, and no audio device unless asked.

#include <filesystem>

#include "platform/platform.h"

namespace velmora::drive {

// The options made headless over a preferences folder and an asset folder (empty: the
// platform's own), at a window size in device pixels (960 x 640 is the 2x tier).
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

}  // namespace velmora::drive
