#pragma once

// Every decor element on at once, which no puzzle's record has: the decor's tests and the
// benchmark of the busiest celebration each build a record from it.

#include <set>

#include "puzzles/puzzles.h"

namespace velmora::drive {

// One rocket, the red: a record shows only its first rocket.
inline std::set<puzzles::DecorElement> everyDecorElement() {
  using E = puzzles::DecorElement;
  return {E::martiansaucer, E::flyingsaucer, E::redrocket,   E::blueastronaut, E::redastronaut, E::martian,
          E::alien,         E::comet,        E::earthplanet, E::mars,          E::saturnplanet, E::uranus};
}

}  // namespace velmora::drive
