#pragma once

// The settings box "settings": its keys, their defaults, and reading them back safely.
// The file on disk is the user's and may be edited or damaged, so every reader validates:
// a value of the wrong type or out of range reads as the key's default.

#include "platform/store.h"

namespace velmora::settings {

inline constexpr const char* boxName = "settings";

// The snap tolerances the game takes, in content units. Above 40 a piece dropped on another
// piece's place snaps into its own: the closest two places of any layout lie 40 apart (the
// middle rows of 16, 20 and 24 pieces). Below 10 (2 mm on a phone, 4 on a tablet) a piece
// has to sit closer to its place than a small child can put it down.
inline constexpr double minMargin = 10;
inline constexpr double maxMargin = 40;

int numberofpieces(const platform::store::Box& box);  // 9, 12, 16, 20 or 24; else 9
bool backhelp(const platform::store::Box& box);       // default true
bool outline(const platform::store::Box& box);        // default true
double margin(const platform::store::Box& box);       // minMargin to maxMargin; else 40
double puzzleplace(const platform::store::Box& box);  // default 100
bool adsactive3(const platform::store::Box& box);     // default true

// The start-up step: puzzleplace back to 100, every other key stored only when absent or
// invalid (as the readers above judge it), then the box written to the device.
void storeDefaults();

}  // namespace velmora::settings
