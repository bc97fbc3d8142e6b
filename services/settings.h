#pragma once

// The settings box "settings": its keys, their defaults, and reading them back safely.
// The file on disk is the user's and may be edited or damaged, so every reader validates:
// a value of the wrong type or out of range reads as the key's default.

#include "platform/store.h"

namespace velmora::settings {

inline constexpr const char* boxName = "settings";

int numberofpieces(const platform::store::Box& box);  // 9, 12, 16, 20 or 24; else 9
bool backhelp(const platform::store::Box& box);       // default true
bool outline(const platform::store::Box& box);        // default true
double margin(const platform::store::Box& box);       // positive; else 40
double puzzleplace(const platform::store::Box& box);  // default 100
bool adsactive3(const platform::store::Box& box);     // default true

// The start-up step: puzzleplace back to 100, every other key stored only when absent,
// then the box written to the device.
void storeDefaults();

}  // namespace velmora::settings
