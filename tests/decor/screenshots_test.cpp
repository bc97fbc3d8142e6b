// Celebration frames of records that between them show every element kind, written as PNG
// under "decor-shots" in the working folder, with the frame overlay over the board as in
// the game.

#include <filesystem>

#include "tests/decor/fixture.h"

namespace {

using namespace decor_test;

class DecorShots : public DecorTest, public ::testing::WithParamInterface<int> {};

TEST_P(DecorShots, CelebrationFramesAreDrawn) {
  const int puzzle = GetParam();
  build(puzzle == 0 ? everything() : puzzles::record(puzzle));
  auto overlay = platform::newImageRect(scene_.get(), "puzzleback2.png", 693, 360);
  overlay->anchorX = overlay->anchorY = 0;
  overlay->x = -106.5f;
  overlay->y = -20;
  reveal();
  const auto raise = platform::runtime::addFrameListener([this, overlay] {
    scene_->insert(overlay);
    scene_->insert(back_);
  });
  const auto dir = std::filesystem::current_path() / "decor-shots";
  std::filesystem::create_directories(dir);
  const std::string name = puzzle == 0 ? "everything" : "puzzle" + std::to_string(puzzle);
  int at = 0;
  for (int frame : {1, 45, 150, 330}) {
    frames(frame - at);
    at = frame;
    EXPECT_TRUE(platform::driver::screenshot(dir / (name + "-frame" + std::to_string(frame) + ".png")));
  }
  platform::runtime::removeFrameListener(raise);
}

INSTANTIATE_TEST_SUITE_P(Records, DecorShots, ::testing::Values(0, 1, 3, 4, 6, 7, 9, 11, 12),
                         [](const ::testing::TestParamInfo<int>& p) {
                           return p.param == 0 ? std::string("Everything")
                                               : "Puzzle" + std::to_string(p.param);
                         });

}  // namespace
