#pragma once

// A stand-in for the puzzle scene around the decor: the scene group with the furniture the
// decor is layered among, a frame tick that calls the decor where the scene's does, and a
// scripted random source.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/particles.h"
#include "platform/platform.h"
#include "platform/runtime.h"
#include "platform/system.h"
#include "platform/transition.h"
#include "puzzle/decor.h"
#include "puzzles/puzzles.h"
#include "spacesprites/spacesprites.h"
#include "tests/support/game.h"
#include "tests/support/sheets.h"
#include "tools/drive/decor.h"

namespace decor_test {

using platform::DisplayObjectPtr;
using puzzles::DecorElement;
using E = DecorElement;

// Positions after many frames hold up to the rounding of repeated float additions.
constexpr double drifted = 0.01;

// A whole number draw from a to b answers `value` for this uniform number.
inline double drawing(int value, int a, int b) {
  // Aims at the middle of the value's slot, so rounding cannot tip the draw into a neighbour: 3
  // from 1 to 4 gives 2.5 / 4 = 0.625, well inside 0.5 to 0.75.
  return (value - a + 0.5) / (b - a + 1);
}

// Every element kind on, one rocket, with drifts on everything that the records drift.
inline puzzles::PuzzleDecor everything() {
  puzzles::PuzzleDecor d;
  d.pictureName = "puzzle1";
  d.backdropImage = "spacesprites/earth.jpg";
  d.decorSwitches = velmora::drive::everyDecorElement();
  d.placement[E::martiansaucer] = {240, 100, 0.5f, 0};
  d.placement[E::flyingsaucer] = {300, 200, 0.5f, 0};
  d.placement[E::redrocket] = {173, 74, 0.37f, 70};
  d.placement[E::blueastronaut] = {434, 115, 1, 0};
  d.placement[E::redastronaut] = {135, 110, 1, 0};
  d.placement[E::martian] = {200, 236, 1, 0};
  d.placement[E::alien] = {385, 185, 0.87f, 0};
  d.placement[E::comet] = {650, 60, -0.95f, 0};
  d.placement[E::earthplanet] = {150, 250, 0.5f, 0};
  d.placement[E::mars] = {293, 241.5f, 1, 0};
  d.placement[E::saturnplanet] = {375, 263, 1, 0};
  d.placement[E::uranus] = {173, 71, 1, 0};
  d.drift[E::martiansaucer] = {0.1f, 0, 0};
  d.drift[E::flyingsaucer] = {-0.1f, 0.3f, 0};
  d.drift[E::redrocket] = {0.2f, -0.1f, 0};
  d.drift[E::redastronaut] = {0.15f, 0.15f, -0.15f};
  d.drift[E::comet] = {-0.2f, 0, 0};
  d.exhaustOffset = puzzles::ExhaustOffset{-30, 30};
  d.flameSize = 150;
  d.flameStartSpeed = 0;
  d.flameWeight = 0.05f;
  d.smokeSize = 100;
  d.rocketRock = puzzles::RocketRock{-2, 1200};
  return d;
}

// Cuts everything() down to the given kinds, keeping placement and drift for those alone. The
// exhaust, flame, smoke and rock values stay even when no rocket is switched on.
inline puzzles::PuzzleDecor withOnly(std::set<E> switches) {
  puzzles::PuzzleDecor all = everything();
  puzzles::PuzzleDecor d = all;
  d.decorSwitches = std::move(switches);
  d.placement.clear();
  d.drift.clear();
  for (E e : d.decorSwitches) {
    if (all.placement.count(e)) d.placement[e] = all.placement.at(e);
    if (all.drift.count(e)) d.drift[e] = all.drift.at(e);
  }
  // everything() has no entry for the orange rocket, so it borrows the red one's placement; it
  // gets no drift.
  if (d.decorSwitches.count(E::orangerocket)) d.placement[E::orangerocket] = all.placement.at(E::redrocket);
  return d;
}

class DecorTest : public ::testing::Test {
 private:
  velmora::testing::ScratchDir prefs_{"decor"};

 protected:
  // The window the game runs in, in device pixels (its tier).
  virtual SDL_Point window() const { return {960, 640}; }

  void SetUp() override {
    const SDL_Point size = window();
    velmora::testing::startGame(velmora::testing::gameOptions(prefs_.path(), size.x, size.y));
    platform::random::setSource([this] {
      if (script_.empty()) return 0.99;  // no roll ever comes up
      const double u = script_.front();
      script_.pop_front();
      return u;
    });
  }

  void TearDown() override {
    // The listener goes first: it uses decor_ and scene_, which are released below.
    if (tick_) platform::runtime::removeFrameListener(*tick_);
    platform::transition::cancelAll();
    platform::particles::cleanUp();
    decor_.reset();
    if (scene_) scene_->removeSelf();
    scene_.reset();
    board_.reset();
    backdrop_.reset();
    back_.reset();
    // The source captures this fixture, so it must not outlast it.
    platform::random::setSource(nullptr);
    platform::shutdown();
  }

  // Build steps of the scene that concern the decor, in their order.
  void build(const puzzles::PuzzleDecor& record) {
    // The decor is built from the member copy, so callers may pass a temporary record.
    record_ = record;
    scene_ = platform::newGroup(nullptr);
    scene_->name = "scene";
    decor_ = std::make_unique<puzzle::Decor>(record_);
    // Insertion order is stacking order: exhaust beneath the board, comet and planets between
    // backdrop and back button, characters above the button.
    scene_->insert(decor_->exhaustGroup());
    board_ = platform::newRect(scene_.get(), 288, 160, 385, 320);
    board_->name = "board";
    backdrop_ = platform::newImageRect(scene_.get(), record_.backdropImage, 385, 320);
    backdrop_->x = 287.5f;
    backdrop_->y = 160;
    backdrop_->isVisible = false;
    backdrop_->name = "backdrop";
    for (const auto& part : decor_->cometAndPlanets()) scene_->insert(part);
    back_ = platform::newRect(scene_.get(), 443, 295, 44, 44);
    back_->name = "back";
    for (const auto& part : decor_->characters()) scene_->insert(part);
  }

  // The celebration start's decor step, then the scene's own raise.
  void reveal(bool withTick = true) {
    decor_->reveal(*scene_, backdrop_);
    // Inserting a child again moves it to the end of the group, which is the top.
    scene_->insert(back_);
    board_->isVisible = false;
    if (withTick) {
      // The id is kept for TearDown, which removes just this one, so reveal with the tick once per
      // test. Without the tick, frames() does not step the decor.
      tick_ = platform::runtime::addFrameListener([this] {
        platform::particles::update();
        decor_->step();
        // Raised last in each frame, so that anything the step put on top ends up beneath the
        // button.
        scene_->insert(back_);
      });
    }
  }

  void frames(int n) { platform::driver::stepFrames(n); }

  DisplayObjectPtr part(E element, std::size_t index = 0) const { return decor_->parts(element).at(index); }
  // Null when the part is not a sprite.
  std::shared_ptr<platform::Sprite> sprite(E element, std::size_t index) const {
    return std::dynamic_pointer_cast<platform::Sprite>(part(element, index));
  }

  // The last children, lowest first: of five, a count of 3 gives indices 2 to 4. A count beyond
  // the size gives them all.
  std::vector<DisplayObjectPtr> topOfScene(std::size_t count) const {
    const auto& c = scene_->children();
    return {c.end() - static_cast<std::ptrdiff_t>(std::min(count, c.size())), c.end()};
  }

  std::deque<double> script_;
  puzzles::PuzzleDecor record_;
  platform::GroupPtr scene_;
  std::unique_ptr<puzzle::Decor> decor_;
  DisplayObjectPtr board_, backdrop_, back_;
  std::optional<platform::runtime::ListenerId> tick_;
};

inline std::vector<std::string> names(const std::vector<DisplayObjectPtr>& objects) {
  std::vector<std::string> out;
  for (const auto& o : objects) out.push_back(o->name);
  return out;
}

}  // namespace decor_test
