#pragma once

// The puzzle scene's four particle types: the sparkle at a snapped piece, the confetti of a
// touched star, and the rocket's flame and smoke, whose sizes, speed and weights come from
// the puzzle's record. A weight the record leaves unset stays out of the list, so the
// facility's default pull applies.

#include "platform/particles.h"
#include "puzzles/puzzles.h"

namespace puzzle {

// The emitters the scene and its decor create, and the names their types are created under.
namespace emitters {
inline constexpr const char* sparkle = "E1";    // at a snapped piece
inline constexpr const char* starBurst = "E3";  // at a touched star
inline constexpr const char* exhaust = "E6";    // under the rocket
}  // namespace emitters
namespace particletypes {
inline constexpr const char* fairyDust = "FairyDust";
inline constexpr const char* bigSplat = "BigSplat";
inline constexpr const char* flame = "FireParticles";
inline constexpr const char* smoke = "SmokeParticles2";
}  // namespace particletypes

platform::particles::ParticleType fairyDust();
platform::particles::ParticleType bigSplat();
platform::particles::ParticleType flameParticles(const puzzles::PuzzleDecor& record);
platform::particles::ParticleType smokeParticles(const puzzles::PuzzleDecor& record);

}  // namespace puzzle
