#pragma once

// One touch at a time. A touch is delivered top-down over what is drawn: hidden elements,
// fully transparent ones (alpha 0, group alpha included) and elements without a handler
// take none; the first handler that answers true stops the delivery. An element holding
// the touch focus gets every event of the touch alone. The mouse and the first finger
// drive the touch; a second finger is ignored; losing window focus while pressed sends
// "cancelled".
//
// Ownership: each element owns its touch handler; the input holds the focused element and
// the key handler until they are replaced or released, and nothing else. Touches and keys are
// delivered, and every function here called, on the thread that runs the game.

#include <functional>
#include <memory>
#include <string>

#include "platform/display.h"

namespace platform::input {

void setFocus(const DisplayObjectPtr& element);  // null releases
DisplayObjectPtr focus();

// Delivers one touch event at a content position (also what the window's events call).
void dispatchTouch(TouchPhase phase, float x, float y);
bool touchInProgress();

// While set, touches reach nobody (the scene manager sets it during a change of scene).
void setSwallowTouches(bool swallow);
bool swallowingTouches();

enum class KeyPhase { down, up };
struct KeyEvent {
  std::string keyName;  // "back" for Escape and the Android back key; else SDL's key name in lower case
  KeyPhase phase = KeyPhase::down;
};
// Returns true when the key is handled; unhandled keys get the platform's own handling
// (F11 toggles full screen on the desktop).
using KeyHandler = std::function<bool(const KeyEvent&)>;
void setKeyHandler(KeyHandler handler);  // null removes
// Delivers a key event (key repeats never reach here). Returns what the handler answered.
bool dispatchKey(const KeyEvent& event);

}  // namespace platform::input
