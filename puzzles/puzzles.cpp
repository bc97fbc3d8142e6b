/*
 * Builds the decor record of each puzzle in code and hands it out by number. Each builder starts
 * from a default PuzzleDecor and sets just what its picture needs, so anything left out keeps the
 * header's default or stays unset. The first lookup builds all the records into one static list,
 * and callers then share const references into it that stay valid while the program runs. Each
 * switched-on element has a placement here, but not each has a drift.
 */
#include "puzzles/puzzles.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace puzzles {

namespace {

using E = DecorElement;

PuzzleDecor puzzle1() {
  PuzzleDecor d;
  d.pictureName = "puzzle1";
  d.backdropImage = "spacesprites/earth.jpg";
  d.decorSwitches = {E::blueastronaut, E::comet};
  // Placement values run x, y, scale, rotation.
  d.placement[E::blueastronaut] = {434, 115, 1, 0};
  d.placement[E::comet] = {178, 33, 0.54f, 0};
  // Drift is added per display frame, so after 60 frames the comet has gone from x 178 to 184.
  d.drift[E::comet] = {0.1f, 0, 0};
  return d;
}

PuzzleDecor puzzle2() {
  PuzzleDecor d;
  d.pictureName = "puzzle2";
  d.backdropImage = "spacesprites/vortex.jpg";
  d.decorSwitches = {E::martiansaucer, E::comet};
  d.placement[E::martiansaucer] = {290.5f, 153.5f, 1, 0};
  // The negative scale flips the comet on both axes, in keeping with its drift towards smaller x;
  // change the sign of one and the other no longer fits.
  d.placement[E::comet] = {650, 60, -0.95f, 0};
  d.drift[E::martiansaucer] = {0.1f, 0, 0};
  d.drift[E::comet] = {-0.2f, 0, 0};
  return d;
}

PuzzleDecor puzzle3() {
  PuzzleDecor d;
  d.pictureName = "puzzle3";
  d.backdropImage = "spacesprites/moonsurface.jpg";
  d.decorSwitches = {E::redrocket, E::martian, E::alien};
  d.placement[E::redrocket] = {173, 74, 0.37f, 70};
  d.placement[E::martian] = {200, 236, 1, 0};
  d.placement[E::alien] = {385, 185, 0.87f, 0};
  d.drift[E::redrocket] = {0.2f, -0.1f, 0};
  // Only dy is scaled by the rocket: at scale 0.37 the 30 becomes 11.1, while dx stays -30.
  d.exhaustOffset = ExhaustOffset{-30, 30};
  d.flameSize = 150;
  d.flameStartSpeed = 0;
  // A zero here is a set value and not the same as leaving the weight out, which would select the
  // particle facility's default.
  d.flameWeight = 0;
  d.smokeSize = 100;
  d.smokeWeight = 0;
  d.rocketRock = RocketRock{-2, 1200};
  return d;
}

PuzzleDecor puzzle4() {
  PuzzleDecor d;
  d.pictureName = "puzzle4";
  d.backdropImage = "spacesprites/saturn.jpg";
  d.decorSwitches = {E::flyingsaucer, E::orangerocket};
  d.placement[E::flyingsaucer] = {176, 255, 0.5f, 0};
  // Turned 270 degrees clockwise, the rocket drifts towards smaller x, and its exhaust offset lies
  // on the opposite side, at positive dx. Rotation, drift and offset have to change together.
  d.placement[E::orangerocket] = {390, 173, 0.56f, 270};
  d.drift[E::flyingsaucer] = {0.1f, 0, 0};
  d.drift[E::orangerocket] = {-0.25f, 0, 0};
  d.exhaustOffset = ExhaustOffset{35, 0};
  d.flameSize = 150;
  // Both weights stay unset in this record, so flame and smoke take the default weight.
  d.flameStartSpeed = 10;
  d.smokeSize = 100;
  d.rocketRock = RocketRock{2, 1500};
  return d;
}

PuzzleDecor puzzle5() {
  PuzzleDecor d;
  d.pictureName = "puzzle5";
  d.backdropImage = "spacesprites/moon.jpg";
  d.decorSwitches = {E::martiansaucer, E::redastronaut, E::comet};
  d.placement[E::martiansaucer] = {407, 64.5f, 0.47f, 0};
  d.placement[E::redastronaut] = {135, 110, 1, 0};
  d.placement[E::comet] = {650, 260, -0.95f, 0};
  d.drift[E::martiansaucer] = {-0.1f, 0, 0};
  // Moves and turns at once: after 100 frames it stands at (150, 125), turned 15 degrees
  // counterclockwise.
  d.drift[E::redastronaut] = {0.15f, 0.15f, -0.15f};
  d.drift[E::comet] = {-0.2f, 0, 0};
  return d;
}

PuzzleDecor puzzle6() {
  PuzzleDecor d;
  d.pictureName = "puzzle6";
  d.backdropImage = "spacesprites/starfield.jpg";
  d.decorSwitches = {E::flyingsaucer, E::bluerocket, E::mars};
  d.placement[E::flyingsaucer] = {402.5f, 53.5f, 0.5f, 0};
  d.placement[E::bluerocket] = {161, 143, 0.35f, 90};
  d.placement[E::mars] = {293, 241.5f, 1, 0};
  d.drift[E::flyingsaucer] = {-0.1f, 0.3f, 0};
  d.drift[E::bluerocket] = {0.3f, 0, 0};
  d.exhaustOffset = ExhaustOffset{-15, 0};
  d.flameSize = 150;
  d.flameStartSpeed = 10;
  d.smokeSize = 100;
  d.rocketRock = RocketRock{2, 1500};
  // This is the one record that sets the flag; it matters because a flying saucer and a rocket are
  // both switched on.
  d.flyingSaucerAboveRocket = true;
  return d;
}

PuzzleDecor puzzle7() {
  PuzzleDecor d;
  d.pictureName = "puzzle7";
  d.backdropImage = "spacesprites/moonsurface.jpg";
  d.decorSwitches = {E::redrocket, E::alien};
  d.placement[E::redrocket] = {207, 142, 1, 0};
  d.placement[E::alien] = {387, 208, 1, 0};
  d.exhaustOffset = ExhaustOffset{0, 60};
  d.flameSize = 200;
  d.flameStartSpeed = 0;
  d.flameWeight = 0.05f;
  d.smokeSize = 128;
  d.smokeWeight = 0.03f;
  // The rocket has no drift or rock entry here; the launch flag takes their place.
  d.rocketLaunch = true;
  return d;
}

PuzzleDecor puzzle8() {
  PuzzleDecor d;
  d.pictureName = "puzzle8";
  d.backdropImage = "spacesprites/starfield.jpg";
  d.decorSwitches = {E::martiansaucer, E::comet, E::saturnplanet, E::uranus};
  d.placement[E::martiansaucer] = {380.5f, 85.5f, 0.62f, 0};
  d.placement[E::comet] = {206, 174, 0.75f, 0};
  d.placement[E::saturnplanet] = {375, 263, 1, 0};
  d.placement[E::uranus] = {173, 71, 1, 0};
  d.drift[E::martiansaucer] = {-0.1f, 0, 0};
  d.drift[E::comet] = {0.1f, 0, 0};
  return d;
}

PuzzleDecor puzzle9() {
  PuzzleDecor d;
  d.pictureName = "puzzle9";
  d.backdropImage = "spacesprites/earth.jpg";
  d.decorSwitches = {E::martiansaucer, E::flyingsaucer};
  d.placement[E::martiansaucer] = {337.5f, 199.5f, 1, 0};
  d.placement[E::flyingsaucer] = {182.5f, 60.5f, 0.5f, 0};
  d.drift[E::martiansaucer] = {-0.1f, 0, 0};
  d.drift[E::flyingsaucer] = {0.1f, 0, 0};
  return d;
}

PuzzleDecor puzzle10() {
  PuzzleDecor d;
  d.pictureName = "puzzle10";
  d.backdropImage = "spacesprites/vortex.jpg";
  d.decorSwitches = {E::blueastronaut, E::redastronaut};
  d.placement[E::blueastronaut] = {443, 101, 1, 0};
  d.placement[E::redastronaut] = {132, 207, 1, 0};
  // The blue astronaut gets no drift entry, so code reading the map must allow for a missing key.
  d.drift[E::redastronaut] = {0.15f, 0, -0.15f};
  return d;
}

PuzzleDecor puzzle11() {
  PuzzleDecor d;
  d.pictureName = "puzzle11";
  d.backdropImage = "spacesprites/moonsurface.jpg";
  d.decorSwitches = {E::blueastronaut, E::martian, E::mars};
  d.placement[E::blueastronaut] = {448, 53, 0.42f, 0};
  d.placement[E::martian] = {301, 250, 1, 0};
  d.placement[E::mars] = {176, 76.5f, 1, 0};
  return d;
}

PuzzleDecor puzzle12() {
  PuzzleDecor d;
  d.pictureName = "puzzle12";
  d.backdropImage = "spacesprites/starfield.jpg";
  d.decorSwitches = {E::flyingsaucer, E::redrocket, E::comet, E::earthplanet};
  d.placement[E::flyingsaucer] = {345, 194, 1, 0};
  d.placement[E::redrocket] = {433, 56, 0.33f, 0};
  d.placement[E::comet] = {42, 29, 1, 0};
  d.placement[E::earthplanet] = {292, 175, 1, 0};
  d.drift[E::flyingsaucer] = {-0.1f, 0, 0};
  d.drift[E::redrocket] = {0, -0.25f, 0};
  d.drift[E::comet] = {0.1f, 0, 0};
  // The same offset as in puzzle 7, but at scale 0.33 the dy of 60 comes to 19.8.
  d.exhaustOffset = ExhaustOffset{0, 60};
  d.flameSize = 200;
  d.flameStartSpeed = 0;
  d.flameWeight = 0.05f;
  d.smokeSize = 128;
  d.smokeWeight = 0.03f;
  return d;
}

// Position in the list is the lookup key: puzzle n sits at index n - 1. A new record goes at its
// number's place, and puzzleCount must grow with it, since record() checks against that constant
// and not the list's size.
const std::vector<PuzzleDecor>& records() {
  static const std::vector<PuzzleDecor> all = {puzzle1(), puzzle2(),  puzzle3(),  puzzle4(),
                                               puzzle5(), puzzle6(),  puzzle7(),  puzzle8(),
                                               puzzle9(), puzzle10(), puzzle11(), puzzle12()};
  return all;
}

}  // namespace

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// new element without a name.
const char* nameOf(DecorElement element) {
  switch (element) {
    case E::martiansaucer: return "martiansaucer";
    case E::flyingsaucer: return "flyingsaucer";
    case E::redrocket: return "redrocket";
    case E::bluerocket: return "bluerocket";
    case E::orangerocket: return "orangerocket";
    case E::blueastronaut: return "blueastronaut";
    case E::redastronaut: return "redastronaut";
    case E::martian: return "martian";
    case E::alien: return "alien";
    case E::comet: return "comet";
    case E::earthplanet: return "earthplanet";
    case E::mars: return "mars";
    case E::saturnplanet: return "saturnplanet";
    case E::uranus: return "uranus";
  }
  // Reached only by a value that is no enumerator, such as 0, since numbering starts at 1.
  return "";
}

const PuzzleDecor& record(int puzzle) {
  // Checked before the subtraction: puzzle 0 would give -1, which turns into a huge index, and
  // operator[] checks no bounds.
  if (puzzle < 1 || puzzle > puzzleCount) {
    throw std::out_of_range("no puzzle " + std::to_string(puzzle));
  }
  return records()[static_cast<std::size_t>(puzzle - 1)];
}

std::optional<DecorElement> rocketOf(const PuzzleDecor& decor) {
  // The order of this list decides which rocket wins. For puzzle 4, red and blue are not found and
  // orange is returned; puzzle 1 has no rocket and yields nullopt.
  for (E rocket : {E::redrocket, E::bluerocket, E::orangerocket}) {
    if (decor.decorSwitches.count(rocket)) return rocket;
  }
  return std::nullopt;
}

}  // namespace puzzles
