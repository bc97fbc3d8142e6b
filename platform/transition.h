#pragma once

// Transitions of alpha, x, y and rotation over a time in ms. Start values are read when the
// transition starts (after its delay). A transition whose element is gone ends quietly,
// without its completion callback.
//
// Ownership: a transition holds its element weakly and owns its completion callback until it
// ends or is cancelled. Used on the thread that runs the game.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/display.h"

namespace platform::transition {

using TransitionId = std::uint64_t;

enum class Easing { linear, inOutSine };

struct Params {
  std::optional<float> x, y, alpha, rotation;  // end values
  double timeMs = 500;
  double delayMs = 0;
  Easing easing = Easing::linear;
  std::function<void()> onComplete;  // runs after the end values are set
};

TransitionId to(const DisplayObjectPtr& target, Params params);
void cancel(TransitionId id);
void cancelAll();
std::size_t runningCount();

// The eased fraction of a transition at fraction t in [0, 1].
float ease(Easing easing, float t);

}  // namespace platform::transition
