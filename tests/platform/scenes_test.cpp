/*
 * Follows scene changes frame by frame: a change builds the new scene through its registered
 * function, fades it in over the old one, and then lets go of the old group. The fixture registers
 * three scenes that record their builds and touches and hold an object whose death shows when the
 * scene was freed. While a fade runs, touches are swallowed and a further change is dropped. The
 * later tests cover elements left on the stage, builders that fail and a shutdown in the middle of
 * a change.
 */
#include "platform/scenes.h"

#include "platform/input.h"
#include "platform/runtime.h"
#include "platform/system.h"
#include "platform/transition.h"
#include "tests/support/platform.h"

namespace {

using platform::Group;
using platform::GroupPtr;
using platform::TouchEvent;
using platform::TouchPhase;
using PlatformTest = testing_platform::PlatformTest2x;
namespace scenes = platform::scenes;

// A fade takes 1000 ms, which is 30 frames at 30 frames a second.
constexpr int framesPerFade = 30;

// Scenes that count their builds and touches and keep a sentinel, to see what dies when.
class ScenesTest : public PlatformTest {
 protected:
  struct Sentinel {};

  void SetUp() override {
    // The base set-up has to come first, as the groups and registrations below need a running
    // platform.
    PlatformTest::SetUp();
    splash_ = platform::newGroup(nullptr);
    splash_->name = "splash";
    splash_->insert(scenes::view());
    for (const char* name : {"a", "b", "c"}) {
      scenes::registerScene(name, [this, n = std::string(name)] { return build(n); });
    }
  }

  GroupPtr build(const std::string& name) {
    ++builds_[name];
    // Recorded from inside the builder, because the scene must count as loaded while it is still
    // being built.
    loadedDuringBuild_[name] = scenes::isLoaded(name);
    auto group = std::make_shared<Group>();
    group->name = name;
    auto sentinel = std::make_shared<Sentinel>();
    sentinels_[name] = sentinel;
    // The group becomes the only owner once this function returns; the map holds it weakly. The
    // sentinel therefore expires exactly when the group is freed.
    group->keep(sentinel);
    // Centred on (240, 160) and 480x320 in size, so the button covers the whole content area and a
    // tap anywhere in it would count.
    auto button = platform::newRect(group.get(), 240, 160, 480, 320);
    button->name = name + ".button";
    button->setTouchHandler([this, name](const TouchEvent& e) {
      if (e.phase == TouchPhase::began) ++touches_[name];
      return true;
    });
    return group;
  }

  // Returns -1 for a scene that is no longer in the view, which keeps it apart from one that is
  // there but faded to 0.
  float alphaOf(const std::string& name) {
    auto found = platform::findByName(*scenes::view(), name);
    return found ? found->alpha : -1;
  }

  GroupPtr splash_;
  std::map<std::string, int> builds_, touches_;
  std::map<std::string, bool> loadedDuringBuild_;
  std::map<std::string, std::weak_ptr<Sentinel>> sentinels_;
};

TEST_F(ScenesTest, StartUpIsTheCurrentEmptyScene) {
  EXPECT_EQ(scenes::currentName(), "");
  EXPECT_EQ(scenes::currentGroup(), nullptr);
  EXPECT_FALSE(scenes::isChanging());
  EXPECT_FALSE(scenes::isLoaded("a"));
  EXPECT_EQ(scenes::view()->numChildren(), 0u);
}

TEST_F(ScenesTest, FirstChangeFadesInFromNothing) {
  scenes::gotoScene("a");
  EXPECT_EQ(builds_["a"], 1);
  EXPECT_TRUE(scenes::isChanging());
  EXPECT_FLOAT_EQ(alphaOf("a"), 0);
  platform::driver::stepFrames(framesPerFade / 2);
  EXPECT_NEAR(alphaOf("a"), 0.5f, 1e-3);
  platform::driver::stepFrames(framesPerFade / 2);
  EXPECT_FLOAT_EQ(alphaOf("a"), 1);
  EXPECT_FALSE(scenes::isChanging());
  EXPECT_FALSE(platform::input::swallowingTouches());
}

TEST_F(ScenesTest, CrossfadeTimeline) {
  scenes::gotoScene("a", platform::scenes::Effect::none);
  // Held weakly, since a strong reference here would keep the old group alive and defeat the check
  // that it expires.
  std::weak_ptr<Group> oldGroup = scenes::currentGroup();
  scenes::gotoScene("b");
  ASSERT_EQ(scenes::currentName(), "b");

  struct Point {
    int frames;
    float oldAlpha, newAlpha;
  };
  int stepped = 0;
  for (const Point p : {Point{0, 1, 0}, Point{15, 0.5f, 0.5f}, Point{29, 1.0f / 30, 29.0f / 30}}) {
    // Point counts frames from the start of the change, so only the difference is stepped: 0, then
    // 15, then 14.
    platform::driver::stepFrames(p.frames - stepped);
    stepped = p.frames;
    SCOPED_TRACE(p.frames);
    EXPECT_NEAR(alphaOf("a"), p.oldAlpha, 1e-3);
    EXPECT_NEAR(alphaOf("b"), p.newAlpha, 1e-3);
    EXPECT_TRUE(scenes::isChanging());
    EXPECT_TRUE(platform::input::swallowingTouches());
  }
  platform::driver::stepFrames(1);  // 1000 ms
  EXPECT_FALSE(scenes::isChanging());
  EXPECT_FLOAT_EQ(alphaOf("b"), 1);
  // The old scene is taken out of the view and not just left there at alpha 0.
  EXPECT_EQ(alphaOf("a"), -1);
  EXPECT_TRUE(oldGroup.expired());
  EXPECT_TRUE(sentinels_["a"].expired());
  EXPECT_FALSE(sentinels_["b"].expired());
  EXPECT_EQ(scenes::view()->numChildren(), 1u);
}

TEST_F(ScenesTest, TouchesAreSwallowedDuringTheChange) {
  scenes::gotoScene("a");
  platform::driver::stepFrames(10);
  platform::driver::tap(240, 160);
  EXPECT_EQ(touches_["a"], 0);
  // Completes the 30 frames, so the same tap that was lost at frame 10 now reaches the button.
  platform::driver::stepFrames(framesPerFade - 10);
  platform::driver::tap(240, 160);
  EXPECT_EQ(touches_["a"], 1);
}

TEST_F(ScenesTest, AChangeAskedDuringAnotherIsDropped) {
  scenes::gotoScene("a", platform::scenes::Effect::none);
  scenes::gotoScene("b");
  platform::driver::stepFrames(5);
  scenes::gotoScene("c");
  EXPECT_EQ(builds_["c"], 0);
  EXPECT_EQ(scenes::currentName(), "b");
  // 35 frames in all, past the end of the fade. c is still not built, so the request was dropped
  // and not put off until later.
  platform::driver::stepFrames(framesPerFade);
  EXPECT_EQ(scenes::currentName(), "b");
  EXPECT_EQ(builds_["c"], 0);
  scenes::gotoScene("c");  // once the change is over, a new one is taken
  EXPECT_EQ(builds_["c"], 1);
}

TEST_F(ScenesTest, IsLoadedFromTheStartOfTheChangeToItUntilTheEndOfTheChangeAway) {
  scenes::gotoScene("a");
  EXPECT_TRUE(loadedDuringBuild_["a"]);
  platform::driver::stepFrames(framesPerFade);
  EXPECT_TRUE(scenes::isLoaded("a"));
  scenes::gotoScene("b");
  EXPECT_TRUE(scenes::isLoaded("a"));
  EXPECT_TRUE(scenes::isLoaded("b"));
  // On frame 29 the old scene still counts as loaded; the next frame ends the change and unloads
  // it.
  platform::driver::stepFrames(framesPerFade - 1);
  EXPECT_TRUE(scenes::isLoaded("a"));
  platform::driver::stepFrames(1);
  EXPECT_FALSE(scenes::isLoaded("a"));
  EXPECT_TRUE(scenes::isLoaded("b"));
  EXPECT_FALSE(scenes::isLoaded("c"));
  EXPECT_FALSE(scenes::isLoaded(""));
}

TEST_F(ScenesTest, ChangingToTheSceneShownBuildsItAfresh) {
  scenes::gotoScene("a", platform::scenes::Effect::none);
  scenes::gotoScene("a");
  EXPECT_EQ(builds_["a"], 2);
  platform::driver::stepFrames(framesPerFade);
  EXPECT_TRUE(scenes::isLoaded("a"));
  // Both builds carry the name a, so the number of children is what shows that the first has gone.
  EXPECT_EQ(scenes::view()->numChildren(), 1u);
  EXPECT_FALSE(sentinels_["a"].expired());  // the second build's sentinel
}

TEST_F(ScenesTest, NewScenesFrameListenersRunDuringTheFade) {
  int ticks = 0;
  scenes::registerScene("ticking", [&ticks] {
    auto group = std::make_shared<Group>();
    auto id = std::make_shared<platform::runtime::ListenerId>();
    *id = platform::runtime::addFrameListener([&ticks] { ++ticks; });
    return group;
  });
  scenes::gotoScene("ticking");
  platform::driver::stepFrames(10);
  // One tick for each of the 10 frames stepped: the listener runs from the first frame of the fade
  // and does not wait for its end.
  EXPECT_EQ(ticks, 10);
  EXPECT_TRUE(scenes::isChanging());
}

TEST_F(ScenesTest, StrayElementsAreGatheredOnTop) {
  std::weak_ptr<platform::Rect> stray, late;
  scenes::registerScene("messy", [&stray] {
    auto group = std::make_shared<Group>();
    platform::newRect(group.get(), 0, 0, 10, 10)->name = "inside";
    auto r = platform::newRect(nullptr, 0, 0, 10, 10);  // left on the stage
    r->name = "stray";
    stray = r;
    return group;
  });
  // After the builder returns, whatever it left directly on the stage is moved into the new group
  // as its last child, which draws it above the rest.
  scenes::gotoScene("messy");
  GroupPtr messy = scenes::currentGroup();
  ASSERT_FALSE(stray.expired());
  EXPECT_EQ(stray.lock()->parent(), messy.get());
  EXPECT_EQ(messy->children().back(), stray.lock());
  platform::driver::stepFrames(framesPerFade);

  late = platform::newRect(nullptr, 0, 0, 10, 10);  // made while shown, on the stage
  // Leaving a scene gathers once more, so an element made while it was shown goes into the old
  // group and is freed with it.
  scenes::gotoScene("a");
  EXPECT_EQ(late.lock()->parent(), messy.get());
  EXPECT_EQ(messy->children().back(), late.lock());
  // Start-up's group that holds the view is never gathered.
  EXPECT_EQ(splash_->parent(), &platform::stage());
  // The test's own reference must go before the fade ends, or the group and both rectangles in it
  // would stay alive.
  messy.reset();
  platform::driver::stepFrames(framesPerFade);
  EXPECT_TRUE(stray.expired());
  EXPECT_TRUE(late.expired());
  EXPECT_EQ(platform::stage().numChildren(), 1u);
}

TEST_F(ScenesTest, EffectNoneChangesAtOnce) {
  scenes::gotoScene("a", platform::scenes::Effect::none);
  scenes::gotoScene("b", platform::scenes::Effect::none);
  EXPECT_FALSE(scenes::isChanging());
  EXPECT_FALSE(platform::input::swallowingTouches());
  // Without a fade the old scene is freed within the call itself, with no frame stepped.
  EXPECT_TRUE(sentinels_["a"].expired());
  EXPECT_FLOAT_EQ(alphaOf("b"), 1);
}

TEST_F(ScenesTest, TheFadeSurvivesCancellingEveryTransition) {
  scenes::gotoScene("a");
  platform::driver::stepFrames(5);
  // The fade must not depend on the transitions and timers that a game may cancel. If it stopped
  // here, the change would never end and touches would stay swallowed.
  platform::transition::cancelAll();
  platform::timer::cancelAll();
  platform::driver::stepFrames(framesPerFade);
  EXPECT_FALSE(scenes::isChanging());
  EXPECT_FLOAT_EQ(alphaOf("a"), 1);
}

struct FailureCase {
  const char* label;
  bool byBackKey;
};

class SceneFailureTest : public ScenesTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SceneFailureTest, ShowsTheReasonAndEndsTheAppWhenDismissed) {
  scenes::gotoScene("a", platform::scenes::Effect::none);
  // This builder first leaves an element on the stage and then throws, so the failure comes when
  // part of the scene already exists. The scene shown before has to remain the current one.
  scenes::registerScene("broken", []() -> GroupPtr {
    platform::newRect(nullptr, 0, 0, 1, 1);
    throw platform::LoadError("cannot read image puzzle5.jpg");
  });
  scenes::gotoScene("broken");
  ASSERT_TRUE(platform::alert::isShowing());
  EXPECT_NE(platform::alert::current()->message.find("cannot read image puzzle5.jpg"), std::string::npos);
  EXPECT_EQ(scenes::currentName(), "a");
  EXPECT_FALSE(scenes::isChanging());
  EXPECT_FALSE(scenes::isLoaded("broken"));
  EXPECT_FALSE(platform::input::swallowingTouches());
  platform::driver::stepFrames(3);  // the game runs on beneath the alert
  EXPECT_FALSE(platform::system::exitRequested());
  if (GetParam().byBackKey) {
    platform::driver::key("back", platform::input::KeyPhase::down);
  } else {
    const auto bounds = platform::alert::buttonBounds(1);
    // The test stops here if there are no bounds, because the next line dereferences them. It taps
    // the middle of the button, half the size in from its corner.
    ASSERT_TRUE(bounds);
    platform::driver::tap(bounds->x + bounds->width / 2, bounds->y + bounds->height / 2);
  }
  EXPECT_FALSE(platform::alert::isShowing());
  EXPECT_TRUE(platform::system::exitRequested());
}

// The labels become part of the test names, where googletest accepts only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Dismissal, SceneFailureTest,
                         ::testing::Values(FailureCase{"button", false}, FailureCase{"backKey", true}),
                         [](const auto& param) { return std::string(param.param.label); });

TEST_F(ScenesTest, AnUnknownSceneIsAFailureToo) {
  // With no builder to call, the change fails the same way as one that throws: an alert appears,
  // the current scene stays the empty one, and dismissing the alert asks for the exit.
  scenes::gotoScene("nowhere");
  ASSERT_TRUE(platform::alert::isShowing());
  EXPECT_EQ(scenes::currentName(), "");
  platform::alert::press(1);
  EXPECT_TRUE(platform::system::exitRequested());
}

TEST_F(ScenesTest, ShutdownInTheMiddleOfAChangeLeavesNothingBehind) {
  scenes::gotoScene("a", platform::scenes::Effect::none);
  scenes::gotoScene("b");
  platform::driver::stepFrames(7);
  const auto listeners = platform::runtime::frameListenerCount();
  // Neither scene adds a frame listener of its own, so the one counted here belongs to the running
  // change. It must be gone after the restart.
  EXPECT_GE(listeners, 1u);
  platform::shutdown();
  EXPECT_TRUE(sentinels_["a"].expired());
  EXPECT_TRUE(sentinels_["b"].expired());
  start(options());
  EXPECT_EQ(platform::runtime::frameListenerCount(), 0u);
  EXPECT_FALSE(platform::input::swallowingTouches());
  EXPECT_FALSE(scenes::isChanging());
  EXPECT_FALSE(scenes::isRegistered("a"));
  // Runs the new start for the length of a whole fade, so anything left over from the interrupted
  // change would get its chance to run.
  platform::driver::stepFrames(framesPerFade);
}

}  // namespace
