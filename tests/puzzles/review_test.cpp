// Each puzzle's picture beside its celebration three seconds in, written as one PNG per
// puzzle under the review folder: the celebration must read as the picture come alive.

#include <SDL.h>
#include <SDL_image.h>

#include <vector>

#include "tests/support/puzzle.h"

namespace puzzle_test {
namespace {

struct Shot {
  int puzzle;
  int windowWidth, windowHeight;  // 960 x 640 is the 2x tier, 1440 x 960 the 4x tier
};

class Review : public PuzzleSceneTest, public ::testing::WithParamInterface<Shot> {
 protected:
  static std::filesystem::path folder() {
    const std::filesystem::path dir = VELMORA_REVIEW_DIR;
    std::filesystem::create_directories(dir);
    return dir;
  }
};

// Left and right halves of one picture; false when either cannot be read or written.
bool sideBySide(const std::filesystem::path& left, const std::filesystem::path& right,
                const std::filesystem::path& out) {
  SDL_Surface* a = IMG_Load(left.string().c_str());
  SDL_Surface* b = IMG_Load(right.string().c_str());
  bool ok = false;
  if (a && b) {
    if (SDL_Surface* both = SDL_CreateRGBSurfaceWithFormat(0, a->w + b->w, std::max(a->h, b->h), 32,
                                                           SDL_PIXELFORMAT_RGBA32)) {
      SDL_Rect at{0, 0, a->w, a->h};
      SDL_BlitSurface(a, nullptr, both, &at);
      at = {a->w, 0, b->w, b->h};
      SDL_BlitSurface(b, nullptr, both, &at);
      ok = IMG_SavePNG(both, out.string().c_str()) == 0;
      SDL_FreeSurface(both);
    }
  }
  if (a) SDL_FreeSurface(a);
  if (b) SDL_FreeSurface(b);
  return ok;
}

TEST_P(Review, ThePictureAndItsCelebrationSideBySide) {
  const Shot shot = GetParam();
  // The scene's own random draws: a natural exhaust and stars.
  openPuzzle(shot.puzzle, std::nullopt, 9, shot.windowWidth, shot.windowHeight);
  const std::string stem = "puzzle" + std::to_string(shot.puzzle) + (shot.windowWidth > 960 ? "-4x" : "");

  // The picture as the board aid draws it, at full strength and on top for the shot.
  auto& picture = element("backhelp");
  const auto index = group().indexOf(&picture);
  ASSERT_TRUE(index.has_value());
  picture.alpha = 1;
  picture.toFront();
  const auto pictureFile = folder() / (stem + "-picture.png");
  ASSERT_TRUE(driver::screenshot(pictureFile));
  picture.alpha = 0.3f;
  group().insert(*index, st().backhelpPicture);

  completeAll();
  driver::stepFrames(90);
  const auto celebrationFile = folder() / (stem + "-celebration.png");
  ASSERT_TRUE(driver::screenshot(celebrationFile));
  EXPECT_TRUE(sideBySide(pictureFile, celebrationFile, folder() / (stem + ".png")));
  if (shot.puzzle == 7) {
    // The launch: lit on celebration frame 100, climbing from frame 301.
    driver::stepFrames(330 - 90);
    EXPECT_TRUE(driver::screenshot(folder() / (stem + "-launch.png")));
  }
}

std::vector<Shot> shots() {
  std::vector<Shot> out;
  for (int puzzle = 2; puzzle <= 12; ++puzzle) out.push_back({puzzle, 960, 640});
  // The sheets' "@4x" images cut by the same frame tables.
  for (int puzzle : {3, 9, 10}) out.push_back({puzzle, 1440, 960});
  return out;
}

INSTANTIATE_TEST_SUITE_P(Puzzles, Review, ::testing::ValuesIn(shots()),
                         [](const ::testing::TestParamInfo<Shot>& p) {
                           return "Puzzle" + std::to_string(p.param.puzzle) +
                                  (p.param.windowWidth > 960 ? "At4x" : "At2x");
                         });

}  // namespace
}  // namespace puzzle_test
