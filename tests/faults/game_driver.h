#pragma once

// The real game, headless from start-up, and the few moves a child makes to get around it:
// wait for the title, open a puzzle by its thumbnail, finish it, go back. Shared by the
// fault tests and the soak run.

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "platform/input.h"
#include "platform/platform.h"
#include "platform/scenes.h"
#include "platform/system.h"
#include "puzzle/scene_access.h"
#include "startup/globals.h"
#include "startup/launch.h"

namespace velmora::drive {

namespace driver = platform::driver;
using platform::TouchPhase;

// A fresh folder under the temporary folder; removed by its owner.
inline std::filesystem::path freshFolder(const std::string& stem) {
  std::string pattern = (std::filesystem::temp_directory_path() / (stem + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) return {};
  return pattern;
}

// Starts the platform and the game as the desktop does, minus the window.
inline void startGame(platform::Options options) {
  options.headless = true;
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
inline bool waitForTitle() { return stepUntil([] { return settledOn("title"); }, 400); }

// The strip shows thumbnails 200 units apart, the first at x 100 on every start. Drags the
// strip left until thumbnail `number` is on screen, then taps it.
inline bool openPuzzle(int number, float firstThumbnailX = 100) {
  float x = firstThumbnailX + 200.0f * static_cast<float>(number - 1);
  while (x > 400) {
    driver::touch(TouchPhase::began, 300, 161);
    driver::touch(TouchPhase::moved, 250, 161);
    driver::touch(TouchPhase::moved, 100, 161);
    driver::touch(TouchPhase::ended, 100, 161);
    driver::stepFrames(1);
    x -= 200;
  }
  driver::tap(x, 161);
  const std::string scene = "puzzle" + std::to_string(number);
  return stepUntil([&] { return settledOn(scene); }, 120);
}

// Drops every waiting piece on its place, one a frame, until the picture is complete.
inline bool completePuzzle() {
  auto state = puzzle::access::current();
  if (!state) return false;
  for (int attempt = 0; attempt < 200 && !state->completed; ++attempt) {
    for (auto& piece : state->pieces) {
      if (piece.placed || !piece.picked || !piece.image->isVisible) continue;
      piece.image->x = piece.targetX;
      piece.image->y = piece.targetY;
      piece.image->toFront();
      driver::touch(TouchPhase::began, piece.targetX, piece.targetY);
      driver::touch(TouchPhase::ended, piece.targetX, piece.targetY);
      break;
    }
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
