// The game as the desktop runs it: start-up, the splash, the hand-over to the title screen
// this build has, and the back key's way out of the app.

#include <cstdlib>

#include "platform/runtime.h"
#include "platform/scenes.h"
#include "platform/system.h"
#include "startup/launch.h"
#include "startup/splash.h"
#include "tests/startup/headless.h"

namespace {

namespace driver = platform::driver;

class Game : public velmora::testing::Headless {
 protected:
  void SetUp() override {
    Headless::SetUp();
    velmora::registerScenes();
    velmora::launch();
    start_ = platform::runtime::now();
  }
  void at(double ms) {
    while (platform::runtime::now() - start_ < ms) driver::stepFrames(1);
  }
  // Screenshots for a reviewer, when asked for.
  static void shot(const char* name) {
    if (const char* dir = std::getenv("VELMORA_SHOTS")) driver::screenshot(std::filesystem::path(dir) / name);
  }
  double start_ = 0;
};

TEST_F(Game, HasATitleAndACreditsScreen) {
  EXPECT_TRUE(platform::scenes::isRegistered("title"));
  EXPECT_TRUE(platform::scenes::isRegistered("credits2"));
}

TEST_F(Game, SplashThenTitleThenBackKeyLeavesTheApp) {
  at(2500);
  shot("splash.png");
  EXPECT_TRUE(platform::findByName(platform::stage(), velmora::splash::eyesName));
  at(velmora::handOverMs + platform::scenes::crossfadeMs + 200);
  shot("title.png");
  ASSERT_EQ(platform::scenes::currentName(), "title");
  ASSERT_FALSE(platform::scenes::isChanging());
  ASSERT_FALSE(platform::alert::isShowing()) << "no rating alert on a first launch";

  if (velmora::appleapp) {
    // The platform keeps the back key on this target: no alert, no pulse.
    EXPECT_FALSE(platform::input::dispatchKey({"back", platform::input::KeyPhase::down}));
    EXPECT_FALSE(platform::alert::isShowing());
    EXPECT_FALSE(velmora::switchscene);
    return;
  }
  driver::key("back", platform::input::KeyPhase::down);
  driver::key("back", platform::input::KeyPhase::up);
  driver::stepFrames(1);
  shot("leave.png");
  const auto* shown = platform::alert::current();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->title, "Exit App");

  platform::alert::press(1);  // "NO"
  driver::stepFrames(2);
  EXPECT_FALSE(platform::system::exitRequested());
  EXPECT_EQ(platform::scenes::currentName(), "title");

  driver::key("back", platform::input::KeyPhase::down);
  driver::key("back", platform::input::KeyPhase::up);
  platform::alert::press(2);  // "YES"
  EXPECT_TRUE(platform::system::exitRequested());
}

}  // namespace
