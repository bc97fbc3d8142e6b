#pragma once

// The game under the benchmarks: the puzzle scenes or the whole game over a headless
// platform, each frame drawn as a player would see it, and the few moves that reach the
// moments the budgets are about.

#include <SDL.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "platform/internal.h"
#include "platform/platform.h"
#include "platform/render.h"
#include "platform/scenes.h"
#include "platform/store.h"
#include "platform/system.h"
#include "puzzle/effects.h"
#include "puzzle/puzzle.h"
#include "puzzle/scene_access.h"
#include "services/gamefacts.h"
#include "services/globals.h"
#include "services/scenenames.h"
#include "services/settings.h"
#include "tools/drive/drive.h"
#include "tools/drive/headless.h"
#include "tools/drive/scratch.h"

#ifndef VELMORA_ASSET_DIR
#define VELMORA_ASSET_DIR "assets"
#endif

namespace bench {

using Clock = std::chrono::steady_clock;
namespace drive = velmora::drive;
namespace driver = platform::driver;

inline constexpr double frameMs = 1000.0 / 30.0;

// Headless like the tests: SDL's offscreen video and its dummy audio device (which opens
// as a real one would), unless the environment chose.
inline const bool headlessVideo = [] {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  return true;
}();

inline double msSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

inline std::filesystem::path prefsDir() {
  static const velmora::drive::ScratchDir dir("bench-game");  // removed as the process ends
  return dir.path();
}

// Where the runs of this process keep resampled images: the first run of a window makes them,
// as a player's first start does, and every later one reads them back.
inline std::filesystem::path cacheDir() {
  static const velmora::drive::ScratchDir dir("bench-cache");
  return dir.path();
}

// 1440 x 960 is 3 device pixels a unit: the 4x tier; 960 x 640 the 2x tier.
inline int windowWidth(bool dense) {
  return dense ? 1440 : 960;
}
inline int windowHeight(bool dense) {
  return dense ? 960 : 640;
}

// Every random draw from one fixed sequence, whatever the game seeds from the clock, so that
// each run plays the same celebration. Starting the platform undoes it: call it after.
inline void fixRandom(unsigned seed = 17) {
  auto engine = std::make_shared<std::mt19937>(seed);
  platform::random::setSource([engine] { return std::generate_canonical<double, 32>(*engine); });
}

// The game's own platform options, headless over this build's assets and the bench's folder.
inline platform::Options headlessGame(int windowWidth, int windowHeight, bool audio) {
  return drive::headless(velmora::platformOptions(), prefsDir(), VELMORA_ASSET_DIR, windowWidth, windowHeight,
                         audio);
}

// The puzzle scenes over a headless platform, without the start-up's splash.
inline void startPuzzles(bool dense, int pieces = 24) {
  if (platform::initialized()) platform::shutdown();
  platform::init(headlessGame(windowWidth(dense), windowHeight(dense), false));
  platform::stage().insert(platform::scenes::view());
  auto box = velmora::settings::open();
  velmora::settings::storeNumberofpieces(box, pieces);
  velmora::settings::storeBackhelp(box, true);
  velmora::settings::storeOutline(box, true);
  velmora::settings::storeMargin(box, 40);
  box.save();
  velmora::switchscene = false;
  puzzle::registerPuzzleScenes();
  platform::scenes::registerScene(velmora::scenenames::title,
                                  [] { return std::make_shared<platform::Group>(); });
}

inline void drawNow() {
  platform::detail::drawFrame();
  SDL_RenderFlush(platform::renderer().sdl());
}

// One display frame as a player meets it: stepped (timers, listeners, builds, uploads),
// then drawn, each in ms.
struct FrameCost {
  double step = 0, draw = 0;
  double total() const { return step + draw; }
};

inline FrameCost playerFrameCost() {
  const auto t0 = Clock::now();
  platform::stepFrame();
  const double step = msSince(t0);
  drawNow();
  return {step, msSince(t0) - step};
}

// The same frame as the desktop loop draws it: not at all when it would look as the last
// one it drew, which the window still shows.
inline FrameCost loopFrameCost() {
  const auto t0 = Clock::now();
  platform::stepFrame();
  const double step = msSince(t0);
  if (platform::detail::drawChangedFrame()) SDL_RenderFlush(platform::renderer().sdl());
  return {step, msSince(t0) - step};
}

inline double playerFrame() {
  return playerFrameCost().total();
}

// Leaves the puzzle shown as its back key does, and waits out the change.
inline void leavePuzzle() {
  velmora::switchscene = true;
  platform::stepFrame();
  velmora::switchscene = false;
  driver::stepMs(1600);
}

inline double mibOf(std::size_t bytes) {
  return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

}  // namespace bench
