/*
 * Checks how a press of the back key is answered: with the leave alert while the title is loaded,
 * with a short pulse of switchscene otherwise, and by the platform alone for the Apple target. The
 * fixture registers empty scenes and sets the key up; the tests then load scenes, send key events
 * and step frames by hand, so the timing is exact. What they read back is switchscene, the alert
 * count and the exit request.
 */
#include "startup/backkey.h"

#include "platform/runtime.h"
#include "platform/scenes.h"
#include "platform/system.h"
#include "tests/startup/headless.h"

namespace {

using platform::input::KeyEvent;
using platform::input::KeyPhase;
namespace driver = platform::driver;

// Scenes that build nothing: the back key only asks whether the title's module is loaded.
class BackKey : public velmora::testing::Headless {
 protected:
  void SetUp() override {
    Headless::SetUp();
    for (const char* name : {"title", "puzzle1", "credits2"}) {
      platform::scenes::registerScene(name, [] { return platform::newGroup(nullptr); });
    }
    velmora::setUpBackKey();
  }

  // Returns whether the app took the key; false leaves it to the platform.
  static bool pressBack() { return platform::input::dispatchKey({"back", KeyPhase::down}); }
  static void releaseBack() { platform::input::dispatchKey({"back", KeyPhase::up}); }

  // A back press where the title is loaded: the leave-the-app alert, and no pulse.
  static void expectLeaveAlert() {
    const auto before = platform::alert::count();
    EXPECT_TRUE(pressBack());
    releaseBack();
    // Compared with the count before the press, as one test calls this several times and the count
    // keeps growing.
    ASSERT_EQ(platform::alert::count(), before + 1);
    const auto* shown = platform::alert::current();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->title, "Exit App");
    EXPECT_EQ(shown->message, "Would you like to leave the app?");
    EXPECT_EQ(shown->buttons, (std::vector<std::string>{"NO", "YES"}));
    EXPECT_FALSE(velmora::switchscene);
    platform::alert::press(1);  // "NO": nothing changes
    EXPECT_FALSE(platform::system::exitRequested());
  }

  // A back press elsewhere: the pulse for 350 ms (the 11th frame after the press is past it).
  static void expectPulse() {
    const auto before = platform::alert::count();
    EXPECT_TRUE(pressBack());
    releaseBack();
    EXPECT_EQ(platform::alert::count(), before);
    EXPECT_TRUE(velmora::switchscene);
    // Ten frames at 30 a second are about 333 ms, so the pulse is still up; the next frame makes
    // 367 ms.
    driver::stepFrames(10);
    EXPECT_TRUE(velmora::switchscene);
    driver::stepFrames(1);
    EXPECT_FALSE(velmora::switchscene);
  }
};

TEST_F(BackKey, AnswersByTheMomentOfThePress) {
  SCOPED_TRACE("splash: nothing is loaded yet");
  expectPulse();

  platform::scenes::gotoScene("title");
  {
    SCOPED_TRACE("change to the title");
    expectLeaveAlert();
  }
  driver::stepMs(platform::scenes::crossfadeMs + 100);
  {
    SCOPED_TRACE("title shown");
    expectLeaveAlert();
  }

  platform::scenes::gotoScene("puzzle1");
  // 500 ms stops inside the crossfade, with the title still loaded; the full crossfade stepped
  // below then carries past its end.
  driver::stepMs(500);
  {
    SCOPED_TRACE("change to a puzzle: the title stays loaded until its end");
    expectLeaveAlert();
  }
  driver::stepMs(platform::scenes::crossfadeMs);
  ASSERT_FALSE(platform::scenes::isLoaded("title"));
  {
    SCOPED_TRACE("puzzle shown");
    expectPulse();
  }

  platform::scenes::gotoScene("title");
  {
    SCOPED_TRACE("change back to the title");
    expectLeaveAlert();
  }
  // No frame has been stepped since gotoScene, so the current name changes at the start of the
  // crossfade, not at its end.
  EXPECT_EQ(platform::scenes::currentName(), "title");
}

TEST_F(BackKey, SecondPressSoonAfterIsClearedByTheFirstTimer) {
  ASSERT_TRUE(pressBack());
  driver::stepFrames(5);
  // This press comes at frame 5 and its own timer would run out at frame 16, yet the flag falls at
  // frame 11 with the first timer, because a press does not restart or cancel an earlier one.
  ASSERT_TRUE(pressBack());
  driver::stepFrames(5);
  EXPECT_TRUE(velmora::switchscene);
  driver::stepFrames(1);  // the first press's timer
  EXPECT_FALSE(velmora::switchscene);
  driver::stepFrames(5);  // past the second press's timer: nothing raises it again
  EXPECT_FALSE(velmora::switchscene);
  EXPECT_EQ(platform::timer::pendingCount(), 0u);
}

TEST_F(BackKey, EveryPressOnTheTitleShowsAnotherAlert) {
  // Without an effect the title is loaded at once, so no frames need stepping.
  platform::scenes::gotoScene("title", platform::scenes::Effect::none);
  const KeyEvent back{"back", KeyPhase::down};
  EXPECT_TRUE(velmora::onKeyEvent(back));
  EXPECT_TRUE(velmora::onKeyEvent(back));
  EXPECT_EQ(platform::alert::count(), 2u);
}

TEST_F(BackKey, OtherKeysAndPhasesKeepThePlatformsHandling) {
  for (const auto& [name, phase] : std::vector<std::pair<std::string, KeyPhase>>{{"back", KeyPhase::up},
                                                                                 {"volumeup", KeyPhase::down},
                                                                                 {"volumedown", KeyPhase::up},
                                                                                 {"a", KeyPhase::down}}) {
    EXPECT_FALSE(velmora::onKeyEvent({name, phase})) << name;
  }
  EXPECT_FALSE(velmora::switchscene);
  EXPECT_EQ(platform::alert::count(), 0u);
}

TEST_F(BackKey, LeaveAlertEndsTheAppOnlyOnYes) {
  // Buttons count from 1 in the order NO, YES, so only 2 may end the app.
  for (const int button : {0, 1}) {
    velmora::onLeaveAlert(button);
    EXPECT_FALSE(platform::system::exitRequested()) << button;
  }
  platform::scenes::gotoScene("title", platform::scenes::Effect::none);
  ASSERT_TRUE(pressBack());
  platform::alert::press(2);
  EXPECT_TRUE(platform::system::exitRequested());
}

TEST_F(BackKey, AppleLeavesTheKeyToThePlatform) {
  velmora::setStoreTarget(velmora::StoreTarget::apple);
  // The fixture has already set the key up for the default target, so this second call has to undo
  // that and not just skip its work.
  velmora::setUpBackKey();
  EXPECT_FALSE(pressBack());
  driver::stepFrames(1);
  EXPECT_FALSE(velmora::switchscene);
  platform::scenes::gotoScene("title", platform::scenes::Effect::none);
  EXPECT_FALSE(pressBack());
  EXPECT_EQ(platform::alert::count(), 0u);
}

TEST_F(BackKey, SetUpLowersTheSignalFirst) {
  velmora::switchscene = true;
  velmora::setUpBackKey();
  EXPECT_FALSE(velmora::switchscene);
}

}  // namespace
