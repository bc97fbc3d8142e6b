/*
 * Stacks single-line texts into one group and visits a group's children. newCenteredMultilineText
 * asks lineY for the height of each line, and loopGroup lets a caller restyle the lines
 * afterwards.
 */
#include "text/textutil.h"

namespace text {

float lineY(int i, int n, float size, float spacing) {
  const float step = spacing + size / 2;
  if (n <= 1) return 0;
  // With size 20 and spacing 10 the step is 20: four lines stand at -40, -20, 0 and 20, and three
  // at -25, -5 and 15.
  if (n % 2 == 0) return static_cast<float>(i - 1 - n / 2) * step;
  return static_cast<float>(i - (n + 1) / 2) * step - size / 4;
}

platform::GroupPtr newCenteredMultilineText(const std::vector<std::string>& lines, const std::string& font,
                                            float size, std::optional<float> spacing, bool embossed) {
  auto group = platform::newGroup(nullptr);
  const float gap = spacing.value_or(size / 2);
  const int n = static_cast<int>(lines.size());
  for (int i = 1; i <= n; ++i) {
    const auto& line = lines[static_cast<std::size_t>(i - 1)];
    const float y = lineY(i, n, size, gap);
    if (embossed) {
      platform::newEmbossedText(group.get(), line, 0, y, font, size);
    } else {
      platform::newText(group.get(), line, 0, y, font, size);
    }
  }
  return group;
}

void loopGroup(platform::Group& group, const std::function<void(const platform::DisplayObjectPtr&)>& fn) {
  // A copy, so that fn may move or remove the lines it is given.
  const auto children = group.children();
  for (const auto& child : children) fn(child);
}

}  // namespace text
