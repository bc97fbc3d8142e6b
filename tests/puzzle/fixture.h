#pragma once

// The real puzzle scene, headless on the virtual clock, with helpers to find where a piece
// can be grabbed and to drag it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/content.h"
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
#include "services/globals.h"
#include "tests/puzzle/touching.h"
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
    puzzle_touching::startHeadless(windowWidth, windowHeight, prefs_.path());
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

  platform::DisplayObject* topHandlerAt(float x, float y) {
    return puzzle_touching::topHandlerAt(group(), x, y);
  }
  std::optional<Point> grabPoint(int i) { return puzzle_touching::grabPoint(group(), *piece(i).image); }

  // Drags piece i so that its pivot lies at (x, y), grows it for some frames on the way,
  // and lets go with the phase given.
  void drag(int i, float x, float y, int framesHeld = 5, TouchPhase release = TouchPhase::ended) {
    puzzle_touching::dragPiece(group(), piece(i), x, y, framesHeld, release);
  }

  void dragToTarget(int i, int framesHeld = 5) { drag(i, piece(i).targetX, piece(i).targetY, framesHeld); }

  std::vector<int> trayPieces() { return puzzle_touching::trayPieces(st()); }

  // Plays every waiting piece onto its target, the lowest number first.
  void completeAll(int framesHeld = 1) {
    for (auto tray = trayPieces(); !tray.empty(); tray = trayPieces()) {
      const int placedBefore = st().placedCount;
      dragToTarget(tray.front(), framesHeld);
      ASSERT_EQ(st().placedCount, placedBefore + 1) << "piece " << tray.front() << " did not snap";
    }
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
