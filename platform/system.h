#pragma once

// System information, outbound addresses, alerts and the one random generator.
//
// Ownership: an alert owns its callback until it is dismissed; the random generator, and a
// source a test installs in its place, are the platform's. Used on the thread that runs the
// game.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform::system {

struct Info {
  std::string platformName;      // "Android", "iPhone OS", "Win", "Mac OS X", "Linux"
  std::string platform;          // "android", "ios", "win32", "macos", "linux"
  std::string platformVersion;   // e.g. "10.3.1"; may be empty
  std::string localeIdentifier;  // mobile form: "en_US", "zh_Hans_CN", "zh_Hant_TW"
  std::string localeLanguage;    // "en", "zh", "pt-BR" ...
};
// The desktop's values (locale from SDL's preferred locales) unless set.
const Info& info();
void setInfo(Info info);
// The language the game shows its texts in ("zh-Hant", "ja", ...): a text in Han alone is
// drawn in that language's letter forms. Until it is set (each start clears it), the locale's.
void setTextLanguage(std::string code);
const std::string& textLanguage();
// SDL's preferred locale ("zh", "TW") in the mobile identifier form.
std::string mobileLocaleIdentifier(const std::string& language, const std::string& country);

// Hands an address to the system browser or store. Addresses come from build settings only.
void openURL(const std::string& url);
const std::vector<std::string>& openedURLs();
// Stand-ins on the desktop: recorded, nothing shown.
void requestReview();
int reviewRequests();
void showStorePopup(const std::string& productNumber);
const std::vector<std::string>& storePopups();
void setStatusBarHidden(bool hidden);
// The log of the platform and its libraries. The shipped app switches it off at start-up;
// each start of the platform switches it on again.
void setDiagnosticOutput(bool on);
bool diagnosticOutput();

// A request to end the app; the loop ends after the current frame.
void exitApp();
bool exitRequested();

// Forgets what the stand-ins recorded (tests).
void clearRecords();

}  // namespace platform::system

namespace platform::alert {

// A modal overlay drawn by the platform above the stage, with up to three buttons. It does
// not block the game loop; it swallows touches beneath it; the back key closes it without
// a button press. The callback gets the 1-based index of the button pressed, or 0 when the
// alert closed otherwise.
using Callback = std::function<void(int buttonIndex)>;
void show(const std::string& title, const std::string& message, std::vector<std::string> buttons,
          Callback callback);

struct Shown {
  std::string title, message;
  std::vector<std::string> buttons;
};
bool isShowing();
// The alert on top, when one shows.
const Shown* current();
// What a tap on a button of the top alert does (tests and the replay tool).
void press(int buttonIndex);
void dismiss();  // closes without a press
std::size_t count();
// Where a button of the top alert lies, in content units (tests and the replay tool).
struct Bounds {
  float x = 0, y = 0, width = 0, height = 0;
};
std::optional<Bounds> buttonBounds(int buttonIndex);

}  // namespace platform::alert

namespace platform::random {

// Seeds the generator (start-up and each puzzle scene seed it from the clock in whole seconds).
void seed(std::uint32_t value);
// A whole number from a to b, both ends included.
int integer(int a, int b);
// A real number in [0, 1).
double real();
// Tests replace the source of uniform numbers in [0, 1); null restores the generator.
void setSource(std::function<double()> source);
// Draws taken since start (for tests that check how many draws were made).
std::uint64_t drawCount();
// Seconds since the epoch, whole.
std::uint32_t clockSeconds();

}  // namespace platform::random
