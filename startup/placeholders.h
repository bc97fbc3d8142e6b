#pragma once

// Plain stand-ins for the title and credits screens, used only while a build has no real one.

#include "platform/display.h"

namespace velmora::placeholders {

// The title stand-in: its background and one line of text.
platform::GroupPtr newTitle();
// The credits stand-in: its background and one line; a tap or the back key leads to "title".
platform::GroupPtr newCredits();

}  // namespace velmora::placeholders
