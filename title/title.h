#pragma once

#include "platform/display.h"

namespace title {

// The scene "title": the puzzle strip, the parents gate, the promotion banner and the
// puzzle settings panel.
platform::GroupPtr new_();
void registerTitleScene();

}  // namespace title
