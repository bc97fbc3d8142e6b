/*
 * Checks that text lines stacked into a group get the right positions, contents and look, and that
 * a group can be walked while its children are changed. The stacking cases form a table: each
 * gives a line count, size and optional spacing along with the positions worked out by hand, and
 * one parameterized test builds the group and compares it. The remaining tests use the same
 * position reader to show what a walk does and does not move.
 */
#include "text/textutil.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "platform/platform.h"
#include "tests/support/game.h"

namespace {

class MultilineText : public velmora::testing::GameTest {
 protected:
  static std::vector<float> ys(const platform::Group& group) {
    std::vector<float> out;
    for (const auto& child : group.children()) out.push_back(child->y);
    return out;
  }
};

struct Stack {
  int lines;
  float size;
  // Not given acts as size / 2, so five lines of 20 step by 10 + 10 = 20; an explicit 0 is a
  // different case.
  std::optional<float> spacing;
  std::vector<float> ys;
};

class Stacking : public MultilineText, public ::testing::WithParamInterface<Stack> {};

TEST_P(Stacking, PlacesEachLineByTheRule) {
  const auto& c = GetParam();
  std::vector<std::string> lines;
  for (int i = 0; i < c.lines; ++i) lines.push_back("line " + std::to_string(i + 1));
  const auto group = text::newCenteredMultilineText(lines, "PrintBold", c.size, c.spacing);
  // Fatal, because the loop below indexes the group's children by the number of lines.
  ASSERT_EQ(group->numChildren(), lines.size());
  EXPECT_EQ(ys(*group), c.ys);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto* line = dynamic_cast<const platform::Text*>(group->child(i).get());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), lines[i]);
    EXPECT_EQ(line->x, 0);
    EXPECT_EQ(line->size(), c.size);
    EXPECT_FALSE(line->embossed());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Counts, Stacking,
    ::testing::Values(Stack{0, 12, std::nullopt, {}},
                      // One line stands at 0, not at -size / 4.
                      Stack{1, 12, std::nullopt, {0}},
                      // The title's label: step = 6 + 12 / 2 = 12; two lines at -step and 0.
                      Stack{2, 12, std::nullopt, {-12, 0}}, Stack{4, 12, std::nullopt, {-24, -12, 0, 12}},
                      // Odd counts are symmetric about -size / 4.
                      Stack{3, 12, std::nullopt, {-15, -3, 9}},
                      Stack{5, 20, std::nullopt, {-45, -25, -5, 15, 35}},
                      // A spacing of 0 is a spacing: the step is size / 2.
                      Stack{2, 12, 0.0f, {-6, 0}}, Stack{3, 16, 4.0f, {-16, -4, 8}}));

TEST_F(MultilineText, EmbossedLinesWhenAsked) {
  const auto group =
      text::newCenteredMultilineText({"Puzzle", "Settings"}, "PrintBold", 12, std::nullopt, true);
  for (const auto& child : group->children()) {
    // The reference cast throws on a child that is not a text, which fails the test.
    EXPECT_TRUE(dynamic_cast<const platform::Text&>(*child).embossed());
  }
}

TEST_F(MultilineText, LoopGroupVisitsInOrderAndResizingMovesNothing) {
  const auto group = text::newCenteredMultilineText({"a", "b", "c"}, "PrintBold", 12);
  const auto before = ys(*group);
  std::vector<std::string> seen;
  text::loopGroup(*group, [&](const platform::DisplayObjectPtr& child) {
    auto& line = dynamic_cast<platform::Text&>(*child);
    seen.push_back(line.text());
    line.setSize(10);
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(ys(*group), before);
}

TEST_F(MultilineText, LoopGroupMayTakeLinesOut) {
  const auto group = text::newCenteredMultilineText({"a", "b", "c"}, "PrintBold", 12);
  int visits = 0;
  // Each call shrinks the group. A plain walk by rising index would see "a", then "c", and stop at
  // two visits.
  text::loopGroup(*group, [&](const platform::DisplayObjectPtr& child) {
    ++visits;
    child->removeSelf();
  });
  EXPECT_EQ(visits, 3);
  EXPECT_EQ(group->numChildren(), 0u);
}

}  // namespace
