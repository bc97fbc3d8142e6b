// The idle rolls of each puzzle's characters, with the random draws taken in hand: only the
// switched-on martian saucer, martian and alien draw, and a roll that comes up plays what
// its character's outcome says.

#include <deque>

#include "tests/support/puzzle.h"

namespace puzzle_test {
namespace {

struct Resting {
  const char* name;
  int midPlay;  // sheet frame 167 ms into a blink; the rest frame when not played
  int rest;
};

struct RollCase {
  int puzzle;
  // Draws per celebration frame once the last sparkle has gone: the star spawner's chance
  // plus one roll for each rolling character; -1 where the exhaust draws too.
  int drawsPerFrame;
  std::vector<Resting> parts;
};

void PrintTo(const RollCase& c, std::ostream* os) {
  *os << "puzzle " << c.puzzle;
}

// The eyes of the martian saucer blink 3, 4, 3 in 300 ms, the martian's 10, 5, 10 and the
// alien's 6, 5, 6 in 400 ms: 167 ms in they show 4, 5 and 5. Arms and ears, not played by a
// draw of 0.24 (1..5 gives 2), stay on their first frames.
const std::vector<Resting> saucer = {
    {"martiansaucer.eyes", 4, 3}, {"martiansaucer.ship", 1, 1}, {"martiansaucer.body", 2, 2}};
const std::vector<Resting> martian = {
    {"martian.eyes", 5, 10}, {"martian.ears", 6, 6}, {"martian.arms", 1, 1}, {"martian.body", 11, 11}};
const std::vector<Resting> alien = {{"alien.eyes", 5, 6}, {"alien.arms", 1, 1}, {"alien.body", 7, 7}};

std::vector<Resting> both(const std::vector<Resting>& a, const std::vector<Resting>& b) {
  std::vector<Resting> out = a;
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

class IdleRolls : public PuzzleSceneTest, public ::testing::WithParamInterface<RollCase> {
 protected:
  void expectFrames(const RollCase& c, bool mid, const std::string& when) {
    for (const Resting& r : c.parts) {
      const auto sprite = std::dynamic_pointer_cast<platform::Sprite>(find(r.name));
      ASSERT_NE(sprite, nullptr) << r.name;
      EXPECT_EQ(sprite->sheetFrame(), mid ? r.midPlay : r.rest) << r.name << " " << when;
    }
  }
};

TEST_P(IdleRolls, OnlyTheSwitchedOnCharactersRollAndAHitPlaysTheirEyes) {
  const RollCase& c = GetParam();
  openPuzzle(c.puzzle);
  completeAll();
  driver::stepFrames(150);  // the sparkle of the last snap has stopped emitting
  if (c.drawsPerFrame >= 0) {
    const auto before = platform::random::drawCount();
    driver::stepFrames(30);
    EXPECT_EQ(platform::random::drawCount() - before, static_cast<std::uint64_t>(30 * c.drawsPerFrame));
  }
  expectFrames(c, false, "before any roll comes up");

  // One frame on which every draw is 0.24: each roll gives 10, then 1..2 gives 1 (the eyes
  // play) and 1..5 gives 2 (nothing else); the star spawner's 1..10 gives 3, no star.
  platform::random::setSource([] { return 0.24; });
  driver::stepFrames(1);
  platform::random::setSource([] { return 0.99; });
  driver::stepFrames(5);
  expectFrames(c, true, "167 ms after the roll");
  driver::stepFrames(15);
  expectFrames(c, false, "after the blink");
  EXPECT_EQ(starCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Puzzles, IdleRolls,
                         ::testing::Values(RollCase{2, 2, saucer}, RollCase{3, -1, both(martian, alien)},
                                           RollCase{4, -1, {}}, RollCase{5, 2, saucer}, RollCase{6, -1, {}},
                                           RollCase{7, -1, alien}, RollCase{8, 2, saucer},
                                           RollCase{9, 2, saucer}, RollCase{10, 1, {}},
                                           RollCase{11, 2, martian}, RollCase{12, -1, {}}),
                         [](const ::testing::TestParamInfo<RollCase>& p) {
                           return "Puzzle" + std::to_string(p.param.puzzle);
                         });

using RecordsTest = PuzzleSceneTest;

// Puzzle 11 draws nothing but the star chance and the martian's roll, so each draw can be
// scripted: a roll of 10 that misses the eyes and hits the ears and the arms.
TEST_F(RecordsTest, TheMartiansRollPlaysItsEarsAndArmsInPuzzle11) {
  openPuzzle(11);
  completeAll();
  driver::stepFrames(150);
  auto script = std::make_shared<std::deque<double>>(std::deque<double>{
      0.99,  // star chance: 10, no star
      0.24,  // the martian's roll: 10
      0.99,  // eyes: 2, not played
      0.1,   // ears: 1, played
      0.1,   // arms: 1, played
  });
  platform::random::setSource([script] {
    if (script->empty()) return 0.99;
    const double u = script->front();
    script->pop_front();
    return u;
  });
  driver::stepFrames(1);
  EXPECT_TRUE(script->empty());
  auto sprite = [&](const char* name) { return std::dynamic_pointer_cast<platform::Sprite>(find(name)); };
  // 233 ms in: the ears (6, 8, 9, 8, 7, 6 in 800 ms) show 8, the arms (1, 3, 4, 3, 1, 2 in
  // 1200 ms) show 3; the eyes rest on 10.
  driver::stepFrames(7);
  EXPECT_EQ(sprite("martian.ears")->sheetFrame(), 8);
  EXPECT_EQ(sprite("martian.arms")->sheetFrame(), 3);
  EXPECT_EQ(sprite("martian.eyes")->sheetFrame(), 10);
  // The ears end their two passes on 6, the arms their three (3.6 s) on 2.
  driver::stepFrames(120);
  EXPECT_EQ(sprite("martian.ears")->sheetFrame(), 6);
  EXPECT_EQ(sprite("martian.arms")->sheetFrame(), 2);
  EXPECT_FALSE(sprite("martian.arms")->isPlaying());
}

}  // namespace
}  // namespace puzzle_test
