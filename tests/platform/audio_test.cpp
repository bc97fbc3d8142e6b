#include "platform/audio.h"

#include <SDL.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <fstream>

#include "tests/support/platform.h"

namespace {

using PlatformTest = testing_platform::PlatformTest2x;
using testing_platform::writeWav;

class AudioTest : public PlatformTest {
 protected:
  platform::Options options() override {
    // The device these tests play on; a real one may be missing or busy.
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto o = PlatformTest::options();
    o.audio = true;
    writeWav(o.assetDir / "chime.wav", 2.0);
    return o;
  }
};

TEST_F(AudioTest, PlaysOverlapOnFreeChannels) {
  ASSERT_TRUE(platform::audio::deviceOpen()) << "the dummy audio driver should open";
  auto chime = platform::audio::loadSound("chime.wav");
  const int first = platform::audio::play(chime);
  const int second = platform::audio::play(chime);
  EXPECT_GE(first, 0);
  EXPECT_GE(second, 0);
  EXPECT_NE(first, second);
  EXPECT_EQ(platform::audio::playLog(), (std::vector<std::string>{"chime.wav", "chime.wav"}));
  platform::audio::stopAll();
  platform::audio::dispose(chime);
}

TEST_F(AudioTest, ReleaseWhilePlayingStopsItFirst) {
  auto chime = platform::audio::loadSound("chime.wav");
  auto other = platform::audio::loadSound("chime.wav");
  EXPECT_EQ(platform::audio::loadedCount(), 2u);
  for (int i = 0; i < 4; ++i) platform::audio::play(chime);
  platform::audio::play(other);
  platform::driver::stepFrames(2);
  platform::audio::dispose(chime);
  EXPECT_EQ(chime, nullptr);
  EXPECT_EQ(platform::audio::loadedCount(), 1u);
  SDL_Delay(50);  // the mixer thread runs on; it must not read the freed chunk
  EXPECT_GE(platform::audio::play(other), 0);
  platform::audio::dispose(other);
  EXPECT_EQ(platform::audio::loadedCount(), 0u);
  platform::audio::dispose(other);  // a second release of a reset handle is harmless
}

TEST_F(AudioTest, AHandleMayOutliveTheDevice) {
  auto chime = platform::audio::loadSound("chime.wav");
  platform::audio::play(chime);
  platform::shutdown();
  EXPECT_EQ(platform::audio::play(chime), -1);
  chime.reset();
  start(options());
}

// Sounds decode on workers: one let go before its decoding ends, or still decoding when the
// device closes, has its chunk freed all the same (the leak checker watches), and a handle
// left over plays nothing.
TEST_F(AudioTest, ASoundLetGoWhileDecodingIsFreed) {
  std::vector<platform::audio::Sound> sounds;
  for (int i = 0; i < 8; ++i) sounds.push_back(platform::audio::loadSound("chime.wav"));
  platform::audio::dispose(sounds[0]);
  sounds[1].reset();
  EXPECT_EQ(platform::audio::loadedCount(), 6u);
  platform::shutdown();
  EXPECT_EQ(platform::audio::play(sounds[2]), -1);
  sounds.clear();
  EXPECT_EQ(platform::audio::loadedCount(), 0u);
  start(options());
}

TEST_F(AudioTest, AMissingFilePlaysNothing) {
  auto missing = platform::audio::loadSound("nothing.wav");
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(platform::audio::play(missing), -1);
  EXPECT_EQ(platform::audio::playLog(), std::vector<std::string>{"nothing.wav"});
  EXPECT_EQ(platform::audio::play(nullptr), -1);
}

class SilentAudioTest : public PlatformTest {};

TEST_F(SilentAudioTest, WithoutADeviceEveryCallIsANoOpButPlaysAreLogged) {
  EXPECT_FALSE(platform::audio::deviceOpen());
  auto chime = platform::audio::loadSound("chime.wav");
  EXPECT_EQ(platform::audio::play(chime), -1);
  platform::audio::stopAll();
  EXPECT_EQ(platform::audio::playLog(), std::vector<std::string>{"chime.wav"});
  platform::audio::clearPlayLog();
  EXPECT_TRUE(platform::audio::playLog().empty());
  platform::audio::dispose(chime);
  EXPECT_EQ(platform::audio::loadedCount(), 0u);
}

TEST_F(SilentAudioTest, TheLogKeepsTheRecentPlaysOnly) {
  auto chime = platform::audio::loadSound("chime.wav");
  auto pop = platform::audio::loadSound("pop.wav");
  for (int i = 0; i < 10000; ++i) platform::audio::play(chime);
  platform::audio::play(pop);
  const auto& log = platform::audio::playLog();
  EXPECT_LE(log.size(), 4096u);
  EXPECT_GE(log.size(), 2048u);
  EXPECT_EQ(log.back(), "pop.wav");
  platform::audio::dispose(chime);
  platform::audio::dispose(pop);
}

}  // namespace
