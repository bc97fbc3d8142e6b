#pragma once

// The one jigsaw scene that all twelve puzzles share, built from each puzzle's decor record.

#include "platform/display.h"
#include "puzzles/puzzles.h"

namespace puzzle {

// Registers "puzzle1" .. "puzzle12", each built by new_ from its puzzle's record.
void registerPuzzleScenes();

// Builds the whole scene for one record and returns its group. Every call starts fresh: the
// scene's state lives in the group it returns and dies with it.
platform::GroupPtr new_(const puzzles::PuzzleDecor& record);

}  // namespace puzzle
