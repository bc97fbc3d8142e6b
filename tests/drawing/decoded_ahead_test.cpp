// Every image a screen shows was decoded ahead of it: the lists each screen registers cover
// what its build and its visit load, so that no file is read on the thread that draws, from
// start-up through a puzzle with its board aids, its celebration, the title and the credits.

#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/loader.h"
#include "platform/render.h"
#include "tests/drawing/fixture.h"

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

}  // namespace
