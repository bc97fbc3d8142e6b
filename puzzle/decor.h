#pragma once

// The decor of a puzzle's celebration: the switched-on space characters, built hidden with
// the scene, revealed when the last piece snaps, then moved on every display frame.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/display.h"
#include "puzzles/puzzles.h"

namespace puzzle {

class Decor {
 public:
  // Build: the switched-on elements are created hidden on the stage; the exhaust emitter with
  // its two particle types and the exhaust group are made; the sparks pulse and the saucer
  // bob are prepared, not started. The scene places the parts in its drawing order.
  explicit Decor(const puzzles::PuzzleDecor& record);
  ~Decor();
  Decor(const Decor&) = delete;
  Decor& operator=(const Decor&) = delete;

  // The images the build of this record will load, for decoding them ahead.
  static platform::ImageFiles imageFiles(const puzzles::PuzzleDecor& record);

  // The parts in their drawing order as built, bottom to top: the comet and planets (uranus,
  // saturnplanet, mars, earthplanet, comet), and every other element with its parts.
  std::vector<platform::DisplayObjectPtr> cometAndPlanets() const;
  std::vector<platform::DisplayObjectPtr> characters() const;

  // The reveal: the backdrop to the top, then the comet and planets, then the other parts and
  // the exhaust group in reveal order; then every part shown and its behaviours started, the
  // backdrop shown last.
  void reveal(platform::Group& sceneGroup, const platform::DisplayObjectPtr& backdrop);

  // One celebration frame: the rocket's launch (only under rocketLaunch), its drift, the decor
  // drifts, the idle rolls, the alien's motion, the comet's drift.
  void step();

  // The parts of an element from bottom to top (empty when it is off); for tests. A rocket's
  // part is its image (its exhaust is exhaustGroup()'s one child). Parts are named
  // "<element>" or "<element>.<part>" ("alien.wheel2") in the display tree.
  std::vector<platform::DisplayObjectPtr> parts(puzzles::DecorElement element) const;
  platform::GroupPtr exhaustGroup() const;
  int celebrationFrames() const;

  struct Impl;

 private:
  void raiseForReveal(platform::Group& sceneGroup, const platform::DisplayObjectPtr& backdrop);
  void showForReveal(const platform::DisplayObjectPtr& backdrop);
  void launchStep();
  void driftAndRoll();

  std::unique_ptr<Impl> impl_;
};

}  // namespace puzzle
