#pragma once

#include "platform/display.h"

namespace credits {

// The scene "credits2": the credit lines and the links out of the app, for parents.
platform::GroupPtr new_();
void registerCreditsScene();

}  // namespace credits
