#pragma once

// Test access: the state of the puzzle scene built last, while its group lives.

#include <memory>

#include "puzzle/scene_state.h"

namespace puzzle::access {

// Null when no puzzle scene lives.
std::shared_ptr<SceneState> current();

// The steps tests drive directly, on the scene built last.
void frameTick();

}  // namespace puzzle::access
