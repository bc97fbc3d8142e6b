// Completion, the celebration start, the falling stars and leaving during the celebration.

#include "puzzle/effects.h"
#include "tests/support/puzzle.h"

namespace puzzle_test {
namespace {

// Builds on the scene fixture with a way to reach the celebration while the random generator is
// idle apart from the star spawner. Tests that count draws or script them need this, since
// particles would take numbers from the same source.
class Celebration : public PuzzleSceneTest {
 protected:
  // Puzzle 1 completed with 9 pieces; the sparkle of the last snap has run out, so from
  // here on only the stars draw random numbers (puzzle 1's decor rolls none).
  void completeQuietly() {
    open({9, true, true});
    driver::stepMs(1100);
    completeAll();
    ASSERT_TRUE(st().celebrating);
    quiet_.install();  // no star: integer(1, 10) gives 1
    driver::stepFrames(20);
    ASSERT_EQ(starCount(), 0);
  }

  // A missing element is reported as a failure and then counts as index 0, so the test goes on
  // instead of throwing on an empty optional.
  std::size_t indexOf(const platform::DisplayObject* element) {
    const auto index = group().indexOf(element);
    EXPECT_TRUE(index.has_value());
    return index.value_or(0);
  }

  // Lists the comet first and the astronaut second, which is the order the layering test below
  // expects from bottom to top.
  std::vector<const platform::DisplayObject*> decorParts() {
    std::vector<const platform::DisplayObject*> out;
    for (auto e : {puzzles::DecorElement::comet, puzzles::DecorElement::blueastronaut}) {
      for (const auto& part : st().decor->parts(e)) out.push_back(part.get());
    }
    return out;
  }

  // A member because install() gives the generator a lambda that points to this object, which must
  // therefore outlive the draws. Its empty queue and fallback of 0.0 make the chance draw 1, and
  // no star appears.
  ScriptedRandom quiet_;
};

TEST_F(Celebration, TheLastSnapRevealsTheDecorWithTheFrameOverlayOnTopUntilTheNextTick) {
  open({9, true, true});
  completeAll();
  ASSERT_TRUE(st().completed);
  ASSERT_TRUE(st().celebrating);
  EXPECT_TRUE(played("chime.wav"));
  EXPECT_TRUE(played("applause.wav"));

  for (const auto* image : pieceImages()) EXPECT_FALSE(image->isVisible);
  EXPECT_TRUE(element("backdrop").isVisible);
  // A reference to the live child list, so the checks after the tick see the new order without
  // fetching it again.
  const auto& kids = group().children();
  EXPECT_EQ(kids.back().get(), &element("frameoverlay"));
  EXPECT_EQ(kids[kids.size() - 2].get(), &element("back"));
  const std::size_t backdrop = indexOf(&element("backdrop"));
  // Starts at the backdrop and moves up with each part, so every part must lie above the one
  // before it. After the loop it holds the index of the topmost decor part.
  std::size_t last = backdrop;
  for (const auto* part : decorParts()) {
    EXPECT_TRUE(part->isVisible);
    const std::size_t at = indexOf(part);
    EXPECT_GT(at, last) << "decor parts lie above the backdrop in reveal order";
    last = at;
  }
  EXPECT_LT(last, indexOf(&element("back")));

  // From the first tick on: stars above the decor, the frame overlay above them, the back
  // button on top.
  ScriptedRandom always7(0.65);  // the sparkle draws too: every draw makes the chance 7
  // For a draw from 1 to 10, pushInteger would turn 7 into (7 - 1 + 0.5) / 10 = 0.65, the fallback
  // used here.
  always7.install();
  driver::stepFrames(1);
  ASSERT_EQ(starCount(), 1);
  EXPECT_GT(platform::particles::liveParticles("E1"), 0u) << "the last sparkle goes on";
  // The tick has swapped the top two: at completion the frame overlay lay above the back button,
  // now the button lies above the overlay.
  EXPECT_EQ(kids.back().get(), &element("back"));
  EXPECT_EQ(kids[kids.size() - 2].get(), &element("frameoverlay"));
  EXPECT_EQ(kids[kids.size() - 3].get(), stars()[0]);
  EXPECT_GT(indexOf(stars()[0]), last);
}

TEST_F(Celebration, Puzzle1sDecorDriftsOnceOnEveryFrameOfTheCelebration) {
  open({9, false, false});
  completeAll();
  const auto comet = st().decor->parts(puzzles::DecorElement::comet);
  const auto astronaut = st().decor->parts(puzzles::DecorElement::blueastronaut);
  ASSERT_EQ(comet.size(), 1u);
  ASSERT_EQ(astronaut.size(), 1u);
  // An element the puzzle does not use yields an empty list, not an error.
  EXPECT_TRUE(st().decor->parts(puzzles::DecorElement::martian).empty());
  driver::stepFrames(30);
  // Thirty frames move the comet from 178 to 181 and the astronaut from (434, 115) to (426.5,
  // 116.5), turned by 7.5 degrees. A second step per frame, or one taken already at completion,
  // would show here.
  EXPECT_NEAR(comet[0]->x, 178 + 30 * 0.1f, 1e-3);
  EXPECT_NEAR(comet[0]->y, 33, 1e-3);
  EXPECT_NEAR(astronaut[0]->x, 434 - 30 * 0.25f, 1e-3);
  EXPECT_NEAR(astronaut[0]->y, 115 + 30 * 0.05f, 1e-3);
  EXPECT_NEAR(astronaut[0]->rotation, 30 * 0.25f, 1e-3);
}

TEST_F(Celebration, EveryPuzzleCelebratesAndLeavesWithNothingRunning) {
  for (int number = 1; number <= puzzles::puzzleCount; ++number) {
    open({9, true, true}, number);
    driver::stepMs(400);
    completeAll();
    ASSERT_TRUE(st().celebrating) << "puzzle " << number;
    driver::stepFrames(40);
    EXPECT_TRUE(element("backdrop").isVisible) << "puzzle " << number;
    // The scene polls this flag once a frame, so one frame is enough to leave. It is lowered again
    // at once, or the next puzzle in the loop would leave on its first frame.
    velmora::switchscene = true;
    driver::stepFrames(1);
    velmora::switchscene = false;
    ASSERT_TRUE(st().left) << "puzzle " << number;
    EXPECT_EQ(platform::transition::runningCount(), 0u) << "puzzle " << number;
    EXPECT_EQ(platform::particles::emitterCount(), 0u) << "puzzle " << number;
    // Taken before state_ is reset, because st() reads through state_. Once the fixture's share is
    // gone and 1500 ms have passed, an expired pointer shows that no timer, transition or listener
    // still holds the group.
    std::weak_ptr<platform::Group> scene = st().group;
    state_.reset();
    driver::stepMs(1500);
    EXPECT_TRUE(scene.expired()) << "puzzle " << number;
  }
}

// k sets both the fall speed and the spin, and direction 2 turns the star clockwise, 1 the other
// way.
struct StarCase {
  int x, k, direction;
};

TEST_F(Celebration, TheSpawnerDrawsChanceXFallSpeedAndSpinInThatOrder) {
  // The first two cases hold the ends of the ranges for x and k, the third a value in between.
  const StarCase cases[] = {{103, 5, 1}, {400, 10, 2}, {250, 7, 2}};
  for (const StarCase& c : cases) {
    completeQuietly();
    ScriptedRandom script;
    // The script is a queue, so draws taken in another order would read each other's numbers and
    // give a wrong x, speed or direction.
    script.pushInteger(1, 10, 7);
    script.pushInteger(103, 400, c.x);
    script.pushInteger(5, 10, c.k);
    script.pushInteger(1, 2, c.direction);
    script.install();
    const auto draws = platform::random::drawCount();
    driver::stepFrames(1);
    const std::string what = "x " + std::to_string(c.x) + ", k " + std::to_string(c.k);
    ASSERT_EQ(starCount(), 1) << what;
    // Exactly four draws: chance, x, k and direction. A particle still alive would raise the
    // count.
    EXPECT_EQ(platform::random::drawCount() - draws, 4u) << what;
    const auto& star = *stars()[0];
    EXPECT_FLOAT_EQ(star.x, static_cast<float>(c.x)) << what;
    EXPECT_NEAR(st().stars[0].fallSpeed, c.k * 0.1f, 1e-6) << what;
    EXPECT_NEAR(star.y, -20 + c.k * 0.1f, 1e-5) << what << ": first drawn at -19.5 to -19";
    EXPECT_FLOAT_EQ(star.width(), 32);
    EXPECT_TRUE(star.hasTouchHandler());

    // Replaces the local script before this round ends and destroys it, and keeps further stars
    // from appearing.
    quiet_.install();
    const auto frame0 = platform::runtime::frameCount();
    const double t0 = platform::runtime::now();
    driver::stepFrames(30);
    const auto frames = static_cast<float>(platform::runtime::frameCount() - frame0);
    // A whole spin is the fall speed times 1000 degrees. For k 5 and direction 1 that is -500 over
    // 20 s; 30 frames last 1 s, a twentieth, so the star stands near -25.
    const float turn = c.k * 0.1f * 1000 * (c.direction == 2 ? 1.0f : -1.0f);
    const auto spun = static_cast<float>((platform::runtime::now() - t0) / 20000.0);
    EXPECT_NEAR(star.rotation, turn * spun, std::abs(turn) * 0.004f) << what << ": a linear spin over 20 s";
    // The extra 1 is the frame that made the star, which already moved it. With k 5 and 30 more
    // frames it reaches -20 + 0.5 * 31 = -4.5.
    EXPECT_NEAR(star.y, -20 + c.k * 0.1f * (1 + frames), 1e-3f) << what << ": falls on";
  }
}

TEST_F(Celebration, TwentyStarsAreMadeAndThenNoMoreDrawsAreTaken) {
  completeQuietly();
  ScriptedRandom always7(0.65);  // every draw: integer(1, 10) gives 7
  always7.install();
  // A star comes on each frame, so 25 frames would make 25 without the limit of 20.
  driver::stepFrames(25);
  EXPECT_EQ(starCount(), 20);
  EXPECT_EQ(stars().size(), 20u);
  const auto draws = platform::random::drawCount();
  driver::stepFrames(10);
  // At the limit even the chance is no longer drawn.
  EXPECT_EQ(platform::random::drawCount(), draws);
  EXPECT_EQ(starCount(), 20);
}

TEST_F(Celebration, ATouchedStarHidesAndBurstsWhereASlidOnTouchDoesNot) {
  completeQuietly();
  ScriptedRandom script;
  // Four numbers per star and one star per frame: two stars at x 150 and 300, both falling 1 unit
  // a frame.
  for (int x : {150, 300}) {
    script.pushInteger(1, 10, 7);
    script.pushInteger(103, 400, x);
    script.pushInteger(5, 10, 10);
    script.pushInteger(1, 2, 1);
  }
  script.install();
  driver::stepFrames(2);
  ASSERT_EQ(starCount(), 2);
  quiet_.install();
  // By now the first star has moved on 82 frames, from -20 to 62, and the second is 1 unit behind.
  driver::stepFrames(80);  // both in view
  auto& first = *stars()[0];
  auto& second = *stars()[1];
  ASSERT_GT(first.y, 40);

  // Sliding onto a star does not burst it.
  driver::touch(TouchPhase::began, 250, 200);
  driver::touch(TouchPhase::moved, first.x, first.y);
  driver::touch(TouchPhase::ended, first.x, first.y);
  EXPECT_TRUE(first.isVisible);
  EXPECT_FALSE(played("pop.wav"));

  platform::audio::clearPlayLog();
  // Off the star's centre on purpose, to show that the burst goes to the touch point and not to
  // the star's own position.
  const float tx = first.x + 3, ty = first.y - 2;
  driver::touch(TouchPhase::began, tx, ty);
  EXPECT_FALSE(first.isVisible);
  EXPECT_FLOAT_EQ(element(puzzle::emitters::starBurst).x, tx);
  EXPECT_FLOAT_EQ(element(puzzle::emitters::starBurst).y, ty);
  EXPECT_TRUE(played("pop.wav"));
  driver::touch(TouchPhase::ended, tx, ty);
  driver::stepFrames(1);
  EXPECT_GT(platform::particles::liveParticles("E3"), 0u);

  // A second star moves the burst to it; the first never bursts again.
  platform::audio::clearPlayLog();
  // played() searches the whole log, so without the clearing just before, the sound of the first
  // star would satisfy the check below.
  driver::touch(TouchPhase::began, second.x, second.y);
  EXPECT_FALSE(second.isVisible);
  EXPECT_FLOAT_EQ(element(puzzle::emitters::starBurst).x, second.x);
  EXPECT_TRUE(played("pop.wav"));
  driver::touch(TouchPhase::ended, second.x, second.y);

  // Burst stars fall on, hidden, and are still raised.
  const float y = first.y;
  driver::stepFrames(1);
  EXPECT_NEAR(first.y, y + 1.0f, 1e-4);
  const auto& kids = group().children();
  // Each tick lifts the stars beneath the frame overlay and the back button, hidden ones too, so
  // the newest star is third from the top.
  EXPECT_EQ(kids[kids.size() - 3].get(), &second);
}

TEST_F(Celebration, LeavingMidCelebrationStopsEverythingAtOnce) {
  completeQuietly();
  ScriptedRandom always7(0.65);
  always7.install();
  driver::stepFrames(5);
  ASSERT_GT(starCount(), 0);
  ASSERT_GT(platform::transition::runningCount(), 0u);
  driver::touch(TouchPhase::began, stars()[0]->x, stars()[0]->y);  // confetti flying
  driver::stepFrames(2);
  ASSERT_GT(platform::particles::liveParticles(), 0u);

  // The centre of the back button.
  driver::touch(TouchPhase::began, 443, 295);
  driver::touch(TouchPhase::ended, 443, 295);
  ASSERT_TRUE(st().left);
  EXPECT_EQ(platform::transition::runningCount(), 0u);
  EXPECT_EQ(platform::particles::liveParticles(), 0u);
  EXPECT_EQ(platform::particles::emitterCount(), 0u);
  EXPECT_EQ(platform::audio::loadedCount(), 0u);
  for (const auto* star : stars()) EXPECT_FALSE(star->hasTouchHandler());
  // The button keeps its pressed look after a release that leaves.
  EXPECT_FLOAT_EQ(element("back").alpha, 0.5f);

  // The stars stop where they are.
  const float y = stars()[0]->y;
  const int made = starCount();
  // Three frames are 100 ms, which ends before the delayed change to the title, so the scene can
  // still be inspected.
  driver::stepFrames(3);
  EXPECT_FLOAT_EQ(stars()[0]->y, y);
  EXPECT_EQ(starCount(), made);

  std::weak_ptr<platform::Group> scene = st().group;
  state_.reset();
  driver::stepMs(2000);
  EXPECT_EQ(platform::scenes::currentName(), "title");
  EXPECT_TRUE(scene.expired());
}

}  // namespace
}  // namespace puzzle_test
