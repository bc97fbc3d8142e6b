#pragma once

// The state of one visit of a puzzle scene, and the builders that make its elements. The
// scene group keeps the state alive; everything that runs later (handlers, timers, listeners)
// reaches it through velmora::live, so nothing runs on a scene that is gone or has left and
// nothing keeps the group alive. The builders only make and place elements; every behaviour
// is in scene.cpp.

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
#include "services/placement.h"
#include "services/press.h"
#include "services/settings.h"
#include "services/visit.h"

namespace puzzle {

inline constexpr int maxPieces = 24;
inline constexpr int traySlots = 12;
inline constexpr int maxStars = 20;
inline constexpr const char* starFile = "star.png";
// The frame once the puzzle is done: its empty tray shows space instead of a blank card.
inline constexpr const char* celebrationFrameFile = "puzzleback2celebration.png";

// What a build reads of the settings box, once.
struct Settings {
  int n = 9;  // the piece count
  bool backhelp = true, outline = true;
  double margin = 40;  // the snap tolerance
};

// The resolution the pieces are cut at, chosen by the display's density.
struct Tier {
  int factor = 1;      // the layout's frames and the mask offsets are base units times this
  float inverse = 1;   // a piece is shown at this times its scale
  std::string suffix;  // of the picture and mask files: "@2x" or "@4x"
  std::string picture(const puzzles::PuzzleDecor& record) const {
    return record.pictureName + suffix + ".jpg";
  }
  std::string mask(int n, int piece) const { return pieces::maskStem(n, piece) + suffix + ".png"; }
};

// The board and its furniture; the board's four are what every puzzle shows.
enum class Furniture { background, frameOverlay, randomize, back, backhelp, outline };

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

struct SceneState : velmora::Visit {
  const puzzles::PuzzleDecor* record = nullptr;

  platform::audio::Sound chime, applause, boing, returnSound, button, pop;

  platform::store::Box settings{velmora::settings::boxName};
  int n = 9;
  bool backhelp = true, outline = true;
  double margin = 40;

  int placedCount = 0;
  bool randomizeFaded = false;

  // Resolution tier.
  float contentScale = 1;
  Tier tier;
  const pieces::Layout* layout = nullptr;
  std::shared_ptr<platform::ImageSheet> pictureSheet;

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
  // shown alone (null before, and once the backdrop hides it or the scene leaves), the window
  // it was drawn for, and the decoding that gives the layers back their pixels for a fade or
  // for a window of another size. It is made over a few frames once the scene shows alone;
  // boardComposed once it stands for its layers, which are hidden.
  std::shared_ptr<platform::Image> board;
  platform::ComposingImage composing;
  bool boardTried = false, boardComposed = false;
  int boardWindowWidth = 0, boardWindowHeight = 0;
  platform::PreloadedImages boardLayersBack;
  velmora::Press randomize, back;
  platform::DisplayObjectPtr sparkle, starBurst;  // display objects of the sparkle and star-burst emitters

  platform::runtime::ListenerId backPollId = 0, frameTickId = 0;

  // Everything the visit runs is stopped and its resources released; the scene then leaves.
  // Once: a second call does nothing.
  void tearDown();

  PieceState& piece(int number) { return pieces[static_cast<std::size_t>(number - 1)]; }
  const PieceState& piece(int number) const { return pieces[static_cast<std::size_t>(number - 1)]; }
  float fullSize() const { return tier.inverse; }
  float traySize() const { return trayScale * tier.inverse; }
};

// The builders, in the order a build calls them.
void loadSounds(SceneState& s);
// The settings box opened and its four keys read into the scene; what was read.
Settings openSettings(SceneState& s);
Settings readSettings(const platform::store::Box& box);
Tier tierFor(float contentScale);  // dense displays, content scale 0.35 or less, get 4x
// The tier's piece layout and picture sheet.
void chooseTier(SceneState& s);
float trayScaleFor(int n);
// The board background and the frame overlay, into the group.
void buildBoard(SceneState& s, platform::Group& group);
// Pieces 1 to n in number order, into the group.
void buildPieces(SceneState& s, platform::Group& group);
// The board aids, the two buttons and the hidden backdrop, on the stage.
void buildFurniture(SceneState& s);
void setUpEmitters(SceneState& s);
// Every element into the group in the drawing order as built, bottom to top.
void layer(const SceneState& s, platform::Group& group);

// The board's four images, which every puzzle shows, and the aids the settings switch on.
velmora::ArtTable<Furniture> boardArt();
velmora::ArtTable<Furniture> aidArt(const puzzles::PuzzleDecor& record, const Settings& settings);
// What the title decodes for whichever puzzle it opens: the board, and the masks of the piece
// count set now, at the window's tier (all twelve puzzles share them).
platform::ImageRequests forEveryPuzzle();
// What a visit decodes ahead: every image, mask and masked piece its build loads, and, after
// them, what only the celebration shows.
platform::ImageRequests imageRequests(const puzzles::PuzzleDecor& record, const Settings& settings,
                                      const Tier& tier);

}  // namespace puzzle
