// The puzzle scene: its build, play on the tray and board, the celebration, and the way out.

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
#include "services/globals.h"
#include "services/scenenames.h"
#include "services/settings.h"

namespace puzzle {

namespace {

using platform::TouchEvent;
using platform::TouchPhase;
namespace audio = platform::audio;
namespace particles = platform::particles;

// The scene built last: what listenforback() and the test access reach.
std::weak_ptr<SceneState> bound_;

// Content scales at or below this get the pictures of dense displays; every coarser display,
// even one of fewer than 240 pixels across, gets the 2x pictures.
constexpr float denseContentScale = 0.35f;

void setScale(platform::DisplayObject& element, float scale) {
  element.xScale = scale;
  element.yScale = scale;
}

void playSound(const audio::Sound& sound) {
  if (sound) audio::play(sound);
}

class Scene {
 public:
  explicit Scene(std::shared_ptr<SceneState> state) : s_(std::move(state)) {}

  platform::Group& group() const { return *s_->group.lock(); }

  // --- Tray -------------------------------------------------------------------------------

  void dealTray() {
    while (s_->dealtCount < s_->trayFill) {
      const int r = platform::random::integer(1, s_->n);
      PieceState& p = s_->piece(r);
      if (p.picked) continue;
      for (std::size_t slot = 0; slot < s_->slotTaken.size(); ++slot) {
        if (s_->slotTaken[slot]) continue;
        p.homeX = traySlotPositions[slot].x;
        p.homeY = traySlotPositions[slot].y;
        s_->slotTaken[slot] = true;
        ++s_->dealtCount;
        p.picked = true;
        break;
      }
    }
  }

  void hideOffTrayPieces() {
    for (auto& p : s_->pieces) {
      if (p.picked) continue;
      p.image->isVisible = false;
      p.homeX = 0;
      p.homeY = 0;
    }
  }

  void showTrayPieces() {
    for (auto& p : s_->pieces) {
      if (p.picked) p.image->isVisible = true;
    }
  }

  void initialDeal() {
    dealTray();
    hideOffTrayPieces();
    for (auto& p : s_->pieces) {
      p.image->x = p.homeX;
      p.image->y = p.homeY;
    }
  }

  void refillSlot() {
    if (s_->n - s_->placedCount <= 11) return;
    int r = platform::random::integer(1, s_->n);
    while (s_->piece(r).picked) r = r % s_->n + 1;
    PieceState& p = s_->piece(r);
    p.homeX = s_->freedX;
    p.homeY = s_->freedY;
    p.image->x = s_->freedX;
    p.image->y = s_->freedY;
    p.picked = true;
    p.image->isVisible = true;
  }

  void reshuffleTray() {
    int unplaced = 0;
    for (const auto& p : s_->pieces) unplaced += p.placed ? 0 : 1;
    if (unplaced <= traySlots) return;
    s_->dealtCount = 0;
    s_->slotTaken.fill(false);
    for (auto& p : s_->pieces) {
      if (!p.placed) p.picked = false;
    }
    dealTray();
    showTrayPieces();
    hideOffTrayPieces();
    for (auto& p : s_->pieces) {
      if (p.placed) continue;
      p.image->x = p.homeX;
      p.image->y = p.homeY;
    }
  }

  void randomizeFadeCheck() {
    if (s_->n - s_->placedCount < 13 && !s_->randomizeFaded) {
      platform::transition::to(s_->randomize.image, {.alpha = 0.0f, .timeMs = 400});
      s_->randomizeFaded = true;
    }
  }

  // --- Pieces -----------------------------------------------------------------------------

  bool snapTest(const PieceState& p) const {
    const auto m = static_cast<float>(s_->margin);
    const float x = p.image->x, y = p.image->y;
    return p.targetX - m < x && x < p.targetX + m && p.targetY - m < y && y < p.targetY + m;
  }

  void snap(PieceState& p) {
    p.image->x = p.targetX;
    p.image->y = p.targetY;
    // A piece dropped before it has grown would leave a hole in the picture.
    setScale(*p.image, s_->fullSize());
    s_->sparkle->x = p.targetX;
    s_->sparkle->y = p.targetY;
    s_->back.image->toFront();
    playSound(s_->chime);
    particles::startEmitter(emitters::sparkle);
    p.image->clearTouchHandler();
    p.placed = true;
    ++s_->placedCount;
    randomizeFadeCheck();
    s_->freedX = p.homeX;
    s_->freedY = p.homeY;
    refillSlot();
    completionCheck();
  }

  void missedDrop(PieceState& p) {
    p.held = false;
    playSound(s_->returnSound);
  }

  bool pieceTouch(int number, const TouchEvent& event) {
    PieceState& p = s_->piece(number);
    auto& image = *p.image;
    if (event.phase == TouchPhase::began || (event.phase == TouchPhase::moved && s_->handFree)) {
      s_->handFree = false;
      image.toFront();
      platform::input::setFocus(p.image);
      p.held = true;
      playSound(s_->boing);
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
        s_->handFree = true;
      }
    }
    if (event.phase == TouchPhase::ended) {
      if (snapTest(p)) {
        snap(p);
      } else {
        missedDrop(p);
      }
    }
    return true;
  }

  void animatePiece(PieceState& p) {
    auto& image = *p.image;
    const float full = s_->fullSize(), tray = s_->traySize(), inverse = s_->tierInverse;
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

  // --- Completion and celebration ---------------------------------------------------------

  void completionCheck() {
    for (const auto& p : s_->pieces) {
      if (!p.placed) return;
    }
    celebrationStart();
  }

  void celebrationStart() {
    auto& g = group();
    s_->completed = true;
    s_->decor->revealRaise(g, s_->backdrop);
    s_->back.image->toFront();
    for (auto& p : s_->pieces) p.image->isVisible = false;
    s_->decor->revealShow(s_->backdrop);
    s_->frameOverlay->toFront();
    s_->celebrating = true;
    playSound(s_->applause);
  }

  void starSpawner() {
    if (s_->starsMade >= maxStars) return;
    if (platform::random::integer(1, 10) != 7) return;
    Star star;
    star.image = platform::newImageRect(&group(), "star.png", 32, 32);
    star.image->x = static_cast<float>(platform::random::integer(103, 400));
    star.image->y = -20;
    star.image->rotation = 0;
    star.image->setTouchHandler(starBurstHandler(star.image));
    star.fallSpeed = static_cast<float>(platform::random::integer(5, 10)) * 0.1f;
    const float direction = platform::random::integer(1, 2) == 2 ? 1.0f : -1.0f;
    platform::transition::to(star.image, {.rotation = star.fallSpeed * 1000 * direction, .timeMs = 20000});
    s_->stars.push_back(std::move(star));
    ++s_->starsMade;
  }

  platform::TouchHandler starBurstHandler(const std::shared_ptr<platform::Image>& image) {
    std::weak_ptr<SceneState> weakState = s_;
    std::weak_ptr<platform::Image> weakStar = image;
    return [weakState, weakStar](const TouchEvent& event) {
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
    };
  }

  void frameTick() {
    particles::update();
    if (s_->completed) {
      starSpawner();
      for (auto& star : s_->stars) star.image->y += star.fallSpeed;
      for (auto& star : s_->stars) star.image->toFront();
    }
    if (s_->celebrating) {
      s_->decor->launchStep();
      s_->frameOverlay->toFront();
      s_->back.image->toFront();
      s_->decor->frameStep();
    }
    for (int i = s_->n; i >= 1; --i) {
      PieceState& p = s_->piece(i);
      if (!p.placed) animatePiece(p);
    }
  }

  // --- Buttons ----------------------------------------------------------------------------

  // The press feedback of the back and randomize buttons; true when a press completes
  // inside the button's unscaled bounds.
  static bool pressFeedback(Button& button, const TouchEvent& event, const audio::Sound& click) {
    auto& image = *button.image;
    if (event.phase == TouchPhase::began) {
      image.alpha = 0.5f;
      button.active = true;
      platform::input::setFocus(button.image);
      playSound(click);
    } else if (event.phase == TouchPhase::moved && button.active) {
      image.alpha = platform::inCreatedBounds(image, event.x, event.y) ? 0.5f : 1.0f;
    } else {
      platform::input::setFocus(nullptr);
    }
    // A press the platform ends must not leave the button dimmed and armed.
    if (event.phase == TouchPhase::cancelled && button.active) {
      button.active = false;
      image.alpha = 1;
    }
    if (event.phase == TouchPhase::ended && button.active) {
      button.active = false;
      return platform::inCreatedBounds(image, event.x, event.y);
    }
    return false;
  }

  void randomizeTouch(const TouchEvent& event) {
    // Once the fade has begun there is nothing left to reshuffle.
    if (s_->randomizeFaded) return;
    if (pressFeedback(s_->randomize, event, s_->button)) {
      reshuffleTray();
      s_->randomize.image->alpha = 1;
    }
  }

  void backTouch(const TouchEvent& event) {
    if (pressFeedback(s_->back, event, s_->button)) leaveScene(200);
  }

  void backPoll() {
    if (velmora::switchscene) leaveScene(100);
  }

  // --- Leaving ----------------------------------------------------------------------------

  void releaseResources() {
    audio::stopAll();
    for (auto* sound : {&s_->chime, &s_->applause, &s_->boing, &s_->returnSound, &s_->button, &s_->pop}) {
      if (*sound) audio::dispose(*sound);
    }
    s_->settings.save();
    particles::cleanUp();
  }

  void detachListeners() {
    for (int i = static_cast<int>(s_->pieces.size()); i >= 1; --i) {
      PieceState& p = s_->piece(i);
      if (!p.placed) p.image->clearTouchHandler();
    }
    if (s_->completed) {
      for (auto& star : s_->stars) star.image->clearTouchHandler();
    }
    s_->randomize.image->clearTouchHandler();
    platform::runtime::removeFrameListener(s_->frameTickId);
    s_->back.image->clearTouchHandler();
    if (s_->celebrating) platform::transition::cancelAll();
    platform::runtime::removeFrameListener(s_->backPollId);
  }

  void leaveScene(double delayMs) {
    if (s_->left) return;
    s_->left = true;
    releaseResources();
    detachListeners();
    platform::timer::performWithDelay(delayMs,
                                      [] { platform::scenes::gotoScene(velmora::scenenames::title); });
  }

 private:
  std::shared_ptr<SceneState> s_;
};

// Runs a step on the scene if it still lives.
template <typename Step>
auto withScene(const std::weak_ptr<SceneState>& weak, Step step) {
  return [weak, step](auto&&... args) {
    if (auto state = weak.lock(); state && !state->group.expired()) {
      Scene scene(std::move(state));
      return step(scene, std::forward<decltype(args)>(args)...);
    }
    using Result = decltype(step(std::declval<Scene&>(), std::forward<decltype(args)>(args)...));
    if constexpr (!std::is_void_v<Result>) return Result{};
  };
}

// --- Build -------------------------------------------------------------------------------

bool denseTier(const SceneState& s) {
  return s.contentScale <= denseContentScale;
}

std::string tierSuffixOf(const SceneState& s) {
  return denseTier(s) ? "@4x" : "@2x";
}

void chooseTier(SceneState& s) {
  const bool dense = denseTier(s);
  s.tierFactor = dense ? 4 : 2;
  s.layout = pieces::layout(s.n, s.tierFactor);
  if (!s.layout) throw platform::LoadError("no piece layout for " + std::to_string(s.n) + " pieces");
  s.tierInverse = dense ? 0.25f : 0.5f;
  s.tierSuffix = tierSuffixOf(s);
  s.pictureSheet =
      platform::ImageSheet::load(s.record->pictureName + s.tierSuffix + ".jpg", s.layout->getSheet());
}

float trayScaleFor(int n) {
  if (n == 9) return 0.2f;
  if (n == 24) return 0.3f;
  return 0.25f;
}

void buildPieces(SceneState& s, platform::Group& group) {
  const auto& table = pieces::table(s.n);
  if (static_cast<int>(table.size()) != s.n)
    throw platform::LoadError("no piece table for " + std::to_string(s.n));
  s.pieces.resize(static_cast<std::size_t>(s.n));
  for (int i = 1; i <= s.n; ++i) {
    const pieces::Piece& row = table[static_cast<std::size_t>(i - 1)];
    PieceState& p = s.piece(i);
    p.targetX = static_cast<float>(row.targetX);
    p.targetY = static_cast<float>(row.targetY);
    p.maskOffsetX = static_cast<float>(row.maskOffsetX * s.tierFactor);
    p.maskOffsetY = static_cast<float>(row.maskOffsetY * s.tierFactor);
    auto image = platform::newImageFromSheet(&group, s.pictureSheet, i);
    image->anchorX = static_cast<float>(row.pivotX) / static_cast<float>(row.frameWidth);
    image->anchorY = static_cast<float>(row.pivotY) / static_cast<float>(row.frameHeight);
    image->setMask(platform::Mask::load(pieces::maskStem(s.n, i) + s.tierSuffix + ".png"), p.maskOffsetX,
                   p.maskOffsetY);
    image->isHitTestMasked = true;
    setScale(*image, s.trayScale * s.tierInverse);
    image->name = "piece" + std::to_string(i);
    p.image = std::move(image);
    p.picked = false;
  }
}

// Every image the build below loads, for decoding them all at once before it starts.
std::vector<std::pair<std::string, platform::FileChoice>> buildImages(const SceneState& s) {
  using platform::FileChoice;
  const puzzles::PuzzleDecor& record = *s.record;
  auto files = Decor::imageFiles(record);
  const std::string suffix = tierSuffixOf(s);
  files.emplace_back(record.pictureName + suffix + ".jpg", FileChoice::exact);
  files.emplace_back("back.jpg", FileChoice::byDensity);
  files.emplace_back("puzzleback2.png", FileChoice::byDensity);
  for (int i = 1; i <= s.n; ++i)
    files.emplace_back(pieces::maskStem(s.n, i) + suffix + ".png", FileChoice::exact);
  if (s.backhelp) files.emplace_back(record.pictureName + ".jpg", FileChoice::byDensity);
  if (s.outline) files.emplace_back(std::to_string(s.n) + "outline.png", FileChoice::byDensity);
  files.emplace_back("randomize.png", FileChoice::byDensity);
  files.emplace_back("backbutton.png", FileChoice::byDensity);
  files.emplace_back(record.backdropImage, FileChoice::byDensity);
  for (const auto& type : {fairyDust(), bigSplat(), flameParticles(record), smokeParticles(record)}) {
    if (type.image) files.emplace_back(*type.image, FileChoice::byDensity);
  }
  return files;
}

std::shared_ptr<platform::Image> furniture(platform::Group* parent, const std::string& file, float width,
                                           float height, float x, float y, const char* name) {
  auto image = platform::newImageRect(parent, file, width, height);
  image->x = x;
  image->y = y;
  image->name = name;
  return image;
}

void setUpEmitters(SceneState& s) {
  particles::createEmitter(emitters::sparkle, 0, 0, 0, false, false);
  particles::createParticleType(particletypes::fairyDust, fairyDust());
  particles::attachParticleType(emitters::sparkle, particletypes::fairyDust, 15, 500, 0);
  s.sparkle = particles::getEmitter(emitters::sparkle);

  particles::createEmitter(emitters::starBurst, 0, 0, 0, false, false);
  s.pop = audio::loadSound("pop.wav");
  particles::setEmitterSound(emitters::starBurst, s.pop);
  particles::createParticleType(particletypes::bigSplat, bigSplat());
  particles::attachParticleType(emitters::starBurst, particletypes::bigSplat, 6, 500, 0);
  particles::setEmitterScale(emitters::starBurst, 0.45f);
  s.starBurst = particles::getEmitter(emitters::starBurst);
}

}  // namespace

platform::GroupPtr new_(const puzzles::PuzzleDecor& record) {
  // 1. The scene group, and the state it keeps.
  auto group = std::make_shared<platform::Group>();
  auto state = std::make_shared<SceneState>();
  SceneState& s = *state;
  s.record = &record;
  s.group = group;
  group->keep(state);

  // 2. Sounds.
  s.chime = audio::loadSound("chime.wav");
  s.applause = audio::loadSound("applause.wav");
  s.boing = audio::loadSound("boing2.wav");
  s.returnSound = audio::loadSound("return1.wav");
  s.button = audio::loadSound("button.wav");

  // 3. Settings.
  s.settings = velmora::settings::open();
  s.n = velmora::settings::numberofpieces(s.settings);
  s.backhelp = velmora::settings::backhelp(s.settings);
  s.outline = velmora::settings::outline(s.settings);
  s.margin = velmora::settings::margin(s.settings);

  // 4. Initial values and the display's content scale.
  s.placedCount = 0;
  s.randomizeFaded = false;
  s.tierFactor = 1;
  s.tierInverse = 1;
  s.tierSuffix.clear();
  s.contentScale = platform::content::scaleX();

  // Decoding is nearly all of the build's time and every file is known by now; what no load
  // takes is freed when the build ends, and a file that cannot be read fails at its own load.
  const platform::PreloadedImages preloaded = platform::preloadImages(buildImages(s));

  // 5. Decor, hidden; its exhaust group becomes the group's lowest element.
  s.decor = std::make_unique<Decor>(record, *group);

  // 6. Resolution tier.
  chooseTier(s);

  // 7. Tray scale.
  s.trayScale = trayScaleFor(s.n);

  // 8. Play state; every random draw of the scene comes after this reseed.
  s.freedX = s.freedY = 0;
  s.stars.clear();
  s.starsMade = 0;
  s.completed = s.celebrating = false;
  platform::random::seed(platform::random::clockSeconds());
  platform::random::real();
  platform::random::real();
  s.slotTaken.fill(false);
  s.handFree = true;

  // 9. Board background and frame overlay.
  s.background = furniture(group.get(), "back.jpg", 387, 322, 94 + 387 / 2.0f, 322 / 2.0f, "background");
  s.frameOverlay = furniture(group.get(), "puzzleback2.png", 693, 360, -106.5f + 693 / 2.0f, -20 + 360 / 2.0f,
                             "frameoverlay");

  // 10. Pieces.
  buildPieces(s, *group);

  // 11. Tray.
  s.dealtCount = 0;
  s.trayFill = s.n == 9 ? 9 : 12;
  Scene(state).initialDeal();

  // 12. Furniture made outside the group.
  if (s.backhelp) {
    s.backhelpPicture = furniture(nullptr, record.pictureName + ".jpg", 385, 320, 288, 160, "backhelp");
    s.backhelpPicture->alpha = 0.3f;
  }
  if (s.outline) {
    s.outlinePicture = furniture(nullptr, std::to_string(s.n) + "outline.png", 388, 320, 290, 160, "outline");
  }
  s.randomize.image = furniture(nullptr, "randomize.png", 36, 33, 43, 306, "randomize");
  setScale(*s.randomize.image, 0.8f);
  s.randomize.image->alpha = s.n < 13 ? 0.0f : 1.0f;
  s.back.image = furniture(nullptr, "backbutton.png", 63, 63, 443, 295, "back");
  setScale(*s.back.image, 0.7f);
  s.backdrop = furniture(nullptr, record.backdropImage, 385, 320, 287.5f, 160, "backdrop");
  s.backdrop->isVisible = false;

  // 13. Emitters.
  setUpEmitters(s);

  // 14. Initial layering; the randomize button stays out, and lands on top when the scene
  // manager gathers it.
  if (s.backhelpPicture) group->insert(s.backhelpPicture);
  if (s.outlinePicture) group->insert(s.outlinePicture);
  group->insert(s.backdrop);
  group->insert(s.sparkle);
  group->insert(s.starBurst);
  s.decor->insertCometAndPlanets(*group);
  group->insert(s.back.image);
  s.decor->insertCharacters(*group);

  // 16. Listeners.
  std::weak_ptr<SceneState> weak = state;
  bound_ = state;
  s.backPollId = platform::runtime::addFrameListener(withScene(weak, [](Scene& scene) { scene.backPoll(); }));
  platform::timer::performWithDelay(300, [weak] {
    // The tear-down has removed the handler for good: a scene left this early stays unarmed.
    if (auto st = weak.lock(); st && !st->group.expired() && !st->left) {
      st->back.image->setTouchHandler(withScene(weak, [](Scene& scene, const TouchEvent& event) {
        scene.backTouch(event);
        return false;
      }));
    }
  });
  std::vector<int> order = {4, 3, 2, 1};
  for (int i = 5; i <= s.n; ++i) order.push_back(i);
  for (int i : order) {
    s.piece(i).image->setTouchHandler(
        withScene(weak, [i](Scene& scene, const TouchEvent& event) { return scene.pieceTouch(i, event); }));
  }
  s.randomize.image->setTouchHandler(withScene(weak, [](Scene& scene, const TouchEvent& event) {
    scene.randomizeTouch(event);
    return false;
  }));
  s.frameTickId =
      platform::runtime::addFrameListener(withScene(weak, [](Scene& scene) { scene.frameTick(); }));
  return group;
}

void listenforback() {
  if (auto state = bound_.lock(); state && !state->group.expired() && !state->left) Scene(state).backPoll();
}

void registerPuzzleScenes() {
  for (int number = 1; number <= puzzles::puzzleCount; ++number) {
    platform::scenes::registerScene(velmora::scenenames::puzzle(number),
                                    [number] { return new_(puzzles::record(number)); });
  }
}

namespace access {

std::shared_ptr<SceneState> current() {
  auto state = bound_.lock();
  if (!state || state->group.expired()) return nullptr;
  return state;
}

}  // namespace access

}  // namespace puzzle
