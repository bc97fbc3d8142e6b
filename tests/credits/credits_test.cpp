// The credits screen driven headless, for every store target.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "credits/credits.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "platform/scenes.h"
#include "platform/system.h"
#include "startup/globals.h"
#include "startup/links.h"

namespace {

using platform::TouchPhase;
namespace driver = platform::driver;

enum class Target { google, apple, amazon, samsung, nook, windows };

void setTarget(Target target) {
  velmora::googleapp = target == Target::google;
  velmora::appleapp = target == Target::apple;
  velmora::amazonapp = target == Target::amazon;
  velmora::samsungapp = target == Target::samsung;
  velmora::nookapp = target == Target::nook;
  velmora::windowsapp = target == Target::windows;
  velmora::otherapp = false;
}

const char* nameOf(Target target) {
  static const char* names[] = {"google", "apple", "amazon", "samsung", "nook", "windows"};
  return names[static_cast<int>(target)];
}

constexpr Target allTargets[] = {Target::google, Target::apple,  Target::amazon,
                                 Target::samsung, Target::nook, Target::windows};

struct Place {
  float x, y;
};
constexpr Place moreApps{245, 135}, moreArt{245, 174}, website{243, 220}, backButton{38, 155};
Place rateControl() { return {253, velmora::nookapp ? 25.0f : 85.0f}; }

class CreditsScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    prefs_ = std::filesystem::temp_directory_path() /
             (std::string("credits-test-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(prefs_);
    platform::init({.headless = true,
                    .windowWidth = 960,
                    .windowHeight = 640,
                    .assetDir = VELMORA_ASSET_DIR,
                    .prefsDir = prefs_,
                    .audio = false});
    velmora::language = "en";
    velmora::textfactor = 5;
    velmora::switchscene = false;
    setTarget(Target::google);
    platform::stage().insert(platform::scenes::view());  // where start-up puts it
    credits::registerCreditsScene();
    platform::scenes::registerScene("title", [this] {
      ++titleAsked_;
      auto group = platform::newGroup(nullptr);
      group->removeSelf();
      return group;
    });
  }

  void TearDown() override {
    platform::shutdown();
    std::filesystem::remove_all(prefs_);
  }

  void enter() {
    platform::system::clearRecords();
    titleAsked_ = 0;
    platform::scenes::gotoScene("credits2", "none");
    driver::stepFrames(10);  // the back button is armed after 300 ms
  }

  void tap(Place p) { driver::tap(p.x, p.y); }

  std::filesystem::path prefs_;
  int titleAsked_ = 0;
};

TEST_F(CreditsScreen, EachControlOpensItsLinkOnEveryTarget) {
  for (Target target : allTargets) {
    setTarget(target);
    enter();
    tap(moreArt);
    tap(website);
    tap(rateControl());
    tap(moreApps);
    std::vector<std::string> expected;
    for (const std::optional<std::string>& link :
         {std::optional(velmora::links::illustratorSite()), std::optional(velmora::links::makersSite()),
          velmora::links::reviewPage(), target == Target::nook ? std::nullopt : velmora::links::makersApps()}) {
      if (link) expected.push_back(*link);
    }
    EXPECT_EQ(platform::system::openedURLs(), expected) << nameOf(target);
    EXPECT_TRUE(platform::system::storePopups().empty()) << nameOf(target);
    EXPECT_EQ(titleAsked_, 0) << nameOf(target);
  }
}

TEST_F(CreditsScreen, NookBannersFadeInAndOpenTheStorePopups) {
  setTarget(Target::nook);
  enter();
  // Before the label acts the banners are transparent and take no touches.
  driver::tap(38, 83);
  EXPECT_TRUE(platform::system::storePopups().empty());

  tap(moreApps);
  driver::stepFrames(9);  // 300 ms into the 600 ms fade
  tap(moreApps);  // again, from where the banners are
  driver::stepFrames(20);
  const std::vector<Place> banners = {{38, 83}, {138, 83}, {238, 83}, {338, 83}, {438, 83}, {458, 160}};
  for (const Place& p : banners) driver::tap(p.x, p.y);
  std::vector<std::string> expected;
  for (int i = 0; i < 6; ++i) expected.push_back(velmora::links::nookProducts().at(static_cast<std::size_t>(i)));
  EXPECT_EQ(platform::system::storePopups(), expected);
  EXPECT_TRUE(platform::system::openedURLs().empty());
}

TEST_F(CreditsScreen, APressActsOnlyWhenReleasedInside) {
  enter();
  // Slid off and released outside: nothing, and the control is back at rest.
  driver::touch(TouchPhase::began, website.x, website.y);
  driver::touch(TouchPhase::moved, website.x, website.y + 60);
  driver::touch(TouchPhase::ended, website.x, website.y + 60);
  EXPECT_TRUE(platform::system::openedURLs().empty());

  // Slid off and back in: it acts.
  driver::touch(TouchPhase::began, website.x, website.y);
  driver::touch(TouchPhase::moved, website.x, website.y + 60);
  driver::touch(TouchPhase::moved, website.x, website.y);
  driver::touch(TouchPhase::ended, website.x, website.y);
  EXPECT_EQ(platform::system::openedURLs().size(), 1u);

  // Begun elsewhere and ended on a control: nothing.
  driver::touch(TouchPhase::began, 240, 300);
  driver::touch(TouchPhase::moved, moreArt.x, moreArt.y);
  driver::touch(TouchPhase::ended, moreArt.x, moreArt.y);
  EXPECT_EQ(platform::system::openedURLs().size(), 1u);
}

TEST_F(CreditsScreen, BackButtonAndBackKeyLeaveOnce) {
  enter();
  tap(backButton);
  velmora::switchscene = true;  // a back press within the 200 ms
  driver::stepFrames(3);
  velmora::switchscene = false;
  EXPECT_EQ(titleAsked_, 0);
  driver::stepFrames(4);
  EXPECT_EQ(titleAsked_, 1);
  driver::stepFrames(40);
  EXPECT_EQ(titleAsked_, 1);
}

TEST_F(CreditsScreen, TheBackKeyWhileAControlIsHeldLeavesAndTheControlIsDead) {
  enter();
  driver::touch(TouchPhase::began, moreArt.x, moreArt.y);
  velmora::switchscene = true;
  driver::stepFrames(1);
  velmora::switchscene = false;
  driver::touch(TouchPhase::ended, moreArt.x, moreArt.y);
  EXPECT_TRUE(platform::system::openedURLs().empty());
  driver::stepFrames(7);
  EXPECT_EQ(titleAsked_, 1);
}

TEST_F(CreditsScreen, LeavingDuringTheBannerFadeStopsIt) {
  setTarget(Target::nook);
  enter();
  tap(moreApps);
  driver::stepFrames(6);
  tap(backButton);
  auto group = platform::scenes::currentGroup();
  std::vector<float> alphas;
  for (const auto& child : group->children()) {
    if (auto* image = dynamic_cast<const platform::Image*>(child.get()); image && image->file().find("pic2") != std::string::npos) {
      alphas.push_back(image->alpha);
    }
  }
  driver::stepFrames(5);
  std::size_t i = 0;
  for (const auto& child : group->children()) {
    if (auto* image = dynamic_cast<const platform::Image*>(child.get()); image && image->file().find("pic2") != std::string::npos) {
      EXPECT_FLOAT_EQ(image->alpha, alphas.at(i++));
      EXPECT_GT(image->alpha, 0);
      EXPECT_LT(image->alpha, 1);
    }
  }
  EXPECT_EQ(i, 6u);
}

TEST_F(CreditsScreen, ACancelledPressReturnsTheControlToRest) {
  enter();
  driver::touch(TouchPhase::began, website.x, website.y);
  driver::windowFocusLost();
  // Nothing on the screen stays dimmed.
  for (const auto& child : platform::scenes::currentGroup()->children()) EXPECT_NE(child->alpha, 0.5f);
  driver::touch(TouchPhase::ended, website.x, website.y);
  EXPECT_TRUE(platform::system::openedURLs().empty());
}

}  // namespace
