#pragma once

// The decor record of each puzzle: which space characters come alive when the picture is
// complete, where they stand and how they move. Plain data, fixed at build time.

#include <map>
#include <optional>
#include <set>
#include <string>

namespace puzzles {

// In build order; the order of the three rockets is also the tie-break of decorSwitches.
enum class DecorElement {
  martiansaucer = 1,
  flyingsaucer,
  redrocket,
  bluerocket,
  orangerocket,
  blueastronaut,
  redastronaut,
  martian,
  alien,
  comet,
  earthplanet,
  mars,
  saturnplanet,
  uranus,
};

const char* nameOf(DecorElement element);

struct DecorPlacement {
  float x = 0, y = 0;
  float scale = 1;     // negative flips every part on both axes
  float rotation = 0;  // degrees, clockwise
};

struct DecorDrift {
  float dx = 0, dy = 0;  // content units per display frame
  float dRotation = 0;   // degrees per display frame
};

struct RocketRock {
  float swing = 0;       // degrees, signed
  double swingTime = 0;  // ms per swing
};

struct ExhaustOffset {
  float dx = 0, dy = 0;  // dy is multiplied by the rocket's scale
};

struct PuzzleDecor {
  std::string pictureName;
  std::string backdropImage;
  std::set<DecorElement> decorSwitches;
  std::map<DecorElement, DecorPlacement> placement;
  std::map<DecorElement, DecorDrift> drift;
  std::optional<ExhaustOffset> exhaustOffset;
  std::optional<int> flameSize;
  std::optional<float> flameStartSpeed;
  std::optional<float> flameWeight;  // unset: the particle facility's default weight
  std::optional<int> smokeSize;
  std::optional<float> smokeWeight;
  std::optional<RocketRock> rocketRock;
  bool rocketLaunch = false;
  bool flyingSaucerAboveRocket = false;
};

inline constexpr int puzzleCount = 12;

// Puzzle 1 to 12; throws std::out_of_range for any other number.
const PuzzleDecor& record(int puzzle);

// The rocket shown: the first of red, blue, orange that is switched on.
std::optional<DecorElement> rocketOf(const PuzzleDecor& decor);

}  // namespace puzzles
