#pragma once

// The device back key. On the title screen it offers to leave the app; elsewhere it raises
// `switchscene` for 350 ms, which the screen's listenforback sees on its next frame.

#include "platform/input.h"

namespace velmora {

inline constexpr double backPulseMs = 350;

// The handler of device key events: true when it dealt with the key.
bool onKeyEvent(const platform::input::KeyEvent& event);
// The leave-the-app alert's answer: button 2 ("YES") ends the app; anything else does nothing.
void onLeaveAlert(int buttonIndex);
// The start-up step: `switchscene` false, then the handler installed on every target but Apple.
void setUpBackKey();

}  // namespace velmora
