#pragma once

// Start-up's tests run the game headless as a launch finds it, with the (dummy) audio device
// open so that loads and plays are counted.

#include "tests/support/game.h"

namespace velmora::testing {

class Headless : public GameTest {
 protected:
  Headless() { audio_ = true; }
};

}  // namespace velmora::testing
