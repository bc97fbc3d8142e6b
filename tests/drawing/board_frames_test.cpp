// The board drawn once into one image changes no frame: a whole visit, from the tap on its
// thumbnail through the fade, play and the celebration to the fade back to the title, looks
// pixel for pixel as the same visit drawing the board's layers one by one, with every board
// aid on or off, at both tiers, leaving from play or from the celebration.

#include <functional>
#include <string_view>

#include "platform/input.h"
#include "platform/render.h"
#include "platform/scenes.h"
#include "puzzle/scene_access.h"
#include "tests/drawing/fixture.h"

namespace {

using namespace testing_drawing;
namespace driver = platform::driver;
using platform::TouchPhase;

struct BoardCase {
  Visit visit;
  bool backhelp = true, outline = true;
  bool celebrate = true;  // else the visit is left in play
};

std::string boardCaseName(const ::testing::TestParamInfo<BoardCase>& info) {
  const BoardCase& c = info.param;
  return visitName({c.visit, info.index}) + (c.backhelp ? "_faint" : "") + (c.outline ? "_outline" : "") +
         (c.celebrate ? "_celebrated" : "_left");
}

struct Frame {
  std::string moment;
  std::size_t hash;
};

class BoardFrames : public GameFrames, public ::testing::WithParamInterface<BoardCase> {
 protected:
  void applyAids() override { storeAids(GetParam().backhelp, GetParam().outline); }

  void TearDown() override {
    puzzle::access::setBoardComposed(true);
    GameFrames::TearDown();
  }

  // The frame's colours: the window shows no alpha, and blending over an opaque pixel may
  // leave it a little short of opaque.
  void keep(const std::string& moment) {
    auto pixels = frame();
    for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 0;
    frames_.push_back({moment, std::hash<std::string_view>{}(std::string_view(
                                   reinterpret_cast<const char*>(pixels.data()), pixels.size()))});
    if (auto s = puzzle::access::current(); s && s->board) composedSeen_ = true;
  }

  void keepFrames(const std::string& what, std::initializer_list<int> at) {
    int stepped = 0;
    for (int f : at) {
      driver::stepFrames(f - stepped);
      stepped = f;
      keep(what + ", frame " + std::to_string(f));
    }
  }

  // One whole visit, every frame of it that is kept in the order met.
  std::vector<Frame> visit(bool composed) {
    frames_.clear();
    composedSeen_ = false;
    puzzle::access::setBoardComposed(composed);
    const BoardCase& c = GetParam();
    const velmora::testing::ScratchDir prefs("board-frames");  // each run a first launch
    startAtTitle(c.visit, prefs.path());
    if (!drive::tapThumbnail(c.visit.puzzle)) return {};
    // The scene is asked for 100 ms after the tap and fades in over 30 frames.
    keepFrames("fading in", {4, 5, 12, 33, 34, 35, 36});
    auto scene = puzzle::access::current();
    if (!scene) return {};
    for (auto& p : scene->pieces) {
      if (!p.picked || p.placed || !p.image->isVisible) continue;
      driver::touch(TouchPhase::began, p.image->x, p.image->y);
      driver::touch(TouchPhase::moved, 250, 150);
      driver::stepFrames(8);
      keep("a piece held over the board");
      driver::touch(TouchPhase::ended, 250, 150);
      break;
    }
    keepFrames("the piece glides home", {1, 20});
    for (int placed = 0; placed < scene->n / 2; ++placed) {
      drive::dropOnePiece(*scene);
      driver::stepFrames(1);
    }
    keepFrames("half placed", {1, 30});
    if (c.celebrate) {
      if (!drive::completePuzzle()) return {};
      keepFrames("celebration", {1, 2, 45, 150});
    }
    scene.reset();
    driver::stepFrames(10);  // the back button is armed
    driver::tap(443, 295);
    // Asked for 200 ms after the press; fades out over 30 frames.
    keepFrames("leaving", {1, 6, 7, 8, 20, 36, 37});
    platform::shutdown();
    return frames_;
  }

  std::vector<Frame> frames_;
  bool composedSeen_ = false;
};

TEST_P(BoardFrames, AVisitLooksAsDrawingTheBoardsLayersOneByOne) {
  const auto layers = visit(false);
  ASSERT_FALSE(layers.empty()) << "the visit did not run to its end";
  EXPECT_FALSE(composedSeen_);
  const auto composed = visit(true);
  ASSERT_EQ(composed.size(), layers.size());
  EXPECT_TRUE(composedSeen_) << "the board was never composed";
  for (std::size_t i = 0; i < layers.size(); ++i)
    EXPECT_EQ(composed[i].hash, layers[i].hash)
        << "the composed board changed the frame: " << layers[i].moment;
}

INSTANTIATE_TEST_SUITE_P(Visits, BoardFrames,
                         ::testing::Values(BoardCase{{3, 24, true}, true, true, true},
                                           BoardCase{{5, 16, true}, false, true, false},
                                           BoardCase{{8, 12, true}, true, false, true},
                                           BoardCase{{11, 9, true}, false, false, true},
                                           BoardCase{{1, 9, false}, true, true, false},
                                           BoardCase{{6, 20, false}, false, true, true},
                                           BoardCase{{7, 16, false}, true, false, false},
                                           BoardCase{{12, 24, false}, false, false, true}),
                         boardCaseName);

}  // namespace
