#pragma once

// What the platform is told of this game when it starts: its names, where an installed copy
// keeps its assets, and the free fonts that stand in for the game's own.

#include "platform/platform.h"

namespace velmora {

// The rating prompt's state, a document of the game's folder.
inline constexpr const char* ratingFileName = "rating.data";

// The game's options, on which each caller sets only what its run needs (headless, window,
// folders, audio).
platform::Options platformOptions();

}  // namespace velmora
