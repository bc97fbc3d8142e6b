// A tray piece is drawn at a small fraction of its pixels. Cut from a picture of one-pixel
// squares of red and green, it must show their average all over, as an area-averaged
// reference of it would; drawn by sampling its full-size pixels it would show whichever
// squares the sampling lands on, in bands and stair-steps of red and green.

#include <SDL_image.h>

#include <cstdlib>
#include <filesystem>

#include "puzzle/scene_access.h"
#include "puzzles/puzzles.h"
#include "tests/drawing/fixture.h"

namespace {

using namespace testing_drawing;
namespace fs = std::filesystem;

// The game's assets, with the puzzle's picture at the visit's tier made of one-pixel squares
// (written as PNG under the picture's name; decoding goes by content).
void writeCheckeredAssets(const fs::path& dir, const Visit& v) {
  const fs::path real = VELMORA_ASSET_DIR;
  const std::string picture = puzzles::record(v.puzzle).pictureName + (v.dense ? "@4x" : "@2x") + ".jpg";
  fs::create_directories(dir);
  for (const auto& entry : fs::directory_iterator(real)) {
    if (entry.path().filename() != picture) fs::create_symlink(entry.path(), dir / entry.path().filename());
  }
  SDL_Surface* original = IMG_Load((real / picture).string().c_str());
  ASSERT_NE(original, nullptr) << (real / picture);
  SDL_Surface* squares =
      SDL_CreateRGBSurfaceWithFormat(0, original->w, original->h, 24, SDL_PIXELFORMAT_RGB24);
  SDL_FreeSurface(original);
  ASSERT_NE(squares, nullptr);
  // The window holds the 4x tier's files at three quarters: squares of two pixels stay apart.
  const int side = v.dense ? 2 : 1;
  for (int y = 0; y < squares->h; ++y) {
    auto* row =
        static_cast<unsigned char*>(squares->pixels) + static_cast<std::ptrdiff_t>(y) * squares->pitch;
    for (int x = 0; x < squares->w; ++x) {
      const bool red = (x / side + y / side) % 2 == 0;
      row[x * 3] = red ? 255 : 0;
      row[x * 3 + 1] = red ? 0 : 255;
      row[x * 3 + 2] = 0;
    }
  }
  EXPECT_EQ(IMG_SavePNG(squares, (dir / picture).string().c_str()), 0);
  SDL_FreeSurface(squares);
}

class CrispTray : public GameFrames, public ::testing::WithParamInterface<Visit> {
 protected:
  velmora::testing::ScratchDir assets_{"crisp"};
};

TEST_P(CrispTray, APieceDrawnSmallShowsTheAverageOfItsPixels) {
  const Visit v = GetParam();
  writeCheckeredAssets(assets_.path(), v);
  if (HasFatalFailure()) return;
  open(v, assets_.path());
  auto scene = puzzle::access::current();
  ASSERT_TRUE(scene);
  const puzzle::PieceState* piece = nullptr;
  for (const auto& p : scene->pieces) {
    if (!piece && p.picked && !p.placed && p.image->isVisible) piece = &p;
  }
  ASSERT_NE(piece, nullptr) << "no piece in the tray";
  ASSERT_LT(piece->image->xScale, 0.3f) << "not drawn small";
  // Alone in the tray: its neighbours' knobs reach over it.
  for (const auto& p : scene->pieces) {
    if (&p != piece) p.image->isVisible = false;
  }
  frame();  // an image drawn small at one size twice running gets a version of that size
  const auto drawn = frame();
  piece->image->isVisible = false;
  const auto under = frame();
  piece->image->isVisible = true;

  // The piece's pixels: those it changed, two pixels in from wherever it did not.
  const SDL_Surface* target = platform::detail::headlessTarget();
  const int w = target->w, h = target->h, pitch = target->w * 4;
  const auto changed = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= w || y >= h) return false;
    const std::size_t at = static_cast<std::size_t>(y) * pitch + static_cast<std::size_t>(x) * 4;
    for (std::size_t c = 0; c < 3; ++c) {
      if (drawn[at + c] != under[at + c]) return true;
    }
    return false;
  };
  int inside = 0, off = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      bool interior = true;
      for (int dy = -2; dy <= 2 && interior; ++dy) {
        for (int dx = -2; dx <= 2 && interior; ++dx) interior = changed(x + dx, y + dy);
      }
      if (!interior) continue;
      ++inside;
      const std::size_t at = static_cast<std::size_t>(y) * pitch + static_cast<std::size_t>(x) * 4;
      // Half red, half green; a pixel over a square's fraction more of one is still close.
      off += std::abs(drawn[at] - 128) > 32 || std::abs(drawn[at + 1] - 128) > 32 || drawn[at + 2] > 32;
    }
  }
  ASSERT_GT(inside, 200) << "too little of the piece to judge";
  EXPECT_LT(off, inside / 100) << off << " of the piece's " << inside
                               << " pixels show single squares: drawn small, it aliases";
}

INSTANTIATE_TEST_SUITE_P(Visits, CrispTray,
                         ::testing::Values(Visit{2, 9, false}, Visit{6, 24, false}, Visit{9, 16, true}),
                         visitName);

}  // namespace
