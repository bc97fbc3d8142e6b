// The sparkle of a snapped piece as a child sees it: faded in and out, and mixed straight over
// the board's violets, it reads gold (or its own pink and cyan) and never grey, at its peak
// and as it fades; and it has no see-through glow around it.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

struct Rgb {
  double r, g, b;
};

struct Hsv {
  double hue, saturation;  // degrees; 0 to 1
};

Hsv hsv(Rgb c) {
  const double hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
  if (hi <= 0) return {0, 0};
  const double span = hi - lo;
  double hue = 0;
  if (span > 0) {
    if (hi == c.r)
      hue = 60 * std::fmod((c.g - c.b) / span + 6, 6);
    else if (hi == c.g)
      hue = 60 * ((c.b - c.r) / span + 2);
    else
      hue = 60 * ((c.r - c.g) / span + 4);
  }
  return {hue, span / hi};
}

// Gold, from amber to yellow.
bool goldHue(double hue) {
  return hue >= 20 && hue <= 60;
}

// Below this a colour reads as grey.
constexpr double greySaturation = 0.3;
// Gold and violet are near opposites: mixed straight they meet in grey, and below about 40 %
// no gold at all reads as gold over these boards. From here up the sparkle's gold must.
constexpr double goldFrom = 0.45;

struct Board {
  const char* what;
  Rgb colour;
};

// Where pieces snap: the placed pictures' skies and the board that waits for them.
const Board boards[] = {
    {"the darkest space of the art, #1b1f4b", {27, 31, 75}},
    {"the lightest space of the art, #3a2a78", {58, 42, 120}},
    {"the board at its top, #232a66", {35, 42, 102}},
    {"the board at its foot, #2e2a74", {46, 42, 116}},
    {"the deep blue of puzzle 1's sky", {61, 62, 137}},
    {"the lavender glow of puzzle 1's sky", {125, 102, 207}},
};

class Sparkle : public ::testing::TestWithParam<int> {
 protected:
  static void SetUpTestSuite() { IMG_Init(IMG_INIT_PNG); }
  static void TearDownTestSuite() { IMG_Quit(); }

  void SetUp() override {
    const int f = GetParam();
    name_ = f == 1 ? "colored_stars.png" : "colored_stars@" + std::to_string(f) + "x.png";
    SDL_Surface* loaded = IMG_Load((std::string(VELMORA_ASSET_DIR) + "/" + name_).c_str());
    ASSERT_NE(loaded, nullptr) << name_;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(s, nullptr);
    w_ = s->w;
    h_ = s->h;
    for (int y = 0; y < h_; ++y) {
      const auto* row = static_cast<const Uint8*>(s->pixels) + y * s->pitch;
      pixels_.insert(pixels_.end(), row, row + w_ * 4);
    }
    SDL_FreeSurface(s);
  }

  const Uint8* at(int x, int y) const { return &pixels_[(static_cast<std::size_t>(y) * w_ + x) * 4]; }
  bool solid(int x, int y) const { return at(x, y)[3] >= 230; }

  std::string name_;
  int w_ = 0, h_ = 0;
  std::vector<Uint8> pixels_;
};

TEST_P(Sparkle, MixedOverTheBoardAsItFadesItReadsGoldOrItsOwnColourAndNeverGrey) {
  int faults = 0;
  std::string first;
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      // Its antialiased edge is the next test's.
      if (!solid(x, y)) continue;
      const Uint8* p = at(x, y);
      const Rgb own{double(p[0]), double(p[1]), double(p[2])};
      const bool gold = goldHue(hsv(own).hue);
      for (const Board& board : boards)
        for (int step = 1; step <= 20; ++step) {
          // Every fade it passes through, and the pixel's own alpha with it.
          const double a = step / 20.0 * p[3] / 255.0;
          const Rgb mixed{a * own.r + (1 - a) * board.colour.r, a * own.g + (1 - a) * board.colour.g,
                          a * own.b + (1 - a) * board.colour.b};
          const Hsv seen = hsv(mixed);
          const bool grey = seen.saturation < greySaturation && !(gold && a < goldFrom);
          const bool offGold = gold && a >= goldFrom && !goldHue(seen.hue);
          if (!grey && !offGold) continue;
          if (faults++ == 0)
            first = "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") at " +
                    std::to_string(static_cast<int>(std::lround(a * 100))) + " % over " + board.what +
                    (grey ? " is grey" : " is not gold") + ": hue " + std::to_string(seen.hue) +
                    ", saturation " + std::to_string(seen.saturation);
        }
    }
  EXPECT_EQ(faults, 0) << name_ << ": " << faults << " mixes fail, the first " << first;
}

TEST_P(Sparkle, ItsOnlySoftEdgeIsTheAntialiasingOfItsOutline) {
  // A glow is a low opacity all over, and so grey even at the sparkle's peak: every pixel that
  // is not wholly opaque lies within two pixels of a wholly clear one.
  constexpr int reach = 2;
  int inner = 0, soft = 0;
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      const int alpha = at(x, y)[3];
      if (alpha == 0 || solid(x, y)) continue;
      ++soft;
      bool nearClear = false;
      for (int dy = -reach; dy <= reach && !nearClear; ++dy)
        for (int dx = -reach; dx <= reach && !nearClear; ++dx) {
          const int nx = x + dx, ny = y + dy;
          nearClear = nx < 0 || ny < 0 || nx >= w_ || ny >= h_ || at(nx, ny)[3] == 0;
        }
      if (!nearClear) ++inner;
    }
  EXPECT_GT(soft, 0) << name_ << " has no antialiased edge";
  EXPECT_EQ(inner, 0) << name_ << ": " << inner << " of its " << soft
                      << " see-through pixels lie inside a glow, not on an edge";
}

INSTANTIATE_TEST_SUITE_P(Tiers, Sparkle, ::testing::Values(1, 2, 4),
                         [](const ::testing::TestParamInfo<int>& p) {
                           return std::to_string(p.param) + "x";
                         });

}  // namespace
