#include "platform/input.h"

#include <vector>

#include "platform/internal.h"

namespace platform::input {

namespace {

struct InputState {
  std::weak_ptr<DisplayObject> focus;
  bool inProgress = false;
  float xStart = 0, yStart = 0;
  bool swallow = false;
  KeyHandler keyHandler;
  bool backDownTaken = false;  // the alert took the back key's "down"; its "up" goes with it
};

InputState& in() {
  static InputState s;
  return s;
}

// Elements under a content point with a touch handler, top first. A group with a handler
// comes after its children and is hit where any of its drawn descendants is.
bool collect(const DisplayObjectPtr& e, const Affine& parentToContent, Point p,
             std::vector<std::weak_ptr<DisplayObject>>& hits) {
  if (!e->isVisible || e->alpha <= 0) return false;
  const Affine m = parentToContent * e->localTransform();
  bool hit = false;
  if (auto g = std::dynamic_pointer_cast<Group>(e)) {
    const auto& kids = g->children();
    for (std::size_t i = kids.size(); i-- > 0;) {
      if (collect(kids[i], m, p, hits)) hit = true;
    }
  } else if (m.determinant() != 0) {
    hit = e->containsLocal(m.inverse().apply(p));
  }
  if (hit && e->hasTouchHandler()) hits.push_back(e);
  return hit;
}

}  // namespace

void setFocus(const DisplayObjectPtr& element) {
  in().focus = element;
}

DisplayObjectPtr focus() {
  return in().focus.lock();
}

void dispatchTouch(TouchPhase phase, float x, float y) {
  InputState& s = in();
  const bool ends = phase == TouchPhase::ended || phase == TouchPhase::cancelled;
  if (detail::alertsTakeTouch(phase, x, y)) {
    // An alert that shows while a control holds the touch takes the rest of it: the control
    // hears "cancelled", so that it returns to rest instead of waiting for an end it will
    // never see, and its focus does not hold on to the next touch.
    if (auto holder = s.focus.lock(); holder && holder->hasTouchHandler()) {
      s.focus.reset();
      TouchEvent cancel;
      cancel.phase = TouchPhase::cancelled;
      cancel.x = x;
      cancel.y = y;
      cancel.xStart = s.xStart;
      cancel.yStart = s.yStart;
      cancel.target = holder.get();
      auto handler = holder->touchHandler();
      handler(cancel);
    }
    s.focus.reset();
    if (phase == TouchPhase::began) s.inProgress = true;
    if (ends) s.inProgress = false;
    return;
  }
  if (phase == TouchPhase::began) {
    s.inProgress = true;
    s.xStart = x;
    s.yStart = y;
  }
  TouchEvent ev;
  ev.phase = phase;
  ev.x = x;
  ev.y = y;
  ev.xStart = s.inProgress || ends ? s.xStart : x;
  ev.yStart = s.inProgress || ends ? s.yStart : y;

  if (!s.swallow) {
    if (auto f = s.focus.lock()) {
      if (f->hasTouchHandler()) {
        ev.target = f.get();
        auto handler = f->touchHandler();  // a copy: the handler may replace itself
        handler(ev);
      }
    } else {
      std::vector<std::weak_ptr<DisplayObject>> hits;
      collect(std::static_pointer_cast<DisplayObject>(stage().shared_from_this()), Affine{}, {x, y}, hits);
      for (const auto& w : hits) {
        auto e = w.lock();
        if (!e || !e->hasTouchHandler()) continue;
        ev.target = e.get();
        auto handler = e->touchHandler();
        if (handler(ev)) break;
        // A handler that took the focus owns the rest of the touch, not this event's rest.
      }
    }
  }
  if (ends) {
    s.inProgress = false;
    // The focus belongs to the touch: it does not carry over to the next one.
    s.focus.reset();
  }
}

bool touchInProgress() {
  return in().inProgress;
}

void setSwallowTouches(bool swallow) {
  in().swallow = swallow;
}
bool swallowingTouches() {
  return in().swallow;
}

void setKeyHandler(KeyHandler handler) {
  in().keyHandler = std::move(handler);
}

bool dispatchKey(const KeyEvent& event) {
  InputState& s = in();
  if (event.keyName == "back") {
    if (event.phase == KeyPhase::down && detail::alertsTakeBackKey()) {
      s.backDownTaken = true;
      return true;
    }
    if (event.phase == KeyPhase::up && s.backDownTaken) {
      s.backDownTaken = false;
      return true;
    }
  }
  if (!s.keyHandler) return false;
  auto handler = s.keyHandler;  // the handler may replace itself
  return handler(event);
}

}  // namespace platform::input

void platform::detail::resetInput() {
  auto& s = input::in();
  auto old = std::move(s.keyHandler);
  s = input::InputState{};
  old = nullptr;
}
