#pragma once

// The rating prompt: on the third launch, and every third launch after "Remind Me Later",
// the app asks to be rated. Its state is decimal text in "rating.data".

#include <optional>
#include <string>

#include "services/gamefacts.h"

namespace velmora::rating {

inline constexpr const char* fileName = ratingFileName;

// The state in the file; a file that cannot be read is created holding "0". None when there
// is no state to act on: a file too large to read, which holds other text and stays as it is,
// or one that can be neither read nor created. Then the step does nothing this launch.
std::optional<std::string> readState();
// Replaces the state; a failed write leaves the file as it was.
void writeState(const std::string& state);

// The first four characters of a platform version as a number, 0 when they are not one
// ("10.3.1" -> 10.3, "9.3.5" -> 0).
double versionNumber(const std::string& version);

// The hand-over's step: counts the launch, or asks.
void ratingStep();
// The rating alert's answer, by button (1 "Rate This App", 2 "Remind Me Later", 3 "No, Thanks";
// 0 when it closed without a press).
void onRatingAlert(int buttonIndex);

}  // namespace velmora::rating
