// The tray as a child sees it: each piece, in every slot a deal can give it, lies on the tray's
// card.

#include "tests/puzzle/fixture.h"
#include "tests/support/frame.h"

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

}  // namespace
}  // namespace puzzle_test
