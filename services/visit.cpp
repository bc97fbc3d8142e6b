/*
 * Starts decoding a scene's images, then changes to it at once or by timer.
 */
#include "services/visit.h"

#include <utility>

#include "platform/runtime.h"
#include "platform/scenes.h"
#include "services/ahead.h"

namespace velmora {

void leaveFor(const std::string& scene, double ms, std::function<void()> beforeChange) {
  ahead::start(scene);
  // The name is copied, as the caller's string may be gone when the timer fires.
  auto change = [scene, beforeChange = std::move(beforeChange)] {
    if (beforeChange) beforeChange();
    platform::scenes::gotoScene(scene);
  };
  // Zero or less changes scene before this returns.
  if (ms > 0) {
    platform::timer::performWithDelay(ms, std::move(change));
  } else {
    change();
  }
}

}  // namespace velmora
