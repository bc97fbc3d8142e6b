#pragma once

namespace velmora {

// Registers every scene of the game with the scene manager.
void registerScenes();
// The start-up sequence: runs once per launch, after platform::init.
void launch();

}  // namespace velmora
