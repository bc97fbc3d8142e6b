#include "platform/runtime.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "platform/content.h"
#include "platform/display.h"
#include "platform/internal.h"

namespace platform {

namespace {

// Timer due times are compared with this slack, so that a delay that is a whole number of
// frames fires on that frame despite rounding.
constexpr double kSlackMs = 1e-6;

struct Listener {
  runtime::ListenerId id;
  std::shared_ptr<std::function<void()>> fn;
};

struct Timer {
  double due;
  std::function<void()> fn;
};

struct RuntimeState {
  std::uint64_t frames = 0;
  runtime::ListenerId nextListener = 1;
  std::vector<Listener> listeners;
  runtime::TimerId nextTimer = 1;
  std::map<runtime::TimerId, Timer> timers;
  std::vector<std::weak_ptr<Sprite>> sprites;
};

RuntimeState& rt() {
  static RuntimeState s;
  return s;
}

}  // namespace

namespace runtime {

ListenerId addFrameListener(std::function<void()> listener) {
  if (!listener) return 0;
  const ListenerId id = rt().nextListener++;
  rt().listeners.push_back({id, std::make_shared<std::function<void()>>(std::move(listener))});
  return id;
}

void removeFrameListener(ListenerId id) {
  auto& ls = rt().listeners;
  // Erasing is safe during a frame: the frame loop looks listeners up by id.
  std::erase_if(ls, [id](const Listener& l) { return l.id == id; });
}

std::size_t frameListenerCount() {
  return rt().listeners.size();
}

double now() {
  return static_cast<double>(rt().frames) * 1000.0 / content::framesPerSecond;
}

std::uint64_t frameCount() {
  return rt().frames;
}

}  // namespace runtime

namespace timer {

TimerId performWithDelay(double delayMs, std::function<void()> callback) {
  if (!callback) return 0;
  const TimerId id = rt().nextTimer++;
  rt().timers.emplace(id, Timer{runtime::now() + std::max(0.0, delayMs), std::move(callback)});
  return id;
}

void cancel(TimerId id) {
  rt().timers.erase(id);
}

void cancelAll() {
  auto old = std::move(rt().timers);
  rt().timers.clear();
}

std::size_t pendingCount() {
  return rt().timers.size();
}

}  // namespace timer

namespace detail {

void advanceClock() {
  ++rt().frames;
}

void fireDueTimers() {
  const double t = runtime::now() + kSlackMs;
  std::vector<std::pair<double, runtime::TimerId>> due;
  for (const auto& [id, timer] : rt().timers) {
    if (timer.due <= t) due.emplace_back(timer.due, id);
  }
  // Earliest first; ids keep the order of starting among timers due together.
  std::sort(due.begin(), due.end());
  for (const auto& entry : due) {
    auto it = rt().timers.find(entry.second);
    if (it == rt().timers.end()) continue;  // cancelled by an earlier callback
    auto fn = std::move(it->second.fn);
    rt().timers.erase(it);
    fn();
  }
}

int framesUntilTimerOrSprite(int most) {
  if (!rt().sprites.empty()) return 1;
  // The frame that fires a timer is the first whose clock reaches its due time.
  const double frame = static_cast<double>(rt().frames);
  int frames = most;
  for (const auto& [id, timer] : rt().timers) {
    const double firing = std::ceil((timer.due - kSlackMs) * content::framesPerSecond / 1000.0);
    frames = std::min(frames, static_cast<int>(std::max(1.0, firing - frame)));
  }
  return std::max(frames, 1);
}

void registerPlayingSprite(const std::shared_ptr<Sprite>& sprite) {
  auto& ss = rt().sprites;
  for (const auto& w : ss) {
    if (w.lock() == sprite) return;
  }
  ss.push_back(sprite);
}

void stepSprites() {
  auto list = rt().sprites;  // a sprite's advance never registers, but stay safe
  for (const auto& w : list) {
    if (auto s = w.lock()) s->advance(content::frameMs);
  }
  std::erase_if(rt().sprites, [](const std::weak_ptr<Sprite>& w) {
    auto s = w.lock();
    return !s || !s->isPlaying();
  });
}

void runFrameListeners() {
  std::vector<runtime::ListenerId> ids;
  ids.reserve(rt().listeners.size());
  for (const auto& l : rt().listeners) ids.push_back(l.id);
  for (const runtime::ListenerId id : ids) {
    std::shared_ptr<std::function<void()>> fn;
    for (const auto& l : rt().listeners) {
      if (l.id == id) {
        fn = l.fn;
        break;
      }
    }
    if (fn) (*fn)();  // the copy keeps it alive even if it removes itself
  }
}

void resetRuntime() {
  // Move everything out first: destroying callbacks may call back into the runtime.
  auto listeners = std::move(rt().listeners);
  auto timers = std::move(rt().timers);
  auto sprites = std::move(rt().sprites);
  // Ids keep counting up, so that an id kept from before can never name a new listener.
  const auto nextListener = rt().nextListener;
  const auto nextTimer = rt().nextTimer;
  rt() = RuntimeState{};
  rt().nextListener = nextListener;
  rt().nextTimer = nextTimer;
  listeners.clear();
  timers.clear();
  sprites.clear();
  rt().listeners.clear();
  rt().timers.clear();
  rt().sprites.clear();
}

}  // namespace detail

}  // namespace platform
