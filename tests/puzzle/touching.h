#pragma once

// How tests run a live puzzle scene and touch it the way a finger would: start the platform
// headless with the puzzle scenes, find where a touch reaches a piece first, drag it, and
// list what still waits in the tray.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/display.h"
#include "platform/platform.h"
#include "platform/scenes.h"
#include "puzzle/puzzle.h"
#include "puzzle/scene_state.h"
#include "services/globals.h"
#include "tests/support/game.h"

namespace puzzle_touching {

// The platform headless at a window size, with the scenes' view where start-up puts it and
// the twelve puzzle scenes registered.
inline void startHeadless(int windowWidth, int windowHeight, const std::filesystem::path& prefs) {
  velmora::testing::startScreens(velmora::testing::gameOptions(prefs, windowWidth, windowHeight));
  puzzle::registerPuzzleScenes();
}

// The element that the first touch handler would be found on at a content point.
inline platform::DisplayObject* topHandlerAt(const platform::Group& group, float x, float y) {
  const auto& kids = group.children();
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
    const auto& c = *it;
    if (!c->isDrawn() || !c->hasTouchHandler()) continue;
    if (c->containsLocal(c->contentToLocal({x, y}))) return c.get();
  }
  return nullptr;
}

// A whole-unit point where a touch reaches the piece first, nearest its pivot.
inline std::optional<platform::Point> grabPoint(const platform::Group& group, const platform::Image& image) {
  const int cx = static_cast<int>(std::lround(image.x)), cy = static_cast<int>(std::lround(image.y));
  for (int r = 0; r <= 60; ++r) {
    for (int dy = -r; dy <= r; ++dy) {
      for (int dx = -r; dx <= r; ++dx) {
        if (std::max(std::abs(dx), std::abs(dy)) != r) continue;
        const auto x = static_cast<float>(cx + dx), y = static_cast<float>(cy + dy);
        if (topHandlerAt(group, x, y) == &image) return platform::Point{x, y};
      }
    }
  }
  return std::nullopt;
}

// Drags a piece so that its pivot lies at (x, y), holding it for some frames on the way, and
// lets go with the phase given.
inline void dragPiece(const platform::Group& group, const puzzle::PieceState& piece, float x, float y,
                      int framesHeld, platform::TouchPhase release = platform::TouchPhase::ended) {
  const auto grab = grabPoint(group, *piece.image);
  ASSERT_TRUE(grab.has_value()) << "no point reaches the piece";
  const float dx = grab->x - piece.image->x, dy = grab->y - piece.image->y;
  platform::driver::touch(platform::TouchPhase::began, grab->x, grab->y);
  platform::driver::stepFrames(framesHeld);
  platform::driver::touch(platform::TouchPhase::moved, x + dx, y + dy);
  platform::driver::touch(release, x + dx, y + dy);
}

// Pieces waiting in the tray, in number order.
inline std::vector<int> trayPieces(const puzzle::SceneState& scene) {
  std::vector<int> out;
  for (int i = 1; i <= scene.n; ++i) {
    const auto& p = scene.piece(i);
    if (p.picked && !p.placed && p.image->isVisible) out.push_back(i);
  }
  return out;
}

}  // namespace puzzle_touching
