// The real game's frames, in play and through the celebration of several puzzles at both
// tiers, are pixel for pixel what drawing every quad gives, while what the backdrop and the
// frame overlay cover is left out.

#include "platform/input.h"
#include "puzzle/scene_access.h"
#include "tests/drawing/fixture.h"

namespace {

using namespace testing_drawing;
namespace driver = platform::driver;

class HiddenFrames : public GameFrames, public ::testing::WithParamInterface<Visit> {
 protected:
  // The frame left as it is; returns how many quads were left out.
  std::size_t expectSameAsEverything(const std::string& moment) {
    SCOPED_TRACE(moment);
    frame();  // an image drawn small at one size twice running gets a version of that size
    const auto skipped = frame(true);
    const std::size_t hidden = platform::renderer().quadsHiddenThisFrame();
    EXPECT_TRUE(skipped == frame(false)) << "leaving hidden quads out changed the frame";
    return hidden;
  }
};

TEST_P(HiddenFrames, PlayAndCelebrationLookAsDrawingEverything) {
  open(GetParam());
  auto scene = puzzle::access::current();
  ASSERT_TRUE(scene);
  expectSameAsEverything("the tray dealt");

  // A piece held over the board, grown to its full size.
  for (auto& p : scene->pieces) {
    if (!p.picked || p.placed || !p.image->isVisible) continue;
    driver::touch(platform::TouchPhase::began, p.image->x, p.image->y);
    driver::touch(platform::TouchPhase::moved, 260, 150);
    driver::stepFrames(8);
    expectSameAsEverything("a piece held");
    driver::touch(platform::TouchPhase::ended, 260, 150);
    break;
  }
  driver::stepFrames(20);
  expectSameAsEverything("the piece glides home");

  ASSERT_TRUE(drive::completePuzzle());
  std::size_t hidden = 0;
  int stepped = 0;
  for (int at : {1, 45, 150, 300, 450}) {
    driver::stepFrames(at - stepped);
    stepped = at;
    hidden = std::max(hidden, expectSameAsEverything("celebration, frame " + std::to_string(at)));
  }
  EXPECT_GT(hidden, 0u) << "the backdrop covers the board, yet all of it was drawn";
}

INSTANTIATE_TEST_SUITE_P(Visits, HiddenFrames,
                         ::testing::Values(Visit{1, 9, false}, Visit{3, 24, true}, Visit{4, 12, true},
                                           Visit{7, 16, false}, Visit{12, 20, true}),
                         visitName);

}  // namespace
