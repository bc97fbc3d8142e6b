#pragma once

// Labels of several lines: one centred single-line text per line, stacked about y 0.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/display.h"

namespace text {

// Each line is centred on x 0. With step = spacing + size / 2, line i (from 1) of n stands at
//   n == 1:     0
//   n even:     (i - 1 - n / 2) * step            (two lines: -step and 0)
//   n odd > 1:  (i - (n + 1) / 2) * step - size / 4
// The spacing defaults to size / 2. The group is created on the stage, like every new group.
platform::GroupPtr newCenteredMultilineText(const std::vector<std::string>& lines, const std::string& font,
                                            float size, std::optional<float> spacing = std::nullopt,
                                            bool embossed = false);

// The y of line i (from 1) of n by the rule above.
float lineY(int i, int n, float size, float spacing);

// Calls fn with each child of the group, first child first.
void loopGroup(platform::Group& group, const std::function<void(const platform::DisplayObjectPtr&)>& fn);

}  // namespace text
