// The tray as a child sees it: each piece, in every slot a deal can give it, lies on the tray's
// card; and once the puzzle is done the empty tray shows something of the picture's world
// beside it, not a blank card.

#include "tests/support/frame.h"
#include "tests/support/puzzle.h"

namespace puzzle_test {
namespace {

using velmora::testing::Frame;

// The card's cream, from its top to its foot, and its highlight: light and warm, where a rocket's
// white is cool.
bool onCard(const unsigned char* p) {
  return p[0] >= 235 && p[1] >= 215 && p[2] >= 175 && p[0] - p[2] >= 8;
}

// The frame's pixel under a content point, or null off the window.
const unsigned char* under(const Frame& frame, Point content) {
  const Point at = platform::content::toDevice().apply(content);
  const int x = static_cast<int>(std::floor(at.x)), y = static_cast<int>(std::floor(at.y));
  return x >= 0 && y >= 0 && x < frame.w && y < frame.h ? frame.at(x, y) : nullptr;
}

struct Window {
  int width, height;
};

void PrintTo(const Window& w, std::ostream* os) {
  *os << w.width << " x " << w.height;
}

struct CardCase {
  int pieces;
  Window window;
};

void PrintTo(const CardCase& c, std::ostream* os) {
  *os << c.pieces << " pieces at " << c.window.width << " x " << c.window.height;
}

class TrayCard : public PuzzleSceneTest, public ::testing::WithParamInterface<CardCase> {};

TEST_P(TrayCard, EveryPieceInEverySlotLiesOnTheCard) {
  open({GetParam().pieces, false, false}, 1, GetParam().window.width, GetParam().window.height);
  driver::stepFrames(1);
  for (auto& p : st().pieces) p.image->isVisible = false;
  element("randomize").isVisible = false;
  const Frame card = velmora::testing::drawnFrame();

  int overhangs = 0;
  std::string first;
  for (int i = 1; i <= st().n; ++i) {
    const platform::Image& image = *piece(i).image;
    // Where the piece shows, from its pivot, at tray size: a point every quarter unit.
    const float scale = st().traySize(), step = 0.25f / scale;
    const Point o = image.localOrigin();
    std::vector<Point> shows;
    for (float ly = o.y; ly < o.y + image.height(); ly += step)
      for (float lx = o.x; lx < o.x + image.width(); lx += step)
        if (image.containsLocal({lx, ly})) shows.push_back({lx * scale, ly * scale});
    ASSERT_FALSE(shows.empty()) << "piece " << i << " shows nowhere";
    for (int slot = 0; slot < st().trayFill; ++slot) {
      const auto& s = puzzle::traySlotPositions[static_cast<std::size_t>(slot)];
      for (const Point& d : shows) {
        const Point at{s.x + d.x, s.y + d.y};
        const unsigned char* p = under(card, at);
        if (p && onCard(p)) continue;
        if (overhangs++ == 0)
          first = "piece " + std::to_string(i) + " in slot " + std::to_string(slot + 1) + " at (" +
                  std::to_string(at.x) + ", " + std::to_string(at.y) + ")";
      }
    }
  }
  EXPECT_EQ(overhangs, 0) << overhangs << " points of pieces lie off the card, the first " << first;
}

INSTANTIATE_TEST_SUITE_P(
    Counts, TrayCard,
    ::testing::Values(CardCase{9, {960, 640}}, CardCase{12, {960, 640}}, CardCase{16, {960, 640}},
                      CardCase{20, {960, 640}}, CardCase{24, {960, 640}}, CardCase{12, {480, 320}},
                      CardCase{24, {480, 320}}, CardCase{12, {1440, 960}}, CardCase{24, {1440, 960}}),
    [](const auto& param) {
      return std::to_string(param.param.pieces) + "pieces" + std::to_string(param.param.window.width);
    });

class EmptyTray : public PuzzleSceneTest, public ::testing::WithParamInterface<Window> {};

TEST_P(EmptyTray, DuringTheCelebrationShowsSpaceInsteadOfABlankCard) {
  open({9, false, false}, 1, GetParam().width, GetParam().height);
  completeAll();
  ASSERT_TRUE(st().celebrating);
  driver::stepFrames(30);
  const Frame frame = velmora::testing::drawnFrame();

  // Well inside the card's rim, where play shows nothing but cream.
  int cream = 0, detail = 0, total = 0;
  for (float y = 14; y < 300; y += 0.5f)
    for (float x = 14; x < 80; x += 0.5f) {
      const unsigned char* p = under(frame, {x, y});
      const unsigned char* right = under(frame, {x + 1, y});
      const unsigned char* below = under(frame, {x, y + 1});
      ASSERT_TRUE(p && right && below);
      ++total;
      cream += onCard(p) ? 1 : 0;
      const auto step = [p](const unsigned char* q) {
        return std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]);
      };
      // An outline, a star, the edge of a shape: what a flat or gently shaded panel has none of.
      detail += std::max(step(right), step(below)) > 60 ? 1 : 0;
    }
  EXPECT_LT(cream, total / 100) << cream << " of " << total
                                << " points of the empty tray are the card's cream";
  EXPECT_GT(detail, total / 20) << "only " << detail << " of " << total
                                << " points of the tray show anything";
}

INSTANTIATE_TEST_SUITE_P(Windows, EmptyTray,
                         ::testing::Values(Window{480, 320}, Window{960, 640}, Window{1440, 960}),
                         [](const auto& param) { return std::to_string(param.param.width); });

}  // namespace
}  // namespace puzzle_test
