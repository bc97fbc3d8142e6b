#pragma once

// Test access: the state of the puzzle scene built last, while its group lives.

#include <memory>

#include "puzzle/scene_state.h"

namespace puzzle::access {

// Null when no puzzle scene lives.
std::shared_ptr<SceneState> current();

// Whether scenes compose their board (on unless a test compares with drawing its layers).
void setBoardComposed(bool composed);

}  // namespace puzzle::access
