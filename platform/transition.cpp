/*
 * Moves x, y, alpha and rotation of display objects towards end values over time. The function to
 * files an entry under a new id, and stepTransitions compares the entries with runtime::now(),
 * writes the values in between or the end values, and removes what has finished. Targets are held
 * weakly, so a transition does not keep its object alive.
 */
#include "platform/transition.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "platform/internal.h"
#include "platform/runtime.h"

namespace platform::transition {

namespace {

struct Running {
  std::weak_ptr<DisplayObject> target;
  Params params;
  double startMs = 0;
  bool started = false;
  float x0 = 0, y0 = 0, alpha0 = 0, rotation0 = 0;
};

struct State {
  TransitionId next = 1;
  std::map<TransitionId, Running> running;
};

State& st() {
  static State s;
  return s;
}

void takeStart(Running& r, const DisplayObject& o) {
  r.x0 = o.x;
  r.y0 = o.y;
  r.alpha0 = o.alpha;
  r.rotation0 = o.rotation;
  r.started = true;
}

float lerp(float a, float b, float f) {
  return a + (b - a) * f;
}

}  // namespace

// The sine curve starts and ends slowly: t = 0.25 gives about 0.146, and t = 0.5 gives 0.5.
float ease(Easing easing, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  if (easing == Easing::inOutSine) return -(std::cos(3.14159265358979f * t) - 1.0f) / 2.0f;
  return t;
}

TransitionId to(const DisplayObjectPtr& target, Params params) {
  // Ids count from 1, so 0 can stand for "nothing started".
  if (!target) return 0;
  const TransitionId id = st().next++;
  Running r;
  r.target = target;
  r.startMs = runtime::now() + std::max(0.0, params.delayMs);
  r.params = std::move(params);
  if (r.params.delayMs <= 0) takeStart(r, *target);
  st().running.emplace(id, std::move(r));
  return id;
}

// Leaves the object where it is and does not run the callback; an unknown id is ignored.
void cancel(TransitionId id) {
  st().running.erase(id);
}

void cancelAll() {
  auto old = std::move(st().running);
  st().running.clear();
}

std::size_t runningCount() {
  return st().running.size();
}

}  // namespace platform::transition

namespace platform::detail {

void stepTransitions() {
  using namespace transition;
  const double t = runtime::now();
  // Transitions started during this step (by completion callbacks) begin on the next frame.
  std::vector<TransitionId> ids;
  ids.reserve(st().running.size());
  // Callbacks may add or remove entries, so the ids are copied and each is looked up afresh. The
  // map yields them in rising order, so transitions started earlier are written first; the saucer
  // bob in the decor relies on this.
  for (const auto& kv : st().running) ids.push_back(kv.first);
  for (const TransitionId id : ids) {
    auto it = st().running.find(id);
    if (it == st().running.end()) continue;
    Running& r = it->second;
    auto target = r.target.lock();
    if (!target) {  // the element is gone: end quietly
      st().running.erase(it);
      continue;
    }
    if (t + 1e-6 < r.startMs) continue;
    if (!r.started) takeStart(r, *target);
    const double elapsed = t - r.startMs;
    const bool done = r.params.timeMs <= 0 || elapsed + 1e-6 >= r.params.timeMs;
    const Params& p = r.params;
    if (done) {
      if (p.x) target->x = *p.x;
      if (p.y) target->y = *p.y;
      if (p.alpha) target->alpha = *p.alpha;
      if (p.rotation) target->rotation = *p.rotation;
      // The callback is moved out and the entry erased before the call, so that the callback can
      // start or cancel transitions freely. After the erase, r and p must not be used.
      auto onComplete = std::move(r.params.onComplete);
      st().running.erase(it);
      if (onComplete) onComplete();
      continue;
    }
    const float f = ease(p.easing, static_cast<float>(elapsed / p.timeMs));
    if (p.x) target->x = lerp(r.x0, *p.x, f);
    if (p.y) target->y = lerp(r.y0, *p.y, f);
    if (p.alpha) target->alpha = lerp(r.alpha0, *p.alpha, f);
    if (p.rotation) target->rotation = lerp(r.rotation0, *p.rotation, f);
  }
}

void resetTransitions() {
  auto old = std::move(transition::st().running);
  transition::st().running.clear();  // ids keep counting up across restarts
  old.clear();
}

}  // namespace platform::detail
