#pragma once

// What start-up sets once for the life of the app and every screen reads (the chosen
// language is the message table's: text/language.h).

namespace velmora {

// The back-key pulse: true for 350 ms after a back press outside the title screen.
extern bool switchscene;

// Store-target switches: exactly one is on (set from the build's store target at start-up;
// tests set them directly).
extern bool googleapp, appleapp, amazonapp, samsungapp, nookapp, windowsapp, otherapp;

// Added to the y of several labels on the title and credits screens.
extern float textfactor;

}  // namespace velmora
