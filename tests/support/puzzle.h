#pragma once

// The real puzzle scene, headless on the virtual clock, opened as the title screen would open
// it: helpers to find where a piece can be grabbed and to drag it, to play every piece to its
// target, and to read the scene back part by part.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/content.h"
#include "platform/display.h"
#include "platform/input.h"
#include "platform/particles.h"
#include "platform/platform.h"
#include "platform/runtime.h"
#include "platform/scenes.h"
#include "platform/store.h"
#include "platform/system.h"
#include "platform/transition.h"
#include "puzzle/puzzle.h"
#include "puzzle/scene_access.h"
#include "puzzle/scene_state.h"
#include "services/globals.h"
#include "tests/support/game.h"
#include "tests/support/tree.h"

namespace puzzle_test {

using platform::Point;
using platform::TouchPhase;
namespace driver = platform::driver;

struct Aids {
  int pieces = 9;
  bool backhelp = true;
  bool outline = true;
};

// Draws from a script first, then a fixed value; particles draw from the same generator,
// so tests script only while nothing emits.
class ScriptedRandom {
 public:
  explicit ScriptedRandom(double fallback = 0.0) : fallback_(fallback) {}
  void push(double u) { queue_.push_back(u); }
  // The uniform number that integer(a, b) turns into v.
  void pushInteger(int a, int b, int v) { push((v - a + 0.5) / (b - a + 1)); }
  void install() {
    platform::random::setSource([this] {
      if (queue_.empty()) return fallback_;
      const double u = queue_.front();
      queue_.pop_front();
      return u;
    });
  }
  std::size_t left() const { return queue_.size(); }

 private:
  std::deque<double> queue_;
  double fallback_;
};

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

// Every name a decor part, the backdrop, the exhaust group or the two pieces of furniture
// that close the stack can have in the scene group.
inline const std::set<std::string>& stackNames() {
  static const std::set<std::string> names = {"backdrop",
                                              "exhaust",
                                              "frameoverlay",
                                              "back",
                                              "martiansaucer.body",
                                              "martiansaucer.eyes",
                                              "martiansaucer.ship",
                                              "flyingsaucer.ship",
                                              "flyingsaucer.lights",
                                              "flyingsaucer.sparks",
                                              "redrocket",
                                              "bluerocket",
                                              "orangerocket",
                                              "blueastronaut",
                                              "redastronaut",
                                              "martian.arms",
                                              "martian.ears",
                                              "martian.body",
                                              "martian.eyes",
                                              "alien.arms",
                                              "alien.wheel1",
                                              "alien.wheel2",
                                              "alien.wheel3",
                                              "alien.body",
                                              "alien.eyes",
                                              "comet",
                                              "earthplanet",
                                              "mars",
                                              "saturnplanet",
                                              "uranus"};
  return names;
}

class PuzzleSceneTest : public ::testing::Test {
 protected:
  void TearDown() override {
    state_.reset();  // before the platform frees what the scene's elements draw with
    platform::random::setSource(nullptr);
    if (platform::initialized()) platform::shutdown();
    velmora::switchscene = false;
  }

  void startPlatform(int windowWidth = 960, int windowHeight = 640) {
    state_.reset();
    platform::random::setSource(nullptr);
    if (platform::initialized()) platform::shutdown();
    velmora::testing::startScreens(velmora::testing::gameOptions(prefs_.path(), windowWidth, windowHeight));
    puzzle::registerPuzzleScenes();
    titleBuilds_ = 0;
    platform::scenes::registerScene("title", [this] {
      ++titleBuilds_;
      return std::make_shared<platform::Group>();
    });
  }

  // Writes the settings box as the title screen would, then opens the scene.
  void open(Aids aids, int puzzleNumber = 1, int windowWidth = 960, int windowHeight = 640,
            double margin = 40) {
    startPlatform(windowWidth, windowHeight);
    auto box = platform::store::open("settings");
    box.store("numberofpieces", static_cast<double>(aids.pieces));
    box.store("backhelp", aids.backhelp);
    box.store("outline", aids.outline);
    box.store("margin", margin);
    ASSERT_TRUE(box.save());
    if (beforeBuild_) beforeBuild_();
    platform::scenes::gotoScene("puzzle" + std::to_string(puzzleNumber), platform::scenes::Effect::none);
    state_ = puzzle::access::current();
    ASSERT_NE(state_, nullptr);
    platform::audio::clearPlayLog();
  }

  // Puzzle `number` with both aids, as a record's tests open it: from the build on, a random
  // source that hands back one number for ever. 0.99 makes every whole-number draw its top
  // value, so no idle roll comes up (1..40 gives 40) and no star is made (1..10 gives 10).
  // nullopt keeps the scene's own seeded generator.
  void openPuzzle(int number, std::optional<double> everyDraw = 0.99, int pieces = 9, int windowWidth = 960,
                  int windowHeight = 640) {
    open({pieces, true, true}, number, windowWidth, windowHeight);
    // After the build: the deal draws until it finds a piece not yet dealt.
    if (everyDraw) {
      const double u = *everyDraw;
      platform::random::setSource([u] { return u; });
    }
  }

  puzzle::SceneState& st() { return *state_; }
  puzzle::PieceState& piece(int i) { return state_->piece(i); }
  platform::Group& group() { return *state_->group.lock(); }
  // What the scene shows, found in the display tree by name, image file or text.
  platform::DisplayObject* named(const std::string& what) { return velmora::testing::find(group(), what); }
  platform::DisplayObject& element(const std::string& what) {
    return velmora::testing::element(group(), what);
  }
  // The falling stars made so far, oldest first (a touched one stays, hidden).
  std::vector<platform::DisplayObject*> stars() { return velmora::testing::findAll(group(), "star.png"); }
  int starCount() { return static_cast<int>(stars().size()); }
  // The pieces' images in number order, as the display tree names them.
  std::vector<platform::DisplayObject*> pieceImages() {
    std::vector<platform::DisplayObject*> images;
    for (int i = 1; named("piece" + std::to_string(i)); ++i)
      images.push_back(named("piece" + std::to_string(i)));
    return images;
  }

  platform::DisplayObject* topHandlerAt(float x, float y) { return puzzle_test::topHandlerAt(group(), x, y); }
  std::optional<Point> grabPoint(int i) { return puzzle_test::grabPoint(group(), *piece(i).image); }

  // Drags piece i so that its pivot lies at (x, y), grows it for some frames on the way,
  // and lets go with the phase given.
  void drag(int i, float x, float y, int framesHeld = 5, TouchPhase release = TouchPhase::ended) {
    const auto grab = grabPoint(i);
    ASSERT_TRUE(grab.has_value()) << "no point reaches piece " << i;
    const float dx = grab->x - piece(i).image->x, dy = grab->y - piece(i).image->y;
    driver::touch(TouchPhase::began, grab->x, grab->y);
    driver::stepFrames(framesHeld);
    driver::touch(TouchPhase::moved, x + dx, y + dy);
    driver::touch(release, x + dx, y + dy);
  }

  void dragToTarget(int i, int framesHeld = 5) { drag(i, piece(i).targetX, piece(i).targetY, framesHeld); }

  // Pieces waiting in the tray, in number order.
  std::vector<int> trayPieces() {
    std::vector<int> out;
    for (int i = 1; i <= st().n; ++i) {
      const auto& p = piece(i);
      if (p.picked && !p.placed && p.image->isVisible) out.push_back(i);
    }
    return out;
  }

  // Plays every waiting piece onto its target, the lowest number first, up to the
  // celebration; `beforeLast` runs while one piece still waits.
  void completeAll(int framesHeld = 1, const std::function<void()>& beforeLast = {}) {
    for (auto tray = trayPieces(); !tray.empty(); tray = trayPieces()) {
      if (st().n - st().placedCount == 1 && beforeLast) beforeLast();
      const int placedBefore = st().placedCount;
      dragToTarget(tray.front(), framesHeld);
      ASSERT_EQ(st().placedCount, placedBefore + 1) << "piece " << tray.front() << " did not snap";
    }
    ASSERT_TRUE(st().celebrating);
  }

  // The scene group's child of that name, or the display object of "E6".
  platform::DisplayObjectPtr find(const std::string& name) {
    if (name == "E6") return platform::particles::getEmitter("E6");
    for (const auto& c : group().children()) {
      if (c->name == name) return c;
    }
    return nullptr;
  }

  // The decor's stack in the scene group, bottom to top.
  std::vector<std::string> stack() {
    std::vector<std::string> out;
    for (const auto& c : group().children()) {
      if (stackNames().count(c->name)) out.push_back(c->name);
    }
    return out;
  }

  // A point on the drawn element where no piece would take the touch too.
  std::optional<Point> clearPointOn(const platform::DisplayObject& element) {
    const float hw = std::abs(element.width() * element.xScale) / 2,
                hh = std::abs(element.height() * element.yScale) / 2;
    for (float y = std::ceil(element.y - hh + 1); y <= element.y + hh - 1; y += 1) {
      for (float x = std::ceil(element.x - hw + 1); x <= element.x + hw - 1; x += 1) {
        if (topHandlerAt(x, y) != &element) continue;
        const bool pieceBelow =
            std::any_of(st().pieces.begin(), st().pieces.end(), [&](const puzzle::PieceState& p) {
              return p.image->isDrawn() && p.image->hasTouchHandler() &&
                     p.image->containsLocal(p.image->contentToLocal({x, y}));
            });
        if (!pieceBelow) return Point{x, y};
      }
    }
    return std::nullopt;
  }

  bool played(const std::string& file) {
    const auto& log = platform::audio::playLog();
    return std::find(log.begin(), log.end(), file) != log.end();
  }

  // The deal's invariants: waiting pieces have distinct tray homes, as many as the smaller
  // of the tray fill and the unplaced pieces; every other unplaced piece is hidden off the
  // tray; placed pieces stay picked.
  void expectDealInvariants(const std::string& when) {
    int unplaced = 0, waiting = 0;
    std::vector<std::pair<float, float>> homes;
    for (int i = 1; i <= st().n; ++i) {
      const auto& p = piece(i);
      if (p.placed) {
        EXPECT_TRUE(p.picked) << when << ": placed piece " << i;
        continue;
      }
      ++unplaced;
      if (p.picked) {
        ++waiting;
        const bool inTray =
            std::any_of(puzzle::traySlotPositions.begin(), puzzle::traySlotPositions.end(),
                        [&](const puzzle::TraySlot& s) { return s.x == p.homeX && s.y == p.homeY; });
        EXPECT_TRUE(inTray) << when << ": piece " << i << " home " << p.homeX << "," << p.homeY;
        homes.emplace_back(p.homeX, p.homeY);
      } else {
        EXPECT_FALSE(p.image->isVisible) << when << ": off-tray piece " << i;
        EXPECT_EQ(p.homeX, 0) << when << ": off-tray piece " << i;
        EXPECT_EQ(p.homeY, 0) << when << ": off-tray piece " << i;
      }
    }
    std::sort(homes.begin(), homes.end());
    EXPECT_EQ(std::adjacent_find(homes.begin(), homes.end()), homes.end())
        << when << ": two pieces share a slot";
    EXPECT_EQ(waiting, std::min(st().trayFill, unplaced)) << when;
  }

  std::shared_ptr<puzzle::SceneState> state_;
  // Runs right before the scene is built (a test installs its scripted draws here).
  std::function<void()> beforeBuild_;
  velmora::testing::ScratchDir prefs_{"puzzle"};
  int titleBuilds_ = 0;
};

}  // namespace puzzle_test
