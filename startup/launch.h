#pragma once

namespace velmora {

// The hand-over to the title screen, in ms after start-up's last step.
inline constexpr double handOverMs = 4500;
inline constexpr double titleDecodeMs = 100;

// Registers every scene of the game with the scene manager.
void registerScenes();
// The start-up sequence: runs once per launch, after platform::init.
void launch();
// The hand-over: the view into the splash group, the rating step, the splash removed, then
// the change to "title".
void handOver();

}  // namespace velmora
