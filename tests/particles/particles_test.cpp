/*
 * Checks the particle facility through its public calls and, where looks matter, through pixels of
 * a drawn frame. The usual path is to create an emitter and a type, attach one to the other, start
 * the emitter, advance by hand with update calls and read the particle states. The fixture
 * replaces the random draws with a fixed table, so spreads have exact expected values. Two
 * table-driven suites cover counts over time and the effect of single parameters; the other tests
 * cover sound, clean-up, defaults, coordinates and drawing order.
 */
#include "platform/particles.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/content.h"
#include "platform/display.h"
#include "platform/internal.h"
#include "platform/platform.h"
#include "platform/system.h"
#include "tests/support/frame.h"
#include "tests/support/headless.h"

namespace pp = platform::particles;
using platform::BlendMode;
using pp::ParticleState;
using pp::ParticleType;

namespace {

struct Rgb {
  int r = 0, g = 0, b = 0;
};

// Every test gets a fresh platform, fresh folders and the draw sequence from its beginning, so no
// expected number depends on which tests ran before.
class ParticlesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir_ / "assets");
    std::filesystem::create_directories(dir_ / "prefs");
    // One device pixel per content unit.
    platform::init(velmora::testing::headless({}, dir_ / "prefs", dir_ / "assets", 480, 320));
    // A fixed, varied sequence of draws.
    platform::random::setSource([this] {
      // The first draw is 0.1, which several parameter cases rely on: changing the order or the
      // values here changes their expected results. The table repeats after ten draws.
      static constexpr double values[] = {0.1, 0.7, 0.4, 0.95, 0.25, 0.55, 0.85, 0.0, 0.6, 0.3};
      return values[draw_++ % std::size(values)];
    });
  }

  void TearDown() override {
    pp::cleanUp();
    // The source set in SetUp captures this fixture, so it must be cleared before the fixture is
    // destroyed.
    platform::random::setSource(nullptr);
    platform::shutdown();
  }

  // Calls only the particle update, without running a platform frame. One call is worth 1/30 s, so
  // 30 calls make a second of particle time.
  static void frames(int n) {
    for (int i = 0; i < n; ++i) pp::update();
  }

  // A particle that stays where it is emitted, for counting.
  static ParticleType still(float lifeMs = 1010) {
    // Speed, weight and direction spread are zeroed explicitly, because a type left alone has a
    // default pull and would drift. Whatever is not set here keeps its default.
    ParticleType t;
    t.startSpeed = 0;
    t.weight = 0;
    t.directionSpread = 0;
    t.lifeTime = lifeMs;
    return t;
  }

  static std::shared_ptr<platform::DisplayObject> makeEmitter(const std::string& name,
                                                              const ParticleType& type, float rate,
                                                              double durationMs = 500, double delayMs = 0,
                                                              bool looping = false) {
    // The emitter starts at the origin, unrotated and with its visible flag off; tests move it
    // through the returned object.
    pp::createEmitter(name, 0, 0, 0, false, looping);
    // The type is named after the emitter, so emitters made with different names never share a
    // type.
    pp::createParticleType(name + "-type", type);
    // For a start with the once flag, rate is the number of particles in the burst and the
    // duration does not matter; otherwise it is particles per second.
    pp::attachParticleType(name, name + "-type", rate, durationMs, delayMs);
    return pp::getEmitter(name);
  }

  Rgb pixelAt(float cx, float cy) {
    // Draws a new frame on each call, so the pixel shows the tree as it is now, including changes
    // made since the last update.
    const auto frame = velmora::testing::drawnFrame();
    const auto d = platform::content::toDevice().apply({cx, cy});
    const auto* p = frame.at(static_cast<int>(d.x), static_cast<int>(d.y));
    return {p[0], p[1], p[2]};
  }

  void writeSolidPng(const std::string& file, int w, int h, Rgb c) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(s, nullptr);
    for (int y = 0; y < h; ++y) {
      // Rows are found through the pitch, in bytes, because a surface row may be longer than w *
      // 4.
      auto* row = static_cast<unsigned char*>(s->pixels) + y * s->pitch;
      for (int x = 0; x < w; ++x) {
        row[x * 4 + 0] = static_cast<unsigned char>(c.r);
        row[x * 4 + 1] = static_cast<unsigned char>(c.g);
        row[x * 4 + 2] = static_cast<unsigned char>(c.b);
        row[x * 4 + 3] = 255;
      }
    }
    // A failed ASSERT leaves only this helper, not the test that called it; the test is still
    // marked as failed.
    ASSERT_EQ(IMG_SavePNG(s, (dir_ / "assets" / file).string().c_str()), 0);
    SDL_FreeSurface(s);
  }

  velmora::testing::ScratchDir dir_{"particles"};
  // Number of draws taken so far. A test may set it back to 0 to give two runs the same random
  // values.
  std::size_t draw_ = 0;
};

// --- Counts over time ------------------------------------------------------------------------

struct CountCase {
  // Also the test's name through caseName, so it must be unique in its table and made of letters,
  // digits or underscores.
  const char* name;
  float rate;
  double durationMs, delayMs;
  bool looping, once;
  // Frame numbers count from the start and must not fall, since the test advances by the
  // difference from the previous sample. A sample at 0 looks before the first update.
  std::vector<std::pair<int, std::size_t>> samples;  // after this many frames, this many alive
};

class EmissionCount : public ParticlesTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(EmissionCount, FollowsRateDurationDelayAndLife) {
  const CountCase& c = GetParam();
  makeEmitter("E", still(1010), c.rate, c.durationMs, c.delayMs, c.looping);
  pp::startEmitter("E", c.once);
  int done = 0;
  for (const auto& [at, expected] : c.samples) {
    // Advances only the missing frames: samples at 5 and then 9 run 5 updates and then 4 more.
    frames(at - done);
    done = at;
    EXPECT_EQ(pp::liveParticles("E"), expected) << "after " << at << " frames";
  }
  // The only emitter in the test must account for every live particle.
  EXPECT_EQ(pp::liveParticles(), pp::liveParticles("E"));
}

// 30 per second is one per frame; a life of 1010 ms ends after 31 updates.
std::vector<CountCase> countCases() {
  // 30 per second for 300 ms gives 9, and 15 for 500 ms gives 7.5, which becomes 8. A once start
  // puts all 6 out in the first update. A delay of 500 ms is 15 frames, so the first particle
  // appears in frame 16. Looping passes the end of its duration without a gap and settles at 31,
  // one birth per frame times a life of 31 frames; the delay is not repeated between loops.
  return {
      CountCase{"plain", 30, 300, 0, false, false, {{0, 0}, {1, 1}, {5, 5}, {9, 9}, {20, 9}, {45, 0}}},
      CountCase{"plainRoundsItsCount", 15, 500, 0, false, false, {{1, 1}, {20, 8}}},
      CountCase{"once", 6, 500, 0, false, true, {{0, 0}, {1, 6}, {20, 6}, {45, 0}}},
      CountCase{"delayed", 30, 300, 500, false, false, {{1, 0}, {15, 0}, {16, 1}, {20, 5}, {30, 9}, {60, 0}}},
      CountCase{"onceDelayed", 6, 0, 500, false, true, {{15, 0}, {16, 6}, {30, 6}}},
      CountCase{"looping", 30, 300, 0, true, false, {{9, 9}, {20, 20}, {60, 31}, {120, 31}}},
      CountCase{"loopingDelayed", 30, 300, 500, true, false, {{15, 0}, {20, 5}, {90, 31}}}};
}

template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case>& param) {
  // Works for any case type with a name field, so both suites share it.
  return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Starts, EmissionCount, ::testing::ValuesIn(countCases()), caseName<CountCase>);

TEST_F(ParticlesTest, NothingIsEmittedBeforeAStartOrAfterAStop) {
  // A life of 5000 ms is 150 updates, far more than the test runs, so no particle ends by age and
  // blurs the count.
  makeEmitter("E", still(5000), 30, 99999, 0, true);
  frames(10);
  EXPECT_EQ(pp::liveParticles("E"), 0u);
  pp::startEmitter("E");
  frames(10);
  pp::stopEmitter("E");
  frames(10);
  // Only the ten updates between start and stop emit, one particle each.
  EXPECT_EQ(pp::liveParticles("E"), 10u) << "a stop ends the emission, not the particles";
}

TEST_F(ParticlesTest, EndedParticlesFreeTheirSlotsForNewOnes) {
  makeEmitter("a", still(1010), 30, 99999, 0, true);
  makeEmitter("b", still(500), 60, 99999, 0, true);
  pp::startEmitter("a");
  pp::startEmitter("b");
  // Long enough for both emitters to level off: the lives are about half a second and one second,
  // and this is two seconds. From then on deaths match births.
  frames(60);
  const std::size_t highWater = pp::poolSize();
  // At the peak every slot is in use, so the pool has grown no further than the particles needed.
  EXPECT_EQ(highWater, pp::liveParticles());
  frames(300);
  EXPECT_EQ(pp::poolSize(), highWater) << "a steady effect takes no new slots";
  pp::cleanUp();
  EXPECT_EQ(pp::poolSize(), 0u);
}

TEST_F(ParticlesTest, TypesOfOneEmitterEmitSideBySide) {
  pp::createEmitter("E6", 0, 0, 0, false, true);
  pp::createParticleType("fire", still(5000));
  pp::createParticleType("smoke", still(5000));
  pp::attachParticleType("E6", "fire", 3, 99999, 0);
  pp::attachParticleType("E6", "smoke", 2, 99999, 0);
  pp::startEmitter("E6");
  frames(60);  // 2 s
  std::size_t fire = 0, smoke = 0;
  // The conditional picks which counter to raise, so a particle of any type but fire counts as
  // smoke.
  for (const auto& s : pp::particleStates("E6")) (s.type == "fire" ? fire : smoke)++;
  // 3 per second for 2 s; the smoke's 2 per second gives 4. Neither type takes from the other's
  // rate.
  EXPECT_EQ(fire, 6u);
  EXPECT_EQ(smoke, 4u);
}

TEST_F(ParticlesTest, ARestartEmitsAgainFromTheNewPlaceWhileOldParticlesLiveOn) {
  auto e = makeEmitter("E1", still(3000), 30, 300);
  e->x = 100;
  e->y = 100;
  pp::startEmitter("E1");
  frames(5);
  e->x = 300;
  e->y = 200;
  pp::startEmitter("E1");
  frames(20);
  const auto states = pp::particleStates("E1");
  // Five from the first start, one per frame, then the full 9 of the second: 30 per second for 300
  // ms. A restart begins the duration again instead of finishing the old one. With a life of 3000
  // ms none has ended.
  ASSERT_EQ(states.size(), 5u + 9u);
  for (std::size_t i = 0; i < states.size(); ++i) {
    // The states are listed oldest first, so the first five belong to the old place.
    EXPECT_FLOAT_EQ(states[i].x, i < 5 ? 100.0f : 300.0f) << i;
    EXPECT_FLOAT_EQ(states[i].y, i < 5 ? 100.0f : 200.0f) << i;
  }
}

// --- Sound -------------------------------------------------------------------------------------

TEST_F(ParticlesTest, EachStartPlaysTheSoundOnceAndAReleasedSoundIsNeverTouched) {
  makeEmitter("E3", still(), 6, 500);
  const auto loadedBefore = platform::audio::loadedCount();
  platform::audio::Sound pop = platform::audio::loadSound("pop.wav");
  pp::setEmitterSound("E3", pop);
  // Empties the log so that it holds only what the starts below play.
  platform::audio::clearPlayLog();

  pp::startEmitter("E3", true);
  frames(3);
  pp::startEmitter("E3", true);
  frames(3);
  EXPECT_EQ(platform::audio::playLog(), (std::vector<std::string>{"pop.wav", "pop.wav"}));

  // The test releases the sound while the emitter still refers to it. The loaded count must fall
  // back at once, and the next start must do without it.
  platform::audio::dispose(pop);
  EXPECT_EQ(platform::audio::loadedCount(), loadedBefore) << "the facility must not keep the sound alive";
  pp::startEmitter("E3", true);
  frames(3);
  EXPECT_EQ(platform::audio::playLog().size(), 2u);
  // Three bursts of 6 within 9 frames, well inside the life of 31 frames.
  EXPECT_EQ(pp::liveParticles("E3"), 18u) << "the burst goes on without its sound";
}

// --- Clean-up ----------------------------------------------------------------------------------

TEST_F(ParticlesTest, CleanUpRemovesEveryEmitterTypeAndParticleAndNamesCanBeMadeAgain) {
  auto scene = platform::newGroup(nullptr);
  // Makes the same two emitters under the same names each time, so calling it again after the
  // clean-up proves that the names are free.
  auto build = [&] {
    auto e1 = makeEmitter("E1", still(), 15, 500);
    auto e3 = makeEmitter("E3", still(), 6, 500);
    scene->insert(e1);
    scene->insert(e3);
    pp::startEmitter("E1");
    pp::startEmitter("E3", true);
    frames(5);
    return e1;
  };
  auto oldE1 = build();
  ASSERT_GT(pp::liveParticles(), 0u);
  // An emitter's particles are drawn by a separate layer object placed in the emitter's own
  // parent, which is why each emitter adds two children.
  ASSERT_EQ(scene->numChildren(), 4u) << "two emitters and their two particle layers";

  pp::cleanUp();
  EXPECT_EQ(pp::emitterCount(), 0u);
  EXPECT_EQ(pp::typeCount(), 0u);
  EXPECT_EQ(pp::liveParticles(), 0u);
  EXPECT_FALSE(pp::emitterExists("E1"));
  EXPECT_EQ(pp::getEmitter("E1"), nullptr);
  EXPECT_EQ(scene->numChildren(), 0u) << "nothing of the facility is left to draw";
  EXPECT_EQ(oldE1->parent(), nullptr);
  frames(3);  // an update with nothing to run is harmless
  // Starting a name that no longer exists must do nothing; the build below would show any leftover
  // in its counts.
  pp::startEmitter("E1");

  auto newE1 = build();
  // oldE1 still holds the first object, so its memory cannot be reused and the comparison of
  // pointers is meaningful.
  EXPECT_NE(newE1, oldE1);
  EXPECT_EQ(pp::emitterCount(), 2u);
  EXPECT_EQ(pp::typeCount(), 2u);
  // Five updates at 15 per second give 2.5, which comes out as 3.
  EXPECT_EQ(pp::liveParticles("E1"), 3u);
  EXPECT_EQ(pp::liveParticles("E3"), 6u);
}

TEST_F(ParticlesTest, CleanUpAfterTheSceneGroupIsGoneIsSafe) {
  {
    auto scene = platform::newGroup(nullptr);
    scene->insert(makeEmitter("E1", still(), 15, 500));
    pp::startEmitter("E1");
    frames(3);
    // Takes the group away with the emitter and its running particles inside; the end of the block
    // then drops the test's own handle.
    scene->removeSelf();
  }
  frames(3);
  // The updates after the removal must not bring the particle layer back by putting it on the
  // stage.
  for (const auto& c : platform::stage().children()) EXPECT_STRNE(c->kind(), "particles");
  pp::cleanUp();
  EXPECT_EQ(pp::emitterCount(), 0u);
}

TEST_F(ParticlesTest, CreatingUnderANameInUseReplacesTheEmitterAndItsParticles) {
  auto first = makeEmitter("E", still(), 30, 300);
  pp::startEmitter("E");
  frames(5);
  auto second = makeEmitter("E", still(), 30, 300);
  // The second emitter takes the first one's place under the name: one emitter is counted, the old
  // particles are gone and the old object is out of the tree.
  EXPECT_EQ(pp::emitterCount(), 1u);
  EXPECT_EQ(pp::liveParticles(), 0u);
  EXPECT_EQ(first->parent(), nullptr);
  EXPECT_NE(first, second);
}

// --- Defaults ----------------------------------------------------------------------------------

TEST_F(ParticlesTest, AWeightLeftOutIsTheDefaultPullNotZero) {
  const ParticleType defaults = pp::defaultParameters();
  // The weight is optional, so a type can tell a weight that was left out from a given zero. The
  // default must be above zero, or the two could not be told apart below.
  ASSERT_TRUE(defaults.weight.has_value());
  ASSERT_GT(*defaults.weight, 0.0f);

  ParticleType unset = still(5000);
  // still() sets the weight to 0, so it has to be reset to count as left out.
  unset.weight.reset();
  ParticleType zero = still(5000);
  zero.weight = 0;
  ParticleType explicitDefault = still(5000);
  explicitDefault.weight = defaults.weight;
  makeEmitter("unset", unset, 1, 0);
  makeEmitter("zero", zero, 1, 0);
  makeEmitter("explicit", explicitDefault, 1, 0);
  // A once start with rate 1 emits exactly one particle, which is the one read with at(0) below.
  for (const char* n : {"unset", "zero", "explicit"}) pp::startEmitter(n, true);
  frames(30);

  const float yUnset = pp::particleStates("unset").at(0).y;
  // Given zero, the particle stays at its emitter's height; y grows downwards, so the default pull
  // gives a larger y.
  EXPECT_FLOAT_EQ(pp::particleStates("zero").at(0).y, 0.0f);
  EXPECT_GT(yUnset, 1.0f);
  EXPECT_FLOAT_EQ(pp::particleStates("explicit").at(0).y, yUnset);
}

TEST_F(ParticlesTest, ATypeWithNothingGivenBehavesAsOneWithEveryDefaultGiven) {
  // Each runs alone from the same position in the draw sequence.
  auto run = [&](const ParticleType& t) {
    // Removes the emitter and type of the previous run, so both runs use the same names from an
    // empty start.
    pp::cleanUp();
    // Both runs must take the same random values, or spreads would make equal types look
    // different.
    draw_ = 0;
    pp::createEmitter("E", 240, 160, 30, false, false);
    pp::createParticleType("T", t);
    pp::attachParticleType("E", "T", 20, 200, 0);
    pp::startEmitter("E");
    frames(20);
    return pp::particleStates("E");
  };
  const auto bare = run(ParticleType{});
  const auto full = run(pp::defaultParameters());
  // Guards the comparison: with no particles the loop would pass without checking a thing.
  ASSERT_FALSE(bare.empty());
  ASSERT_EQ(bare.size(), full.size());
  for (std::size_t i = 0; i < bare.size(); ++i) {
    EXPECT_FLOAT_EQ(bare[i].x, full[i].x) << i;
    EXPECT_FLOAT_EQ(bare[i].y, full[i].y) << i;
    EXPECT_FLOAT_EQ(bare[i].width, full[i].width) << i;
    EXPECT_FLOAT_EQ(bare[i].alpha, full[i].alpha) << i;
    EXPECT_FLOAT_EQ(bare[i].rotation, full[i].rotation) << i;
    EXPECT_EQ(bare[i].blend, full[i].blend) << i;
  }
}

// --- Coordinates and drawing order -------------------------------------------------------------

TEST_F(ParticlesTest, ParticlesStayInTheParentsCoordinatesWhenTheEmitterMoves) {
  auto exhaust = platform::newGroup(nullptr);
  exhaust->x = 100;
  exhaust->y = 40;
  // A scaled and shifted parent makes parent coordinates differ from content ones, so a mix-up of
  // the two would show.
  exhaust->xScale = exhaust->yScale = 2;
  auto e = makeEmitter("E6", still(5000), 1, 0);
  exhaust->insert(e);
  e->x = 10;
  e->y = 10;
  pp::startEmitter("E6", true);
  frames(1);
  e->x = 50;
  e->y = 30;
  frames(5);
  ASSERT_EQ(pp::liveParticles("E6"), 1u);
  // The particle keeps the place where it was born, in the parent's coordinates, although the
  // emitter has since moved to (50, 30).
  EXPECT_FLOAT_EQ(pp::particleStates("E6")[0].x, 10.0f);
  EXPECT_FLOAT_EQ(pp::particleStates("E6")[0].y, 10.0f);

  pp::startEmitter("E6", true);
  frames(1);
  const auto states = pp::particleStates("E6");
  ASSERT_EQ(states.size(), 2u);
  // The second burst starts where the emitter is now, so the position is read at emission.
  EXPECT_FLOAT_EQ(states[1].x, 50.0f);
  EXPECT_FLOAT_EQ(states[1].y, 30.0f);
  // Drawn through the parent's transform: content (100 + 2 * 10, 40 + 2 * 10).
  platform::newRect(nullptr, 240, 160, 480, 320)->setFillColor({0, 0, 0, 1});
  // Inserts the group again so that it lies above the black rectangle, which was added to the
  // stage after it.
  platform::stage().insert(exhaust);
  const Rgb p = pixelAt(120, 60);
  EXPECT_GT(p.r, 200);
}

TEST_F(ParticlesTest, ParticlesDrawOverWhatWasRaisedAboveAHiddenEmitter) {
  platform::newRect(nullptr, 240, 160, 480, 320)->setFillColor({0, 0, 0, 1});
  auto scene = platform::newGroup(nullptr);
  ParticleType square = still(5000);
  square.imageWidth = square.imageHeight = 20;
  auto e1 = makeEmitter("E1", square, 1, 0);
  scene->insert(e1);
  e1->x = 200;
  e1->y = 100;
  ASSERT_FALSE(e1->isVisible) << "created with the visible flag off";
  // Added after the emitter, so it lies above it and covers the point where the particle will be.
  auto backdrop = platform::newRect(scene.get(), 200, 100, 100, 100);
  backdrop->setFillColor({1, 0, 0, 1});

  pp::startEmitter("E1", true);
  frames(1);
  EXPECT_EQ(scene->children().back()->kind(), std::string("particles"));
  // Green tells the two apart: the white particle has 255, the red backdrop and the black ground
  // have 0.
  EXPECT_EQ(pixelAt(200, 100).g, 255) << "the particle shows over the backdrop";

  // Raised after the last update, the backdrop hides the particle until the next update puts the
  // layer in front again.
  backdrop->toFront();
  EXPECT_EQ(pixelAt(200, 100).g, 0);
  frames(1);
  EXPECT_EQ(pixelAt(200, 100).g, 255) << "each update raises the particles again";

  pp::cleanUp();
  EXPECT_EQ(pixelAt(200, 100).g, 0) << "no particle is drawn after the clean-up";
}

TEST_F(ParticlesTest, ParticlesOfAnEmitterInItsOwnGroupStayBelowWhatLiesAboveTheGroup) {
  platform::newRect(nullptr, 240, 160, 480, 320)->setFillColor({0, 0, 0, 1});
  auto scene = platform::newGroup(nullptr);
  // Created before the rocket, so the whole group lies below it. Raising the particle layer moves
  // it only within this group.
  auto exhaustGroup = platform::newGroup(scene.get());
  ParticleType square = still(5000);
  square.imageWidth = square.imageHeight = 20;
  auto e6 = makeEmitter("E6", square, 1, 0);
  exhaustGroup->insert(e6);
  e6->x = 300;
  e6->y = 200;
  auto rocket = platform::newRect(scene.get(), 300, 200, 40, 40);
  rocket->setFillColor({1, 0, 0, 1});
  pp::startEmitter("E6", true);
  frames(2);
  EXPECT_EQ(scene->numChildren(), 2u) << "the particles stay inside the exhaust group";
  EXPECT_EQ(pixelAt(300, 200).g, 0);
  EXPECT_EQ(pixelAt(300, 200).r, 255);
  // With the rocket gone the particle appears, which shows that it was drawn underneath all along
  // and not missing.
  rocket->removeSelf();
  EXPECT_EQ(pixelAt(300, 200).g, 255);
}

TEST_F(ParticlesTest, TheParticleLayerLeavesTheTreeWhenItsParticlesAreGone) {
  auto scene = platform::newGroup(nullptr);
  scene->insert(makeEmitter("E1", still(300), 1, 0));
  EXPECT_EQ(scene->numChildren(), 1u);
  pp::startEmitter("E1", true);
  frames(1);
  EXPECT_EQ(scene->numChildren(), 2u);
  // 20 more updates are about 667 ms, past the life of 300 ms. The layer goes with the last
  // particle, while the emitter itself stays.
  frames(20);
  EXPECT_EQ(pp::liveParticles(), 0u);
  EXPECT_EQ(scene->numChildren(), 1u);
}

TEST_F(ParticlesTest, TheEmitterDisplayObjectIsBoundAndOfKindEmitter) {
  // The numbers are x, y and rotation; the two flags are visible and looping.
  pp::createEmitter("E", 12, 34, 90, true, false);
  auto e = pp::getEmitter("E");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(std::string(e->kind()), "emitter");
  EXPECT_EQ(e, pp::getEmitter("E"));
  EXPECT_FLOAT_EQ(e->x, 12);
  EXPECT_FLOAT_EQ(e->y, 34);
  EXPECT_FLOAT_EQ(e->rotation, 90);
  EXPECT_TRUE(e->isVisible);
  EXPECT_EQ(e->parent(), &platform::stage()) << "made on the stage like any element";
}

TEST_F(ParticlesTest, AnImageIsDrawnAndAnUnreadableOneIsSkippedQuietly) {
  writeSolidPng("dot.png", 8, 8, {0, 0, 255});
  platform::newRect(nullptr, 240, 160, 480, 320)->setFillColor({0, 0, 0, 1});
  ParticleType dot = still(5000);
  dot.image = "dot.png";
  // The 8 by 8 image is stretched to 30 by 30 around the emitter and so covers 85 to 115 in both
  // directions. The pixel read at 110 is inside only because of the stretch.
  dot.imageWidth = dot.imageHeight = 30;
  auto a = makeEmitter("A", dot, 1, 0);
  a->x = 100;
  a->y = 100;
  ParticleType missing = dot;
  missing.image = "missing.png";
  auto b = makeEmitter("B", missing, 1, 0);
  b->x = 300;
  b->y = 100;
  pp::startEmitter("A", true);
  pp::startEmitter("B", true);
  frames(1);
  // A missing image does not stop the particle from being emitted and counted; it merely draws
  // nothing, so the ground stays black.
  EXPECT_EQ(pp::liveParticles("B"), 1u);
  const Rgb pa = pixelAt(110, 110);
  EXPECT_EQ(pa.b, 255);
  EXPECT_EQ(pa.r, 0);
  const Rgb pb = pixelAt(300, 100);
  EXPECT_EQ(pb.r + pb.g + pb.b, 0);
}

// --- Parameters --------------------------------------------------------------------------------

struct EffectCase {
  // The fields are filled by position, so their order must match the table; trailing ones left out
  // keep the defaults given here.
  const char* name;
  // Changes only the parameters under test, on top of a still particle that lives 5 s.
  std::function<void(ParticleType&)> given;
  float rotation = 0;
  int count = 1;  // particles in the burst
  // The first update creates the burst at age zero, so 31 frames give an age of 1 s and 30 frames
  // slightly less.
  int frames = 30;
  // Receives the live particles and the emitter's position. The list may be empty, which is what
  // the cases about ending expect.
  std::function<void(const std::vector<ParticleState>&, float x0, float y0)> check;
  // Two separate scales: one set through the facility, the other on the display object. They
  // multiply.
  float emitterScale = 1, objectScale = 1;
};

class ParameterEffect : public ParticlesTest, public ::testing::WithParamInterface<EffectCase> {};

TEST_P(ParameterEffect, HasItsEffect) {
  const EffectCase& c = GetParam();
  ParticleType t = still(5000);
  c.given(t);
  // The burst is started with the once flag, so the rate is the number of particles.
  auto e = makeEmitter("E", t, static_cast<float>(c.count), 0);
  constexpr float x0 = 240, y0 = 160;
  e->x = x0;
  e->y = y0;
  e->rotation = c.rotation;
  e->xScale = e->yScale = c.objectScale;
  pp::setEmitterScale("E", c.emitterScale);
  pp::startEmitter("E", true);
  frames(c.frames);
  c.check(pp::particleStates("E"), x0, y0);
}

// The particle's own age, used to compute the expected path. It lags the frame count by one
// update, so frames / 30 would put the expected place too far along.
float seconds(const ParticleState& s) {
  return static_cast<float>(s.ageMs / 1000.0);
}

std::vector<EffectCase> effectCases() {
  return {
      EffectCase{"StartSpeedGoesUpAtRotation0", [](ParticleType& t) { t.startSpeed = 60; }, 0, 1, 30,
                 [](const auto& s, float x0, float y0) {
                   ASSERT_EQ(s.size(), 1u);
                   EXPECT_NEAR(s[0].x, x0, 1e-3);
                   // Screen y grows downwards, so moving up is a subtraction.
                   EXPECT_NEAR(s[0].y, y0 - 60 * seconds(s[0]), 0.01);
                 }},
      EffectCase{"RotationTurnsTheDirectionClockwise", [](ParticleType& t) { t.startSpeed = 60; }, 90, 1, 30,
                 [](const auto& s, float x0, float y0) {
                   EXPECT_NEAR(s.at(0).x, x0 + 60 * seconds(s[0]), 0.01);
                   EXPECT_NEAR(s[0].y, y0, 1e-3);
                 }},
      EffectCase{"SpeedSpreadAddsUpToTheSpread",
                 [](ParticleType& t) {
                   t.startSpeed = 60;
                   // A spread is multiplied by the draw and added: 40 * 0.1 = 4.
                   t.speedSpread = 40;
                 },
                 90, 1, 30,
                 [](const auto& s, float x0, float) {
                   // The first draw is 0.1: 60 + 4 units per second.
                   EXPECT_NEAR(s.at(0).x, x0 + 64 * seconds(s[0]), 0.01);
                 }},
      EffectCase{"SpeedChangeSlowsUntilTheParticleHalts",
                 [](ParticleType& t) {
                   t.startSpeed = 60;
                   // The run lasts about 4 s, well past the halt. If the speed went on below zero,
                   // 60 * 4 - 15 * 16 = 0 would bring the particle back to its start instead of
                   // leaving it at 60.
                   t.speedChange = -1;  // 30 units/s^2: halts after 2 s, 60 units out
                 },
                 90, 1, 120, [](const auto& s, float x0, float) { EXPECT_NEAR(s.at(0).x, x0 + 60, 2); }},
      EffectCase{"WeightPullsDownTheScreen", [](ParticleType& t) { t.weight = 0.03f; }, 90, 1, 31,
                 [](const auto& s, float x0, float y0) {
                   EXPECT_NEAR(s.at(0).x, x0, 1e-3);
                   // The weight is in units per frame squared: 0.03 * 30 * 30 = 27. Falling for 1
                   // s from rest covers half of that, 13.5 units.
                   EXPECT_NEAR(s[0].y, y0 + 0.5f * 27 * 1.0f, 1.0f);  // 27 units/s^2 for 1 s
                 }},
      EffectCase{"DirectionSpread360GoesEveryWay",
                 [](ParticleType& t) {
                   t.startSpeed = 50;
                   // Each particle takes its own draw, so the ten differ in direction.
                   t.directionSpread = 360;
                 },
                 0, 10, 10,
                 [](const auto& s, float x0, float y0) {
                   ASSERT_EQ(s.size(), 10u);
                   int left = 0, right = 0, up = 0, down = 0;
                   for (const auto& p : s) {
                     // The margin of 1 unit leaves out particles that move almost straight along
                     // the other axis; in about 0.3 s they travel some 15 units.
                     left += p.x < x0 - 1;
                     right += p.x > x0 + 1;
                     up += p.y < y0 - 1;
                     down += p.y > y0 + 1;
                   }
                   EXPECT_GT(left, 0);
                   EXPECT_GT(right, 0);
                   EXPECT_GT(up, 0);
                   EXPECT_GT(down, 0);
                 }},
      EffectCase{"FadeInThenFadeOutAfterItsDelay",
                 [](ParticleType& t) {
                   t.startAlpha = 0;
                   t.fadeInSpeed = 2;
                   t.fadeOutDelay = 500;
                   // The fade-in must stop when the fade-out begins. If both ran on, +2 and -1
                   // would hold the alpha at its top instead of bringing it to 0.5.
                   t.fadeOutSpeed = -1;
                 },
                 0, 1, 31,
                 [](const auto& s, float, float) {
                   // Up to 1 by 500 ms, then down by 1 per second.
                   EXPECT_NEAR(s.at(0).alpha, 0.5f, 0.04f);
                 }},
      EffectCase{"FadeOutToZeroEndsTheParticle",
                 [](ParticleType& t) {
                   t.fadeOutDelay = 0;
                   // From 1 at 2 per second the alpha reaches 0 after 500 ms. Frame 17 is an age
                   // of 533 ms, while the life is 5000, so only the fade can have ended it.
                   t.fadeOutSpeed = -2;
                 },
                 0, 1, 17, [](const auto& s, float, float) { EXPECT_TRUE(s.empty()); }},
      EffectCase{"AlphaSpreadAddsToTheStartAlpha",
                 [](ParticleType& t) {
                   t.startAlpha = 0.5f;
                   // With the first draw of 0.1 this gives 0.5 + 0.4 * 0.1 = 0.54.
                   t.alphaSpread = 0.4f;
                 },
                 0, 1, 1, [](const auto& s, float, float) { EXPECT_NEAR(s.at(0).alpha, 0.54f, 1e-4); }},
      EffectCase{"GrowthStopsAtTheMaximumScale",
                 [](ParticleType& t) {
                   t.startScale = 0.1f;
                   t.growSpeed = 10;
                   // The limit is reached after 0.24 s; unchecked growth would pass 9 by the end.
                   // The default image is 32 wide, so the widths in these cases are 32 times the
                   // scale.
                   t.maxScale = 2.5f;
                 },
                 0, 1, 30, [](const auto& s, float, float) { EXPECT_FLOAT_EQ(s.at(0).width, 32 * 2.5f); }},
      EffectCase{"ShrinkTakesOverAfterItsDelay",
                 [](ParticleType& t) {
                   t.growSpeed = 1;
                   t.shrinkDelay = 500;
                   // Growth gives way to the shrink; if both ran on, they would cancel and leave
                   // the scale at 1.5.
                   t.shrinkSpeed = -1;
                 },
                 0, 1, 31,
                 [](const auto& s, float, float) {
                   // 1 -> 1.5 by 500 ms, then back to about 1 by 1000 ms.
                   EXPECT_NEAR(s.at(0).width, 32 * 1.0f, 32 * 0.04f);
                 }},
      EffectCase{"ScaleSpreadAddsToTheStartScale",
                 [](ParticleType& t) {
                   t.startScale = 1;
                   // Again the first draw: 1 + 1 * 0.1 = 1.1.
                   t.scaleSpread = 1;
                 },
                 0, 1, 1, [](const auto& s, float, float) { EXPECT_FLOAT_EQ(s.at(0).width, 32 * 1.1f); }},
      EffectCase{
          "SpinTurnsAtDegreesPerSecond", [](ParticleType& t) { t.spinSpeed = 90; }, 0, 1, 30,
          [](const auto& s, float, float) { EXPECT_NEAR(s.at(0).rotation, 90 * seconds(s[0]), 0.01); }},
      EffectCase{"RotationSpreadGivesAStartRotation", [](ParticleType& t) { t.rotationSpread = 360; }, 0, 1,
                 1, [](const auto& s, float, float) { EXPECT_NEAR(s.at(0).rotation, 36, 1e-3); }},
      EffectCase{"EmitterRotationUseTurnsTheParticles", [](ParticleType& t) { t.useEmitterRotation = true; },
                 45, 1, 1, [](const auto& s, float, float) { EXPECT_FLOAT_EQ(s.at(0).rotation, 45); }},
      EffectCase{"AutoOrientationFollowsTheMotion",
                 [](ParticleType& t) {
                   t.startSpeed = 50;
                   // 0.05 * 900 is 45 units/s^2, so after nearly 1 s the fall is about 43 against
                   // 50 sideways: some 41 degrees below the horizontal, a rotation near 131.
                   t.weight = 0.05f;
                   t.autoOrientation = true;
                 },
                 90, 1, 30,
                 [](const auto& s, float, float) {
                   // Moving right and falling: between right (90) and down (180).
                   EXPECT_GT(s.at(0).rotation, 100);
                   EXPECT_LT(s[0].rotation, 180);
                 }},
      EffectCase{"ColourChangesFromWhite",
                 [](ParticleType& t) {
                   // Changes per second for red, green and blue. After 1 s red is 1 - 0.5, green
                   // is untouched and blue would be 1.25 but is held at 1.
                   t.colorChange = std::array<float, 3>{-0.5f, 0, 0.25f};
                 },
                 0, 1, 31,
                 [](const auto& s, float, float) {
                   EXPECT_NEAR(s.at(0).color.r, 0.5f, 0.02f);
                   EXPECT_FLOAT_EQ(s[0].color.g, 1);
                   EXPECT_FLOAT_EQ(s[0].color.b, 1);
                 }},
      EffectCase{"VerticalOffsetMovesTheImage", [](ParticleType& t) { t.yOffset = 16; }, 0, 1, 1,
                 [](const auto& s, float, float y0) { EXPECT_FLOAT_EQ(s.at(0).y, y0 + 16); }},
      EffectCase{"ShapePointIgnoresTheRadius",
                 [](ParticleType& t) {
                   t.emissionShape = 0;
                   // Large on purpose: if a point used its radius at all, the particles would be
                   // far from the emitter.
                   t.emissionRadius = 300;
                 },
                 0, 3, 1,
                 [](const auto& s, float x0, float y0) {
                   for (const auto& p : s) {
                     EXPECT_FLOAT_EQ(p.x, x0);
                     EXPECT_FLOAT_EQ(p.y, y0);
                   }
                 }},
      EffectCase{"ShapeLineLiesAcrossTheDirection",
                 [](ParticleType& t) {
                   t.emissionShape = 1;
                   t.emissionRadius = 50;
                 },
                 0, 5, 1,
                 [](const auto& s, float x0, float y0) {
                   for (const auto& p : s) {
                     // At rotation 0 particles head up, so the line across that direction is
                     // horizontal and only x varies.
                     EXPECT_NEAR(p.y, y0, 1e-3);
                     EXPECT_LE(std::fabs(p.x - x0), 50.0f);
                   }
                   // Different places on the line, so the shape is not just a point.
                   EXPECT_NE(s.at(0).x, s.at(1).x);
                 }},
      EffectCase{"ShapeRingAtTheRadius",
                 [](ParticleType& t) {
                   t.emissionShape = 2;
                   t.emissionRadius = 50;
                 },
                 0, 5, 1,
                 [](const auto& s, float x0, float y0) {
                   // On a ring only the angle is drawn; the distance is the radius for every
                   // particle.
                   for (const auto& p : s) EXPECT_NEAR(std::hypot(p.x - x0, p.y - y0), 50, 1e-3);
                 }},
      EffectCase{"ShapeDiscWithinTheRadius",
                 [](ParticleType& t) {
                   t.emissionShape = 3;
                   t.emissionRadius = 50;
                 },
                 0, 5, 1,
                 [](const auto& s, float x0, float y0) {
                   bool inside = false;
                   for (const auto& p : s) {
                     const float d = std::hypot(p.x - x0, p.y - y0);
                     // The small excess allows for float rounding at the rim.
                     EXPECT_LE(d, 50.001f);
                     // At least one particle must lie clearly inside, or a ring would pass as a
                     // disc.
                     inside = inside || d < 49;
                   }
                   EXPECT_TRUE(inside);
                 }},
      EffectCase{"EmitterScaleScalesSizeAndSpeed", [](ParticleType& t) { t.startSpeed = 60; }, 90, 1, 30,
                 [](const auto& s, float x0, float) {
                   // Half of the default 32; the speed is halved as well, from 60 to 30.
                   EXPECT_FLOAT_EQ(s.at(0).width, 16);
                   EXPECT_NEAR(s[0].x, x0 + 30 * seconds(s[0]), 0.01);
                 },
                 0.5f, 1},
      EffectCase{"TheDisplayObjectsScaleMultipliesTheEmitterScale", [](ParticleType&) {}, 0, 1, 1,
                 [](const auto& s, float, float) { EXPECT_FLOAT_EQ(s.at(0).width, 32 * 0.5f * 3); }, 0.5f, 3},
      EffectCase{"LifeTimeEndsTheParticle", [](ParticleType& t) { t.lifeTime = 500; }, 0, 1, 16,
                 [](const auto& s, float, float) { EXPECT_TRUE(s.empty()); }},
      EffectCase{"OffScreenRemovalWhenOn",
                 [](ParticleType& t) {
                   // The right edge is 240 units away and is passed after 0.4 s; by frame 20 the
                   // particle would be 380 units out. The case that follows uses the same speed
                   // without the removal.
                   t.startSpeed = 600;
                   t.killOutsideScreen = true;
                 },
                 90, 1, 20, [](const auto& s, float, float) { EXPECT_TRUE(s.empty()); }},
      EffectCase{"NoOffScreenRemovalWhenOff", [](ParticleType& t) { t.startSpeed = 600; }, 90, 1, 20,
                 [](const auto& s, float x0, float) { EXPECT_GT(s.at(0).x, x0 + 300); }},
      EffectCase{"EdgeBounceTurnsBackAtTheEdgeLosingSpeed",
                 [](ParticleType& t) {
                   t.startSpeed = 600;
                   t.bounceX = true;
                   t.bounceFactor = 0.5f;
                 },
                 90, 1, 20,
                 [](const auto& s, float x0, float) {
                   // 240 units out to the edge in 0.4 s, then back at 300 per second.
                   ASSERT_EQ(s.size(), 1u);
                   EXPECT_LT(s[0].x, 480);
                   // At frame 20 the age is 0.633 s, so the particle has come back 70 units and is
                   // expected at x0 + 170.
                   EXPECT_NEAR(s[0].x, x0 + 240 - 300 * (seconds(s[0]) - 0.4f), 12);
                 }},
      EffectCase{"VerticalBounceAtTheBottom",
                 [](ParticleType& t) {
                   t.startSpeed = 600;
                   t.bounceY = true;
                   t.bounceFactor = 1;
                 },
                 180, 1, 12,
                 [](const auto& s, float, float y0) {
                   // 160 down to the edge in 0.27 s, then back up.
                   EXPECT_LT(s.at(0).y, 320);
                   // Frame 12 is an age of 0.367 s: 220 units of travel, 160 down and 60 back up,
                   // so about y0 + 100. The tolerance is just over the 20 units covered in one
                   // frame.
                   EXPECT_NEAR(s[0].y, y0 + 160 - 600 * (seconds(s[0]) - 160.0f / 600), 22);
                 }},
      EffectCase{"BlendAdd", [](ParticleType& t) { t.blendMode = "add"; }, 0, 1, 1,
                 [](const auto& s, float, float) { EXPECT_EQ(s.at(0).blend, BlendMode::add); }},
      EffectCase{"BlendSubstractAsTheTypesSpellIt", [](ParticleType& t) { t.blendMode = "substract"; }, 0, 1,
                 1, [](const auto& s, float, float) { EXPECT_EQ(s.at(0).blend, BlendMode::subtract); }},
      EffectCase{"BlendLeftOutIsNormal", [](ParticleType&) {}, 0, 1, 1,
                 [](const auto& s, float, float) { EXPECT_EQ(s.at(0).blend, BlendMode::normal); }}};
}

// The names from the table become the test names, so a failing parameter can be run alone by name.
INSTANTIATE_TEST_SUITE_P(Parameters, ParameterEffect, ::testing::ValuesIn(effectCases()),
                         caseName<EffectCase>);

TEST_F(ParticlesTest, AddBlendingBrightensWhatLiesBelow) {
  writeSolidPng("white.png", 8, 8, {255, 255, 255});
  platform::newRect(nullptr, 240, 160, 480, 320)->setFillColor({0.4f, 0.4f, 0.4f, 1});
  ParticleType normal = still(5000);
  normal.image = "white.png";
  normal.startAlpha = 0.5f;
  ParticleType add = normal;
  // A copy that differs only in its blend mode, so any difference between the two pixels comes
  // from the blending.
  add.blendMode = "add";
  auto a = makeEmitter("normal", normal, 1, 0);
  auto b = makeEmitter("add", add, 1, 0);
  a->x = 100;
  a->y = 100;
  b->x = 300;
  b->y = 100;
  pp::startEmitter("normal", true);
  pp::startEmitter("add", true);
  frames(1);
  // The point at (200, 200) is covered by no particle and gives the ground colour as it was really
  // drawn.
  const Rgb below = pixelAt(200, 200), overNormal = pixelAt(100, 100), overAdd = pixelAt(300, 100);
  // At alpha 0.5 white and the ground are averaged: a ground of 102 gives about 178.
  EXPECT_NEAR(overNormal.r, (below.r + 255) / 2, 3);
  // Adding keeps the whole ground and puts half of white on top: 102 + 128 = 230, brighter than
  // the average and still below the limit of 255.
  EXPECT_NEAR(overAdd.r, std::min(255, below.r + 128), 3);
}

}  // namespace
