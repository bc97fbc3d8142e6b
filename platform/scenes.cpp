#include "platform/scenes.h"

#include <map>

#include "platform/input.h"
#include "platform/internal.h"
#include "platform/loader.h"
#include "platform/runtime.h"
#include "platform/system.h"

namespace platform::scenes {

namespace {

struct Shown {
  std::string name;
  GroupPtr group;
};

struct State {
  GroupPtr view;
  std::map<std::string, Constructor> constructors;
  Shown current;  // "" and no group before the first change
  Shown leaving;  // the old scene while a change runs
  bool changing = false;
  double startMs = 0;
  runtime::ListenerId fade = 0;
  // A scene that cannot be shown has been said: the app ends when its alert is answered, and
  // no other such alert is stacked over it meanwhile.
  bool failureSaid = false;
};

State& state() {
  static State s;
  return s;
}

bool holds(const DisplayObject& element, const DisplayObject* target) {
  for (const DisplayObject* p = target; p; p = p->parent()) {
    if (p == &element) return true;
  }
  return false;
}

// Elements a scene left on the stage go with its group, on top, in their order.
void gatherStrays(const GroupPtr& group) {
  if (!group) return;
  const auto children = stage().children();  // a copy: inserting moves them out
  for (const auto& child : children) {
    if (child == group || holds(*child, state().view.get()) || holds(*child, group.get())) continue;
    group->insert(child);
  }
}

void destroy(const GroupPtr& group) {
  if (!group) return;
  group->removeSelf();
  // Contents go now even if someone still holds the group itself.
  group->removeAll();
}

void stopFade() {
  auto& s = state();
  if (s.fade) runtime::removeFrameListener(s.fade);
  s.fade = 0;
}

void finishChange() {
  auto& s = state();
  stopFade();
  if (s.current.group) s.current.group->alpha = 1;
  Shown old = std::move(s.leaving);
  s.leaving = {};
  s.changing = false;
  input::setSwallowTouches(false);
  destroy(old.group);
}

void fadeStep() {
  auto& s = state();
  const double t = (runtime::now() - s.startMs) / crossfadeMs;
  if (t >= 1 - 1e-9) {  // the frame clock sums thirtieths; allow for rounding
    finishChange();
    return;
  }
  const auto f = static_cast<float>(t < 0 ? 0 : t);
  if (s.current.group) s.current.group->alpha = f;
  if (s.leaving.group) s.leaving.group->alpha = 1 - f;
}

void failed(const std::string& name, const std::string& reason) {
  if (state().failureSaid) return;
  state().failureSaid = true;
  alert::show("Error", "The scene \"" + name + "\" could not be loaded: " + reason, {"OK"},
              [](int) { system::exitApp(); });
}

// An image the shown scene has, that turned out unreadable after its build, fails the scene
// as its build would have. Before any scene there is none to fail (stderr has said it).
void sayUnshown() {
  const std::vector<std::string> unshown = detail::takeUnshown();
  if (!unshown.empty() && !state().current.name.empty()) failed(state().current.name, unshown.front());
}

}  // namespace

void registerScene(const std::string& name, Constructor constructor) {
  state().constructors[name] = std::move(constructor);
}

bool isRegistered(const std::string& name) {
  return state().constructors.contains(name);
}

void gotoScene(const std::string& name, Effect effect) {
  auto& s = state();
  if (s.changing) return;  // one change at a time; later asks are dropped
  const auto it = s.constructors.find(name);
  if (it == s.constructors.end()) {
    failed(name, "no such scene");
    return;
  }
  // Whatever the old scene left on the stage leaves with it, and so does what it could not show.
  gatherStrays(s.current.group);
  sayUnshown();

  Shown next{name, nullptr};
  Shown old = std::move(s.current);
  s.current = next;
  s.leaving = old;
  s.changing = true;                           // the new scene counts as loaded while its constructor runs
  const Constructor constructor = it->second;  // a copy: the constructor may register scenes
  GroupPtr group;
  std::string error;
  try {
    group = constructor();
    if (!group) error = "it built nothing";
  } catch (const std::exception& e) {
    error = e.what();
  } catch (...) {
    error = "unknown error";
  }
  // An image its build loaded that cannot be shown (a particle image) fails it too.
  if (const auto unshown = detail::takeUnshown(); error.empty() && !unshown.empty()) error = unshown.front();
  if (!error.empty()) {
    s.current = std::move(s.leaving);
    s.leaving = {};
    s.changing = false;
    failed(name, error);
    return;
  }
  s.current.group = group;
  if (s.view) s.view->insert(group);
  gatherStrays(group);

  if (effect == Effect::none) {
    finishChange();
    return;
  }
  input::setSwallowTouches(true);
  group->alpha = 0;
  s.startMs = runtime::now();
  s.fade = runtime::addFrameListener(fadeStep);
}

bool isLoaded(const std::string& name) {
  const auto& s = state();
  if (name.empty()) return false;
  return s.current.name == name || (s.changing && s.leaving.name == name);
}

bool isChanging() {
  return state().changing;
}
std::string currentName() {
  return state().current.name;
}
GroupPtr currentGroup() {
  return state().current.group;
}
const GroupPtr& view() {
  return state().view;
}

}  // namespace platform::scenes

namespace platform::detail {

void scenesSayUnshown() {
  platform::scenes::sayUnshown();
}

void scenesInit() {
  auto& s = platform::scenes::state();
  s = {};
  s.view = std::make_shared<Group>();
  s.view->name = "scenes.view";
}

void scenesShutdown() {
  auto& s = platform::scenes::state();
  platform::scenes::stopFade();
  if (s.changing) input::setSwallowTouches(false);
  platform::scenes::destroy(s.leaving.group);
  platform::scenes::destroy(s.current.group);
  platform::scenes::destroy(s.view);
  s = {};
}

}  // namespace platform::detail
