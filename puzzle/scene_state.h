#pragma once

// The state of one visit of a puzzle scene. The scene group keeps it alive; everything that
// runs later (handlers, timers, listeners) reaches it through a weak reference, so nothing
// runs on a scene that is gone and nothing keeps the group alive.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "pieces/pieces.h"
#include "platform/audio.h"
#include "platform/display.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "platform/runtime.h"
#include "platform/store.h"
#include "platform/transition.h"
#include "puzzle/decor.h"
#include "puzzles/puzzles.h"
#include "services/press.h"
#include "services/settings.h"

namespace puzzle {

inline constexpr int maxPieces = 24;
inline constexpr int traySlots = 12;
inline constexpr int maxStars = 20;

struct TraySlot {
  float x, y;
};
// Left column odd, right column even, row by row from the top; the grid is not regular.
inline constexpr std::array<TraySlot, traySlots> traySlotPositions = {{
    {24, 32},
    {64, 32},
    {22, 82},
    {62, 82},
    {22, 128},
    {60, 128},
    {22, 178},
    {62, 178},
    {22, 228},
    {62, 228},
    {22, 278},
    {62, 278},
}};

struct PieceState {
  std::shared_ptr<platform::Image> image;
  bool picked = false;  // dealt: waiting in the tray, held, gliding home or placed
  bool held = false;
  bool placed = false;
  bool isFocus = false;
  float x0 = 0, y0 = 0;        // drag offsets taken at the pick-up
  float homeX = 0, homeY = 0;  // its tray slot, or (0, 0) off the tray
  float targetX = 0, targetY = 0;
  float maskOffsetX = 0, maskOffsetY = 0;  // in the image's own units
};

struct Star {
  std::shared_ptr<platform::Image> image;
  float fallSpeed = 0;
};

struct SceneState {
  const puzzles::PuzzleDecor* record = nullptr;
  std::weak_ptr<platform::Group> group;

  platform::audio::Sound chime, applause, boing, returnSound, button, pop;

  platform::store::Box settings{velmora::settings::boxName};
  int n = 9;
  bool backhelp = true, outline = true;
  double margin = 40;

  int placedCount = 0;
  bool randomizeFaded = false;

  // Resolution tier.
  float contentScale = 1;
  const pieces::Layout* layout = nullptr;
  std::shared_ptr<platform::ImageSheet> pictureSheet;
  int tierFactor = 1;
  float tierInverse = 1;
  std::string tierSuffix;

  std::unique_ptr<Decor> decor;

  float trayScale = 0.2f;
  float freedX = 0, freedY = 0;
  std::vector<PieceState> pieces;  // index 0 is piece 1

  std::vector<Star> stars;
  int starsMade = 0;
  bool completed = false, celebrating = false;

  std::array<bool, traySlots> slotTaken{};
  bool handFree = true;
  int dealtCount = 0;
  int trayFill = 9;

  // What was decoded ahead for the visit, taken by its loads as they come.
  platform::PreloadedImages decoded;

  // Board furniture.
  std::shared_ptr<platform::Image> background, frameOverlay, backhelpPicture, outlinePicture, backdrop;
  // The background, faint picture and outline drawn once into one image while the scene is
  // shown alone (null before, and once the backdrop hides it or the scene leaves), and the
  // decoding that gives the layers back their pixels for a fade.
  std::shared_ptr<platform::Image> board;
  bool boardComposed = false;
  platform::PreloadedImages boardLayersBack;
  velmora::Press randomize, back;
  platform::DisplayObjectPtr sparkle, starBurst;  // display objects of the sparkle and star-burst emitters

  platform::runtime::ListenerId backPollId = 0, frameTickId = 0;
  bool left = false;

  // Everything the visit runs is stopped and its resources released; the scene then leaves.
  void tearDown();

  PieceState& piece(int number) { return pieces[static_cast<std::size_t>(number - 1)]; }
  const PieceState& piece(int number) const { return pieces[static_cast<std::size_t>(number - 1)]; }
  float fullSize() const { return tierInverse; }
  float traySize() const { return trayScale * tierInverse; }
};

}  // namespace puzzle
