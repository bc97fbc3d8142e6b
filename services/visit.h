#pragma once

// The shape every screen's visit shares. The scene group keeps the visit's state alive;
// every handler, timer and per-frame step holds it weakly and reaches it through live(), which
// gives nothing once the group is gone or the visit has left. A screen leaves by tearing
// itself down (once: a second call does nothing) and then calling leaveFor, inside the event
// that decides to leave, so that nothing of the visit runs between the two.

#include <functional>
#include <memory>
#include <string>

#include "platform/display.h"

namespace velmora {

// Timings the screens share, in ms.
inline constexpr double armingMs = 300;  // from a build until its back button (on the title,
                                         // every control) answers
inline constexpr double fadeMs = 600;    // a panel or a row of banners fading in or out

struct Visit {
  std::weak_ptr<platform::Group> group;
  bool left = false;  // torn down: nothing of the visit runs any more
};

template <typename State>
std::shared_ptr<State> live(const std::weak_ptr<State>& weak) {
  auto state = weak.lock();
  return state && !state->left && !state->group.expired() ? state : nullptr;
}

// Decoding the scene's images starts now, and the change to it comes after ms, at once for 0;
// beforeChange runs right before the change.
void leaveFor(const std::string& scene, double ms, std::function<void()> beforeChange = {});

}  // namespace velmora
