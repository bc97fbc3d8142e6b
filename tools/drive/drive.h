#pragma once

// The real game, headless from start-up, and the few moves a child makes to get around it:
// wait for the title, open a puzzle by its thumbnail, finish it, go back. Shared by the
// fault tests, the soak run and the game's benchmarks.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "platform/display.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "platform/scenes.h"
#include "platform/system.h"
#include "puzzle/scene_access.h"
#include "services/gamefacts.h"
#include "services/globals.h"
#include "startup/launch.h"
#include "tools/drive/headless.h"

namespace velmora::drive {

namespace driver = platform::driver;
using platform::TouchPhase;

// Starts the platform and the game as the desktop does, minus the window: the game's options
// with the run's window, folders (the cache's too) and audio.
inline void startGame(const platform::Options& run) {
  platform::Options options =
      headless(platformOptions(), run.prefsDir, run.assetDir, run.windowWidth, run.windowHeight, run.audio);
  options.cacheDir = run.cacheDir;
  platform::init(options);
  switchscene = false;
  registerScenes();
  launch();
}

// Steps until the predicate holds or the frames run out; returns whether it held.
template <typename Predicate>
bool stepUntil(Predicate done, int maxFrames) {
  for (int i = 0; i < maxFrames; ++i) {
    if (done()) return true;
    driver::stepFrames(1);
  }
  return done();
}

inline bool settledOn(const std::string& scene) {
  return platform::scenes::currentName() == scene && !platform::scenes::isChanging();
}

// The splash, the hand-over and the cross-fade: about 5.5 s.
inline bool waitForTitle() {
  return stepUntil([] { return settledOn("title"); }, 400);
}

// Where thumbnail `number` of the title's strip stands now.
inline std::optional<float> thumbnailX(int number) {
  const auto group = platform::scenes::currentGroup();
  if (!group || platform::scenes::currentName() != "title") return std::nullopt;
  const std::string stem = "puz" + std::to_string(number);
  for (const auto& child : group->children()) {
    const auto* image = dynamic_cast<const platform::Image*>(child.get());
    if (!image) continue;
    const std::string file = image->file();
    if (file == stem + ".jpg" || file == stem + "@2x.jpg" || file == stem + "@4x.jpg") return image->x;
  }
  return std::nullopt;
}

// Drags the strip until thumbnail `number` is well on screen, then taps it. A drag starts on
// the thumbnail nearest the middle and moves in small steps, as a finger does, so that the
// strip stops at its ends.
inline bool tapThumbnail(int number) {
  for (int drags = 0; drags < 20; ++drags) {
    const auto x = thumbnailX(number);
    if (!x) return false;
    if (*x >= 60 && *x <= 420) break;
    float from = *x;
    for (int other = 1; other <= 12; ++other) {
      const auto o = thumbnailX(other);
      if (o && std::abs(*o - 240) < std::abs(from - 240)) from = *o;
    }
    const float by = std::clamp(240 - *x, -400.0f, 400.0f);
    driver::touch(TouchPhase::began, from, 161);
    const int moves = static_cast<int>(std::ceil(std::abs(by) / 25));
    for (int i = 1; i <= moves; ++i)
      driver::touch(TouchPhase::moved, from + by * static_cast<float>(i) / moves, 161);
    driver::touch(TouchPhase::ended, from + by, 161);
    driver::stepFrames(1);
  }
  const auto x = thumbnailX(number);
  if (!x) return false;
  driver::tap(*x, 161);
  return true;
}

// The thumbnail tapped, and the puzzle's scene shown alone.
inline bool openPuzzle(int number) {
  if (!tapThumbnail(number)) return false;
  const std::string scene = "puzzle" + std::to_string(number);
  return stepUntil([&] { return settledOn(scene); }, 120);
}

// Drops one waiting piece on its place, as a finger lets go of it there; false when none waits.
inline bool dropOnePiece(puzzle::SceneState& state) {
  for (auto& piece : state.pieces) {
    if (piece.placed || !piece.picked || !piece.image->isVisible) continue;
    piece.image->x = piece.targetX;
    piece.image->y = piece.targetY;
    piece.image->toFront();
    driver::touch(TouchPhase::began, piece.targetX, piece.targetY);
    driver::touch(TouchPhase::ended, piece.targetX, piece.targetY);
    return true;
  }
  return false;
}

// Drops every waiting piece on its place, one a frame, until the picture is complete.
inline bool completePuzzle() {
  auto state = puzzle::access::current();
  if (!state) return false;
  for (int attempt = 0; attempt < 200 && !state->completed; ++attempt) {
    dropOnePiece(*state);
    driver::stepFrames(1);
  }
  return state->completed;
}

// The puzzle's back button, as a child presses it.
inline bool backToTitle() {
  driver::tap(443, 295);
  return stepUntil([] { return settledOn("title"); }, 120);
}

}  // namespace velmora::drive
