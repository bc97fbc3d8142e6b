// What a child sees: a dealt tray, a half-built puzzle and the finished board at each count,
// written as PNG next to the test, and the finished board checked for seams.

#include <SDL.h>
#include <SDL_image.h>

#include "tests/support/puzzle.h"

namespace puzzle_test {
namespace {

struct ScreenCase {
  int pieces;
  int windowWidth, windowHeight;
};

void PrintTo(const ScreenCase& c, std::ostream* os) {
  *os << c.pieces << " pieces at " << c.windowWidth << " x " << c.windowHeight;
}

class Screens : public PuzzleSceneTest, public ::testing::WithParamInterface<ScreenCase> {
 protected:
  static std::filesystem::path folder() {
    auto dir = std::filesystem::current_path() / "screenshots";
    std::filesystem::create_directories(dir);
    return dir;
  }

  // The frame as drawn, in device pixels.
  std::vector<unsigned char> grab(const std::string& name) {
    const auto file = folder() / name;
    EXPECT_TRUE(driver::screenshot(file)) << file;
    std::vector<unsigned char> out;
    SDL_Surface* loaded = IMG_Load(file.string().c_str());
    if (!loaded) return out;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    width_ = rgba->w;
    height_ = rgba->h;
    for (int y = 0; y < rgba->h; ++y) {
      const auto* row = static_cast<const unsigned char*>(rgba->pixels) + y * rgba->pitch;
      out.insert(out.end(), row, row + rgba->w * 4);
    }
    SDL_FreeSurface(rgba);
    return out;
  }

  int width_ = 0, height_ = 0;
};

TEST_P(Screens, TheFinishedBoardShowsNoSeams) {
  const int n = GetParam().pieces;
  const std::string stem = "puzzle1-" + std::to_string(n) + (GetParam().windowWidth > 960 ? "-4x" : "");
  open({n, true, true}, 1, GetParam().windowWidth, GetParam().windowHeight);
  driver::stepFrames(2);
  grab(stem + "-dealt.png");

  // Half the pieces in place.
  for (int k = 0; k < n / 2; ++k) {
    dragToTarget(trayPieces().front(), 1);
    driver::stepFrames(1);
  }
  driver::stepFrames(20);
  grab(stem + "-half.png");

  // All but one snapped; the last one laid on its place by hand, so that the board is seen
  // whole before the celebration takes over.
  while (static_cast<int>(trayPieces().size()) > 1) {
    dragToTarget(trayPieces().front(), 1);
    driver::stepFrames(1);
  }
  const auto rest = trayPieces();
  ASSERT_EQ(rest.size(), 1u);
  auto& image = *piece(rest.front()).image;
  image.x = piece(rest.front()).targetX;
  image.y = piece(rest.front()).targetY;
  image.xScale = image.yScale = st().fullSize();
  piece(rest.front()).held = true;
  image.toFront();
  element("back").toFront();  // as a snap leaves it
  driver::stepFrames(40);     // the sparkle is gone
  grab(stem + "-finished-outline.png");
  element("outline").isVisible = false;
  element("backhelp").isVisible = false;
  element("back").isVisible = false;
  const auto board = grab(stem + "-finished.png");
  for (auto& p : st().pieces) p.image->isVisible = false;
  const auto empty = grab(stem + "-empty.png");
  ASSERT_EQ(board.size(), empty.size());
  ASSERT_FALSE(board.empty());

  // Where the pieces leave a gap, the empty board shows through unchanged.
  const auto toDevice = platform::content::toDevice();
  const auto a = toDevice.apply({100, 4}), b = toDevice.apply({476, 316});
  int gaps = 0, total = 0;
  auto marked = board;  // gaps painted red, for a reviewer to look at
  for (int y = static_cast<int>(a.y); y < static_cast<int>(b.y); ++y) {
    for (int x = static_cast<int>(a.x); x < static_cast<int>(b.x); ++x) {
      const std::size_t at =
          (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 4;
      ++total;
      const int d = std::abs(board[at] - empty[at]) + std::abs(board[at + 1] - empty[at + 1]) +
                    std::abs(board[at + 2] - empty[at + 2]);
      if (d < 6) {
        ++gaps;
        marked[at] = 255, marked[at + 1] = 0, marked[at + 2] = 0;
      }
    }
  }
  if (SDL_Surface* out = SDL_CreateRGBSurfaceWithFormatFrom(marked.data(), width_, height_, 32, width_ * 4,
                                                            SDL_PIXELFORMAT_RGBA32)) {
    IMG_SavePNG(out, (folder() / (stem + "-gaps.png")).string().c_str());
    SDL_FreeSurface(out);
  }
  EXPECT_LT(gaps, total / 200) << gaps << " of " << total << " board pixels show the empty board";
}

INSTANTIATE_TEST_SUITE_P(Counts, Screens,
                         ::testing::Values(ScreenCase{9, 960, 640}, ScreenCase{12, 960, 640},
                                           ScreenCase{16, 960, 640}, ScreenCase{20, 960, 640},
                                           ScreenCase{24, 960, 640}, ScreenCase{24, 1440, 960}),
                         [](const auto& param) {
                           return std::to_string(param.param.pieces) + "pieces" +
                                  (param.param.windowWidth > 960 ? "4x" : "2x");
                         });

TEST_F(PuzzleSceneTest, Puzzle1CelebrationSeries) {
  open({9, true, true});
  completeAll();
  const auto dir = std::filesystem::current_path() / "screenshots";
  std::filesystem::create_directories(dir);
  for (int shot = 0; shot < 4; ++shot) {
    driver::stepFrames(shot == 0 ? 1 : 45);
    if (shot == 2 && !stars().empty()) {
      const auto& s = *stars().back();
      driver::touch(TouchPhase::began, s.x, s.y);
      driver::touch(TouchPhase::ended, s.x, s.y);
      driver::stepFrames(8);
    }
    EXPECT_TRUE(driver::screenshot(dir / ("puzzle1-celebration-" + std::to_string(shot) + ".png")));
  }
}

}  // namespace
}  // namespace puzzle_test
