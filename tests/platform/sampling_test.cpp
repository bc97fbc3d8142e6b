// Quads the software renderer would scale or turn are drawn filtered, as a window's renderer
// draws them: each pixel whose centre lies inside takes the texture there, blended from the
// four texels nearest. The arithmetic on its own, then turned and stretched images drawn.

#include "platform/sampling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/display.h"
#include "tests/support/frame.h"
#include "tests/support/platform.h"

namespace {

using platform::Point;
using platform::detail::Pixels;
using platform::detail::Texels;
using testing_platform::Rgba;

constexpr std::array<Uint8, 4> asItIs{255, 255, 255, 255};

// A quad over the whole texture: corners from the first, along `across` and `down`.
struct Corners {
  Point at, across, down;
};
void place(SDL_Vertex (&v)[4], const Corners& c) {
  const Point p[4] = {c.at,
                      {c.at.x + c.across.x, c.at.y + c.across.y},
                      {c.at.x + c.across.x + c.down.x, c.at.y + c.across.y + c.down.y},
                      {c.at.x + c.down.x, c.at.y + c.down.y}};
  const SDL_FPoint uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; ++i) v[i] = {{p[i].x, p[i].y}, {255, 255, 255, 255}, uv[i]};
}

// The pixels of the area written from these texels.
std::vector<std::uint32_t> sampled(const SDL_Vertex (&v)[4], const Texels& from, const Pixels& area,
                                   const std::array<Uint8, 4>& scale = asItIs) {
  std::vector<std::uint32_t> out(static_cast<std::size_t>(area.area()), 0xdeadbeefu);
  platform::detail::sample(v, from, scale, area, out.data(), area.x1 - area.x0);
  return out;
}

// Opaque greys, and nothing (a pixel the quad leaves).
constexpr std::uint32_t grey(std::uint32_t level) {
  return 0xff000000u | level * 0x010101u;
}
constexpr std::uint32_t none = 0;

TEST(Sampling, EachPixelTakesTheTextureAtItsCentreBlendedFromTheNearestTexels) {
  const std::uint32_t blackWhite[] = {grey(0), grey(255)};
  struct Case {
    const char* what;
    Corners corners;
    std::uint32_t row[4];  // pixels 0 to 3
  };
  const Case cases[] = {
      {"one to one on whole pixels", {{0, 0}, {2, 0}, {0, 1}}, {grey(0), grey(255), none, none}},
      {"stretched twice: a quarter and three quarters between",
       {{0, 0}, {4, 0}, {0, 1}},
       {grey(0), grey(63), grey(191), grey(255)}},
      {"mirrored", {{4, 0}, {-4, 0}, {0, 1}}, {grey(255), grey(191), grey(63), grey(0)}},
      {"half a pixel on: its first pixel held at the edge, its second halfway, its right edge out",
       {{0.5f, 0}, {2, 0}, {0, 1}},
       {grey(0), grey(127), none, none}},
      {"turned a quarter: the texels run down", {{1, 0}, {0, 2}, {-1, 0}}, {grey(0), none, none, none}},
  };
  for (const Case& c : cases) {
    SDL_Vertex v[4];
    place(v, c.corners);
    const auto out = sampled(v, {blackWhite, 2, 1, 2}, {0, 0, 4, 1});
    for (std::size_t x = 0; x < 4; ++x) EXPECT_EQ(out[x], c.row[x]) << c.what << ", pixel " << x;
  }
}

// The pixels written are those whose centres lie inside the quad, as the quads' own geometry
// finds them one by one; two halves of one quad share every pixel of it between them, once.
TEST(Sampling, TwoHalvesOfAQuadCoverEachPixelOfItOnce) {
  const std::uint32_t white[] = {grey(255)};
  struct Case {
    const char* what;
    Corners corners;
  };
  const Case cases[] = {
      {"upright between pixels", {{2.3f, 1.7f}, {20.4f, 0}, {0, 17.6f}}},
      {"turned", {{12, 1.2f}, {14.8f, 8.1f}, {-8.1f, 14.8f}}},
      {"turned and mirrored", {{26.7f, 3}, {-14.8f, 8.1f}, {-8.1f, 14.8f}}},
      {"a thin sliver", {{0.2f, 10}, {31.5f, 1}, {0, 0.6f}}},
      {"halves meeting on pixel centres", {{2.5f, 2.5f}, {20, 0}, {0, 20}}},
  };
  const Pixels area{0, 0, 32, 32};
  for (const Case& c : cases) {
    const Corners half{c.corners.at, {c.corners.across.x / 2, c.corners.across.y / 2}, c.corners.down};
    const Corners other{
        {c.corners.at.x + half.across.x, c.corners.at.y + half.across.y}, half.across, c.corners.down};
    SDL_Vertex whole[4], first[4], second[4];
    place(whole, c.corners), place(first, half), place(second, other);
    const auto all = sampled(whole, {white, 1, 1, 1}, area);
    const auto a = sampled(first, {white, 1, 1, 1}, area), b = sampled(second, {white, 1, 1, 1}, area);
    const Point corners[4] = {{whole[0].position.x, whole[0].position.y},
                              {whole[1].position.x, whole[1].position.y},
                              {whole[2].position.x, whole[2].position.y},
                              {whole[3].position.x, whole[3].position.y}};
    int inside = 0;
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        const std::size_t i = static_cast<std::size_t>(y * 32 + x);
        const bool centreInside = platform::detail::insideBy(
            corners, {static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f}, 0.01f);
        const bool nearEdge =
            !centreInside &&
            platform::detail::insideBy(corners, {static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f},
                                       -0.01f);
        inside += all[i] != none;
        if (!nearEdge) {
          EXPECT_EQ(all[i] != none, centreInside) << c.what << ", pixel " << x << "," << y;
        }
        EXPECT_EQ((a[i] != none) + (b[i] != none), all[i] != none ? 1 : 0)
            << c.what << ", pixel " << x << "," << y;
      }
    }
    EXPECT_GT(inside, 0) << c.what;
  }
}

TEST(Sampling, TintFadeAndATextureWithoutAlphaGoIntoEachByte) {
  SDL_Vertex v[4];
  place(v, {{0, 0}, {1, 0}, {0, 1}});
  struct Case {
    const char* what;
    std::uint32_t texel;
    int noAlpha;
    std::array<Uint8, 4> scale;
    std::uint32_t pixel;
  };
  const Case cases[] = {
      {"as it is", 0x80402010u, -1, asItIs, 0x80402010u},
      {"at half", 0xff804020u, -1, {128, 128, 128, 128}, 0x80402010u},
      {"one byte tinted out", 0xffffffffu, -1, {0, 255, 255, 255}, 0xffffff00u},
      {"no alpha in its top byte: drawn opaque", 0x00123456u, 3, asItIs, 0xff123456u},
      {"no alpha, faded", 0x00ffffffu, 3, {255, 255, 255, 51}, 0x33ffffffu},
      {"no alpha in its lowest byte", 0x12345600u, 0, asItIs, 0x123456ffu},
  };
  for (const Case& c : cases) {
    const auto out = sampled(v, {&c.texel, 1, 1, 1, c.noAlpha}, {0, 0, 1, 1}, c.scale);
    EXPECT_EQ(out[0], c.pixel) << c.what;
  }
}

TEST(Sampling, AFormatsBytesAreFoundWithAlphaWhereItHasNone) {
  using platform::detail::Bytes;
  struct Case {
    Uint32 format;
    std::optional<std::array<int, 4>> of;  // red, green, blue, alpha
    int noAlpha;
    Uint32 withAlpha;
  };
  const Case cases[] = {
      {SDL_PIXELFORMAT_ARGB8888, std::array{2, 1, 0, 3}, -1, SDL_PIXELFORMAT_ARGB8888},
      {SDL_PIXELFORMAT_ABGR8888, std::array{0, 1, 2, 3}, -1, SDL_PIXELFORMAT_ABGR8888},
      {SDL_PIXELFORMAT_RGB888, std::array{2, 1, 0, 3}, 3, SDL_PIXELFORMAT_ARGB8888},
      {SDL_PIXELFORMAT_RGBX8888, std::array{3, 2, 1, 0}, 0, SDL_PIXELFORMAT_RGBA8888},
      {SDL_PIXELFORMAT_RGB565, std::nullopt, -1, SDL_PIXELFORMAT_UNKNOWN},
  };
  for (const Case& c : cases) {
    const auto bytes = platform::detail::bytesOf(c.format);
    ASSERT_EQ(bytes.has_value(), c.of.has_value()) << SDL_GetPixelFormatName(c.format);
    if (!bytes) continue;
    EXPECT_EQ(bytes->of, *c.of) << SDL_GetPixelFormatName(c.format);
    EXPECT_EQ(bytes->noAlpha, c.noAlpha) << SDL_GetPixelFormatName(c.format);
    EXPECT_EQ(bytes->withAlpha, c.withAlpha) << SDL_GetPixelFormatName(c.format);
  }
}

// Drawn by the software renderer, a turned or stretched image with a hard edge inside it
// blends that edge over a pixel or two, as a window's renderer draws it, at every tier: not
// the stair steps of the texel nearest each pixel.
class FilteredImages : public testing_platform::PlatformTest, public ::testing::WithParamInterface<int> {
 protected:
  FilteredImages() : PlatformTest(480 * GetParam(), 320 * GetParam()) {}

  // How much of the ground shows through each pixel: the frame over black and over white.
  std::vector<float> seeThrough(platform::Rect& ground) {
    ground.setFillColor({0, 0, 0});
    velmora::testing::drawnFrame();  // a version of the size it is drawn at, if it gets one
    const auto overBlack = velmora::testing::drawnFrame();
    ground.setFillColor({1, 1, 1});
    const auto overWhite = velmora::testing::drawnFrame();
    std::vector<float> share;
    for (std::size_t i = 0; i < overBlack.rgba.size(); i += 4)
      share.push_back(static_cast<float>(overWhite.rgba[i] - overBlack.rgba[i]) / 255.0f);
    return share;
  }
};

TEST_P(FilteredImages, AHardEdgeTurnedOrStretchedIsBlended) {
  // A hard-edged square in a transparent field, held whole by a dot at each corner.
  writeImage("square.png", 40, 40, [](int x, int y) {
    const bool dot = (x == 0 || x == 39) && (y == 0 || y == 39);
    const bool square = x >= 10 && x < 30 && y >= 10 && y < 30;
    return dot || square ? Rgba{200, 60, 30, 255} : Rgba{0, 0, 0, 0};
  });
  struct Case {
    const char* what;
    float rotation, xScale, yScale;
  };
  const Case cases[] = {
      {"turned", 30, 1, 1},
      {"turned a little", 2, 1, 1},
      {"stretched", 0, 1.6f, 1},
      {"turned and shrunk", 75, 0.7f, 0.7f},
  };
  const int ppu = GetParam();
  for (const Case& c : cases) {
    platform::stage().removeAll();
    auto ground = platform::newRect(nullptr, 240, 160, 480, 320);
    auto image = platform::newImageRect(nullptr, "square.png", 40, 40);
    image->x = 240.3f;
    image->y = 160.2f;
    image->rotation = c.rotation;
    image->xScale = c.xScale;
    image->yScale = c.yScale;
    const auto share = seeThrough(*ground);
    // Every pixel between the square's inside and the field around it, away from the dots.
    int edge = 0, blended = 0;
    for (int y = 0; y < 320 * ppu; ++y) {
      for (int x = 0; x < 480 * ppu; ++x) {
        const float dx = (static_cast<float>(x) + 0.5f) / static_cast<float>(ppu) - 240.3f;
        const float dy = (static_cast<float>(y) + 0.5f) / static_cast<float>(ppu) - 160.2f;
        if (std::hypot(dx, dy) > 16 * std::max(c.xScale, c.yScale)) continue;
        const float s = share[static_cast<std::size_t>(y * 480 * ppu + x)];
        if (s <= 0.02f || s >= 0.98f) continue;
        ++edge;
        blended += s > 0.1f && s < 0.9f;
      }
    }
    // Along its sides, pixels that hold some of it and some of the field, at least one for
    // every two pixels of their length; the texel nearest each pixel gives none.
    const float sides = 40 * (c.xScale + c.yScale) * static_cast<float>(ppu);
    EXPECT_GE(static_cast<float>(blended), sides / 2)
        << c.what << ": " << blended << " of the " << edge << " pixels at its edge blended";
  }
}

INSTANTIATE_TEST_SUITE_P(Tiers, FilteredImages, ::testing::Values(1, 2, 3),
                         [](const ::testing::TestParamInfo<int>& p) {
                           return std::string(p.param == 1 ? "1x" : p.param == 2 ? "2x" : "4x");
                         });

}  // namespace
