// The title screen driven headless: strip, taps, drags, holds, banner and settings panel.

#include "title/title.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/display.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "platform/runtime.h"
#include "platform/scenes.h"
#include "platform/store.h"
#include "platform/system.h"
#include "services/globals.h"
#include "services/links.h"
#include "services/settings.h"
#include "tests/support/frame.h"
#include "tests/support/game.h"
#include "tests/support/tree.h"
#include "text/language.h"
#include "text/translations.h"

namespace {

using platform::TouchPhase;
namespace driver = platform::driver;

using Target = velmora::StoreTarget;

using velmora::testing::find;
using velmora::testing::plainFile;

// Runs the real title scene on a headless platform, with a scratch preferences directory and stubs
// in place of the scenes it opens. Tests write the settings box, enter the title, send touches and
// step frames by hand, then read the display tree, the box and opened_. Game time moves only
// through stepFrames, at about 33.3 ms a frame, so delays and holds can be checked to the frame.
class TitleScreen : public ::testing::Test {
 protected:
  // The box is written after the platform has started, because the store is reached through it.
  // Tests that need another strip place write the box again before they enter the title, which
  // reads it on the way in.
  void SetUp() override {
    ASSERT_FALSE(prefs_.path().empty());
    startPlatform();
    writeBox(100, true);
  }

  // Also used by relaunch(), so all scenes are registered anew on each start. prefs_ is the same
  // directory both times, which is how saved settings survive a relaunch within a test.
  void startPlatform() {
    velmora::testing::startScreens(velmora::testing::gameOptions(prefs_.path()));
    title::registerTitleScene();
    for (int n = 1; n <= 12; ++n) registerStub("puzzle" + std::to_string(n));
    registerStub("credits2");
  }

  // The app ends and is opened again: start-up's own step prepares the settings box.
  void relaunch() {
    // The shutdown comes first, so references to elements taken before a relaunch must not be used
    // after it.
    platform::shutdown();
    startPlatform();
    velmora::settings::storeDefaults();
  }

  // Runs before the fixture's members are destroyed, so the stub scenes, which captured this, are
  // not called on a dead fixture.
  void TearDown() override { platform::shutdown(); }

  // Writes the complete box, so that nothing left by an earlier step of the same test remains in
  // these six values. puzzleplace is the x of thumbnail 1, and adsactive3 true means the banner is
  // shown.
  void writeBox(double puzzleplace, bool adsactive3, int pieces = 9) {
    auto box = platform::store::open("settings");
    box.store("puzzleplace", puzzleplace);
    box.store("adsactive3", adsactive3);
    box.store("numberofpieces", static_cast<double>(pieces));
    box.store("backhelp", true);
    box.store("outline", true);
    box.store("margin", 40.0);
    ASSERT_TRUE(box.save());
  }

  // A stand-in for the scenes the title opens: it records its name and the piece count it reads.
  void registerStub(const std::string& name) {
    // The piece count is read at the moment the scene is built, so piecesRead_ tells what a puzzle
    // would find in the box when the title hands over. 0 means no count was stored.
    platform::scenes::registerScene(name, [this, name] {
      opened_.push_back(name);
      piecesRead_ = platform::store::open("settings").number("numberofpieces").value_or(0);
      auto group = platform::newGroup(nullptr);
      group->removeSelf();
      return group;
    });
  }

  // Enters the title and waits out the 300 ms arming.
  void enter() {
    // Ten frames are about 333 ms, just past the arming. Eight would be 267 ms, and touches would
    // still be ignored.
    platform::scenes::gotoScene("title", platform::scenes::Effect::none);
    driver::stepFrames(10);
  }

  const platform::Group& scene() const { return *platform::scenes::currentGroup(); }
  // Looks in the current scene on each call, counting nth from the bottom among equal matches. A
  // missing element throws, which ends the test instead of dereferencing null. The reference lasts
  // no longer than the scene it came from.
  platform::DisplayObject& element(const std::string& what, int nth = 0) {
    auto* found = find(scene(), what, nth);
    if (!found) throw std::runtime_error("no element " + what);
    return *found;
  }
  // Thumbnail 1 stands for the whole strip: its x is the value stored as puzzleplace, and
  // thumbnail n stands 200 x (n - 1) to its right.
  float firstThumbnailX() { return element("puz1.jpg").x; }
  double storedNumber(const std::string& key) {
    // -1 stands for a number that is missing from the box, so an expected place or count cannot be
    // met by an absent one.
    return platform::store::open("settings").number(key).value_or(-1);
  }

  // Sends the touch down, then each move, and lifts at the last point reached, or at the start
  // when there are no moves. With release false the touch stays down and the caller must end or
  // cancel it.
  void drag(float x0, float y0, std::initializer_list<std::pair<float, float>> moves, bool release = true) {
    driver::touch(TouchPhase::began, x0, y0);
    float x = x0, y = y0;
    for (auto [mx, my] : moves) {
      x = mx;
      y = my;
      driver::touch(TouchPhase::moved, x, y);
    }
    if (release) driver::touch(TouchPhase::ended, x, y);
  }

  // Holds a point for a number of display frames.
  void hold(float x, float y, int frames) {
    // The finger is still down on return, so the caller decides how the touch ends. A hold
    // completes on its 101st frame: 100 leaves it one short and 101 completes it.
    driver::touch(TouchPhase::began, x, y);
    driver::stepFrames(frames);
  }

  velmora::testing::ScratchDir prefs_{"screens"};
  std::vector<std::string> opened_;
  double piecesRead_ = 0;
};

// The cases run on one screen, each starting where the one before left the strip. -1790 - 25 gives
// -1815, which is refused and leaves -1790; -24 gives -1814; a further -1 would reach -1815 and is
// refused; +100 gives -1714. A refused move leaves the strip where it was, not at the bound.
TEST_F(TitleScreen, StripMovesOnlyWithinItsBoundsAndNeverClamps) {
  writeBox(-1790, true);
  enter();
  struct Case {
    float by;
    float expected;
  };
  // From -1790: a move reaching -1815 is dropped whole; one short of it goes through.
  for (const Case& c : {Case{-25, -1790}, Case{-24, -1814}, Case{-1, -1814}, Case{100, -1714}}) {
    // On the one thumbnail on screen; cancelled, so that a short move is not a tap.
    const float last = element("puz12.jpg").x;
    // Thumbnail 12 stands 2200 right of thumbnail 1, so at x 410 when the strip is at -1790. Its
    // place is read again for each case because the strip moves between them.
    drag(last, 161, {{last + c.by, 161}}, false);
    driver::touch(TouchPhase::cancelled, last + c.by, 161);
    EXPECT_FLOAT_EQ(firstThumbnailX(), c.expected) << "move by " << c.by;
    driver::stepFrames(5);
  }
  // The spacing never changes.
  EXPECT_FLOAT_EQ(element("puz12.jpg").x - firstThumbnailX(), 2200);
}

// A move of +30 would take the strip from 100 to 130 and is dropped, while -40 takes it to 60.
// Both drags travel 10 or more sideways, so neither release counts as a tap on thumbnail 1.
TEST_F(TitleScreen, AtLaunchTheStripRefusesADragToTheRight) {
  enter();
  drag(100, 161, {{130, 161}});
  EXPECT_FLOAT_EQ(firstThumbnailX(), 100);
  drag(100, 161, {{60, 161}});
  EXPECT_FLOAT_EQ(firstThumbnailX(), 60);
}

TEST_F(TitleScreen, ATapOpensItsPuzzleAndOnlyHorizontalDistanceCounts) {
  struct Case {
    const char* what;
    std::vector<std::pair<float, float>> moves;
    bool opens;
  };
  // What counts is the sideways distance between touch-down and lift, and it must be under 10.
  // "Away and back" strays 60 but lifts 5 from the start, so it opens; "far down" moves 69
  // vertically and 0 sideways, so it opens too.
  const std::vector<Case> cases = {
      {"still", {}, true},
      {"9.5 to the right", {{309.5f, 161}}, true},
      {"9.5 to the left", {{290.5f, 161}}, true},
      {"exactly 10 to the right", {{310, 161}}, false},
      {"far down, no sideways", {{300, 230}}, true},
      {"away and back", {{360, 161}, {305, 161}}, true},
  };
  for (const Case& c : cases) {
    opened_.clear();
    // An opened puzzle stores the strip's place, which a move to the left may have shifted.
    // Writing 100 again puts thumbnail 2 back at x 300, where the next case touches.
    writeBox(100, true);
    enter();
    driver::touch(TouchPhase::began, 300, 161);  // thumbnail 2
    float x = 300, y = 161;
    for (auto [mx, my] : c.moves) {
      x = mx;
      y = my;
      driver::touch(TouchPhase::moved, x, y);
    }
    driver::touch(TouchPhase::ended, x, y);
    driver::stepFrames(10);
    const bool opened = !opened_.empty() && opened_.front() == "puzzle2";
    EXPECT_EQ(opened, c.opens) << c.what;
    // Only a press that opened nothing must return to full opacity; after a tap the thumbnail
    // stays dimmed while the scene changes.
    if (!c.opens) {
      EXPECT_FLOAT_EQ(element("puz2.jpg").alpha, 1) << c.what;
    }
    driver::stepFrames(40);  // the change of scene runs out
  }
}

TEST_F(TitleScreen, ATapOpensThePuzzle100msLaterWithTheStripStored) {
  enter();
  drag(100, 161, {{40, 161}});  // thumbnail 1 to x 40
  driver::tap(240, 161);        // thumbnail 2 now stands at 240
  EXPECT_FLOAT_EQ(element("puz2.jpg").alpha, 0.5f);
  // Two frames fall short of the 100 ms delay, and two more make about 133 ms, past it. The place
  // stored is 40, where the drag left the strip, not the 100 it was entered with.
  driver::stepFrames(2);  // 66 ms
  EXPECT_TRUE(opened_.empty());
  driver::stepFrames(2);
  ASSERT_EQ(opened_, std::vector<std::string>{"puzzle2"});
  EXPECT_DOUBLE_EQ(storedNumber("puzzleplace"), 40);
}

TEST_F(TitleScreen, BackgroundDragMovesTheStripAQuarterFurtherThanTheFinger) {
  writeBox(-500, true);
  enter();
  drag(240, 60, {{200, 60}, {180, 60}});
  // The finger travels 40 and then 20 to the left, 60 in all, which moves the strip by 75, from
  // -500 to -575.
  EXPECT_FLOAT_EQ(firstThumbnailX(), -500 - 1.25f * 60);
  // Released over a thumbnail, a background drag opens nothing.
  drag(240, 60, {{element("puz4.jpg").x, 161}});
  driver::stepFrames(10);
  EXPECT_TRUE(opened_.empty());
}

// gotoScene is called directly because enter() would wait out the arming. The ten frames after the
// touches carry the clock past 300 ms, which shows that early touches are dropped and not kept for
// later.
TEST_F(TitleScreen, TouchesInTheFirst300msDoNothing) {
  platform::scenes::gotoScene("title", platform::scenes::Effect::none);
  driver::stepFrames(8);  // 267 ms
  driver::tap(100, 161);
  drag(240, 60, {{100, 60}});
  driver::stepFrames(10);
  EXPECT_TRUE(opened_.empty());
  EXPECT_FLOAT_EQ(firstThumbnailX(), 100);
}

TEST_F(TitleScreen, RestackKeepsTheDrawingOrderWithTheLetteringOnTop) {
  enter();
  const auto& children = scene().children();
  // The full order is 6 elements, 12 thumbnails and 25 more above them, 43 in all. That puts
  // thumbnail 1 at index 6 and thumbnail 12 at index 17. The ASSERT guards the indexing below.
  ASSERT_GE(children.size(), 43u);
  auto fileOf = [](const platform::DisplayObject& e) { return plainFile(e); };
  // rfind(prefix, 0) == 0 is true only when the name starts with the prefix.
  EXPECT_EQ(fileOf(*children.front()).rfind("titlepage", 0), 0u);
  EXPECT_EQ(fileOf(*children.back()).rfind("spacesprites/titletext", 0), 0u);
  EXPECT_EQ(fileOf(*children[children.size() - 2]).rfind("cancelbutton", 0), 0u);
  EXPECT_EQ(fileOf(*children[6]).rfind("puz1.jpg", 0), 0u);
  EXPECT_EQ(fileOf(*children[17]).rfind("puz12.jpg", 0), 0u);
}

TEST_F(TitleScreen, TheParentsGateOpensTheCreditsOnThe101stFrame) {
  enter();
  // After 100 frames the gate must still be closed; the single frame that follows completes the
  // hold.
  hold(407, 278, 100);
  EXPECT_TRUE(opened_.empty());
  driver::stepFrames(1);
  ASSERT_EQ(opened_, std::vector<std::string>{"credits2"});
}

TEST_F(TitleScreen, AHoldStopsWhenTheFingerSlidesOffOrLifts) {
  enter();
  // 80 right of the centre is inside the drawn circle but outside its 155-wide bounds.
  hold(407, 278, 50);
  // Half of 155 is 77.5, so 80 to the right is outside. The dimming ends at once, on the move
  // itself, with no frame stepped.
  driver::touch(TouchPhase::moved, 487, 278);
  EXPECT_FLOAT_EQ(element("parentscircle.png").alpha, 1);
  driver::touch(TouchPhase::moved, 407, 278);  // back inside: dims, does not resume
  // 120 frames are more than a full hold needs, so a count that had resumed or restarted would
  // have opened the credits by now.
  driver::stepFrames(120);
  EXPECT_TRUE(opened_.empty());
  driver::touch(TouchPhase::ended, 407, 278);

  // A finger lifted far away without a move first ends the hold too.
  hold(407, 278, 50);
  // The release arrives far from the gate, yet it must still reach the hold and end it, because
  // the touch began there.
  driver::touch(TouchPhase::ended, 100, 20);
  driver::stepFrames(120);
  EXPECT_TRUE(opened_.empty());
}

TEST_F(TitleScreen, ThePictureHoldOpensThePromotedAppByTarget) {
  for (Target target :
       {Target::google, Target::apple, Target::amazon, Target::samsung, Target::nook, Target::windows}) {
    velmora::setStoreTarget(target);
    // The record of opened links belongs to the platform, not the scene. Without clearing it the
    // count of 1 below would fail from the second target on.
    platform::system::clearRecords();
    enter();
    driver::stepFrames(20);  // the banner has faded in
    hold(253, 275, 101);
    driver::touch(TouchPhase::ended, 253, 275);
    // Three outcomes: google opens the sister product, nook opens nothing, and the other four open
    // the maker's apps.
    const std::optional<std::string> expected = target == Target::google ? velmora::links::sisterProduct()
                                                : target == Target::nook ? std::nullopt
                                                                         : velmora::links::makersApps();
    if (expected) {
      ASSERT_EQ(platform::system::openedURLs().size(), 1u);
      EXPECT_EQ(platform::system::openedURLs().front(), *expected);
    } else {
      EXPECT_TRUE(platform::system::openedURLs().empty());
    }
    EXPECT_TRUE(opened_.empty());
    platform::scenes::gotoScene("title", platform::scenes::Effect::none);
    driver::stepFrames(1);
  }
}

TEST_F(TitleScreen, TheCloseHoldRemovesTheBannerForGood) {
  enter();
  driver::stepFrames(20);
  // The close button needs the same 101-frame hold as the gate. The setting is written when the
  // hold completes, before the banner has finished fading.
  hold(74, 242, 101);
  driver::touch(TouchPhase::ended, 74, 242);
  EXPECT_EQ(platform::store::open("settings").boolean("adsactive3"), std::optional<bool>(false));

  // Touched again while it fades out, the banner neither comes back nor opens anything.
  driver::stepFrames(3);
  // The two taps land on the picture and on the close button while both are still partly visible.
  driver::tap(253, 275);
  driver::tap(74, 242);
  driver::stepFrames(30);
  EXPECT_FLOAT_EQ(element("ad1pic.jpg").alpha, 0);
  EXPECT_FLOAT_EQ(element("cancelbutton.png").alpha, 0);
  EXPECT_TRUE(platform::system::openedURLs().empty());

  platform::scenes::gotoScene("title", platform::scenes::Effect::none);
  driver::stepFrames(10);
  // Without the banner the title uses another layout: the gate moves from x 407 to 185 and the
  // settings button from 35 to 320.
  EXPECT_FLOAT_EQ(element("parentscircle.png").x, 185);
  EXPECT_FLOAT_EQ(element("parentscircle.png").y, 278);
  EXPECT_FLOAT_EQ(element("settingsbutton.png").x, 320);
  EXPECT_FLOAT_EQ(element("settingsbutton.png").y, 270);
}

TEST_F(TitleScreen, ThePanelCyclesThePieceCountAndWritesOnlyOnSave) {
  enter();
  driver::tap(35, 270);  // settings button
  driver::stepFrames(20);
  EXPECT_FLOAT_EQ(element("puz1.jpg").alpha, 0);
  // Starting from 9, six taps go through the cycle 9, 12, 16, 20, 24 and wrap past 24 to 9 and on
  // to 12. After each tap the box must still say 9, as the choice lives only in the panel.
  for (int expected : {12, 16, 20, 24, 9, 12}) {
    driver::tap(83, 150);
    EXPECT_EQ(dynamic_cast<platform::Text&>(element(std::to_string(expected))).text(),
              std::to_string(expected));
    // Two elements draw 12outline.png. The lookup returns the lower one, which belongs to the
    // piece tile; the upper belongs to the outline tile.
    EXPECT_FLOAT_EQ(element(std::to_string(expected) + "outline.png").alpha, 1);
    EXPECT_DOUBLE_EQ(storedNumber("numberofpieces"), 9) << "stored but not written yet";
  }
  driver::tap(240, 150);  // background tile: off
  driver::tap(34, 269);   // save arrow
  EXPECT_DOUBLE_EQ(storedNumber("numberofpieces"), 12);
  EXPECT_EQ(platform::store::open("settings").boolean("backhelp"), std::optional<bool>(false));

  // A tile touched while the panel fades out changes nothing.
  driver::tap(83, 150);
  // Had the tap on the fading tile counted, the choice would have moved from 12 to 16. The puzzle
  // opened below must read 12. The wait lets the thumbnails come back before one is tapped.
  driver::stepFrames(30);
  driver::tap(element("puz1.jpg").x, 161);
  driver::stepFrames(10);
  ASSERT_EQ(opened_, std::vector<std::string>{"puzzle1"});
  EXPECT_DOUBLE_EQ(piecesRead_, 12);
}

// The panel's outline pictures are read only once a press on the settings button begins: the
// idle title holds none of their pixels, and the panel's first frame shows them as it does
// when they had long been ready, even after a tap within one frame.
TEST_F(TitleScreen, ThePanelsOutlinesAreReadWhenAPressOnItsButtonBegins) {
  // The elements are looked up on each call, since a new scene or a relaunch replaces them.
  const auto outlines = [this] {
    std::vector<platform::Image*> found;
    for (int count : {9, 12, 16, 20, 24})
      found.push_back(dynamic_cast<platform::Image*>(&element(std::to_string(count) + "outline.png")));
    return found;
  };
  // Returns the pixels of the panel's first frame. With heldFirst the finger stays down until the
  // outlines are decoded; otherwise press and release come with no frame between them.
  const auto firstPanelFrame = [&](bool heldFirst) {
    enter();
    driver::stepFrames(30);  // the banner has faded in
    if (heldFirst) {
      for (auto* outline : outlines()) EXPECT_TRUE(outline->texture()->pending()) << outline->file();
      driver::touch(TouchPhase::began, 35, 270);
      // Frames give them their pixels as the workers finish: real time, not the game's.
      const auto ready = [&] {
        const auto all = outlines();
        return std::none_of(all.begin(), all.end(), [](auto* o) { return o->texture()->pending(); });
      };
      // Decoding runs on worker threads, so the loop waits in real time, up to 400 x 5 ms or about
      // two seconds, and steps a frame each time so that finished images are taken over. The panel
      // opens only on release, so the number of frames spent here does not affect the picture.
      for (int i = 0; i < 400 && !ready(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        driver::stepFrames(1);
      }
      EXPECT_TRUE(ready()) << "the press decoded nothing";
      driver::touch(TouchPhase::ended, 35, 270);
    } else {
      driver::tap(35, 270);
    }
    driver::stepFrames(1);
    return velmora::testing::drawnFrame().rgba;
  };
  const auto held = firstPanelFrame(true);
  // The first run has already decoded the outlines. Starting the platform again makes the second
  // run begin without them, which is the case to compare.
  relaunch();
  EXPECT_TRUE(firstPanelFrame(false) == held);
}

// Closed, the panel lets go of its pictures once it has faded out, and opened again it has
// those it shows on its first frame.
TEST_F(TitleScreen, AClosedPanelLetsGoOfItsPicturesUntilItOpensAgain) {
  const auto pictures = [this](std::vector<const char*> files) {
    std::vector<platform::Image*> found;
    for (const char* file : files) found.push_back(dynamic_cast<platform::Image*>(&element(file)));
    return found;
  };
  const std::vector<const char*> shown = {"9outline.png", "arrowwhite.png", "puz2set.jpg", "blankpuz.jpg"};
  auto all = shown;
  // With 9 pieces chosen the 24 outline is not among the pictures shown, so nothing is asked of it
  // while the panel is open. Once closed, it must be without pixels like the rest.
  all.push_back("24outline.png");
  enter();
  driver::stepFrames(30);  // the banner has faded in
  driver::tap(35, 270);    // settings button
  driver::stepFrames(30);
  // The returned pixels are not needed; the draw is made so that the textures are judged after a
  // real frame has used them.
  velmora::testing::drawnFrame();
  for (auto* picture : pictures(shown)) EXPECT_FALSE(picture->texture()->pending()) << picture->file();
  driver::tap(34, 269);  // save arrow
  // Ten frames after the save the panel is still fading, so its pictures must be kept. Twenty more
  // see the fade finished and the pictures released.
  driver::stepFrames(10);
  velmora::testing::drawnFrame();
  for (auto* picture : pictures(shown))
    EXPECT_FALSE(picture->texture()->pending()) << "gone while fading out";
  driver::stepFrames(20);
  velmora::testing::drawnFrame();  // drawn faded out, they stay so
  for (auto* picture : pictures(all)) EXPECT_TRUE(picture->texture()->pending()) << picture->file();
  driver::tap(35, 270);
  // Only one frame passes between the tap and the draw, so the pictures must be back for the first
  // frame of the reopened panel.
  driver::stepFrames(1);
  velmora::testing::drawnFrame();
  for (auto* picture : pictures(shown)) EXPECT_FALSE(picture->texture()->pending()) << picture->file();
}

TEST_F(TitleScreen, ACancelledThumbnailPressReturnsToRest) {
  enter();
  driver::touch(TouchPhase::began, 100, 161);
  // Losing the window's focus cancels the touch: the thumbnail regains full opacity and the press
  // must not count as a tap.
  driver::windowFocusLost();
  EXPECT_FLOAT_EQ(element("puz1.jpg").alpha, 1);
  driver::stepFrames(10);
  EXPECT_TRUE(opened_.empty());

  // An alert that comes up during the press takes the rest of the touch.
  driver::touch(TouchPhase::began, 100, 161);
  // The move and release after this are only 4 sideways from the start, so they would open puzzle
  // 1 if they reached the thumbnail.
  platform::alert::show("Exit App", "Would you like to leave the app?", {"NO", "YES"}, [](int) {});
  driver::touch(TouchPhase::moved, 104, 161);
  driver::touch(TouchPhase::ended, 104, 161);
  platform::alert::dismiss();
  EXPECT_FLOAT_EQ(element("puz1.jpg").alpha, 1);
  driver::stepFrames(10);
  EXPECT_TRUE(opened_.empty());
}

TEST_F(TitleScreen, PanelLabelsFollowTheLanguage) {
  struct Case {
    const char* language;
    float countX, piecesX, backgroundLabelX, backgroundValueX, settingsLineSize;
  };
  // In Arabic the values stand left of their labels; Russian labels are smaller and moved.
  for (const Case& c : {Case{"en", 38, 68, 224, 300, 12}, Case{"ar", 38, 73, 260, 210, 12},
                        Case{"ru", 20, 43, 214, 276, 11}}) {
    // Set before entering, because the title's labels get their texts and places when the scene is
    // built.
    text::setLanguage(c.language);
    enter();
    const auto& count = element("9");
    EXPECT_FLOAT_EQ(count.x, c.countX) << c.language;
    EXPECT_FLOAT_EQ(count.anchorX, 0) << c.language;
    EXPECT_FLOAT_EQ(element(text::tr("Pieces")).x, c.piecesX) << c.language;
    EXPECT_FLOAT_EQ(element(text::tr("Pieces")).anchorX, 0) << c.language;
    EXPECT_FLOAT_EQ(element(text::tr("Background:")).x, c.backgroundLabelX) << c.language;
    // Both tiles start at "On", so two labels carry this text. The lookup returns the lower one,
    // the background tile's value.
    EXPECT_FLOAT_EQ(element(text::tr("On")).x, c.backgroundValueX) << c.language;
    EXPECT_FLOAT_EQ(element(text::tr("On")).y, 220) << c.language;
    // The two-line label: "Settings" on the label's y, "Puzzle" one step (12) above it.
    const platform::Group* label = nullptr;
    // The settings label has no file or text to search by, so it is recognised as the group with
    // exactly two children.
    for (const auto& child : scene().children()) {
      if (auto* group = dynamic_cast<const platform::Group*>(child.get());
          group && group->numChildren() == 2) {
        label = group;
      }
    }
    ASSERT_NE(label, nullptr);
    // English places the label at 270 + 35 = 305, the other languages tried here at 297.
    EXPECT_FLOAT_EQ(label->y, 270 + (std::string(c.language) == "en" ? 35 : 27)) << c.language;
    EXPECT_FLOAT_EQ(label->child(0)->y, -12) << c.language;
    EXPECT_FLOAT_EQ(label->child(1)->y, 0) << c.language;
    EXPECT_FLOAT_EQ(dynamic_cast<const platform::Text&>(*label->child(1)).size(), c.settingsLineSize)
        << c.language;
    platform::scenes::gotoScene("title", platform::scenes::Effect::none);
    driver::stepFrames(1);
  }
}

TEST_F(TitleScreen, WithoutAStoreThereIsNoGateAndTheButtonStandsMidScreen) {
  velmora::setStoreTarget(Target::none);
  enter();
  EXPECT_FALSE(element("parentscircle.png").isVisible);
  EXPECT_FLOAT_EQ(element("settingsbutton.png").x, 240);
  EXPECT_FLOAT_EQ(element("arrowwhite.png").x, 240);
  // Without a banner the gate's place is x 185. Holding there for 150 frames, well past 101, must
  // do nothing while the gate is invisible.
  hold(185, 278, 150);
  EXPECT_TRUE(opened_.empty());
  EXPECT_FLOAT_EQ(element("ad1pic.jpg").alpha, 0);
}

// What each element of the scene group is, bottom to top: its image file, its text, or
// "group" for the two-line settings label.
std::vector<std::string> describe(const platform::Group& group) {
  // Text and groups are tested first; what remains is named by its image file, or by an empty
  // string if it is no image.
  std::vector<std::string> names;
  for (const auto& child : group.children()) {
    if (const auto* label = dynamic_cast<const platform::Text*>(child.get())) {
      names.push_back(label->text());
    } else if (dynamic_cast<const platform::Group*>(child.get())) {
      names.emplace_back("group");
    } else {
      names.push_back(plainFile(*child));
    }
  }
  return names;
}

std::vector<std::string> drawingOrder() {
  // Holds for English, a store with a banner, 9 pieces and both tiles on. Some names occur twice,
  // and their order decides which one element() finds: the first "Hold for 3 seconds" is the
  // gate's hint, the second the picture's.
  std::vector<std::string> order = {"titlepage.jpg", "plain-banner.png",  "ad1-en.png",
                                    "ad1pic.jpg",    "parentscircle.png", "parents-button-en.png"};
  for (int n = 1; n <= 12; ++n) order.push_back("puz" + std::to_string(n) + ".jpg");
  order.insert(order.end(), {"settingsbutton.png",
                             "puz2set.jpg",
                             "blankpuz.jpg",
                             "blankpuz.jpg",
                             "9outline.png",
                             "12outline.png",
                             "16outline.png",
                             "20outline.png",
                             "24outline.png",
                             "puz2set.jpg",
                             "12outline.png",
                             "Hold for 3 seconds",
                             "group",
                             "Save",
                             "Hold for 3 seconds",
                             "Hold to remove notices",
                             "On",
                             "On",
                             "Pieces",
                             "9",
                             "Background:",
                             "Outline:",
                             "arrowwhite.png",
                             "cancelbutton.png",
                             "spacesprites/titletext.png"});
  return order;
}

TEST_F(TitleScreen, TheRestackLoopRestoresTheWholeDrawingOrder) {
  platform::scenes::gotoScene("title", platform::scenes::Effect::none);
  // Before the arming: the constructor's order, with the two banner hints above the close button.
  std::vector<std::string> built = drawingOrder();
  // Indexes 32 and 33 are the two banner hints. They are taken out and put back just before the
  // last entry, the lettering, which places them above the close button.
  built.erase(built.begin() + 32, built.begin() + 34);
  built.insert(built.end() - 1, {"Hold for 3 seconds", "Hold to remove notices"});
  EXPECT_EQ(describe(scene()), built);

  driver::stepFrames(10);
  EXPECT_EQ(describe(scene()), drawingOrder());
  // Whatever raises an element, the next frame puts everything back; the background stays lowest.
  scene().child(0)->toFront();
  // Raising the background has shifted the rest down by one, so child 7 is now puz3.jpg, which
  // stood at index 8.
  scene().child(7)->toFront();
  driver::stepFrames(1);
  EXPECT_EQ(describe(scene()), drawingOrder());
}

TEST_F(TitleScreen, TheStripComesBackWhereItWasLeftAndEachLaunchStartsItAt100) {
  enter();
  drag(100, 161, {{60, 161}});  // thumbnail 1 to x 60
  driver::tap(260, 161);        // thumbnail 2
  driver::stepFrames(40);       // 100 ms, then the cross-fade
  ASSERT_EQ(opened_, std::vector<std::string>{"puzzle2"});
  enter();  // back from the puzzle
  EXPECT_FLOAT_EQ(firstThumbnailX(), 60);

  // The parents gate stores the place as well, on the way to the credits and back.
  drag(240, 60, {{200, 60}});  // background: 1.25 x 40
  // The background drag of 40 to the left moves the strip by 50, from 60 to 10, and the completed
  // hold stores that place.
  hold(407, 278, 101);
  ASSERT_EQ(opened_.back(), "credits2");
  driver::stepFrames(40);
  enter();
  EXPECT_FLOAT_EQ(firstThumbnailX(), 10);

  // The next launch starts at 100 again; the panel's choices stay.
  driver::tap(35, 270);
  driver::stepFrames(20);
  driver::tap(83, 150);  // 12 pieces
  driver::tap(34, 269);  // saved
  // The start-up step run by relaunch() sets the strip's place back to 100 but leaves the saved
  // piece count alone.
  relaunch();
  enter();
  EXPECT_FLOAT_EQ(firstThumbnailX(), 100);
  EXPECT_DOUBLE_EQ(storedNumber("numberofpieces"), 12);
}

TEST_F(TitleScreen, ARemovedBannerStaysRemovedAfterTheAppIsOpenedAgain) {
  enter();
  driver::stepFrames(20);
  hold(74, 242, 101);
  driver::touch(TouchPhase::ended, 74, 242);
  // The start-up step must leave a stored adsactive3 of false as it is, or the banner would return
  // on each launch.
  relaunch();
  enter();
  driver::stepFrames(30);
  EXPECT_FLOAT_EQ(element("ad1pic.jpg").alpha, 0);
  EXPECT_FLOAT_EQ(element("parentscircle.png").x, 185);
  EXPECT_FLOAT_EQ(element("settingsbutton.png").x, 320);
  EXPECT_FLOAT_EQ(element("arrowwhite.png").x, 319);
  EXPECT_FLOAT_EQ(element("arrowwhite.png").y, 269);
}

TEST_F(TitleScreen, TheGateDropsItsHoldWhenTheFingerSlidesOffAndCountsAfreshOnTheNextTouch) {
  enter();
  // These references are held across many steps, which works only while the same scene is up. They
  // are not used after the last hold opens the credits.
  auto& circle = element("parentscircle.png");
  auto& label = element("parents-button-en.png");
  auto& hint = element("Hold for 3 seconds");  // the parents hint, below the picture hint
  ASSERT_FLOAT_EQ(hint.x, 409);
  ASSERT_FLOAT_EQ(hint.y, 236);
  hold(407, 278, 50);
  EXPECT_FLOAT_EQ(circle.alpha, 0.5f);
  EXPECT_FLOAT_EQ(label.alpha, 0.5f);
  EXPECT_FLOAT_EQ(hint.alpha, 1);
  // The bounds are the unscaled 155 x 77, edges included: 38.5 above the centre is inside.
  driver::touch(TouchPhase::moved, 407, 239.5f);
  // 278 - 38.5 = 239.5 lies exactly on the edge and still counts as inside. At 239, half a unit
  // further, the hold is dropped.
  EXPECT_FLOAT_EQ(circle.alpha, 0.5f);
  driver::touch(TouchPhase::moved, 407, 239);
  EXPECT_FLOAT_EQ(circle.alpha, 1);
  EXPECT_FLOAT_EQ(label.alpha, 1);
  driver::stepFrames(3);  // the hint fades out over 100 ms
  EXPECT_FLOAT_EQ(hint.alpha, 0);
  driver::touch(TouchPhase::moved, 407, 278);
  // Coming back inside dims the gate again although no hold is running, so the dimming does not
  // prove that a hold is being counted.
  EXPECT_FLOAT_EQ(circle.alpha, 0.5f);
  driver::stepFrames(120);
  EXPECT_TRUE(opened_.empty()) << "moving back in does not resume the hold";
  driver::touch(TouchPhase::ended, 407, 278);
  EXPECT_FLOAT_EQ(circle.alpha, 1);

  // A new touch starts from zero: the 50 frames held earlier do not shorten it, and it again takes
  // 101.
  hold(407, 278, 100);
  EXPECT_TRUE(opened_.empty());
  driver::stepFrames(1);
  EXPECT_EQ(opened_, std::vector<std::string>{"credits2"});
}

TEST_F(TitleScreen, AHoldWhoseTouchIsTakenAwayNeverCompletesByItself) {
  struct Case {
    const char* what;
    float x, y;
    bool byAlert;  // else the system cancels the touch
  };
  for (const Case& c : {Case{"gate, cancelled", 407, 278, false}, Case{"gate, alert", 407, 278, true},
                        Case{"picture, cancelled", 253, 275, false}, Case{"picture, alert", 253, 275, true},
                        Case{"close, cancelled", 74, 242, false}, Case{"close, alert", 74, 242, true}}) {
    platform::system::clearRecords();
    // Puts the banner setting back to true, so a case that wrongly removed the banner cannot
    // affect the next one.
    writeBox(100, true);
    enter();
    driver::stepFrames(20);
    // About half a hold. If its counting went on after the touch was taken away, the 120 frames
    // below would carry it past 101.
    hold(c.x, c.y, 50);
    if (c.byAlert) {
      // A modal alert takes every touch from here on, the finger's release too.
      platform::alert::show("Exit App", "Would you like to leave the app?", {"NO", "YES"}, [](int) {});
      // The alert swallows this release, so the held control never receives an end to its touch
      // and must notice the loss in another way.
      driver::touch(TouchPhase::ended, c.x, c.y);
      driver::stepFrames(2);
      platform::alert::dismiss();
    } else {
      driver::windowFocusLost();
    }
    driver::stepFrames(120);
    EXPECT_TRUE(opened_.empty()) << c.what;
    EXPECT_TRUE(platform::system::openedURLs().empty()) << c.what;
    EXPECT_EQ(platform::store::open("settings").boolean("adsactive3"), std::optional<bool>(true)) << c.what;
    EXPECT_FLOAT_EQ(element("ad1pic.jpg").alpha, 1) << c.what;
  }
}

TEST_F(TitleScreen, BannerHoldsCountInOneStepThatGoesWithTheHoldAndTheScreenLeavesNoListener) {
  // Taken before the title is entered, as the base for the counts below and for the final check
  // that the title has left nothing behind.
  const std::size_t before = platform::runtime::frameListenerCount();
  enter();
  driver::stepFrames(20);
  const std::size_t armed = platform::runtime::frameListenerCount();
  EXPECT_EQ(armed, before + 2) << "the gate step and the restack loop";
  hold(253, 275, 10);
  driver::touch(TouchPhase::moved, 253, 270);
  driver::stepFrames(1);
  // A hold on the banner adds one listener, and moving within the picture adds no second one.
  EXPECT_EQ(platform::runtime::frameListenerCount(), armed + 1);
  driver::touch(TouchPhase::moved, 400, 275);  // off: the hold and its step go
  EXPECT_EQ(platform::runtime::frameListenerCount(), armed);
  driver::touch(TouchPhase::ended, 400, 275);
  hold(74, 242, 10);
  driver::touch(TouchPhase::ended, 74, 242);
  EXPECT_EQ(platform::runtime::frameListenerCount(), armed);

  driver::tap(100, 161);
  // Checked right after the tap, with no frame stepped: the listeners go as soon as a puzzle is
  // chosen, not when the scene changes 100 ms later.
  EXPECT_EQ(platform::runtime::frameListenerCount(), before);
}

TEST_F(TitleScreen, AfterAPictureHoldTheFingerDragsTheStripFromWhereItIsNow) {
  writeBox(-500, true);
  enter();
  driver::stepFrames(20);
  hold(253, 275, 101);
  ASSERT_EQ(platform::system::openedURLs().size(), 1u);
  // The picture lets go of the touch; the background takes it up without a jump.
  driver::touch(TouchPhase::moved, 263, 275);
  // The first move after the hold only gives the background its starting point, 263, so the strip
  // stays at -500. The next move of 10 shifts it by 12.5, to -487.5.
  EXPECT_FLOAT_EQ(firstThumbnailX(), -500);
  driver::touch(TouchPhase::moved, 273, 275);
  EXPECT_FLOAT_EQ(firstThumbnailX(), -487.5f);
  driver::touch(TouchPhase::ended, 273, 275);

  // The banner stays, and every completed hold opens the link again.
  hold(253, 275, 101);
  driver::touch(TouchPhase::ended, 253, 275);
  EXPECT_EQ(platform::system::openedURLs().size(), 2u);
}

TEST_F(TitleScreen, EveryStoreTargetHasItsLayout) {
  struct Case {
    Target target;
    const char* name;
    bool banner;
    float circleX, buttonX, arrowX, labelX;
  };
  // The six stores share one layout. Without a store the banner and gate are absent, and the
  // settings button, arrow and "Save" stand at x 240.
  for (const Case& c : {Case{Target::google, "google", true, 407, 35, 34, 34},
                        Case{Target::apple, "apple", true, 407, 35, 34, 34},
                        Case{Target::amazon, "amazon", true, 407, 35, 34, 34},
                        Case{Target::samsung, "samsung", true, 407, 35, 34, 34},
                        Case{Target::nook, "nook", true, 407, 35, 34, 34},
                        Case{Target::windows, "windows", true, 407, 35, 34, 34},
                        Case{Target::none, "none", false, 185, 240, 240, 240}}) {
    velmora::setStoreTarget(c.target);
    enter();
    driver::stepFrames(20);  // the banner's fade-in is over
    // The banner's parts are hidden by their opacity, the gate's by isVisible, so each is checked
    // by its own property.
    EXPECT_FLOAT_EQ(element("ad1pic.jpg").alpha, c.banner ? 1 : 0) << c.name;
    EXPECT_FLOAT_EQ(element("cancelbutton.png").alpha, c.banner ? 1 : 0) << c.name;
    EXPECT_EQ(element("parentscircle.png").isVisible, c.banner) << c.name;
    EXPECT_EQ(element("parents-button-en.png").isVisible, c.banner) << c.name;
    EXPECT_FLOAT_EQ(element("parentscircle.png").x, c.circleX) << c.name;
    EXPECT_FLOAT_EQ(element("settingsbutton.png").x, c.buttonX) << c.name;
    EXPECT_FLOAT_EQ(element("arrowwhite.png").x, c.arrowX) << c.name;
    EXPECT_FLOAT_EQ(element("Save").x, c.labelX) << c.name;
    // Without a store the box keeps what it holds; the banner is simply not shown.
    EXPECT_EQ(platform::store::open("settings").boolean("adsactive3"), std::optional<bool>(true)) << c.name;
  }
}

TEST_F(TitleScreen, TheGateHeldWithThePanelOpenWritesThePanelsChoices) {
  enter();
  driver::tap(35, 270);
  driver::stepFrames(20);
  driver::tap(83, 150);   // 12 pieces
  driver::tap(397, 150);  // outlines off
  EXPECT_DOUBLE_EQ(storedNumber("numberofpieces"), 9);
  // Completing the gate's hold leaves the title while the panel is open. The choices made so far,
  // 12 pieces and outlines off, must reach the box as if the arrow had been tapped.
  hold(407, 278, 101);
  ASSERT_EQ(opened_, std::vector<std::string>{"credits2"});
  EXPECT_DOUBLE_EQ(storedNumber("numberofpieces"), 12);
  EXPECT_EQ(platform::store::open("settings").boolean("outline"), std::optional<bool>(false));
  EXPECT_DOUBLE_EQ(storedNumber("puzzleplace"), 100);
}

TEST_F(TitleScreen, PanelControlsActWhereverTheirTouchEnds) {
  struct Case {
    const char* what;
    std::vector<std::pair<TouchPhase, std::pair<float, float>>> events;
  };
  // The settings button acts on the end of any touch it receives: one that began on it and ended
  // far away, one that began on the background and ended over it, and one that was cancelled.
  const std::vector<Case> cases = {
      {"slid far off and lifted",
       {{TouchPhase::began, {35, 270}}, {TouchPhase::moved, {300, 40}}, {TouchPhase::ended, {300, 40}}}},
      {"a background drag lifted over it",
       {{TouchPhase::began, {240, 60}}, {TouchPhase::moved, {35, 270}}, {TouchPhase::ended, {35, 270}}}},
      {"cancelled", {{TouchPhase::began, {35, 270}}, {TouchPhase::cancelled, {35, 270}}}},
  };
  for (const Case& c : cases) {
    writeBox(100, true);
    enter();
    for (const auto& [phase, at] : c.events) {
      driver::touch(phase, at.first, at.second);
      // Only a touch that begins on the button, at x 35, dims it. The background drag begins at x
      // 240 and is left out of this check.
      if (phase == TouchPhase::began && at.first == 35) {
        EXPECT_FLOAT_EQ(element("settingsbutton.png").alpha, 0.5f) << c.what;
      }
    }
    driver::stepFrames(20);
    // An opaque arrow together with transparent thumbnails means the panel is open.
    EXPECT_FLOAT_EQ(element("arrowwhite.png").alpha, 1) << c.what;
    EXPECT_FLOAT_EQ(element("puz1.jpg").alpha, 0) << c.what;
  }
  // The tiles never dim.
  driver::touch(TouchPhase::began, 240, 150);
  EXPECT_FLOAT_EQ(element("blankpuz.jpg").alpha, 1);
  driver::touch(TouchPhase::ended, 240, 150);
  EXPECT_FLOAT_EQ(element("Off").x, 300);
}

TEST_F(TitleScreen, EveryTextStaysOnTheScreenInEveryLanguage) {
  for (const std::string& code : text::languageCodes()) {
    if (code == "pt-PT") continue;  // never chosen
    text::setLanguage(code);
    enter();
    auto check = [&code](const platform::Text& line, float x) {
      const float left = x - line.anchorX * line.width() * line.xScale;
      EXPECT_GE(left, 0) << code << ": " << line.text();
      EXPECT_LE(left + line.width() * line.xScale, 480) << code << ": " << line.text();
    };
    // Lines that are faded out or hidden are measured as well, so the panel need not be opened to
    // check its labels.
    for (const auto& child : scene().children()) {
      if (const auto* line = dynamic_cast<const platform::Text*>(child.get())) check(*line, line->x);
      if (const auto* group = dynamic_cast<const platform::Group*>(child.get())) {
        for (const auto& each : group->children()) {
          // Positions inside a group are relative to it, so the group's own x is added. The
          // reference cast throws if a group ever holds something other than text.
          check(dynamic_cast<const platform::Text&>(*each), group->x + each->x);
        }
      }
    }
    platform::scenes::gotoScene("title", platform::scenes::Effect::none);
    driver::stepFrames(1);
  }
}

}  // namespace
