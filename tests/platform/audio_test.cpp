#include "platform/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <stdlib.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <fstream>

#include "tests/support/platform.h"

namespace {

using PlatformTest = testing_platform::PlatformTest2x;
using testing_platform::writeWav;

class AudioTest : public PlatformTest {
 protected:
  // The driver variable has to be set before SDL opens its audio device, and options() runs ahead
  // of that. Two seconds of sound keep a chime busy through the few frames and short delays the
  // tests take.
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
  // The first play is still sounding, so the second needs a channel of its own.
  EXPECT_NE(first, second);
  EXPECT_EQ(platform::audio::playLog(), (std::vector<std::string>{"chime.wav", "chime.wav"}));
  platform::audio::stopAll();
  platform::audio::dispose(chime);
}

TEST_F(AudioTest, ReleaseWhilePlayingStopsItFirst) {
  auto chime = platform::audio::loadSound("chime.wav");
  auto other = platform::audio::loadSound("chime.wav");
  EXPECT_EQ(platform::audio::loadedCount(), 2u);
  // Four channels share one chunk here, so the release has to stop each of them, while the
  // separately loaded handle of the same file stays usable.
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
  // The handle is still non-null, but without a device a play reports -1 instead of a channel.
  EXPECT_EQ(platform::audio::play(chime), -1);
  chime.reset();
  // Starts again so that the test ends with the platform running, as the others do.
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
  // Both ways of letting go, dispose() and dropping the last reference, lower the count at once: 8
  // - 2 = 6.
  EXPECT_EQ(platform::audio::loadedCount(), 6u);
  platform::shutdown();
  EXPECT_EQ(platform::audio::play(sounds[2]), -1);
  sounds.clear();
  EXPECT_EQ(platform::audio::loadedCount(), 0u);
  start(options());
}

TEST_F(AudioTest, AMissingFilePlaysNothing) {
  auto missing = platform::audio::loadSound("nothing.wav");
  // A failed load still gives a handle; only the -1 from play() shows it. The attempt is logged
  // all the same.
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(platform::audio::play(missing), -1);
  EXPECT_EQ(platform::audio::playLog(), std::vector<std::string>{"nothing.wav"});
  EXPECT_EQ(platform::audio::play(nullptr), -1);
}

// What the device mixes, as it mixes it: its buffers, the first that sounds (counted from 1),
// and how many sample frames of them sound (the mixer's stereo 16-bit frames).
struct Heard {
  std::atomic<int> buffers{0}, firstSounding{0};
  std::atomic<long> soundingFrames{0};

  void reset() {
    buffers = 0;
    firstSounding = 0;
    soundingFrames = 0;
  }
  static void SDLCALL mixed(void* self, Uint8* stream, int length) {
    auto& heard = *static_cast<Heard*>(self);
    const int buffer = ++heard.buffers;
    const auto* samples = reinterpret_cast<const Sint16*>(stream);
    long sounding = 0;
    for (int i = 0; i + 1 < length / 2; i += 2) sounding += samples[i] != 0 || samples[i + 1] != 0;
    if (sounding > 0 && heard.firstSounding == 0) heard.firstSounding = buffer;
    heard.soundingFrames += sounding;
  }
};

// One for the whole run, never made or unmade while the device's thread may reach it: what
// orders that thread with this one is the mixer's lock, inside SDL, where ThreadSanitizer
// sees no lock; every access to it is atomic instead.
constinit Heard everHeard;

// Listens to the device's mix while it lives.
class Listening {
 public:
  Listening() {
    heard.reset();
    Mix_SetPostMix(Heard::mixed, &heard);
  }
  ~Listening() { Mix_SetPostMix(nullptr, nullptr); }
  Heard& heard = everHeard;
};

// Real time for the device's thread, a frame at a time, until the predicate holds (at most a
// few seconds).
template <typename Predicate>
bool framesUntil(Predicate done) {
  for (int i = 0; i < 600 && !done(); ++i) {
    platform::driver::stepFrames(1);
    SDL_Delay(5);
  }
  return done();
}

// The device mixes only while something plays; a play after however long a silence is mixed
// into the very first buffer the device takes after it.
TEST_F(AudioTest, AfterALongSilenceAPlayIsMixedIntoTheNextBuffer) {
  ASSERT_TRUE(platform::audio::deviceOpen());
  auto chime = platform::audio::loadSound("chime.wav");
  Listening listening;
  platform::driver::stepFrames(300);  // ten seconds of frames, nothing playing
  SDL_Delay(100);                     // and real time for the device's thread
  EXPECT_TRUE(platform::detail::audioDevicePaused()) << "the device mixes silence";
  EXPECT_EQ(listening.heard.buffers, 0);
  platform::audio::clearPlayLog();
  EXPECT_GE(platform::audio::play(chime), 0);
  EXPECT_EQ(platform::audio::playLog(), std::vector<std::string>{"chime.wav"});
  EXPECT_FALSE(platform::detail::audioDevicePaused());
  EXPECT_TRUE(framesUntil([&] { return listening.heard.buffers > 0; }));
  EXPECT_EQ(listening.heard.firstSounding, 1) << "the play waited for a buffer of silence";
  platform::audio::stopAll();
  platform::audio::dispose(chime);
}

// Frames that come while a sound plays never pause the device under it: the whole sound is
// mixed, then the device rests; a sound stopped lets it rest from the next frame.
TEST_F(AudioTest, PausingNeverCutsAPlayingSoundShort) {
  writeWav(assets() / "short.wav", 0.5);
  constexpr long mixedFrames = 44100 / 2;  // the half second at the mixer's rate
  for (const bool stopped : {false, true}) {
    SCOPED_TRACE(stopped ? "stopped" : "played to its end");
    auto sound = platform::audio::loadSound("short.wav");
    Listening listening;
    ASSERT_GE(platform::audio::play(sound), 0);
    if (stopped) {
      EXPECT_TRUE(framesUntil([&] { return listening.heard.soundingFrames > 0; }));
      platform::audio::stopAll();
    }
    EXPECT_TRUE(framesUntil([] { return Mix_Playing(-1) == 0; }));
    EXPECT_FALSE(platform::detail::audioDevicePaused()) << "paused before a frame saw it end";
    platform::driver::stepFrames(1);
    EXPECT_TRUE(platform::detail::audioDevicePaused());
    if (stopped) {
      EXPECT_LT(listening.heard.soundingFrames, mixedFrames);
    } else {
      EXPECT_GE(listening.heard.soundingFrames, mixedFrames * 98 / 100) << "the sound was cut short";
    }
    platform::audio::dispose(sound);
  }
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
  // 10001 plays in all must leave between 2048 and 4096 entries, with the newest kept at the back.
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
