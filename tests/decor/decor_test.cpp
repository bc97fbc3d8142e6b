// The celebration decor on the virtual clock: build, layering, reveal and every per-frame
// motion, with a scripted random source so that the idle rolls are deterministic.

#include "puzzle/effects.h"
#include "tests/decor/fixture.h"

namespace {

using namespace decor_test;

// --- Puzzle 1 ---------------------------------------------------------------------------

TEST_F(DecorTest, PuzzleOneRevealsBackdropCometAndBlueAstronautThenDrifts) {
  build(puzzles::record(1));
  // The comet is on as well but loads no sheet; only characters have one.
  EXPECT_EQ(velmora::testing::sheetsLoaded(), std::vector<std::string>{"spacesprites.blueastronaut"});
  for (E e : {E::martiansaucer, E::flyingsaucer, E::redrocket, E::redastronaut, E::martian, E::alien}) {
    EXPECT_TRUE(decor_->parts(e).empty()) << puzzles::nameOf(e);
  }
  EXPECT_FALSE(part(E::comet)->isVisible);
  EXPECT_FALSE(part(E::blueastronaut)->isVisible);

  reveal();
  // Names run from the lowest to the topmost, so the back button has to end up above the decor.
  EXPECT_EQ(names(topOfScene(4)), (std::vector<std::string>{"backdrop", "comet", "blueastronaut", "back"}));
  EXPECT_EQ(scene_->child(0), decor_->exhaustGroup()) << "no rocket: the exhaust stays lowest";
  EXPECT_TRUE(backdrop_->isVisible);
  EXPECT_TRUE(part(E::comet)->isVisible);
  EXPECT_TRUE(part(E::blueastronaut)->isVisible);
  EXPECT_EQ(sprite(E::blueastronaut, 0)->sheetFrame(), 1);

  // The counter is cumulative, so its value before the frames is kept and compared afterwards.
  const auto drawsBefore = platform::random::drawCount();
  frames(90);
  EXPECT_EQ(platform::random::drawCount(), drawsBefore) << "no idle roll may draw in puzzle 1";
  // Drift is a fixed step per frame: 90 frames at 0.1 take the comet from 178 to 187, and at -0.25
  // the astronaut from 434 to 411.5. The comet's y has no drift, hence the much tighter tolerance
  // there.
  EXPECT_NEAR(part(E::comet)->x, 178 + 90 * 0.1, drifted);
  EXPECT_NEAR(part(E::comet)->y, 33, 1e-6);
  EXPECT_NEAR(part(E::blueastronaut)->x, 434 - 90 * 0.25, drifted);
  EXPECT_NEAR(part(E::blueastronaut)->y, 115 + 90 * 0.05, drifted);
  EXPECT_NEAR(part(E::blueastronaut)->rotation, 90 * 0.25, drifted);
  EXPECT_EQ(sprite(E::blueastronaut, 0)->sheetFrame(), 1) << "the astronaut never plays";
  EXPECT_EQ(decor_->celebrationFrames(), 0);
}

// --- Build ------------------------------------------------------------------------------

TEST_F(DecorTest, LoadsTheSheetOfEveryCharacterThatIsOnInElementOrder) {
  build(everything());
  // The order comes from the element enumeration, so it holds whatever order a record names its
  // elements in.
  EXPECT_EQ(velmora::testing::sheetsLoaded(),
            (std::vector<std::string>{"spacesprites.martiansaucer", "spacesprites.flyingsaucer",
                                      "spacesprites.blueastronaut", "spacesprites.redastronaut",
                                      "spacesprites.martian", "spacesprites.alien"}));
}

TEST_F(DecorTest, OfTwoRocketsOnlyTheFirstIsBuilt) {
  build(withOnly({E::orangerocket, E::redrocket, E::comet}));
  EXPECT_TRUE(velmora::testing::sheetsLoaded().empty()) << "no character is on";
  ASSERT_EQ(decor_->parts(E::redrocket).size(), 1u);
  EXPECT_TRUE(decor_->parts(E::orangerocket).empty());
  // Searches the whole stage, so a rocket that was built but left out of parts() would be found
  // too.
  EXPECT_EQ(platform::findByName(platform::stage(), "orangerocket"), nullptr);
  reveal();
  frames(5);
  // Only the red rocket drifts; the orange one exists nowhere.
  EXPECT_NEAR(part(E::redrocket)->x, 173 + 5 * 0.2, drifted);
}

TEST_F(DecorTest, TheRocketIsTheFirstOfRedBlueOrangeThatIsOn) {
  struct Case {
    std::set<E> rockets;
    E rocket;
  };
  // The sets are written in differing orders on purpose of the rule: red wins over blue and blue
  // over orange, so {orange, blue, red} gives red and {blue, orange} gives blue.
  const Case cases[] = {
      {{E::bluerocket, E::orangerocket}, E::bluerocket},
      {{E::redrocket, E::bluerocket}, E::redrocket},
      {{E::orangerocket, E::bluerocket, E::redrocket}, E::redrocket},
      {{E::orangerocket}, E::orangerocket},
  };
  for (const Case& c : cases) {
    auto record = withOnly(c.rockets);
    // Every rocket of the case gets the red rocket's placement, so whichever one is chosen has a
    // position to be built at.
    for (E r : c.rockets) record.placement[r] = everything().placement.at(E::redrocket);
    build(record);
    const std::string what = puzzles::nameOf(c.rocket);
    for (E r : {E::redrocket, E::bluerocket, E::orangerocket}) {
      EXPECT_EQ(decor_->parts(r).size(), r == c.rocket ? 1u : 0u) << what << ": " << puzzles::nameOf(r);
      EXPECT_EQ(platform::findByName(platform::stage(), puzzles::nameOf(r)) != nullptr, r == c.rocket)
          << what << ": " << puzzles::nameOf(r);
    }
    // The cast yields null for anything but a plain image, and the file name is read through it
    // next.
    const auto image = std::dynamic_pointer_cast<platform::Image>(part(c.rocket));
    ASSERT_NE(image, nullptr) << what;
    EXPECT_NE(image->file().find("spacesprites/" + what), std::string::npos) << image->file();
    // Each case builds a new scene within one test, so the previous one has to leave the stage
    // first. Otherwise the blue rocket of the first case would still be found by name in the
    // second, which expects only the red one. The cleanup does the same for the particle emitter.
    decor_.reset();
    scene_->removeSelf();
    platform::particles::cleanUp();
  }
}

TEST_F(DecorTest, EveryPartStartsHiddenExceptTheTransparentSparks) {
  build(everything());
  // Walks the enumeration by number, so it relies on the elements from martiansaucer to uranus
  // being consecutive. An element added outside these two ends would not be visited.
  for (int e = static_cast<int>(E::martiansaucer); e <= static_cast<int>(E::uranus); ++e) {
    for (const auto& p : decor_->parts(static_cast<E>(e))) {
      if (p->name == "flyingsaucer.sparks") {
        // The sparks are the exception because their reveal is a pulse of alpha: they are visible
        // from the start and alpha 0 alone keeps them unseen.
        EXPECT_TRUE(p->isVisible);
        EXPECT_EQ(p->alpha, 0);
      } else {
        EXPECT_FALSE(p->isVisible) << p->name;
      }
      EXPECT_FALSE(p->hasTouchHandler()) << p->name;
    }
  }
  EXPECT_FALSE(decor_->exhaustGroup()->child(0)->isVisible);
}

TEST_F(DecorTest, PartsSitAtTheirAnchorPlusTheScaledOffset) {
  build(everything());
  struct Case {
    E element;
    std::size_t index;
    float x, y, scale;
  };
  // Offsets are multiplied by the element's scale before they are added. The alien's first wheel
  // lies 51 left and 86 below at scale 0.87, which makes 44.37 and 74.82; the saucer's sparks lie
  // 110 above at 0.5, which makes 55, so 200 becomes 145.
  const Case cases[] = {
      {E::flyingsaucer, 0, 300, 200, 0.5f},
      {E::flyingsaucer, 1, 300, 190, 0.5f},
      {E::flyingsaucer, 2, 300, 145, 0.5f},
      {E::martiansaucer, 0, 240, 100, 0.5f},
      {E::martiansaucer, 2, 240, 100, 0.5f},
      {E::alien, 0, 385, 185, 0.87f},
      {E::alien, 1, 385 - 44.37f, 185 + 74.82f, 0.87f},
      {E::alien, 2, 385 - 1.74f, 185 + 74.82f, 0.87f},
      {E::alien, 3, 385 + 39.15f, 185 + 74.82f, 0.87f},
      {E::alien, 4, 385, 185, 0.87f},
      {E::martian, 3, 200, 236, 1},
      {E::comet, 0, 650, 60, -0.95f},
      {E::redrocket, 0, 173, 74, 0.37f},
  };
  for (const Case& c : cases) {
    const auto p = part(c.element, c.index);
    SCOPED_TRACE(p->name);
    EXPECT_NEAR(p->x, c.x, 1e-3);
    EXPECT_NEAR(p->y, c.y, 1e-3);
    EXPECT_FLOAT_EQ(p->xScale, c.scale);
    EXPECT_FLOAT_EQ(p->yScale, c.scale);
  }
  EXPECT_FLOAT_EQ(part(E::redrocket)->rotation, 70);
  // The comet's scale of -0.95 on both axes already mirrors it both ways, which looks like a half
  // turn, while its rotation stays 0.
  EXPECT_FLOAT_EQ(part(E::comet)->rotation, 0);
  EXPECT_FLOAT_EQ(part(E::comet)->width(), 326);
  EXPECT_FLOAT_EQ(part(E::flyingsaucer, 2)->width(), 97);
  EXPECT_FLOAT_EQ(part(E::alien, 1)->width(), 54);
  EXPECT_FLOAT_EQ(part(E::martiansaucer, 0)->width(), 385);
  EXPECT_FLOAT_EQ(part(E::alien, 4)->height(), 291);
  EXPECT_FLOAT_EQ(part(E::blueastronaut)->width(), 308);
}

TEST_F(DecorTest, SpritesRestOnTheFirstFrameOfTheirSequence) {
  build(everything());
  struct Case {
    E element;
    std::size_t index;
    int frame;
  };
  // Frame numbers count through the whole sheet, not within a sequence. The martian's body
  // therefore rests on 11, the frame named "martian without", and the flying saucer's ship on 4,
  // "flying saucer".
  const Case cases[] = {
      {E::martiansaucer, 0, 2}, {E::martiansaucer, 1, 3}, {E::martiansaucer, 2, 1}, {E::flyingsaucer, 0, 4},
      {E::flyingsaucer, 1, 1},  {E::blueastronaut, 0, 1}, {E::redastronaut, 0, 1},  {E::martian, 0, 1},
      {E::martian, 1, 6},       {E::martian, 2, 11},      {E::martian, 3, 10},      {E::alien, 0, 1},
      {E::alien, 4, 7},         {E::alien, 5, 6},
  };
  for (const Case& c : cases) {
    const auto s = sprite(c.element, c.index);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->sheetFrame(), c.frame) << s->name;
    // Building only sets the frame; sequences start with the reveal or with an idle roll.
    EXPECT_FALSE(s->isPlaying()) << s->name;
  }
}

// --- Exhaust ----------------------------------------------------------------------------

TEST_F(DecorTest, ExhaustSitsAtTheRocketsTailWithTheRocketsScaleAndTheOppositeAngle) {
  build(everything());
  ASSERT_EQ(decor_->exhaustGroup()->numChildren(), 1u);
  const auto exhaust = decor_->exhaustGroup()->child(0);
  // The emitter registered under the name and the child of the group are one object, so moving the
  // child moves what the particle library emits from.
  EXPECT_EQ(exhaust, platform::particles::getEmitter("E6"));
  EXPECT_EQ(scene_->child(0), decor_->exhaustGroup());
  // (-30, 30) at scale 0.37: 30 left (not scaled) and 11.1 below.
  EXPECT_NEAR(exhaust->x, 173 - 30, 1e-4);
  EXPECT_NEAR(exhaust->y, 74 + 11.1, 1e-4);
  EXPECT_FLOAT_EQ(exhaust->xScale, 0.37f);
  EXPECT_FLOAT_EQ(exhaust->yScale, 0.37f);
  // The rocket stands at 70, and 70 + 180 = 250.
  EXPECT_FLOAT_EQ(exhaust->rotation, 250);
  EXPECT_TRUE(platform::particles::emitterExists("E6"));
  // One type for the flame and one for the smoke.
  EXPECT_EQ(platform::particles::typeCount(), 2u);
}

TEST_F(DecorTest, ExhaustAngleIsTheRocketsRotationTurnedHalfway) {
  // The result is kept below 360: 270 + 180 = 450 comes out as 90.
  const std::pair<float, float> cases[] = {{0, 180}, {70, 250}, {90, 270}, {270, 90}};
  for (auto [rotation, angle] : cases) {
    auto record = withOnly({E::bluerocket});
    record.placement[E::bluerocket] = {161, 143, 0.35f, rotation};
    record.exhaustOffset = puzzles::ExhaustOffset{-15, 0};
    build(record);
    EXPECT_FLOAT_EQ(decor_->exhaustGroup()->child(0)->rotation, angle) << rotation;
    // The horizontal offset is added unscaled, 161 - 15 = 146; with the scale of 0.35 applied it
    // would be 155.75.
    EXPECT_NEAR(decor_->exhaustGroup()->child(0)->x, 146, 1e-4);
    decor_.reset();
    scene_->removeSelf();
    platform::particles::cleanUp();
  }
}

TEST(ExhaustTypes, TakeSizeSpeedAndWeightFromTheRecordAndLeaveAnUnsetWeightOut) {
  // No scene is needed here: both functions only turn a record into particle parameters, which is
  // why this is a plain TEST without the fixture.
  auto record = everything();  // flame weight 0.05, smoke weight unset
  auto flame = puzzle::flameParticles(record);
  auto smoke = puzzle::smokeParticles(record);
  EXPECT_EQ(flame.image, "flame2.png");
  // The record holds one size per particle type, and it sets both width and height.
  EXPECT_EQ(flame.imageWidth, 150.0f);
  EXPECT_EQ(flame.imageHeight, 150.0f);
  EXPECT_EQ(flame.startSpeed, 0.0f);
  // Comparing an optional with a value also fails when it is empty, so this proves that the weight
  // is set.
  EXPECT_EQ(flame.weight, 0.05f);
  EXPECT_EQ(flame.blendMode, "add");
  EXPECT_EQ(smoke.image, "smoke.png");
  EXPECT_EQ(smoke.imageWidth, 100.0f);
  EXPECT_EQ(smoke.startSpeed, 50.0f);
  EXPECT_FALSE(smoke.weight.has_value()) << "an unset weight is not a weight of 0";
  EXPECT_FALSE(smoke.blendMode.has_value());

  record.flameWeight.reset();
  // Zero is a real weight and has to arrive as one. Together with the flame's reset weight, this
  // swaps which of the two types has none.
  record.smokeWeight = 0;
  record.flameStartSpeed = 10;
  record.flameSize = 200;
  flame = puzzle::flameParticles(record);
  smoke = puzzle::smokeParticles(record);
  EXPECT_FALSE(flame.weight.has_value());
  EXPECT_EQ(flame.startSpeed, 10.0f);
  EXPECT_EQ(flame.imageWidth, 200.0f);
  EXPECT_EQ(smoke.weight, 0.0f);
}

TEST_F(DecorTest, WithoutRocketTheExhaustIsMadeButNeverShownOrStarted) {
  build(withOnly({E::comet}));
  EXPECT_TRUE(platform::particles::emitterExists("E6"));
  reveal();
  frames(60);
  EXPECT_FALSE(decor_->exhaustGroup()->child(0)->isVisible);
  // With a rocket and no launch, particles are already alive after 45 frames, so none after 60
  // means that the emitter was never started.
  EXPECT_EQ(platform::particles::liveParticles("E6"), 0u);
  EXPECT_EQ(scene_->child(0), decor_->exhaustGroup());
}

// --- Layering ---------------------------------------------------------------------------

TEST_F(DecorTest, InitialLayeringPutsPlanetsBelowTheBackButtonAndCharactersAbove) {
  build(everything());
  // Listed from the lowest child to the topmost. This is the order before the reveal, which moves
  // the exhaust from the bottom to just under the rocket and the back button to the top.
  const std::vector<std::string> expected = {"exhaust",
                                             "board",
                                             "backdrop",
                                             "uranus",
                                             "saturnplanet",
                                             "mars",
                                             "earthplanet",
                                             "comet",
                                             "back",
                                             "martiansaucer.body",
                                             "martiansaucer.eyes",
                                             "martiansaucer.ship",
                                             "redrocket",
                                             "blueastronaut",
                                             "alien.arms",
                                             "alien.wheel1",
                                             "alien.wheel2",
                                             "alien.wheel3",
                                             "alien.body",
                                             "alien.eyes",
                                             "martian.arms",
                                             "martian.ears",
                                             "martian.body",
                                             "martian.eyes",
                                             "redastronaut",
                                             "flyingsaucer.ship",
                                             "flyingsaucer.lights",
                                             "flyingsaucer.sparks"};
  EXPECT_EQ(names(scene_->children()), expected);
}

// The parameter is the record's flyingSaucerAboveRocket, the one setting here that changes the
// order of the reveal.
class RevealOrderTest : public DecorTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RevealOrderTest, RaisesEveryPartInRevealOrderAndShowsThemAll) {
  auto record = everything();
  record.flyingSaucerAboveRocket = GetParam();
  build(record);
  reveal(false);
  const std::vector<std::string> saucer = {"flyingsaucer.ship", "flyingsaucer.lights", "flyingsaucer.sparks"};
  std::vector<std::string> expected = {"backdrop", "uranus", "saturnplanet", "mars", "earthplanet", "comet"};
  // The flying saucer enters the list at one of two places: here, straight after the comet and
  // under the martian saucer, or further down, straight above the rocket. The rest of the order is
  // the same in both cases.
  if (!GetParam()) expected.insert(expected.end(), saucer.begin(), saucer.end());
  for (const char* n :
       {"martiansaucer.body", "martiansaucer.eyes", "martiansaucer.ship", "exhaust", "redrocket"}) {
    expected.push_back(n);
  }
  if (GetParam()) expected.insert(expected.end(), saucer.begin(), saucer.end());
  for (const char* n : {"blueastronaut", "alien.arms", "alien.wheel1", "alien.wheel2", "alien.wheel3",
                        "alien.body", "alien.eyes", "martian.arms", "martian.ears", "martian.body",
                        "martian.eyes", "redastronaut", "back"}) {
    expected.push_back(n);
  }
  EXPECT_EQ(names(topOfScene(expected.size())), expected);
  // The expected list has 27 names and the scene 28 children. The board is the one that the reveal
  // does not raise, so everything else ends up above it.
  EXPECT_EQ(scene_->numChildren(), expected.size() + 1) << "only the hidden board lies below";

  for (int e = static_cast<int>(E::martiansaucer); e <= static_cast<int>(E::uranus); ++e) {
    for (const auto& p : decor_->parts(static_cast<E>(e))) EXPECT_TRUE(p->isVisible) << p->name;
  }
  EXPECT_TRUE(decor_->exhaustGroup()->child(0)->isVisible);
  EXPECT_TRUE(backdrop_->isVisible);
  EXPECT_EQ(part(E::flyingsaucer, 2)->alpha, 0) << "the sparks rise only with their pulse";
}

INSTANTIATE_TEST_SUITE_P(FlyingSaucer, RevealOrderTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           // The suffix becomes part of the test name, where googletest accepts
                           // only letters, digits and underscores.
                           return p.param ? "AboveRocket" : "BelowMartianSaucer";
                         });

// --- Behaviours -------------------------------------------------------------------------

TEST_F(DecorTest, SaucerBobsFiveUnitsDownAndBackWhileDriftingSideways) {
  build(everything());
  reveal();
  // Starting values beyond any real position, so the first frame replaces both.
  float low = 1e9f, high = -1e9f;
  for (int n = 1; n <= 400; ++n) {
    frames(1);
    const auto ship = part(E::martiansaucer, 2);
    low = std::min(low, ship->y);
    high = std::max(high, ship->y);
    // Measured from the start rather than from the frame before, so small errors that add up over
    // 400 frames would show.
    ASSERT_NEAR(ship->x, 240 + n * 0.1, drifted) << n;
    // The eyes and the body have to stay on the ship in every single frame, not just at the
    // turning points, or the saucer would come apart while it moves.
    for (std::size_t i : {0u, 1u}) {
      ASSERT_NEAR(part(E::martiansaucer, i)->y, ship->y, 1e-4) << "frame " << n;
      ASSERT_NEAR(part(E::martiansaucer, i)->x, ship->x, 1e-4) << "frame " << n;
    }
  }
  // y grows downwards, so 100 is the resting height and 105 the bottom of the swing. Both limits
  // must be reached and neither passed.
  EXPECT_NEAR(low, 100, 0.01);
  EXPECT_NEAR(high, 105, 0.01);
  // 2200 ms down: at the turn the ship is at its lowest.
  EXPECT_GT(platform::transition::runningCount(), 0u);
}

TEST_F(DecorTest, SaucerBobTurnsAfterEachSwing) {
  build(withOnly({E::martiansaucer}));
  reveal(false);
  // A swing takes 2200 ms, so after half of it the ship is halfway: 100 + 5 / 2 = 102.5. The stops
  // that follow are at 2200, 4400 and 6600 ms in total, each at the end of a swing.
  platform::driver::stepMs(1100);
  EXPECT_NEAR(part(E::martiansaucer, 2)->y, 102.5, 0.1);
  platform::driver::stepMs(1100);
  EXPECT_NEAR(part(E::martiansaucer, 2)->y, 105, 0.05);
  platform::driver::stepMs(2200);
  EXPECT_NEAR(part(E::martiansaucer, 2)->y, 100, 0.05);
  platform::driver::stepMs(2200);
  EXPECT_NEAR(part(E::martiansaucer, 2)->y, 105, 0.05);
}

TEST_F(DecorTest, RocketRocksBetweenItsRotationAndTheSwingWhileTheExhaustKeepsItsAngle) {
  build(everything());
  reveal();
  const auto rocket = part(E::redrocket);
  const auto exhaust = decor_->exhaustGroup()->child(0);
  float low = 1e9f, high = -1e9f;
  for (int n = 1; n <= 200; ++n) {
    frames(1);
    low = std::min(low, rocket->rotation);
    high = std::max(high, rocket->rotation);
    // The exhaust takes its angle once, from the rocket's rotation at build time, and the rocking
    // must not reach it: it stays at 250 while the rocket moves between 70 and 68.
    ASSERT_FLOAT_EQ(exhaust->rotation, 250) << n;
    // The drift carries the exhaust with the rocket.
    ASSERT_NEAR(exhaust->x - rocket->x, -30, drifted) << n;
    ASSERT_NEAR(exhaust->y - rocket->y, 11.1, drifted) << n;
  }
  EXPECT_NEAR(low, 68, 0.01);
  EXPECT_NEAR(high, 70, 0.01);
}

TEST_F(DecorTest, RocketRockingStartsTowardsTheSwing) {
  build(withOnly({E::redrocket}));
  reveal(false);
  // The first leg leads away from the resting angle, 70 to 68 in 1200 ms, and the second leads
  // back in the same time. The last 600 ms are half of a third leg, hence 69.
  platform::driver::stepMs(1200);
  EXPECT_NEAR(part(E::redrocket)->rotation, 68, 0.01);
  platform::driver::stepMs(1200);
  EXPECT_NEAR(part(E::redrocket)->rotation, 70, 0.01);
  platform::driver::stepMs(600);
  EXPECT_NEAR(part(E::redrocket)->rotation, 69, 0.05);
}

TEST_F(DecorTest, SparksPulseReachesFullAlphaAfter1200ms) {
  build(withOnly({E::flyingsaucer}));
  reveal(false);
  const auto sparks = part(E::flyingsaucer, 2);
  EXPECT_EQ(sparks->alpha, 0);
  // Half of a 1200 ms leg, so about half the alpha. The pulse goes on as 0, 1, 0, 1, one leg each,
  // and does not stop after the first flash.
  platform::driver::stepMs(600);
  EXPECT_NEAR(sparks->alpha, 0.5, 0.03);
  platform::driver::stepMs(600);
  EXPECT_NEAR(sparks->alpha, 1, 1e-3);
  platform::driver::stepMs(1200);
  EXPECT_NEAR(sparks->alpha, 0, 1e-3);
  platform::driver::stepMs(1200);
  EXPECT_NEAR(sparks->alpha, 1, 1e-3);
}

TEST_F(DecorTest, LightsCycleThroughTheirThreeFramesEndlessly) {
  build(withOnly({E::flyingsaucer}));
  reveal(false);
  const auto lights = sprite(E::flyingsaucer, 1);
  EXPECT_TRUE(lights->isPlaying());
  EXPECT_EQ(lights->sequence(), "body");
  // The samples fit a cycle of 2000 ms and lie well inside a frame's span rather than at a change.
  // 2300 is 300 ms into the second cycle and shows frame 1 again; 9700 is 1700 ms into the fifth
  // and shows frame 3.
  const std::pair<double, int> samples[] = {{300, 1}, {1000, 2}, {1700, 3}, {2300, 1}, {3000, 2}, {9700, 3}};
  double at = 0;
  for (auto [ms, frame] : samples) {
    // The samples are absolute times but stepMs() advances by a difference, so the steps are 300,
    // 700, 700, 600, 700 and 6700 ms.
    platform::driver::stepMs(ms - at);
    at = ms;
    EXPECT_EQ(lights->sheetFrame(), frame) << ms << " ms";
  }
  EXPECT_TRUE(lights->isPlaying());
}

TEST_F(DecorTest, AlienRollsLeftAndItsWheelsTurnCounterClockwise) {
  build(withOnly({E::alien}));
  std::vector<std::pair<float, float>> start;
  // Taken before the reveal, since every part moves from then on.
  for (const auto& p : decor_->parts(E::alien)) start.emplace_back(p->x, p->y);
  reveal();
  frames(40);
  const auto parts = decor_->parts(E::alien);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    EXPECT_NEAR(parts[i]->x, start[i].first - 40 * 0.25, drifted) << parts[i]->name;
    EXPECT_FLOAT_EQ(parts[i]->y, start[i].second) << parts[i]->name;
    // The parts come as arms, three wheels, body, eyes, so indices 1 to 3 are the wheels. They
    // alone turn, by -1 degree a frame, which makes -40 here, while all six parts move 10 to the
    // left.
    const bool wheel = i >= 1 && i <= 3;
    EXPECT_FLOAT_EQ(parts[i]->rotation, wheel ? -40.0f : 0.0f) << parts[i]->name;
  }
}

TEST_F(DecorTest, DriftsMoveEveryPartOfTheirElement) {
  build(everything());
  reveal();
  frames(100);
  struct Case {
    E element;
    std::size_t index;
    float x, y, rotation;
  };
  // Expected places after 100 frames, written as start plus total drift: the red astronaut moves
  // 0.15 a frame on each axis and turns by -0.15 degrees. The martian and the planets have no
  // drift and must stay where they were built.
  const Case cases[] = {
      {E::redastronaut, 0, 135 + 15, 110 + 15, -15},
      {E::flyingsaucer, 0, 300 - 10, 200 + 30, 0},
      {E::flyingsaucer, 1, 300 - 10, 190 + 30, 0},
      {E::flyingsaucer, 2, 300 - 10, 145 + 30, 0},
      {E::comet, 0, 650 - 20, 60, 0},
      {E::redrocket, 0, 173 + 20, 74 - 10, NAN},
      {E::martian, 0, 200, 236, 0},
      {E::earthplanet, 0, 150, 250, 0},
      {E::mars, 0, 293, 241.5f, 0},
      {E::saturnplanet, 0, 375, 263, 0},
      {E::uranus, 0, 173, 71, 0},
  };
  for (const Case& c : cases) {
    const auto p = part(c.element, c.index);
    SCOPED_TRACE(p->name);
    EXPECT_NEAR(p->x, c.x, drifted);
    EXPECT_NEAR(p->y, c.y, drifted);
    // NAN marks a rotation that is not compared: the rocket rocks, so its angle depends on the
    // moment and not on the drift.
    if (!std::isnan(c.rotation)) {
      EXPECT_NEAR(p->rotation, c.rotation, drifted);
    }
  }
  const auto exhaust = decor_->exhaustGroup()->child(0);
  // The exhaust starts at 143 and 85.1, its place at the rocket's tail, and has to make the same
  // 20 right and 10 up as the rocket.
  EXPECT_NEAR(exhaust->x, 143 + 20, drifted);
  EXPECT_NEAR(exhaust->y, 85.1 - 10, drifted);
}

// --- Idle rolls -------------------------------------------------------------------------

struct RollCase {
  const char* name;
  std::vector<double> draws;  // uniform numbers handed out in order
  // Kept beside the draws because an extra draw beyond the script would not show in the emptied
  // script, only in this count.
  std::size_t drawsTaken;
  // Which sprites play after the one step; each flag belongs to one sprite checked below.
  bool saucerEyes, martianEyes, martianEars, martianArms, alienEyes, alienArms;
};

class IdleRollTest : public DecorTest, public ::testing::WithParamInterface<RollCase> {};

TEST_P(IdleRollTest, DrawsInOrderAndPlaysWhatComesUp) {
  const RollCase& c = GetParam();
  build(withOnly({E::martiansaucer, E::martian, E::alien}));
  reveal(false);
  // Filled after the reveal, so that the step under test is the only one to take from it.
  script_.assign(c.draws.begin(), c.draws.end());
  const auto before = platform::random::drawCount();
  // One step rolls once for each character that is on, in the order saucer, martian, alien. A hit
  // leads to further draws at once, before the next character rolls: one for the saucer, three for
  // the martian (eyes, ears, arms) and two for the alien.
  decor_->step();
  EXPECT_EQ(platform::random::drawCount() - before, c.drawsTaken);
  EXPECT_TRUE(script_.empty()) << "every scripted draw is taken";
  EXPECT_EQ(sprite(E::martiansaucer, 1)->isPlaying(), c.saucerEyes);
  EXPECT_EQ(sprite(E::martian, 3)->isPlaying(), c.martianEyes);
  EXPECT_EQ(sprite(E::martian, 1)->isPlaying(), c.martianEars);
  EXPECT_EQ(sprite(E::martian, 0)->isPlaying(), c.martianArms);
  EXPECT_EQ(sprite(E::alien, 5)->isPlaying(), c.alienEyes);
  EXPECT_EQ(sprite(E::alien, 0)->isPlaying(), c.alienArms);
}

// Each constant is the uniform number that makes a roll in the given range come out at the given
// value: 10 of 1 to 40 is a hit, and 40 stands for the misses.
const double miss = drawing(40, 1, 40), hit = drawing(10, 1, 40);
// The follow-up draws succeed on 1, out of 2 or out of 5; the values for a failure are the top of
// each range.
const double yes2 = drawing(1, 1, 2), no2 = drawing(2, 1, 2), yes5 = drawing(1, 1, 5), no5 = drawing(5, 1, 5);

// The draws read from left to right as the rolls happen. MartianEarsOnly goes: saucer misses,
// martian hits, eyes fail, ears succeed, arms fail, alien misses, 6 draws in all. NineIsNotTen
// tries both neighbours, 9 and 11, so only exactly 10 may count. EverythingComesUp takes 2 for the
// saucer, 4 for the martian and 3 for the alien, 9 together.
INSTANTIATE_TEST_SUITE_P(
    Rolls, IdleRollTest,
    ::testing::Values(
        RollCase{"AllMiss", {miss, miss, miss}, 3, false, false, false, false, false, false},
        RollCase{"NineIsNotTen",
                 {drawing(9, 1, 40), drawing(11, 1, 40), miss},
                 3,
                 false,
                 false,
                 false,
                 false,
                 false,
                 false},
        RollCase{"SaucerBlinks", {hit, yes2, miss, miss}, 4, true, false, false, false, false, false},
        RollCase{"SaucerHitButNoBlink", {hit, no2, miss, miss}, 4, false, false, false, false, false, false},
        RollCase{
            "MartianEarsOnly", {miss, hit, no2, yes5, no5, miss}, 6, false, false, true, false, false, false},
        RollCase{
            "AlienHitMissesBoth", {miss, miss, hit, no2, no5}, 5, false, false, false, false, false, false},
        RollCase{"EverythingComesUp",
                 {hit, yes2, hit, yes2, yes5, yes5, hit, yes2, yes5},
                 9,
                 true,
                 true,
                 true,
                 true,
                 true,
                 true}),
    [](const ::testing::TestParamInfo<RollCase>& p) { return std::string(p.param.name); });

TEST_F(DecorTest, MartianArmsEndOnTheirLastFrameAfterAPlay) {
  build(withOnly({E::martian}));
  reveal(false);
  // Only the martian is on, so its roll comes first: a hit, then no for the eyes, no for the ears
  // and yes for the arms.
  script_ = {hit, no2, no5, yes5};
  decor_->step();
  const auto arms = sprite(E::martian, 0);
  // Without this check, arms that never started would also pass the check for having stopped.
  ASSERT_TRUE(arms->isPlaying());
  platform::driver::stepMs(3 * 1200 + 100);
  EXPECT_FALSE(arms->isPlaying());
  // The arms rest on frame 1 before their first play and stay on 2 after it; they do not jump
  // back.
  EXPECT_EQ(arms->sheetFrame(), 2);
}

// --- Launch -----------------------------------------------------------------------------

TEST_F(DecorTest, LaunchingRocketIgnitesOnFrame100AndClimbsFromFrame301) {
  auto record = withOnly({E::redrocket, E::alien});
  // Drift and rocking are switched off, so any movement of the rocket below comes from the launch
  // alone.
  record.drift.clear();
  record.rocketRock.reset();
  record.rocketLaunch = true;
  build(record);
  reveal();
  const auto rocket = part(E::redrocket);
  const auto exhaust = decor_->exhaustGroup()->child(0);
  EXPECT_TRUE(exhaust->isVisible);
  frames(99);
  EXPECT_EQ(decor_->celebrationFrames(), 99);
  EXPECT_EQ(platform::particles::liveParticles("E6"), 0u) << "nothing before frame 100";
  frames(1);
  // Frame 100 only ignites the engine; the 60 frames after it leave time for particles to be
  // alive, at frame 160 in total.
  frames(60);
  EXPECT_GT(platform::particles::liveParticles("E6"), 0u);
  frames(140);
  EXPECT_EQ(decor_->celebrationFrames(), 300);
  // The engine has been burning for 200 frames by now, yet the rocket still stands at its starting
  // height.
  EXPECT_FLOAT_EQ(rocket->y, 74);
  EXPECT_NEAR(exhaust->y, 85.1, 1e-4);
  frames(1);
  // Frame 301 is the first to climb, by one unit. After 29 more, at frame 330, it is 30 units,
  // which takes the rocket from 74 to 44 and the exhaust from 85.1 to 55.1.
  EXPECT_FLOAT_EQ(rocket->y, 73);
  EXPECT_NEAR(exhaust->y, 84.1, 1e-4);
  frames(29);
  EXPECT_NEAR(rocket->y, 74 - 30, 1e-3);
  EXPECT_NEAR(exhaust->y, 85.1 - 30, 1e-3);
  // The climb is straight up the screen and not along the rocket's own axis, although it is turned
  // by 70 degrees.
  EXPECT_FLOAT_EQ(rocket->x, 173);
  EXPECT_FLOAT_EQ(rocket->rotation, 70);
}

TEST_F(DecorTest, RocketWithoutLaunchBurnsFromTheRevealAndCountsNoFrames) {
  build(withOnly({E::redrocket}));
  reveal();
  frames(45);
  EXPECT_GT(platform::particles::liveParticles("E6"), 0u);
  // The frame counter serves the launch timing and stays at 0 for a rocket that does not launch.
  EXPECT_EQ(decor_->celebrationFrames(), 0);
}

// --- Lifetime ---------------------------------------------------------------------------

TEST_F(DecorTest, ChainsEndWithTheDecorEvenWhileItsElementsLive) {
  build(everything());
  reveal();
  frames(10);
  // The listener is removed while the decor still exists, so no frame callback is left over when
  // the decor goes.
  platform::runtime::removeFrameListener(*tick_);
  tick_.reset();
  decor_.reset();  // the scene group still holds every part
  // 2300 ms is longer than the longest leg, the 2200 ms bob, so every transition that was running
  // has ended by then. A chain that still started its next leg would be counted as running.
  platform::driver::stepMs(2300);
  EXPECT_EQ(platform::transition::runningCount(), 0u);
}

TEST_F(DecorTest, SceneDestroyedMidCelebrationLeavesNothingRunning) {
  build(everything());
  reveal();
  frames(50);
  platform::runtime::removeFrameListener(*tick_);
  tick_.reset();
  platform::transition::cancelAll();
  platform::particles::cleanUp();
  // A weak pointer observes the part without owning it; a shared one would itself keep the ship
  // alive and defeat the check below.
  std::weak_ptr<platform::DisplayObject> ship = part(E::martiansaucer, 2);
  decor_.reset();
  scene_->removeSelf();
  // The fixture's own references have to go as well, since the scene holds the parts for as long
  // as something holds the scene.
  scene_.reset();
  board_.reset();
  backdrop_.reset();
  back_.reset();
  EXPECT_TRUE(ship.expired()) << "nothing keeps a part of a destroyed scene alive";
  // Lets time pass after the teardown, so a callback that started a new transition would be
  // noticed.
  frames(100);
  EXPECT_EQ(platform::transition::runningCount(), 0u);
}

// --- Every record ------------------------------------------------------------------------

class EveryRecord : public DecorTest, public ::testing::WithParamInterface<int> {};

TEST_P(EveryRecord, BuildsOnlyItsElementsAndCelebrates) {
  const auto& record = puzzles::record(GetParam());
  ASSERT_NO_THROW(build(record));
  std::vector<std::string> sheets;
  for (E e : {E::martiansaucer, E::flyingsaucer, E::blueastronaut, E::redastronaut, E::martian, E::alien}) {
    // Visits the characters in element order, the same order in which the sheets are loaded, so
    // the two lists can be compared directly.
    if (record.decorSwitches.count(e)) sheets.push_back(std::string("spacesprites.") + puzzles::nameOf(e));
  }
  EXPECT_EQ(velmora::testing::sheetsLoaded(), sheets);
  reveal();
  // Long enough to go past frame 301, so records with a launching rocket are run into the climb as
  // well.
  frames(330);
  for (int e = static_cast<int>(E::martiansaucer); e <= static_cast<int>(E::uranus); ++e) {
    const auto element = static_cast<E>(e);
    // Being switched on is enough for everything but the rockets, of which only the one picked by
    // rocketOf() is built. With red and blue both on, blue must have no parts. The comparison
    // relies on the three rockets being neighbours in the enumeration, from redrocket to
    // orangerocket.
    const bool shown = record.decorSwitches.count(element) &&
                       (e < static_cast<int>(E::redrocket) || e > static_cast<int>(E::orangerocket) ||
                        puzzles::rocketOf(record) == element);
    EXPECT_EQ(decor_->parts(element).empty(), !shown) << puzzles::nameOf(element);
    for (const auto& p : decor_->parts(element)) EXPECT_TRUE(p->isVisible) << p->name;
  }
  // The emitter is made for every record but shown only where there is a rocket.
  EXPECT_EQ(decor_->exhaustGroup()->child(0)->isVisible, puzzles::rocketOf(record).has_value());
}

// The end of Range is exclusive, so the + 1 takes in the last puzzle.
INSTANTIATE_TEST_SUITE_P(Puzzles, EveryRecord, ::testing::Range(1, puzzles::puzzleCount + 1),
                         [](const ::testing::TestParamInfo<int>& p) {
                           return "Puzzle" + std::to_string(p.param);
                         });

}  // namespace
