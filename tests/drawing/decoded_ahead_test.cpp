// Every image a screen shows was decoded ahead of it: the lists each screen registers cover
// what its build and its visit load, so that no file is read on the thread that draws, from
// start-up through a puzzle with its board aids, its celebration, the title and the credits;
// and the title's and the credits' lists cover their builds in every language and on every
// store target, where the images they load differ.

#include <string>
#include <vector>

#include "credits/credits.h"
#include "pieces/pieces.h"
#include "platform/input.h"
#include "platform/loader.h"
#include "platform/render.h"
#include "platform/scenes.h"
#include "services/links.h"
#include "services/scenenames.h"
#include "tests/drawing/fixture.h"
#include "tests/support/game.h"
#include "text/language.h"
#include "text/translations.h"
#include "title/title.h"

namespace {

using namespace testing_drawing;
namespace driver = platform::driver;

struct AheadCase {
  Visit visit;
  bool backhelp = true, outline = true;
};

std::string aheadCaseName(const ::testing::TestParamInfo<AheadCase>& info) {
  const AheadCase& c = info.param;
  return visitName({c.visit, info.index}) + (c.backhelp ? "_faint" : "") + (c.outline ? "_outline" : "");
}

class DecodedAhead : public GameFrames, public ::testing::WithParamInterface<AheadCase> {
 protected:
  void applyAids() override { storeAids(GetParam().backhelp, GetParam().outline); }

  // What was read while drawing since the last look, named by the moment it ended.
  void expectNothingRead(const std::string& moment) {
    auto& read = platform::detail::readWhileDrawing();
    std::string files;
    for (const auto& file : read) files += " " + file;
    EXPECT_TRUE(read.empty()) << moment << " read on the drawing thread:" << files;
    read.clear();
  }
};

TEST_P(DecodedAhead, NoScreenReadsAFileWhereItDraws) {
  platform::detail::readWhileDrawing().clear();
  startAtTitle(GetParam().visit, prefs_.path());
  expectNothingRead("start-up and the title");

  ASSERT_TRUE(drive::openPuzzle(GetParam().visit.puzzle));
  driver::stepFrames(30);
  expectNothingRead("the puzzle's build and play");
  ASSERT_TRUE(drive::completePuzzle());
  driver::stepFrames(450);
  expectNothingRead("the celebration");
  driver::stepFrames(10);  // the back button is armed
  ASSERT_TRUE(drive::backToTitle());
  expectNothingRead("back to the title");
  // The board every puzzle shows stays with the title for the next tap.
  for (const char* file : {"back.jpg", "puzzleback2.png"}) {
    const std::string resolved = platform::detail::resolveImage(file, platform::FileChoice::byDensity);
    EXPECT_NE(platform::detail::cachedTexture(resolved), nullptr) << resolved << " went with the puzzle";
  }

  // The parents gate, held for the 101 frames it asks for, opens the credits screen.
  driver::touch(platform::TouchPhase::began, 407, 278);
  driver::stepFrames(105);
  driver::touch(platform::TouchPhase::ended, 407, 278);
  ASSERT_TRUE(drive::stepUntil([] { return drive::settledOn("credits2"); }, 120));
  expectNothingRead("the credits");
  driver::key("back", platform::input::KeyPhase::down);
  driver::key("back", platform::input::KeyPhase::up);
  ASSERT_TRUE(drive::stepUntil([] { return drive::settledOn("title"); }, 120));
  expectNothingRead("back from the credits");
}

INSTANTIATE_TEST_SUITE_P(Visits, DecodedAhead,
                         ::testing::Values(AheadCase{{3, 24, true}, true, true},
                                           AheadCase{{8, 12, true}, false, true},
                                           AheadCase{{11, 9, false}, true, false},
                                           AheadCase{{6, 20, false}, false, false}),
                         aheadCaseName);

// The piece masks every puzzle of the count set now shares are read while the title idles,
// at the window's tier, so that a tap finds them ready.
TEST_F(GameFrames, TheTitleReadsTheMasksOfTheCountSetNow) {
  for (const Visit& v : {Visit{1, 24, true}, Visit{1, 12, false}}) {
    SCOPED_TRACE(v.pieces);
    velmora::drive::ScratchDir prefs("masks-ahead");
    startAtTitle(v, prefs.path());
    for (int n = 1; n <= v.pieces; ++n) {
      const std::string mask = pieces::maskStem(v.pieces, n) + (v.dense ? "@4x" : "@2x") + ".png";
      EXPECT_NE(platform::detail::takeMask(mask), nullptr) << mask << " was not read ahead";
    }
  }
}

// One screen built on its own, in a language, on a store target.
struct ScreenCase {
  std::string scene;
  std::string language;
  velmora::StoreTarget target = velmora::StoreTarget::google;
  std::string targetName = "google";
};

void PrintTo(const ScreenCase& c, std::ostream* out) {
  *out << c.scene << " in " << c.language << " on " << c.targetName;
}

// Every language the game offers on the shipped target, and every other target in English.
std::vector<ScreenCase> screenCases() {
  std::vector<ScreenCase> cases;
  for (const char* scene : {velmora::scenenames::title, velmora::scenenames::credits}) {
    for (const std::string& code : text::languageCodes()) {
      if (code != "pt-PT") cases.push_back({scene, code});  // a column no device is given
    }
    for (auto [target, name] : {std::pair{velmora::StoreTarget::apple, "apple"},
                                {velmora::StoreTarget::amazon, "amazon"},
                                {velmora::StoreTarget::samsung, "samsung"},
                                {velmora::StoreTarget::nook, "nook"},
                                {velmora::StoreTarget::windows, "windows"},
                                {velmora::StoreTarget::none, "none"}}) {
      cases.push_back({scene, "en", target, name});
    }
  }
  return cases;
}

std::string screenCaseName(const ::testing::TestParamInfo<ScreenCase>& info) {
  std::string name = info.param.scene + "_" + info.param.language + "_" + info.param.targetName;
  for (char& c : name) {
    if (c == '-') c = '_';
  }
  return name;
}

class ScreenDecodedAhead : public ::testing::TestWithParam<ScreenCase> {
 protected:
  void SetUp() override {
    velmora::testing::startScreens(velmora::testing::gameOptions(prefs_.path()));
    text::setLanguage(GetParam().language);
    velmora::setStoreTarget(GetParam().target);
    title::registerTitleScene();
    credits::registerCreditsScene();
  }
  void TearDown() override { platform::shutdown(); }

  velmora::drive::ScratchDir prefs_{"decoded-ahead"};
};

TEST_P(ScreenDecodedAhead, ItsBuildLoadsNothingItsListLeavesOut) {
  auto& read = platform::detail::readWhileDrawing();
  read.clear();
  platform::scenes::gotoScene(GetParam().scene, platform::scenes::Effect::none);
  driver::stepFrames(15);  // armed
  velmora::testing::drawnFrame();
  std::string files;
  for (const auto& file : read) files += " " + file;
  EXPECT_TRUE(read.empty()) << "read on the drawing thread:" << files;
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenDecodedAhead, ::testing::ValuesIn(screenCases()), screenCaseName);

}  // namespace
