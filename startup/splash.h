#pragma once

// The splash: a face whose eyes and mouth fade in, then blink twice with a sound. Its group
// stays on the stage for the life of the app and, from the hand-over on, holds the view.

#include <string>
#include <utility>
#include <vector>

#include "platform/display.h"

namespace velmora::splash {

// Times in ms after the splash is built.
inline constexpr double fadeStartMs = 500;
inline constexpr double fadeMs = 1500;
inline constexpr double blinkToggleMs[] = {2700, 2800, 3100, 3250};
inline constexpr const char* blinkSound = "splashblink.wav";

// Names of the splash group and its images in the display tree.
inline constexpr const char* groupName = "splash";
inline constexpr const char* backgroundName = "splashscreen";
inline constexpr const char* eyesName = "splasheyes";
inline constexpr const char* closedEyesName = "splasheyesclosed";
inline constexpr const char* mouthName = "splashmouth";

// The images the splash shows first, by density, so that the platform can decode them
// while it opens the window.
platform::ImageFiles firstImages();
// Creates the splash group on the stage with its four images, loads the blink sound and
// starts the fade and blink timers.
void build();
// Hand-over step 1: the scene manager's view into the splash group, on top.
void holdView();
// Hand-over steps 3 and 4: every sound stopped, the blink sound released, the images removed.
void dismiss();

}  // namespace velmora::splash
