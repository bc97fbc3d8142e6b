// The credits screen driven headless, for every store target.

#include "credits/credits.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/platform.h"
#include "platform/scenes.h"
#include "platform/system.h"
#include "services/globals.h"
#include "services/links.h"
#include "tests/support/game.h"
#include "tests/support/tree.h"
#include "text/language.h"
#include "text/translations.h"

namespace {

using platform::TouchPhase;
namespace driver = platform::driver;

using Target = velmora::StoreTarget;

// The enum's integer value is the index, so this list must follow the order and the count of
// StoreTarget.
const char* nameOf(Target target) {
  static const char* names[] = {"google", "apple", "amazon", "samsung", "nook", "windows"};
  return names[static_cast<int>(target)];
}

constexpr Target allTargets[] = {Target::google,  Target::apple, Target::amazon,
                                 Target::samsung, Target::nook,  Target::windows};

struct Place {
  float x, y;
};
constexpr Place moreApps{245, 135}, moreArt{245, 174}, website{243, 220}, backButton{38, 155};
// A function rather than a constant, because nookapp is read at each call. Call it after the store
// target has been set, or the tap lands at the other target's height.
Place rateControl() {
  return {253, velmora::nookapp ? 25.0f : 85.0f};
}

// The scene's element showing this text, or this image file, or null.
platform::DisplayObject* findText(const std::string& text) {
  return velmora::testing::find(*platform::scenes::currentGroup(), text);
}
platform::DisplayObject* findImage(const std::string& file) {
  return velmora::testing::find(*platform::scenes::currentGroup(), file);
}

// The order is fixed by this list, not by the scene. An entry is null when the scene shows no
// image of that name.
std::vector<platform::DisplayObject*> nookBanners() {
  std::vector<platform::DisplayObject*> banners;
  for (const char* file :
       {"ad1pic2.png", "ad3pic2.png", "ad5pic2.png", "ad6pic2.png", "ad7pic2.png", "ad8pic2.png"}) {
    banners.push_back(findImage(file));
  }
  return banners;
}

// Each test gets a fresh fixture, with the screens started in SetUp and shut down in TearDown. The
// scratch directory and the counter are members, so they outlive the shutdown and the scene
// callback that captures this.
class CreditsScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes gtest skip the test body, so no test runs without a directory for
    // its preferences.
    ASSERT_FALSE(prefs_.path().empty());
    velmora::testing::startScreens(velmora::testing::gameOptions(prefs_.path()));
    credits::registerCreditsScene();
    // A stub title scene: it counts how often it is built, which is how the tests see that the
    // credits screen was left, and hands back an empty group.
    platform::scenes::registerScene("title", [this] {
      ++titleAsked_;
      auto group = platform::newGroup(nullptr);
      group->removeSelf();
      return group;
    });
  }

  void TearDown() override { platform::shutdown(); }

  // Clearing the records and the counter lets a test call this once per target or language and
  // judge each round alone. A frame is a thirtieth of a second, so 10 frames are 333 ms, just past
  // the arming time.
  void enter() {
    platform::system::clearRecords();
    titleAsked_ = 0;
    platform::scenes::gotoScene("credits2", platform::scenes::Effect::none);
    driver::stepFrames(10);  // the back button is armed after 300 ms
  }

  void tap(Place p) { driver::tap(p.x, p.y); }

  velmora::testing::ScratchDir prefs_{"screens"};
  int titleAsked_ = 0;
};

TEST_F(CreditsScreen, EachControlOpensItsLinkOnEveryTarget) {
  for (Target target : allTargets) {
    velmora::setStoreTarget(target);
    enter();
    tap(moreArt);
    tap(website);
    tap(rateControl());
    tap(moreApps);
    // The expected list follows the order of the taps above, since the records are compared as a
    // sequence. A target without a review page or an apps page has an empty optional, and its tap
    // must then open nothing. On nook the more-apps label shows the banners instead of opening a
    // link.
    std::vector<std::string> expected;
    for (const std::optional<std::string>& link :
         {std::optional(velmora::links::illustratorSite()), std::optional(velmora::links::makersSite()),
          velmora::links::reviewPage(),
          target == Target::nook ? std::nullopt : velmora::links::makersApps()}) {
      if (link) expected.push_back(*link);
    }
    EXPECT_EQ(platform::system::openedURLs(), expected) << nameOf(target);
    EXPECT_TRUE(platform::system::storePopups().empty()) << nameOf(target);
    EXPECT_EQ(titleAsked_, 0) << nameOf(target);
  }
}

TEST_F(CreditsScreen, NookBannersFadeInAndOpenTheStorePopups) {
  velmora::setStoreTarget(Target::nook);
  enter();
  // Before the label acts the banners are transparent and take no touches.
  driver::tap(38, 83);
  EXPECT_TRUE(platform::system::storePopups().empty());

  tap(moreApps);
  // The label is tapped again in mid-fade to show that a second tap neither breaks the fade nor
  // makes a banner answer twice. The 20 frames that follow are 667 ms, enough for a whole new
  // fade.
  driver::stepFrames(9);  // 300 ms into the 600 ms fade
  tap(moreApps);          // again, from where the banners are
  driver::stepFrames(20);
  // Five banners stand in a row 100 apart and the sixth sits below at the right. They are tapped
  // in the order of nookProducts, so a banner wired to its neighbour's product fails the
  // comparison.
  const std::vector<Place> banners = {{38, 83}, {138, 83}, {238, 83}, {338, 83}, {438, 83}, {458, 160}};
  for (const Place& p : banners) driver::tap(p.x, p.y);
  std::vector<std::string> expected;
  for (int i = 0; i < 6; ++i)
    expected.push_back(velmora::links::nookProducts().at(static_cast<std::size_t>(i)));
  EXPECT_EQ(platform::system::storePopups(), expected);
  EXPECT_TRUE(platform::system::openedURLs().empty());
}

// Three gestures run on one screen without clearing the records between them, so the last check
// expects the count to stay at the 1 left by the second gesture.
TEST_F(CreditsScreen, APressActsOnlyWhenReleasedInside) {
  enter();
  // Slid off and released outside: nothing, and the control is back at rest.
  driver::touch(TouchPhase::began, website.x, website.y);
  driver::touch(TouchPhase::moved, website.x, website.y + 60);
  driver::touch(TouchPhase::ended, website.x, website.y + 60);
  EXPECT_TRUE(platform::system::openedURLs().empty());
  // A held control is dimmed, so an alpha of 1 shows that sliding off and letting go restored it.
  EXPECT_FLOAT_EQ(findText("Visit our website for support or suggestions")->alpha, 1);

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

// The button starts a 200 ms wait before the title scene is asked for. The back key is held for 3
// frames (100 ms) inside that wait and must neither shorten it nor start a second departure. Four
// more frames make 233 ms, when the title has been asked for once, and the last 40 frames leave
// time for a stray second request to show.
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
  // The flag stands for a back key press and is raised for a single frame while the finger is
  // still down. The release comes after the departure has begun, so the control must not open its
  // link.
  velmora::switchscene = true;
  driver::stepFrames(1);
  velmora::switchscene = false;
  driver::touch(TouchPhase::ended, moreArt.x, moreArt.y);
  EXPECT_TRUE(platform::system::openedURLs().empty());
  driver::stepFrames(7);
  EXPECT_EQ(titleAsked_, 1);
}

TEST_F(CreditsScreen, LeavingDuringTheBannerFadeStopsIt) {
  velmora::setStoreTarget(Target::nook);
  enter();
  tap(moreApps);
  // 6 frames are 200 ms of the 600 ms fade, so the banners are about a third visible when the back
  // button is tapped.
  driver::stepFrames(6);
  tap(backButton);
  auto group = platform::scenes::currentGroup();
  // The alphas are stored in child order and compared by the same walk below, so both loops must
  // pick the same images.
  std::vector<float> alphas;
  for (const auto& child : group->children()) {
    if (auto* image = dynamic_cast<const platform::Image*>(child.get());
        image && image->file().find("pic2") != std::string::npos) {
      alphas.push_back(image->alpha);
    }
  }
  // 5 frames are 167 ms, short of the 200 ms after which the title is asked for, so the credits
  // screen still stands while a fade left running would have moved the alphas.
  driver::stepFrames(5);
  std::size_t i = 0;
  for (const auto& child : group->children()) {
    if (auto* image = dynamic_cast<const platform::Image*>(child.get());
        image && image->file().find("pic2") != std::string::npos) {
      EXPECT_FLOAT_EQ(image->alpha, alphas.at(i++));
      // Strictly between 0 and 1 proves that the fade was caught midway. A fade that had not begun
      // or was already over would pass the equality check as well.
      EXPECT_GT(image->alpha, 0);
      EXPECT_LT(image->alpha, 1);
    }
  }
  // Without this count the test would pass if no banner were found.
  EXPECT_EQ(i, 6u);
}

// Losing the window focus ends the touch without a release. The control must go back to full alpha
// from the pressed value of 0.5, and the late release must find no press to complete.
TEST_F(CreditsScreen, ACancelledPressReturnsTheControlToRest) {
  enter();
  driver::touch(TouchPhase::began, website.x, website.y);
  driver::windowFocusLost();
  // Nothing on the screen stays dimmed.
  for (const auto& child : platform::scenes::currentGroup()->children()) EXPECT_NE(child->alpha, 0.5f);
  driver::touch(TouchPhase::ended, website.x, website.y);
  EXPECT_TRUE(platform::system::openedURLs().empty());
}

TEST_F(CreditsScreen, ANookReFadeStartsFromThePresentAlpha) {
  velmora::setStoreTarget(Target::nook);
  enter();
  tap(moreApps);
  driver::stepFrames(9);  // 300 of 600 ms
  for (auto* banner : nookBanners()) EXPECT_NEAR(banner->alpha, 0.5f, 1e-4f);
  tap(moreApps);
  // The second fade takes a fresh 600 ms from the present alpha, so half of it gives 0.5 + 0.5 *
  // 0.5 = 0.75. A restart from 0 would give 0.5 here, and the first fade running on would give 1.
  driver::stepFrames(9);  // halfway from 0.5
  for (auto* banner : nookBanners()) EXPECT_NEAR(banner->alpha, 0.75f, 1e-4f);
  driver::stepFrames(9);
  for (auto* banner : nookBanners()) EXPECT_FLOAT_EQ(banner->alpha, 1);
  tap(moreApps);  // shown banners stay shown
  driver::stepFrames(1);
  for (auto* banner : nookBanners()) EXPECT_FLOAT_EQ(banner->alpha, 1);
}

// The banners are in the group on every target, but elsewhere than on nook they must stay
// transparent and carry no touch handler, even 1000 ms after the more-apps tap.
TEST_F(CreditsScreen, OffNookTheBannersAreNeitherShownNorWired) {
  for (Target target : allTargets) {
    if (target == Target::nook) continue;
    velmora::setStoreTarget(target);
    enter();
    tap(moreApps);
    driver::stepFrames(30);
    for (auto* banner : nookBanners()) {
      EXPECT_FLOAT_EQ(banner->alpha, 0) << nameOf(target);
      EXPECT_FALSE(banner->hasTouchHandler()) << nameOf(target);
      driver::tap(banner->x, banner->y);
    }
    EXPECT_TRUE(platform::system::storePopups().empty()) << nameOf(target);
  }
}

TEST_F(CreditsScreen, ControlsAreTestedOnTheirUnscaledSize) {
  struct Case {
    const char* what;
    Target target;
    Place centre;
    float reach;  // how far right of the centre the release is
    bool acts;
  };
  // A banner is drawn 84 wide but tested 105 wide; the English rate image 337.25 but tested 355.
  for (const Case& c : {Case{"banner on its edge", Target::nook, {38, 83}, 52.5f, true},
                        Case{"banner just beyond", Target::nook, {38, 83}, 53, false},
                        Case{"rate image on its edge", Target::google, {253, 85}, 177.5f, true},
                        Case{"rate image just beyond", Target::google, {253, 85}, 178, false}}) {
    velmora::setStoreTarget(c.target);
    enter();
    if (c.target == Target::nook) {
      tap(moreApps);
      driver::stepFrames(20);
    }
    driver::touch(TouchPhase::began, c.centre.x, c.centre.y);
    driver::touch(TouchPhase::moved, c.centre.x + c.reach, c.centre.y);
    driver::touch(TouchPhase::ended, c.centre.x + c.reach, c.centre.y);
    // A banner opens a store popup and the rate image opens a URL, so the sum serves both kinds of
    // case.
    const std::size_t opened = platform::system::openedURLs().size() + platform::system::storePopups().size();
    EXPECT_EQ(opened, c.acts ? 1u : 0u) << c.what;
  }
}

// This test goes to the scene itself because enter() would step past the arming time.
TEST_F(CreditsScreen, TheBackButtonAnswersOnlyFrom300msAfterTheBuild) {
  platform::system::clearRecords();
  platform::scenes::gotoScene("credits2", platform::scenes::Effect::none);
  driver::stepFrames(8);  // 267 ms
  tap(backButton);
  // 333 ms is longer than the 200 ms departure, so an early tap that had been accepted would show
  // in the counter.
  driver::stepFrames(10);
  EXPECT_EQ(titleAsked_, 0);
  EXPECT_FLOAT_EQ(findImage("backbutton.png")->alpha, 1);
  tap(backButton);
  EXPECT_FLOAT_EQ(findImage("backbutton.png")->alpha, 0.5f) << "it stays dimmed while the screen goes";
  driver::stepFrames(5);
  EXPECT_EQ(titleAsked_, 0);
  driver::stepFrames(2);  // 200 ms
  EXPECT_EQ(titleAsked_, 1);
}

TEST_F(CreditsScreen, ElementsStandWhereTheLanguageAndTheTargetPutThem) {
  struct Case {
    const char* language;
    Target target;
    float moreAppsSize, rateSize, websiteSize;  // rate size 0: the English image
    float rateY, backY;
  };
  for (const Case& c :
       {Case{"en", Target::google, 22, 0, 22, 85, 155}, Case{"en", Target::nook, 22, 0, 22, 25, 154},
        Case{"ja", Target::google, 18, 24, 15, 85, 155}, Case{"ja", Target::nook, 18, 24, 15, 25, 154},
        Case{"ru", Target::apple, 16, 18, 13, 85, 155}}) {
    // The language and the target must be set before enter(), because the screen is built from
    // them.
    text::setLanguage(c.language);
    velmora::setStoreTarget(c.target);
    enter();
    const auto& children = platform::scenes::currentGroup()->children();
    // Nine fixed elements, six banners and the back button make 16. The fixed indices below rely
    // on this, so a wrong count ends the test here.
    ASSERT_EQ(children.size(), 16u);
    // Bottom to top: background, banner panel, second credit line, full-credits line, more-art
    // label, website label, rate control, first credit line, more-apps label, banners, back button.
    EXPECT_EQ(children[0].get(), findImage("titlepage.jpg"));
    EXPECT_EQ(children[1].get(), findImage("morebanners.png"));
    // A reference cast throws when the child is not a text, so a changed stacking order fails the
    // test rather than reading the wrong element.
    auto& moreAppsLabel = dynamic_cast<platform::Text&>(*children[8]);
    EXPECT_FLOAT_EQ(moreAppsLabel.size(), c.moreAppsSize) << c.language;
    EXPECT_FLOAT_EQ(moreAppsLabel.y, 135) << c.language;
    EXPECT_FLOAT_EQ(dynamic_cast<platform::Text&>(*children[4]).y, 174) << c.language;
    EXPECT_FLOAT_EQ(dynamic_cast<platform::Text&>(*children[5]).size(), c.websiteSize) << c.language;
    const auto& rate = *children[6];
    EXPECT_FLOAT_EQ(rate.y, c.rateY) << c.language;
    if (c.rateSize == 0) {
      EXPECT_EQ(&rate, findImage("ratebutton.png"));
      EXPECT_FLOAT_EQ(rate.xScale, 0.95f);
    } else {
      EXPECT_FLOAT_EQ(dynamic_cast<const platform::Text&>(rate).size(), c.rateSize) << c.language;
    }
    for (int line : {2, 3, 7}) EXPECT_FLOAT_EQ(dynamic_cast<platform::Text&>(*children[line]).size(), 16);
    EXPECT_EQ(children[15].get(), findImage("backbutton.png"));
    EXPECT_FLOAT_EQ(children[15]->y, c.backY) << c.language;
  }
}

TEST_F(CreditsScreen, EveryTextStaysOnTheScreenInEveryLanguage) {
  for (const std::string& code : text::languageCodes()) {
    if (code == "pt-PT") continue;  // never chosen
    text::setLanguage(code);
    enter();
    for (const auto& child : platform::scenes::currentGroup()->children()) {
      const auto* line = dynamic_cast<const platform::Text*>(child.get());
      if (!line) continue;
      // The x of a line is its middle, so half the width is taken to each side and must stay
      // within 0 to 480.
      EXPECT_GE(line->x - line->width() / 2, 0) << code << ": " << line->text();
      EXPECT_LE(line->x + line->width() / 2, 480) << code << ": " << line->text();
    }
  }
}

}  // namespace
