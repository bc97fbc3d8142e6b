#pragma once

// The settings box "settings": its keys, their defaults, and reading them back safely.
// The file on disk is the user's and may be edited or damaged, so every reader validates:
// a value of the wrong type or out of range reads as the key's default. Each key is named
// only here: screens read and store it through these functions.

#include "platform/store.h"

namespace velmora::settings {

inline constexpr const char* boxName = "settings";

// The snap tolerance, in content units. The default is the widest that still sends back a
// piece dropped on another piece's place: the closest two places of any layout lie 40 apart
// (the middle rows of 16, 20 and 24 pieces). A wider one stored on the device is kept as it
// is. Below 10 (2 mm on a phone, 4 on a tablet) a piece has to sit closer to its place than
// a small child can put it down, so such a value reads as the default.
inline constexpr double defaultMargin = 40;
inline constexpr double minMargin = 10;

// The box as the device holds it now.
platform::store::Box open();

int numberofpieces(const platform::store::Box& box);  // one of pieces::counts; else 9
bool backhelp(const platform::store::Box& box);       // default true
bool outline(const platform::store::Box& box);        // default true
double margin(const platform::store::Box& box);       // minMargin or more; else 40
double puzzleplace(const platform::store::Box& box);  // default 100
bool adsactive3(const platform::store::Box& box);     // default true

// Stored in the box only; Box::save writes it to the device.
void storeNumberofpieces(platform::store::Box& box, int count);
void storeBackhelp(platform::store::Box& box, bool on);
void storeOutline(platform::store::Box& box, bool on);
void storeMargin(platform::store::Box& box, double margin);
void storePuzzleplace(platform::store::Box& box, double x);
void storeAdsactive3(platform::store::Box& box, bool on);

// The start-up step: puzzleplace back to 100, every other key stored only when absent or
// invalid (as the readers above judge it), then the box written to the device.
void storeDefaults();

}  // namespace velmora::settings
