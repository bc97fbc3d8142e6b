/*
 * Runs the real launch on the virtual clock and checks the stage, the play log, the globals and
 * the preferences folder at chosen times. The fixture registers a "title" scene of its own, whose
 * constructor notes in seen_ how the splash, the view and the alert stood when the hand-over asked
 * for it. A test prepares files or device first, calls start(), then moves time on with at(),
 * which counts from the launch.
 */
#include "startup/launch.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "platform/audio.h"
#include "platform/content.h"
#include "platform/runtime.h"
#include "platform/scenes.h"
#include "platform/system.h"
#include "services/settings.h"
#include "startup/rating.h"
#include "startup/splash.h"
#include "tests/startup/headless.h"
#include "text/language.h"

namespace {

namespace driver = platform::driver;
namespace splash = velmora::splash;

// What the title's constructor found when the hand-over asked for it.
struct AtTitle {
  // Turns true when the constructor runs; until then the other fields hold defaults and say
  // nothing about the hand-over.
  bool built = false;
  bool viewInSplash = false;
  bool splashImagesGone = false;
  bool alertUp = false;
  // Also 0 when the splash group is missing altogether.
  std::size_t splashChildren = 0;
  int blinkLoaded = 0;
};

class Launch : public velmora::testing::Headless {
 protected:
  void SetUp() override {
    Headless::SetUp();
    // Registered before start() so that the hand-over can find it. The callback keeps a pointer to
    // the fixture, which is sound because TearDown shuts the platform down before the fixture is
    // destroyed.
    platform::scenes::registerScene("title", [this] {
      seen_.built = true;
      const auto group = splashGroup();
      seen_.viewInSplash = group && platform::scenes::view()->parent() == group.get();
      seen_.splashChildren = group ? group->numChildren() : 0;
      seen_.splashImagesGone = !platform::findByName(platform::stage(), splash::eyesName) &&
                               !platform::findByName(platform::stage(), splash::backgroundName);
      seen_.alertUp = platform::alert::isShowing();
      return platform::newGroup(nullptr);
    });
  }

  void start() {
    velmora::launch();
    // Taken once launch() has returned; at() before start() would measure from 0 instead.
    start_ = platform::runtime::now();
  }
  // Steps to the first display frame at or after ms since the launch.
  void at(double ms) {
    while (platform::runtime::now() - start_ < ms) driver::stepFrames(1);
  }

  // Null both when nothing bears the name and when what bears it is not a group.
  static platform::GroupPtr splashGroup() {
    return std::dynamic_pointer_cast<platform::Group>(
        platform::findByName(platform::stage(), splash::groupName));
  }
  static std::shared_ptr<platform::DisplayObject> element(const char* name) {
    return platform::findByName(platform::stage(), name);
  }
  static int blinks() {
    const auto& log = platform::audio::playLog();
    return static_cast<int>(std::count(log.begin(), log.end(), std::string(splash::blinkSound)));
  }

  AtTitle seen_;
  double start_ = 0;
};

TEST_F(Launch, SplashFadesInThenBlinksTwiceWithTheSound) {
  start();
  // Held as shared pointers from the first moment, so the same objects can be sampled as time
  // passes.
  const auto eyes = element(splash::eyesName);
  const auto closed = element(splash::closedEyesName);
  const auto mouth = element(splash::mouthName);
  const auto background = element(splash::backgroundName);
  ASSERT_TRUE(eyes && closed && mouth && background);
  // The numbers centre the image on a 480 x 320 area: (480 - 693) / 2 = -106.5 and (320 - 360) / 2
  // = -20.
  EXPECT_EQ(background->x, -106.5f);
  EXPECT_EQ(background->y, -20);
  EXPECT_EQ(background->width(), 693);
  EXPECT_EQ(background->height(), 360);

  // Fade: alpha 0 until 500 ms, linear to 1 at 2000 ms (one frame of slack each way).
  struct Sample {
    double ms;
    float alpha;
  };
  // The share of the fade that one frame covers, used as tolerance because at() can stop up to a
  // frame late. At 875 ms the fade is 375 of 1500 ms along, hence 0.25.
  const float frame = static_cast<float>(platform::content::frameMs / splash::fadeMs);
  // Times must rise from sample to sample, since at() cannot go back.
  for (const auto& s : {Sample{0, 0}, Sample{450, 0}, Sample{875, 0.25f}, Sample{1250, 0.5f},
                        Sample{1625, 0.75f}, Sample{2100, 1}, Sample{2650, 1}}) {
    at(s.ms);
    EXPECT_NEAR(eyes->alpha, s.alpha, frame) << s.ms;
    EXPECT_NEAR(mouth->alpha, s.alpha, frame) << s.ms;
    EXPECT_TRUE(eyes->isVisible) << s.ms;
    EXPECT_FALSE(closed->isVisible) << s.ms;
    EXPECT_EQ(blinks(), 0) << s.ms;
  }

  struct Blink {
    double ms;
    bool closedEyes;
    int sounds;
  };
  // The sounds are a running total, so the second blink shows as 2. The samples bracket each
  // change: closed at 2766 and open by 2800, then closed at 3233 and open by 3250.
  for (const auto& b :
       {Blink{2700, true, 1}, Blink{2766, true, 1}, Blink{2800, false, 1}, Blink{3066, false, 1},
        Blink{3100, true, 2}, Blink{3233, true, 2}, Blink{3250, false, 2}, Blink{4400, false, 2}}) {
    at(b.ms);
    EXPECT_EQ(closed->isVisible, b.closedEyes) << b.ms;
    EXPECT_EQ(eyes->isVisible, !b.closedEyes) << b.ms;
    EXPECT_EQ(blinks(), b.sounds) << b.ms;
  }
  // Goes well past the hand-over to show that no third blink follows.
  at(8000);
  EXPECT_EQ(blinks(), 2);
}

TEST_F(Launch, HandsOverAt4500InItsOrder) {
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // launch.
  std::ofstream(prefs() / velmora::rating::fileName) << "2";  // this launch asks for a rating
  start();
  // Read after start(), so the blink sound is in the count and its release shows as one less.
  const auto loadedWithSplash = platform::audio::loadedCount();
  at(4450);
  EXPECT_FALSE(seen_.built);
  EXPECT_TRUE(element(splash::backgroundName));
  EXPECT_FALSE(platform::alert::isShowing());

  // Stops at the first frame due, so the whole hand-over has to happen within that frame.
  at(velmora::handOverMs);
  ASSERT_TRUE(seen_.built);
  EXPECT_TRUE(seen_.viewInSplash) << "the view is placed before the change";
  EXPECT_TRUE(seen_.alertUp) << "the rating step runs before the change";
  EXPECT_TRUE(seen_.splashImagesGone) << "the splash goes before the change";
  EXPECT_EQ(seen_.splashChildren, 1u);
  EXPECT_EQ(platform::audio::loadedCount(), loadedWithSplash - 1) << "the blink sound is released";
  EXPECT_EQ(platform::scenes::currentName(), "title");

  // The title fades in beneath the alert; the splash group stays, holding only the view.
  at(velmora::handOverMs + 1500);
  EXPECT_TRUE(platform::alert::isShowing());
  EXPECT_EQ(platform::alert::current()->title, "Enjoying Velmora?");
  const auto group = splashGroup();
  ASSERT_TRUE(group);
  EXPECT_EQ(group->parent(), &platform::stage());
  ASSERT_EQ(group->numChildren(), 1u);
  EXPECT_EQ(group->child(0), platform::scenes::view());
  EXPECT_TRUE(platform::scenes::isLoaded("title"));
}

TEST_F(Launch, PreparesWhatEveryScreenShares) {
  auto info = platform::system::info();
  info.platformName = "Android";
  info.localeIdentifier = "zh_TW";
  info.localeLanguage = "zh";
  platform::system::setInfo(info);
  velmora::setStoreTarget(velmora::StoreTarget::none);
  // Set to values that launch() has to overwrite, so that the checks below cannot pass on what
  // SetUp left.
  velmora::textfactor = 0;
  velmora::switchscene = true;
  const auto draws = platform::random::drawCount();

  start();

  EXPECT_EQ(text::language, "zh-Hant");
  EXPECT_FALSE(platform::system::diagnosticOutput());
  EXPECT_EQ(velmora::storeTarget(), velmora::buildStoreTarget());
  EXPECT_EQ(velmora::textfactor, 5);
  EXPECT_FALSE(velmora::switchscene);
  EXPECT_EQ(platform::random::drawCount(), draws + 2);
  const auto box = platform::store::open(velmora::settings::boxName);
  EXPECT_EQ(box.number("puzzleplace"), 100);
  EXPECT_EQ(box.number("numberofpieces"), 9);
  // No file yet after start(): the rating step waits for the hand-over, which then writes "1" for
  // a first launch.
  EXPECT_EQ(platform::files::readDocument(velmora::rating::fileName), std::nullopt)
      << "rated at the hand-over";
  at(velmora::handOverMs);
  EXPECT_EQ(platform::files::readDocument(velmora::rating::fileName), "1");
}

TEST_F(Launch, BackPressDuringTheSplashOnlyRaisesThePulse) {
  // On the Apple target the press goes unhandled and the flag stays down, so one value gives both
  // expectations.
  const bool handled = velmora::buildStoreTarget() != velmora::StoreTarget::apple;
  start();
  at(1000);
  EXPECT_EQ(platform::input::dispatchKey({"back", platform::input::KeyPhase::down}), handled);
  EXPECT_EQ(velmora::switchscene, handled);
  EXPECT_FALSE(platform::alert::isShowing());
  // The flag has dropped without a key release by 400 ms after the press.
  at(1400);
  EXPECT_FALSE(velmora::switchscene);
  EXPECT_TRUE(element(splash::eyesName));
  EXPECT_FALSE(seen_.built);
}

TEST_F(Launch, HandOverSurvivesAStateThatCannotBeKept) {
  // A folder under the file's name makes both reading and writing the state fail; the title must
  // still come up.
  std::filesystem::create_directory(prefs() / velmora::rating::fileName);
  start();
  at(velmora::handOverMs + 1200);
  EXPECT_TRUE(seen_.built);
  EXPECT_FALSE(platform::alert::isShowing());
  EXPECT_EQ(platform::scenes::currentName(), "title");
}

}  // namespace
