// Each puzzle's picture beside its celebration three seconds in, written as one PNG per
// puzzle under the review folder: the celebration must read as the picture come alive.

#include <SDL.h>
#include <SDL_image.h>

#include "tests/puzzles/fixture.h"

namespace records_test {
namespace {

class Review : public RecordsTest, public ::testing::WithParamInterface<int> {
 protected:
  static std::filesystem::path folder() {
    const std::filesystem::path dir = VELMORA_REVIEW_DIR;
    std::filesystem::create_directories(dir);
    return dir;
  }
};

// Left and right halves of one picture; false when either cannot be read or written.
bool sideBySide(const std::filesystem::path& left, const std::filesystem::path& right, const std::filesystem::path& out) {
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
  const int puzzle = GetParam();
  open(puzzle, std::nullopt);  // the scene's own random draws: a natural exhaust and stars
  const std::string stem = "puzzle" + std::to_string(puzzle);

  // The picture as the board aid draws it, at full strength and on top for the shot.
  auto& picture = *st().backhelpPicture;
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
}

INSTANTIATE_TEST_SUITE_P(Puzzles, Review, ::testing::Range(2, 13),
                         [](const ::testing::TestParamInfo<int>& p) { return "Puzzle" + std::to_string(p.param); });

}  // namespace
}  // namespace records_test
