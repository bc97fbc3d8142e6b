// The puzzle scene: play on the tray and board, the celebration, and the way out; build.cpp
// makes its elements.
//
// One visit's state is a SceneState that the scene group keeps; every handler, timer and
// per-frame step reaches it through velmora::live and does nothing once the group is gone or
// the visit has left.

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pieces/pieces.h"
#include "platform/audio.h"
#include "platform/content.h"
#include "platform/input.h"
#include "platform/particles.h"
#include "platform/platform.h"
#include "platform/runtime.h"
#include "platform/scenes.h"
#include "platform/system.h"
#include "platform/transition.h"
#include "puzzle/effects.h"
#include "puzzle/puzzle.h"
#include "puzzle/scene_access.h"
#include "puzzle/scene_state.h"
#include "services/ahead.h"
#include "services/globals.h"
#include "services/press.h"
#include "services/scenenames.h"
#include "services/settings.h"
#include "services/visit.h"

namespace puzzle {

namespace {

using platform::TouchEvent;
using platform::TouchPhase;
namespace audio = platform::audio;
namespace particles = platform::particles;

using velmora::live;

// The scene built last, for the test access.
std::weak_ptr<SceneState> bound_;
bool composingBoards = true;

// From a release of the back button, and from a back press, until the change.
constexpr double backButtonLeaveMs = 200;
constexpr double backKeyLeaveMs = 100;
constexpr double randomizeFadeMs = 400;

void setScale(platform::DisplayObject& element, float scale) {
  element.xScale = scale;
  element.yScale = scale;
}

// --- Tray ----------------------------------------------------------------------------------

void dealTray(SceneState& s) {
  while (s.dealtCount < s.trayFill) {
    const int r = platform::random::integer(1, s.n);
    PieceState& p = s.piece(r);
    if (p.picked) continue;
    for (std::size_t slot = 0; slot < s.slotTaken.size(); ++slot) {
      if (s.slotTaken[slot]) continue;
      p.homeX = traySlotPositions[slot].x;
      p.homeY = traySlotPositions[slot].y;
      s.slotTaken[slot] = true;
      ++s.dealtCount;
      p.picked = true;
      break;
    }
  }
}

void hideOffTrayPieces(SceneState& s) {
  for (auto& p : s.pieces) {
    if (p.picked) continue;
    p.image->isVisible = false;
    p.homeX = 0;
    p.homeY = 0;
  }
}

void showTrayPieces(SceneState& s) {
  for (auto& p : s.pieces) {
    if (p.picked) p.image->isVisible = true;
  }
}

void initialDeal(SceneState& s) {
  dealTray(s);
  hideOffTrayPieces(s);
  for (auto& p : s.pieces) {
    p.image->x = p.homeX;
    p.image->y = p.homeY;
  }
}

void refillSlot(SceneState& s) {
  if (s.n - s.placedCount <= 11) return;
  int r = platform::random::integer(1, s.n);
  while (s.piece(r).picked) r = r % s.n + 1;
  PieceState& p = s.piece(r);
  p.homeX = s.freedX;
  p.homeY = s.freedY;
  p.image->x = s.freedX;
  p.image->y = s.freedY;
  p.picked = true;
  p.image->isVisible = true;
}

void reshuffleTray(SceneState& s) {
  int unplaced = 0;
  for (const auto& p : s.pieces) unplaced += p.placed ? 0 : 1;
  if (unplaced <= traySlots) return;
  s.dealtCount = 0;
  s.slotTaken.fill(false);
  for (auto& p : s.pieces) {
    if (!p.placed) p.picked = false;
  }
  dealTray(s);
  showTrayPieces(s);
  hideOffTrayPieces(s);
  for (auto& p : s.pieces) {
    if (p.placed) continue;
    p.image->x = p.homeX;
    p.image->y = p.homeY;
  }
}

void randomizeFadeCheck(SceneState& s) {
  if (s.n - s.placedCount < 13 && !s.randomizeFaded) {
    platform::transition::to(s.randomize.element, {.alpha = 0.0f, .timeMs = randomizeFadeMs});
    s.randomizeFaded = true;
  }
}

// --- The board -----------------------------------------------------------------------------
//
// Once the scene is shown alone, the background, the frame overlay's edge over it, the faint
// picture and the outline are drawn once into one opaque image, over the next few frames and
// off them, which then stands just above the frame overlay; the layers it stands for are
// hidden and let their pixels go. The pieces a child has moved lie above all of these, and
// those never moved lie in the tray, beside the board, so every frame stays as it was. A frame
// drawn at a scene's alpha (a change of scene) blends each layer on its own: the layers come
// back before the scene fades out.

std::vector<std::shared_ptr<platform::Image>> boardLayers(const SceneState& s) {
  std::vector<std::shared_ptr<platform::Image>> layers = {s.background};
  for (const auto& layer : {s.backhelpPicture, s.outlinePicture}) {
    if (layer) layers.push_back(layer);
  }
  return layers;
}

void startBoard(SceneState& s) {
  s.boardTried = true;
  s.boardWindowWidth = platform::content::windowWidth();
  s.boardWindowHeight = platform::content::windowHeight();
  auto group = s.group.lock();
  std::vector<platform::DisplayObjectPtr> drawn = {s.background, s.frameOverlay};
  for (const auto& layer : boardLayers(s)) {
    if (layer != s.background) drawn.push_back(layer);
  }
  try {
    s.composing = platform::startComposing(group.get(), drawn);
  } catch (const platform::LoadError&) {
    // The layers go on drawing themselves.
  }
}

void composeBoard(SceneState& s) {
  if (!composingBoards || s.boardComposed || s.completed || platform::scenes::isChanging()) {
    s.composing = {};
    return;
  }
  if (!s.boardTried) startBoard(s);
  s.board = s.composing.step();
  if (!s.board) return;  // still being made, or the layers go on drawing themselves
  s.boardComposed = true;
  auto group = s.group.lock();
  s.board->name = "board";
  group->insert(*group->indexOf(s.frameOverlay.get()) + 1, s.board);
  for (const auto& layer : boardLayers(s)) {
    layer->isVisible = false;
    layer->unload();
  }
  // The pieces are drawn from their own masked pixels: the picture they are cut from is not
  // drawn, whether or not the faint picture was its texture.
  s.pictureSheet->unload();
}

void dropBoard(SceneState& s) {
  if (!s.board) return;
  s.board->removeSelf();
  s.board.reset();
}

// The layers are shown again as they were, their pixels decoded anew; the board goes.
void restoreBoardLayers(SceneState& s) {
  dropBoard(s);
  for (const auto& layer : boardLayers(s)) layer->isVisible = true;
}

// The layers' files, decoded again while the board still shows.
platform::PreloadedImages decodeBoardLayers(const SceneState& s) {
  platform::ImageRequests layers;
  for (const auto& layer : boardLayers(s))
    layers.images.push_back({layer->file(), platform::FileChoice::exact});
  return platform::startPreloading(std::move(layers));
}

// The board stands pixel for pixel on the window it was drawn for. On a window of another size
// it is drawn again, once its layers have their pixels back for that window; until then the
// old one stands in.
void recomposeForTheWindow(SceneState& s) {
  if (!s.board || platform::scenes::isChanging()) return;
  if (s.boardWindowWidth == platform::content::windowWidth() &&
      s.boardWindowHeight == platform::content::windowHeight())
    return;
  if (!s.boardLayersBack.active()) s.boardLayersBack = decodeBoardLayers(s);
  if (!s.boardLayersBack.uploaded()) return;
  s.boardLayersBack = {};
  restoreBoardLayers(s);
  s.boardComposed = s.boardTried = false;
  composeBoard(s);
}

// --- Completion and celebration ------------------------------------------------------------

void celebrationStart(SceneState& s) {
  auto& group = *s.group.lock();
  s.completed = true;
  s.decor->reveal(group, s.backdrop);
  s.back.element->toFront();
  for (auto& p : s.pieces) {
    p.image->isVisible = false;
    p.image->unload();
  }
  // What the backdrop hides needs no pixels. It is a unit narrower than the background on
  // either side, so the background comes back for the rim beside it, under the frame's edge.
  dropBoard(s);
  s.background->isVisible = true;
  // The frame raised over the decor is the celebration's: the same, but for the empty tray. The
  // play frame is kept, out of sight, so that the title still has it for the next puzzle.
  auto frame =
      velmora::placeImage(&group, celebrationFrameFile, {693, 360},
                          {.x = s.frameOverlay->x, .y = s.frameOverlay->y, .name = s.frameOverlay->name});
  group.keep(s.frameOverlay);
  s.frameOverlay->removeSelf();
  s.frameOverlay = std::move(frame);
  s.celebrating = true;
  audio::play(s.applause);
}

void completionCheck(SceneState& s) {
  for (const auto& p : s.pieces) {
    if (!p.placed) return;
  }
  celebrationStart(s);
}

bool starBurst(const std::weak_ptr<SceneState>& weakState, const std::weak_ptr<platform::Image>& weakStar,
               const TouchEvent& event) {
  auto state = weakState.lock();
  auto star = weakStar.lock();
  if (!state || !star) return true;
  if (event.phase == TouchPhase::began) {
    state->starBurst->rotation = static_cast<float>(platform::random::real() * 360.0);
    state->starBurst->x = event.x;
    state->starBurst->y = event.y;
    star->isVisible = false;
    particles::startEmitter(emitters::starBurst, true);
  }
  return true;
}

void starSpawner(SceneState& s, const std::shared_ptr<SceneState>& self) {
  if (s.starsMade >= maxStars) return;
  if (platform::random::integer(1, 10) != 7) return;
  Star star;
  star.image = platform::newImageRect(s.group.lock().get(), starFile, 32, 32);
  star.image->x = static_cast<float>(platform::random::integer(103, 400));
  star.image->y = -20;
  star.image->rotation = 0;
  star.image->setTouchHandler(
      [weakState = std::weak_ptr<SceneState>(self), weakStar = std::weak_ptr<platform::Image>(star.image)](
          const TouchEvent& event) { return starBurst(weakState, weakStar, event); });
  star.fallSpeed = static_cast<float>(platform::random::integer(5, 10)) * 0.1f;
  const float direction = platform::random::integer(1, 2) == 2 ? 1.0f : -1.0f;
  platform::transition::to(star.image, {.rotation = star.fallSpeed * 1000 * direction, .timeMs = 20000});
  s.stars.push_back(std::move(star));
  ++s.starsMade;
}

// --- Pieces --------------------------------------------------------------------------------

bool snapTest(const SceneState& s, const PieceState& p) {
  const auto m = static_cast<float>(s.margin);
  const float x = p.image->x, y = p.image->y;
  return p.targetX - m < x && x < p.targetX + m && p.targetY - m < y && y < p.targetY + m;
}

void snap(SceneState& s, PieceState& p) {
  p.image->x = p.targetX;
  p.image->y = p.targetY;
  // A piece dropped before it has grown would leave a hole in the picture.
  setScale(*p.image, s.fullSize());
  s.sparkle->x = p.targetX;
  s.sparkle->y = p.targetY;
  s.back.element->toFront();
  audio::play(s.chime);
  particles::startEmitter(emitters::sparkle);
  p.image->clearTouchHandler();
  p.placed = true;
  ++s.placedCount;
  randomizeFadeCheck(s);
  s.freedX = p.homeX;
  s.freedY = p.homeY;
  refillSlot(s);
  completionCheck(s);
}

void missedDrop(SceneState& s, PieceState& p) {
  p.held = false;
  audio::play(s.returnSound);
}

bool pieceTouch(SceneState& s, int number, const TouchEvent& event) {
  PieceState& p = s.piece(number);
  auto& image = *p.image;
  // A touch that slides onto a piece with no piece in hand picks it up as a touch-down would.
  if (event.phase == TouchPhase::began || (event.phase == TouchPhase::moved && s.handFree)) {
    s.handFree = false;
    image.toFront();
    platform::input::setFocus(p.image);
    p.held = true;
    audio::play(s.boing);
    p.isFocus = true;
    p.x0 = event.x - image.x;
    p.y0 = event.y - image.y;
  } else if (p.isFocus) {
    if (event.phase == TouchPhase::moved) {
      image.x = event.x - p.x0;
      image.y = event.y - p.y0;
    } else if (event.phase == TouchPhase::ended || event.phase == TouchPhase::cancelled) {
      platform::input::setFocus(nullptr);
      p.isFocus = false;
      s.handFree = true;
    }
  }
  if (event.phase == TouchPhase::ended) {
    if (snapTest(s, p)) {
      snap(s, p);
    } else {
      missedDrop(s, p);
    }
  }
  return true;
}

void animatePiece(const SceneState& s, PieceState& p) {
  auto& image = *p.image;
  const float full = s.fullSize(), tray = s.traySize(), inverse = s.tier.inverse;
  if (p.held) {
    if (image.xScale < full) setScale(image, std::min(image.xScale + 0.2f * inverse, full));
    return;
  }
  if (image.xScale > tray) setScale(image, std::max(image.xScale - 0.1f * inverse, tray));
  // Eight tests, each on the offset the tests before it have left.
  const auto dx = [&] { return image.x - p.homeX; };
  const auto dy = [&] { return image.y - p.homeY; };
  if (dx() > 15) image.x -= 15;
  if (dx() > 1 && dx() <= 15) image.x -= 1;
  if (dy() > 15) image.y -= 15;
  if (dy() > 1 && dy() <= 15) image.y -= 1;
  if (dx() < -15) image.x += 15;
  if (dx() >= -15 && dx() < -1) image.x += 1;
  if (dy() < -15) image.y += 15;
  if (dy() >= -15 && dy() < -1) image.y += 1;
}

// The particles, then the stars, then the celebration's raise and decor, and the pieces last,
// from the highest number down.
void frameTick(SceneState& s, const std::shared_ptr<SceneState>& self) {
  composeBoard(s);
  recomposeForTheWindow(s);
  particles::update();
  if (s.completed) {
    starSpawner(s, self);
    for (auto& star : s.stars) star.image->y += star.fallSpeed;
    for (auto& star : s.stars) star.image->toFront();
  }
  if (s.celebrating) {
    s.decor->step();
    s.frameOverlay->toFront();
    s.back.element->toFront();
  }
  for (int i = s.n; i >= 1; --i) {
    PieceState& p = s.piece(i);
    if (!p.placed) animatePiece(s, p);
  }
}

// --- Leaving -------------------------------------------------------------------------------

// The board's layers are decoded again while the change waits, and shown again for the fade.
void leave(SceneState& s, const std::shared_ptr<SceneState>& self, double delayMs) {
  s.tearDown();
  s.composing = {};
  if (s.boardComposed) s.boardLayersBack = decodeBoardLayers(s);
  velmora::leaveFor(velmora::scenenames::title, delayMs, [weak = std::weak_ptr<SceneState>(self)] {
    if (auto state = weak.lock(); state && state->boardComposed) restoreBoardLayers(*state);
  });
}

// The back-key poll: one back press leaves once, as the tear-down removes the poll.
void listenforback(SceneState& s, const std::shared_ptr<SceneState>& self) {
  if (velmora::switchscene) leave(s, self, backKeyLeaveMs);
}

// --- Controls ------------------------------------------------------------------------------

enum class Control { randomize, back };

void act(SceneState& s, const std::shared_ptr<SceneState>& self, Control control) {
  switch (control) {
    case Control::randomize: reshuffleTray(s); break;
    case Control::back: leave(s, self, backButtonLeaveMs); break;
  }
}

velmora::Press& pressOf(SceneState& s, Control control) {
  return control == Control::randomize ? s.randomize : s.back;
}

const velmora::PressVariant& variantOf(Control control) {
  return control == Control::randomize ? velmora::presses::restsAfterActing : velmora::presses::backButton;
}

bool touch(const std::weak_ptr<SceneState>& weak, Control control, const TouchEvent& event) {
  auto s = live(weak);
  if (!s) return false;
  // Once the fade has begun there is nothing left to reshuffle.
  if (control == Control::randomize && s->randomizeFaded) return false;
  return pressOf(*s, control).touch(variantOf(control), s->button, event, {.act = [&](const TouchEvent&) {
                                      act(*s, s, control);
                                    }});
}

// The handlers and per-frame steps of the visit. The back-key poll is registered first so that
// it runs before the frame tick on every frame: a back press leaves before the frame moves
// anything. The back button answers only once the scene is armed. The pieces' handlers
// are set in the order the game has always set them (4 down to 1, then 5 up); a touch finds
// its piece by the drawing order, not by this.
void listen(SceneState& s, const std::shared_ptr<SceneState>& self) {
  const std::weak_ptr<SceneState> weak = self;
  s.backPollId = platform::runtime::addFrameListener([weak] {
    if (auto state = live(weak)) listenforback(*state, state);
  });
  platform::timer::performWithDelay(velmora::armingMs, [weak] {
    // The tear-down has removed the handler for good: a scene left this early stays unarmed.
    if (auto state = live(weak)) {
      state->back.element->setTouchHandler(
          [weak](const TouchEvent& event) { return touch(weak, Control::back, event); });
    }
  });
  std::vector<int> order = {4, 3, 2, 1};
  for (int i = 5; i <= s.n; ++i) order.push_back(i);
  for (int i : order) {
    s.piece(i).image->setTouchHandler([weak, i](const TouchEvent& event) {
      auto state = live(weak);
      return state ? pieceTouch(*state, i, event) : false;
    });
  }
  s.randomize.element->setTouchHandler(
      [weak](const TouchEvent& event) { return touch(weak, Control::randomize, event); });
  s.frameTickId = platform::runtime::addFrameListener([weak] {
    if (auto state = live(weak)) frameTick(*state, state);
  });
}

}  // namespace

// Sounds out, settings written, particles cleared, then every handler and listener of the
// visit (and, once the celebration runs, every transition).
void SceneState::tearDown() {
  if (left) return;
  left = true;
  audio::stopAll();
  for (auto* sound : {&chime, &applause, &boing, &returnSound, &button, &pop}) {
    if (*sound) audio::dispose(*sound);
  }
  settings.save();
  particles::cleanUp();
  for (int i = static_cast<int>(pieces.size()); i >= 1; --i) {
    PieceState& p = piece(i);
    if (!p.placed) p.image->clearTouchHandler();
  }
  if (completed) {
    for (auto& star : stars) star.image->clearTouchHandler();
  }
  randomize.element->clearTouchHandler();
  platform::runtime::removeFrameListener(frameTickId);
  back.element->clearTouchHandler();
  if (celebrating) platform::transition::cancelAll();
  platform::runtime::removeFrameListener(backPollId);
}

namespace {

// What the build below will read and choose, read and chosen the same way ahead of it.
platform::ImageRequests imageRequestsFromSettings(const puzzles::PuzzleDecor& record) {
  return imageRequests(record, readSettings(velmora::settings::open()), tierFor(platform::content::scaleX()));
}

platform::GroupPtr build(const puzzles::PuzzleDecor& record, platform::PreloadedImages decoded) {
  auto group = std::make_shared<platform::Group>();
  auto state = std::make_shared<SceneState>();
  SceneState& s = *state;
  s.record = &record;
  s.group = group;
  group->keep(state);

  loadSounds(s);
  const Settings read = openSettings(s);
  s.contentScale = platform::content::scaleX();
  // Decoding is nearly all of a build's time. Started when the thumbnail was tapped, or here:
  // the loads below take what is ready and wait for, or make, what is not; a file that cannot
  // be read fails at its own load. What the celebration shows is decoded during play.
  s.decoded = decoded.active()
                  ? std::move(decoded)
                  : platform::startPreloading(imageRequests(record, read, tierFor(s.contentScale)));

  s.decor = std::make_unique<Decor>(record);
  chooseTier(s);
  s.trayScale = trayScaleFor(s.n);

  // Every build reseeds from the clock, as start-up does; the first draws after a clock seed
  // change little from one second to the next, so two are thrown away.
  platform::random::seed(platform::random::clockSeconds());
  platform::random::real();
  platform::random::real();

  buildBoard(s, *group);
  buildPieces(s, *group);
  s.trayFill = s.n == 9 ? 9 : 12;
  initialDeal(s);
  buildFurniture(s);
  setUpEmitters(s);
  layer(s, *group);

  bound_ = state;
  listen(s, state);
  return group;
}

}  // namespace

platform::GroupPtr new_(const puzzles::PuzzleDecor& record) {
  return build(record, {});
}

void registerPuzzleScenes() {
  // The title decodes them while it waits for a tap, so that a tap decodes only its puzzle.
  velmora::ahead::registerFollowing(velmora::scenenames::title, forEveryPuzzle);
  for (int number = 1; number <= puzzles::puzzleCount; ++number) {
    const std::string name = velmora::scenenames::puzzle(number);
    velmora::ahead::registerImages(name,
                                   [number] { return imageRequestsFromSettings(puzzles::record(number)); });
    platform::scenes::registerScene(
        name, [number, name] { return build(puzzles::record(number), velmora::ahead::take(name)); });
  }
}

namespace access {

// Also once the scene has left, while its group lives.
std::shared_ptr<SceneState> current() {
  auto state = bound_.lock();
  return state && !state->group.expired() ? state : nullptr;
}

void setBoardComposed(bool composed) {
  composingBoards = composed;
}

}  // namespace access

}  // namespace puzzle
