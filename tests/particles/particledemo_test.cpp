/*
 * Runs the particle demo scene on a headless platform and checks what it leaves running and what
 * it cleans up. Each test starts the platform, enters the scene by name, steps whole frames and
 * then reads the counts of emitters, types and live particles. The second test also moves on to an
 * empty scene to show that nothing stays behind.
 */
#include "tools/particledemo/particledemo.h"

#include <gtest/gtest.h>

#include "platform/display.h"
#include "platform/particles.h"
#include "platform/platform.h"
#include "platform/runtime.h"
#include "platform/scenes.h"
#include "tests/support/headless.h"

namespace pp = platform::particles;

namespace {

class ParticleDemoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The platform comes first, then the scene view on its stage, then the demo's registration;
    // the tests can then enter the scene by name.
    platform::init(velmora::testing::headless({}, prefs_.path(), VELMORA_ASSET_DIR));
    platform::stage().insert(platform::scenes::view());
    registerParticleDemo();
  }
  void TearDown() override { platform::shutdown(); }

  // As a member it is made before SetUp and destroyed after TearDown, so the settings path
  // outlives the platform that uses it.
  velmora::testing::ScratchDir prefs_{"particledemo"};
};

TEST_F(ParticleDemoTest, ShowsEveryTypeAndRestartsTheBursts) {
  ASSERT_TRUE(platform::scenes::isRegistered("particledemo"));
  platform::scenes::gotoScene("particledemo", platform::scenes::Effect::none);
  platform::driver::stepFrames(1);
  EXPECT_EQ(pp::typeCount(), 4u);
  for (const char* emitter : {"demoFire", "demoSmoke", "demoExhaust", "demoDust", "demoSplat"}) {
    EXPECT_TRUE(pp::emitterExists(emitter)) << emitter;
  }
  // All six are there after a single frame, so the splat is a burst and not a stream.
  EXPECT_EQ(pp::liveParticles("demoSplat"), 6u);
  platform::driver::stepFrames(60);  // the first sparkle and confetti have ended or faded
  EXPECT_GT(pp::liveParticles("demoDust"), 0u) << "the sparkle starts again";
  EXPECT_GT(pp::liveParticles("demoFire"), 0u);
  EXPECT_GT(pp::liveParticles("demoSmoke"), 0u);
}

TEST_F(ParticleDemoTest, LeavingTheDemoRemovesItsEffectsAndItsListener) {
  // An empty destination: any emitter or particle counted after the change must come from the
  // demo.
  platform::scenes::registerScene("empty", [] { return std::make_shared<platform::Group>(); });
  // Counted before the demo is entered, so its own listener would show as a surplus later.
  const std::size_t listenersBefore = platform::runtime::frameListenerCount();
  platform::scenes::gotoScene("particledemo", platform::scenes::Effect::none);
  platform::driver::stepFrames(30);
  // Without live particles here, the zero counts below would prove nothing.
  ASSERT_GT(pp::liveParticles(), 0u);
  platform::scenes::gotoScene("empty", platform::scenes::Effect::none);
  platform::driver::stepFrames(2);
  EXPECT_EQ(pp::emitterCount(), 0u);
  EXPECT_EQ(pp::liveParticles(), 0u);
  EXPECT_EQ(platform::runtime::frameListenerCount(), listenersBefore);
}

}  // namespace
