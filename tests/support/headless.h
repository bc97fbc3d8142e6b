#pragma once

// What every test that starts the platform shares: a scratch folder that goes with its owner,
// and the platform's options for a headless run (offscreen target, virtual clock, no audio
// device). Game tests start from the game's options (tests/support/game.h); platform tests
// from the platform's own.

#include "tools/drive/headless.h"
#include "tools/drive/scratch.h"

namespace velmora::testing {

using drive::headless;
using drive::ScratchDir;

}  // namespace velmora::testing
