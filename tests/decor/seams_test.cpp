// Every celebration's characters drawn as the game draws them, at each tier, each alone over a
// flat ground: no line of pixels inside one lets the ground through where the lines on either
// side of it hide it, as a gap between two of its parts does.

#include <array>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "tests/decor/fixture.h"
#include "tests/support/frame.h"

namespace {

using namespace decor_test;

struct Tier {
  const char* name;
  int w, h;
};
constexpr Tier tiers[] = {{"1x", 480, 320}, {"2x", 960, 640}, {"4x", 1440, 960}};

// How much of the ground shows through each pixel of the box, 0 to 1: the character drawn
// over black and over white.
struct SeeThrough {
  SDL_Rect box;
  std::vector<float> share;
  float at(int x, int y) const { return share[static_cast<std::size_t>((y - box.y) * box.w + (x - box.x))]; }
};

SeeThrough seeThrough(const velmora::testing::Frame& overBlack, const velmora::testing::Frame& overWhite,
                      const SDL_Rect& box) {
  SeeThrough out{box, {}};
  for (int y = box.y; y < box.y + box.h; ++y) {
    for (int x = box.x; x < box.x + box.w; ++x) {
      const unsigned char *b = overBlack.at(x, y), *w = overWhite.at(x, y);
      out.share.push_back(static_cast<float>(w[0] - b[0] + w[1] - b[1] + w[2] - b[2]) / 765.0f);
    }
  }
  return out;
}

// A line of pixels the ground shows through where the lines on either side of it hide it
// nearly all: a row (or column) inside the character, for a run of at least `longest` pixels.
struct Seam {
  bool row;
  int at, from, length;
};

std::vector<Seam> seamsIn(const SeeThrough& s, int longest) {
  std::vector<Seam> found;
  const SDL_Rect& box = s.box;
  for (const bool row : {true, false}) {
    const int lines = row ? box.h : box.w, along = row ? box.w : box.h;
    for (int line = 1; line + 1 < lines; ++line) {
      int run = 0;
      for (int i = 0; i <= along; ++i) {
        bool gap = false;
        if (i < along) {
          const auto at = [&](int across) {
            return row ? s.at(box.x + i, box.y + line + across) : s.at(box.x + line + across, box.y + i);
          };
          gap = at(0) > 0.3f && std::max(at(-1), at(1)) < 0.1f;
        }
        if (gap) {
          ++run;
        } else {
          if (run >= longest)
            found.push_back({row, (row ? box.y : box.x) + line, (row ? box.x : box.y) + i - run, run});
          run = 0;
        }
      }
    }
  }
  return found;
}

class Seams : public DecorTest, public ::testing::WithParamInterface<std::tuple<int, Tier>> {
 protected:
  SDL_Point window() const override { return {std::get<1>(GetParam()).w, std::get<1>(GetParam()).h}; }
};

TEST_P(Seams, NoLineInsideACharacterLetsTheGroundThrough) {
  const Tier tier = std::get<1>(GetParam());
  const float ppu = static_cast<float>(tier.w) / 480;
  build(puzzles::record(std::get<0>(GetParam())));
  reveal();
  auto ground = platform::newRect(nullptr, 240, 160, 480, 320);
  platform::stage().insert(0, ground);
  const auto over = [&](platform::Color colour) {
    ground->setFillColor(colour);
    return velmora::testing::drawnFrame();
  };
  std::vector<platform::DisplayObjectPtr> shown;
  for (const auto& child : scene_->children()) {
    if (child->isVisible) shown.push_back(child);
  }
  int at = 0, characters = 0;
  for (const int moment : {2, 45, 150, 330}) {
    frames(moment - at);
    at = moment;
    for (int e = static_cast<int>(E::martiansaucer); e <= static_cast<int>(E::uranus); ++e) {
      const auto parts = decor_->parts(static_cast<E>(e));
      if (parts.empty()) continue;
      for (const auto& child : shown) child->isVisible = false;
      for (const auto& part : parts) part->isVisible = true;
      // Drawn once first: a part drawn small or a little larger gets a version of that size
      // between frames, which both grounds are then drawn with.
      over({0, 0, 0});
      const auto overBlack = over({0, 0, 0}), overWhite = over({1, 1, 1});
      // The character's bounds: every quad drawn but the ground.
      const auto& quads = platform::renderer().frame().quads;
      const std::vector<platform::detail::Quad> drawn(quads.begin() + 1, quads.end());
      const SDL_Rect box = platform::detail::boundsOf(drawn, tier.w, tier.h);
      for (const auto& child : shown) child->isVisible = true;
      if (box.w < 3 || box.h < 3) continue;
      ++characters;
      for (const Seam& s : seamsIn(seeThrough(overBlack, overWhite, box), static_cast<int>(6 * ppu)))
        ADD_FAILURE() << puzzles::nameOf(static_cast<E>(e)) << " at frame " << moment << ": "
                      << (s.row ? "row " : "column ") << s.at << " shows the ground for " << s.length
                      << " pixels from " << s.from;
    }
  }
  EXPECT_GT(characters, 0);
}

INSTANTIATE_TEST_SUITE_P(EveryRecord, Seams,
                         ::testing::Combine(::testing::Range(1, puzzles::puzzleCount + 1),
                                            ::testing::ValuesIn(tiers)),
                         [](const ::testing::TestParamInfo<std::tuple<int, Tier>>& p) {
                           return "Puzzle" + std::to_string(std::get<0>(p.param)) + "_" +
                                  std::get<1>(p.param).name;
                         });

}  // namespace
