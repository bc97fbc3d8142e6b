#include "startup/backkey.h"

#include "platform/runtime.h"
#include "platform/scenes.h"
#include "platform/system.h"
#include "services/globals.h"
#include "services/scenenames.h"

namespace velmora {

bool onKeyEvent(const platform::input::KeyEvent& event) {
  if (event.keyName != "back" || event.phase != platform::input::KeyPhase::down) return false;
  if (platform::scenes::isLoaded(velmora::scenenames::title)) {
    // Always English: this text is not looked up.
    platform::alert::show("Exit App", "Would you like to leave the app?", {"NO", "YES"}, onLeaveAlert);
  } else {
    switchscene = true;
    // Each press clears the signal by its own timer, so a second press soon after is cut short.
    platform::timer::performWithDelay(backPulseMs, [] { switchscene = false; });
  }
  return true;
}

void onLeaveAlert(int buttonIndex) {
  if (buttonIndex == 2) platform::system::exitApp();
}

void setUpBackKey() {
  switchscene = false;
  // Apple devices keep their own handling of the back key.
  platform::input::setKeyHandler(appleapp ? platform::input::KeyHandler{}
                                          : platform::input::KeyHandler{onKeyEvent});
}

}  // namespace velmora
