/*
 * Checks the six sprite sheets that the spacesprites module hands out, by their data alone,
 * without drawing anything. Four of the tests walk all() and hold every sheet to the same rules on
 * naming, frame geometry and frame numbering. The other two go through load() and getFrameIndex()
 * with known and unknown names. The tests keep no state between them, so they can run in any
 * order.
 */
#include "spacesprites/spacesprites.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(SheetModules, TheSixCharactersWithTheirImages) {
  std::set<std::string> names;
  for (const auto* m : spacesprites::all()) {
    names.insert(m->name);
    // Cuts off the 13 characters of "spacesprites/" and the 4 of ".png", 17 together:
    // "spacesprites/alien.png" has 22 characters, so 5 remain, "alien".
    EXPECT_EQ("spacesprites." + m->image.substr(13, m->image.size() - 17), m->name);
    EXPECT_EQ(m->image.rfind("spacesprites/", 0), 0u);
    EXPECT_EQ(m->image.substr(m->image.size() - 4), ".png");
  }
  EXPECT_EQ(names, (std::set<std::string>{"spacesprites.martiansaucer", "spacesprites.flyingsaucer",
                                          "spacesprites.blueastronaut", "spacesprites.redastronaut",
                                          "spacesprites.martian", "spacesprites.alien"}));
}

// A frame outside its sheet would read garbage; outside its canvas it would be clipped away.
TEST(SheetModules, FramesLieInsideTheirSheetAndOnOneCanvas) {
  for (const auto* m : spacesprites::all()) {
    SCOPED_TRACE(m->name);
    const platform::SheetOptions& sheet = m->getSheet();
    ASSERT_FALSE(sheet.frames.empty());
    // The first frame sets the canvas size for the whole sheet. An absent size becomes 0 and fails
    // the checks below instead of dereferencing an empty optional.
    const int canvasW = sheet.frames[0].sourceWidth.value_or(0);
    const int canvasH = sheet.frames[0].sourceHeight.value_or(0);
    EXPECT_GT(canvasW, 0);
    EXPECT_GT(canvasH, 0);
    for (std::size_t i = 0; i < sheet.frames.size(); ++i) {
      const platform::SheetFrame& f = sheet.frames[i];
      SCOPED_TRACE(i + 1);
      EXPECT_GT(f.width, 0);
      EXPECT_GT(f.height, 0);
      EXPECT_GE(f.x, 0);
      EXPECT_GE(f.y, 0);
      EXPECT_LE(f.x + f.width, sheet.sheetContentWidth);
      EXPECT_LE(f.y + f.height, sheet.sheetContentHeight);
      // Has to be an ASSERT, because the lines below dereference all four optionals.
      ASSERT_TRUE(f.sourceX && f.sourceY && f.sourceWidth && f.sourceHeight);
      EXPECT_EQ(*f.sourceWidth, canvasW);
      EXPECT_EQ(*f.sourceHeight, canvasH);
      EXPECT_GE(*f.sourceX, 0);
      EXPECT_GE(*f.sourceY, 0);
      EXPECT_LE(*f.sourceX + f.width, canvasW);
      EXPECT_LE(*f.sourceY + f.height, canvasH);
    }
  }
}

// Packed frames must not overlap in the sheet, or one frame would show part of another.
TEST(SheetModules, FramesDoNotOverlapInTheSheet) {
  for (const auto* m : spacesprites::all()) {
    const auto& frames = m->getSheet().frames;
    for (std::size_t i = 0; i < frames.size(); ++i)
      for (std::size_t j = i + 1; j < frames.size(); ++j) {
        const auto& a = frames[i];
        const auto& b = frames[j];
        // Two rectangles are apart when one ends at or before the start of the other on either
        // axis. Shared edges are allowed: x 0 with width 10 and x 10 give 10 <= 10.
        const bool apart =
            a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y;
        EXPECT_TRUE(apart) << m->name << " frames " << i + 1 << " and " << j + 1;
      }
  }
}

TEST(SheetModules, FrameIndexNumbersEveryFrameOnce) {
  for (const auto* m : spacesprites::all()) {
    std::set<int> numbers;
    for (const auto& [name, number] : m->frameIndex) {
      EXPECT_EQ(m->getFrameIndex(name), number);
      numbers.insert(number);
    }
    // Distinct whole numbers, as many as there are frames, with 1 the smallest and the frame count
    // the largest, can only be 1 to N without a gap.
    EXPECT_EQ(numbers.size(), m->getSheet().frames.size()) << m->name;
    EXPECT_EQ(*numbers.begin(), 1);
    EXPECT_EQ(*numbers.rbegin(), static_cast<int>(m->getSheet().frames.size()));
  }
}

TEST(SheetModules, GetFrameIndexKnowsNamesAndNothingElse) {
  const auto* martian = spacesprites::load("spacesprites.martian");
  ASSERT_NE(martian, nullptr);
  EXPECT_EQ(martian->getFrameIndex("martian without"), 11);
  EXPECT_EQ(martian->getFrameIndex("martian blink"), 5);
  const auto* saucer = spacesprites::load("spacesprites.flyingsaucer");
  ASSERT_NE(saucer, nullptr);
  EXPECT_EQ(saucer->getFrameIndex("flying saucer"), 4);
  // Near misses: empty, a mere prefix, other case, a trailing space. The lookup has to match the
  // whole name exactly.
  for (const char* name : {"", "martian", "Martian without", "martian without ", "eyes"})
    EXPECT_FALSE(martian->getFrameIndex(name).has_value()) << '"' << name << '"';
  // A copy, not a reference, so that an entry inserted by the failed lookup would show up in the
  // comparison.
  const auto before = martian->frameIndex;
  (void)martian->getFrameIndex("nobody");
  EXPECT_EQ(martian->frameIndex, before);
}

// The typed names and the module names find the same sheet; nothing else is found.
TEST(SheetModules, EachSheetIsFoundByItsTypeAndByItsName) {
  using spacesprites::Sheet;
  const std::pair<Sheet, const char*> sheets[] = {{Sheet::martiansaucer, "spacesprites.martiansaucer"},
                                                  {Sheet::flyingsaucer, "spacesprites.flyingsaucer"},
                                                  {Sheet::blueastronaut, "spacesprites.blueastronaut"},
                                                  {Sheet::redastronaut, "spacesprites.redastronaut"},
                                                  {Sheet::martian, "spacesprites.martian"},
                                                  {Sheet::alien, "spacesprites.alien"}};
  for (const auto& [sheet, name] : sheets) {
    EXPECT_EQ(spacesprites::load(sheet).name, name);
    // Compares addresses: both ways must lead to the same object, not to equal copies.
    EXPECT_EQ(spacesprites::load(name), &spacesprites::load(sheet)) << name;
  }
  EXPECT_EQ(spacesprites::load("spacesprites.robot"), nullptr);
  EXPECT_EQ(spacesprites::load("martian"), nullptr);
}

}  // namespace
