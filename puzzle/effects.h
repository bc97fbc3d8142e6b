#pragma once

// The puzzle scene's four particle types: the sparkle at a snapped piece, the confetti of a
// touched star, and the rocket's flame and smoke, whose sizes, speed and weights come from
// the puzzle's record. A weight the record leaves unset stays out of the list, so the
// facility's default pull applies.

#include "platform/particles.h"
#include "puzzles/puzzles.h"

namespace puzzle {

platform::particles::ParticleType fairyDust();  // "FairyDust", emitter "E1"
platform::particles::ParticleType bigSplat();   // "BigSplat", emitter "E3"
platform::particles::ParticleType flameParticles(const puzzles::PuzzleDecor& record);  // "FireParticles"
platform::particles::ParticleType smokeParticles(const puzzles::PuzzleDecor& record);  // "SmokeParticles2"

}  // namespace puzzle
