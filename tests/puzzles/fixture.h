#pragma once

// One puzzle's real scene, opened headless as the title screen would open it, played to the
// last snap by dragging every piece to its target, and read back part by part.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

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
#include "services/globals.h"
#include "spacesprites/spacesprites.h"
#include "tests/puzzle/touching.h"
#include "tests/support/sheets.h"
#include "tests/support/tree.h"

namespace records_test {

using platform::Point;
using platform::TouchPhase;
namespace driver = platform::driver;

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

class RecordsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    state_.reset();
    platform::random::setSource(nullptr);
    if (platform::initialized()) platform::shutdown();
    velmora::switchscene = false;
  }

  // From the build on, a random source that hands back one number for ever: 0.99 makes
  // every whole-number draw its top value, so no idle roll comes up (1..40 gives 40) and no
  // star is made (1..10 gives 10). nullopt keeps the scene's own seeded generator.
  void open(int puzzle, std::optional<double> randomValue = 0.99, int pieces = 9, int windowWidth = 960,
            int windowHeight = 640) {
    state_.reset();
    if (platform::initialized()) platform::shutdown();
    prefs_ = std::make_unique<velmora::testing::ScratchDir>("records");
    puzzle_touching::startHeadless(windowWidth, windowHeight, prefs_->path());
    platform::scenes::registerScene("title", [] { return std::make_shared<platform::Group>(); });
    auto box = platform::store::open("settings");
    box.store("numberofpieces", static_cast<double>(pieces));
    box.store("backhelp", true);
    box.store("outline", true);
    box.store("margin", 40.0);
    ASSERT_TRUE(box.save());
    platform::scenes::gotoScene("puzzle" + std::to_string(puzzle), platform::scenes::Effect::none);
    state_ = puzzle::access::current();
    ASSERT_NE(state_, nullptr);
    // After the build: the deal draws until it finds a piece not yet dealt.
    if (randomValue) {
      const double u = *randomValue;
      platform::random::setSource([u] { return u; });
    }
  }

  puzzle::SceneState& st() { return *state_; }
  platform::Group& group() { return *state_->group.lock(); }
  // What the scene shows, found in the display tree by name, image file or text.
  platform::DisplayObject* named(const std::string& what) { return velmora::testing::find(group(), what); }
  platform::DisplayObject& element(const std::string& what) {
    return velmora::testing::element(group(), what);
  }
  int starCount() { return static_cast<int>(velmora::testing::findAll(group(), "star.png").size()); }
  puzzle::PieceState& piece(int i) { return state_->piece(i); }

  // Picks piece i up in the tray, carries it onto its target and lets go.
  void dragToTarget(int i) {
    puzzle_touching::dragPiece(group(), piece(i), piece(i).targetX, piece(i).targetY, 1);
  }

  std::vector<int> trayPieces() { return puzzle_touching::trayPieces(st()); }

  // Plays every piece onto its target; `beforeLast` runs while one piece still waits.
  void completeAll(const std::function<void()>& beforeLast = {}) {
    for (auto tray = trayPieces(); !tray.empty(); tray = trayPieces()) {
      if (st().n - st().placedCount == 1 && beforeLast) beforeLast();
      const int placedBefore = st().placedCount;
      dragToTarget(tray.front());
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

  std::shared_ptr<puzzle::SceneState> state_;
  std::unique_ptr<velmora::testing::ScratchDir> prefs_;
};

}  // namespace records_test
