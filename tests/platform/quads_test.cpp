// The arithmetic of a frame's quads on its own: which pixels a quad lands on, which quads are
// left out, how a partly covered copy is cut down, and which fades are baked.

#include "platform/quads.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/sampling.h"
#include "platform/texture.h"

namespace {

using platform::Point;
using platform::detail::Pixels;
using platform::detail::Quad;

// Stands for an SDL texture: quads only name theirs.
SDL_Texture* textureNo(int n) {
  // Only the addresses count: the array is static, so a number gives the same pointer in each call
  // and two numbers give two pointers. The number must stay between 0 and 7.
  static char names[8];
  return reinterpret_cast<SDL_Texture*>(&names[n]);
}

// A quad drawing all of a texels x texels texture onto the rectangle, fully opaque when asked.
Quad rectangle(float x, float y, float w, float h, int texels = 10, bool opaque = false, Uint8 alpha = 255,
               int texture = 0) {
  // The corners go top left, top right, bottom right, bottom left, each with its matching texture
  // coordinate. That holds while w and h are positive; a negative w puts the first corner on the
  // right.
  Quad q;
  q.texture = textureNo(texture);
  q.texelsWide = q.texelsHigh = texels;
  const SDL_Color c{255, 255, 255, alpha};
  q.v[0] = {{x, y}, c, {0, 0}};
  q.v[1] = {{x + w, y}, c, {1, 0}};
  q.v[2] = {{x + w, y + h}, c, {1, 1}};
  q.v[3] = {{x, y + h}, c, {0, 1}};
  q.source = static_cast<std::uint64_t>(texture) + 1;
  if (opaque) {
    q.occludes = q.opaqueSource = true;
    q.texel = w / static_cast<float>(texels);
    // The cover copies the corners as they stand now. Moving the vertices later, as turned does,
    // leaves it behind, so an opaque quad has to be built in its final place.
    for (int i = 0; i < 4; ++i) q.cover[i] = {q.v[i].position.x, q.v[i].position.y};
  }
  return q;
}

// The same quad turned a quarter about its first corner's neighbourhood: SDL rasterizes it.
Quad turned(Quad q) {
  const SDL_FPoint first = q.v[0].position;
  // Each corner takes the next one's position but keeps its texture coordinate, so the same
  // rectangle shows the texture turned. The last pass reads v[0] after it was overwritten, hence
  // the saved position written to v[3] below.
  for (int i = 0; i < 4; ++i) q.v[i].position = q.v[(i + 1) % 4].position;
  q.v[3].position = first;
  return q;
}

// A pixel belongs to a quad when its centre does. From 2.7 to 13.3 the centres 3.5 to 12.5 lie
// inside, giving pixels 3 to 13 with the end excluded: ten pixels for ten texels, so a copy
// although the width is 10.6.
TEST(QuadPixels, UprightQuadsLandOnThePixelsTheirCentresCoverAndCopyWhenOneToOne) {
  using platform::detail::Copy;
  struct Case {
    const char* what;
    Quad quad;
    Pixels upright;
    std::optional<Copy> copy;
  };
  Quad flipped = rectangle(2, 3, 10, 10);
  std::swap(flipped.v[0].tex_coord, flipped.v[1].tex_coord);
  std::swap(flipped.v[2].tex_coord, flipped.v[3].tex_coord);
  Quad mirrored = rectangle(12, 3, -10, 10);
  Quad sliver = rectangle(2, 3, 10, 10);
  sliver.v[1].tex_coord.x = sliver.v[2].tex_coord.x = 0.05f;  // half a texel across
  Quad part = rectangle(0, 0, 7, 10);                         // texels 3 to 10 of 10
  part.v[0].tex_coord.x = part.v[3].tex_coord.x = 0.3f;
  // 0.4953 of 428 texels is 211.99 of them: a rounding short of the 212 pixels it is meant for.
  Quad short212 = rectangle(0, 0, 212, 10);
  short212.texelsWide = 428;
  short212.v[1].tex_coord.x = short212.v[2].tex_coord.x = 0.4953f;
  Quad short209 = rectangle(0, 0, 210, 10);  // 209 texels stretched over 210 pixels
  short209.texelsWide = 209;
  // An empty upright marks a quad without a plain pixel rectangle; nullopt beside a filled one
  // means the place is known but the texels do not map one to one. From 0.4 to 10.6 lie eleven
  // centres, one more than the ten texels, so that quad is no copy.
  const Case cases[] = {
      {"on whole pixels", rectangle(2, 3, 10, 10), {2, 3, 12, 13}, Copy{{2, 3, 12, 13}, 0, 0}},
      {"between pixels", rectangle(2.7f, 3.2f, 10.6f, 9.9f), {3, 3, 13, 13}, Copy{{3, 3, 13, 13}, 0, 0}},
      {"centres on its edges: the left and top ones in, the right and bottom ones out",
       rectangle(2.5f, 3.5f, 10, 10),
       {2, 3, 12, 13},
       Copy{{2, 3, 12, 13}, 0, 0}},
      {"part of its texture", part, {0, 0, 7, 10}, Copy{{0, 0, 7, 10}, 3, 0}},
      {"a rounding short of whole texels", short212, {0, 0, 212, 10}, Copy{{0, 0, 212, 10}, 0, 0}},
      {"a texel short of its pixels", short209, {0, 0, 210, 10}, std::nullopt},
      {"one pixel more than its texture has", rectangle(0.4f, 0, 10.2f, 10), {0, 0, 11, 10}, std::nullopt},
      {"stretched", rectangle(0, 0, 40, 20, 10), {0, 0, 40, 20}, std::nullopt},
      {"its texture mirrored", flipped, {2, 3, 12, 13}, std::nullopt},
      {"source less than a texel", sliver, {2, 3, 12, 13}, std::nullopt},
      {"turned", turned(rectangle(2, 3, 10, 10)), {}, std::nullopt},
      {"drawn right to left", mirrored, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::detail::uprightPixels(c.quad), c.upright) << c.what;
    EXPECT_EQ(platform::detail::copyOf(c.quad), c.copy) << c.what;
    // What the software renderer fills it with lands where the quad is said to.
    const Pixels painted = platform::detail::paintedPixels(c.quad, c.upright);
    const Pixels sampled = platform::detail::sampledPixels(c.quad.v, {-1000, -1000, 1000, 1000});
    if (!c.upright.empty()) {
      EXPECT_EQ(painted, c.upright) << c.what;
      EXPECT_EQ(sampled, c.upright) << c.what;
    }
    // This also holds for the turned and right-to-left quads, which have no upright rectangle to
    // compare with: whatever is sampled must lie within what is reported as painted.
    EXPECT_EQ(platform::detail::intersection(painted, sampled), sampled) << c.what;
    if (!c.copy) continue;
    // Made that very copy, it stays that copy, and SDL's cut of its texture coordinates to
    // whole texels lands on the copy's texels.
    for (const bool wholeTexels : {false, true}) {
      Quad made = c.quad;
      made.wholeTexels = wholeTexels;
      platform::detail::makeCopy(made, *c.copy);
      EXPECT_EQ(platform::detail::copyOf(made), c.copy) << c.what << (wholeTexels ? ", cut" : "");
      if (!wholeTexels) continue;
      const float tw = static_cast<float>(made.texelsWide);
      // The cast drops the fraction, so a start a hair below texel 3 would give 2 and shift the
      // copy by a texel. For the quad starting at 0.3 of ten texels, the start must come out as 3
      // and the width as 10 - 3 = 7.
      const int sx = static_cast<int>(made.v[0].tex_coord.x * tw);
      EXPECT_EQ(sx, c.copy->sx) << c.what;
      EXPECT_EQ(static_cast<int>(made.v[2].tex_coord.x * tw - static_cast<float>(sx)),
                c.copy->to.x1 - c.copy->to.x0)
          << c.what;
    }
  }
}

TEST(QuadPixels, UncoveredPiecesAreWhatTheCoversLeave) {
  struct Case {
    const char* what;
    std::vector<Pixels> covers;
    long long left;  // pixels not covered
  };
  const Pixels area{0, 0, 10, 10};
  // The overlapping corners take 36 pixels each and share a 2 by 2 square, which is added back
  // once: 32 are left. The cover beside the area starts at x 10, which the area excludes, so they
  // touch without sharing a pixel.
  const Case cases[] = {
      {"no cover", {}, 100},
      {"all of it", {{-5, -5, 20, 20}}, 0},
      {"a hole in the middle", {{3, 3, 7, 7}}, 84},
      {"beside it", {{10, 0, 20, 10}}, 100},
      {"two halves", {{0, 0, 5, 10}, {5, 0, 10, 10}}, 0},
      {"overlapping corners", {{0, 0, 6, 6}, {4, 4, 10, 10}}, 100 - 36 - 36 + 4},
  };
  for (const Case& c : cases) {
    const std::vector<Pixels> pieces = platform::detail::uncovered(area, c.covers);
    long long total = 0;
    for (const Pixels& p : pieces) {
      // Pieces overlapping each other would be counted twice here, so the total can expose them as
      // well as strips left out.
      total += p.area();
      EXPECT_EQ(platform::detail::intersection(p, area), p) << c.what << ": a piece outside the area";
      for (const Pixels& cover : c.covers)
        EXPECT_TRUE(platform::detail::intersection(p, cover).empty()) << c.what << ": a piece under a cover";
    }
    EXPECT_EQ(total, c.left) << c.what;
  }
  // Too many pieces to say: the whole area, which is never less than what shows.
  std::vector<Pixels> dots;
  for (int i = 0; i < 100; ++i) {
    // Dot 57 lands on 73,53. The dots are ten pixels apart and one pixel wide, so none touch and
    // what is left has a hole at each.
    const int x = i % 10 * 10 + 3, y = i / 10 * 10 + 3;
    dots.push_back({x, y, x + 1, y + 1});
  }
  const std::vector<Pixels> whole{{0, 0, 100, 100}};
  EXPECT_EQ(platform::detail::uncovered(whole.front(), dots), whole);
}

// The rows found from the edges hold exactly the pixels that insideBy finds one by one.
TEST(QuadPixels, RowInsideAgreesWithInsideByEveryPixel) {
  struct Case {
    const char* what;
    Point corners[4];
  };
  const Case cases[] = {
      {"upright", {{2, 2}, {30, 2}, {30, 20}, {2, 20}}},
      {"turned a little", {{10, 1}, {31, 7}, {25, 28}, {4, 22}}},
      {"wound the other way", {{2, 20}, {30, 20}, {30, 2}, {2, 2}}},
      {"a thin sliver", {{0, 10}, {32, 11}, {32, 11.5f}, {0, 10.5f}}},
      {"degenerate", {{5, 5}, {5, 5}, {5, 5}, {5, 5}}},
  };
  for (const Case& c : cases) {
    // A positive margin moves the edges inwards, a negative one outwards. On a middle row of the
    // upright case the pixels run from 2 to 30 at margin 0, 3 to 29 at 1 and 1 to 31 at -1, the
    // end excluded.
    for (const float margin : {-1.0f, 0.0f, 1.0f}) {
      for (int y = 0; y < 32; ++y) {
        const auto [first, last] = platform::detail::rowInside(c.corners, margin, y, 0, 32);
        for (int x = 0; x < 32; ++x) {
          const bool inside = platform::detail::insideBy(
              c.corners, {static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f}, margin);
          EXPECT_EQ(x >= first && x < last, inside)
              << c.what << ", margin " << margin << ", pixel " << x << "," << y;
        }
      }
    }
  }
}

struct Frame {
  std::vector<Quad> quads;
  platform::detail::Culled culled;
};

// The quads come by value because cull writes its marks into them; the marked ones are returned
// beside the summary. The off-target cases depend on the 100 by 80 target set here.
Frame culled(std::vector<Quad> quads, bool skipHidden = true) {
  const auto culled = platform::detail::cull(quads, 100, 80, skipHidden);
  return {std::move(quads), culled};
}

TEST(QuadCulling, LeavesOutWhatNothingOfShows) {
  struct Case {
    const char* what;
    std::vector<Quad> quads;
    std::vector<bool> hidden;
  };
  // The list is in drawing order, so only a later opaque quad hides an earlier one. The two halves
  // meet at x 30 under a quad spanning 20 to 40, so neither hides it alone. The quad at x 100
  // starts on the target's excluded right edge.
  const Case cases[] = {
      {"under an opaque quad drawn later",
       {rectangle(20, 20, 10, 10), rectangle(10, 10, 40, 40, 40, true)},
       {true, false}},
      {"over an opaque quad drawn earlier",
       {rectangle(10, 10, 40, 40, 40, true), rectangle(20, 20, 10, 10)},
       {false, false}},
      {"under a quad that is not opaque",
       {rectangle(20, 20, 10, 10), rectangle(10, 10, 40, 40)},
       {false, false}},
      {"reaching past the opaque quad",
       {rectangle(5, 20, 30, 10), rectangle(10, 10, 40, 40, 40, true)},
       {false, false}},
      {"under two opaque halves together",
       {rectangle(20, 20, 20, 10), rectangle(10, 10, 20, 40, 20, true), rectangle(30, 10, 20, 40, 20, true)},
       {true, false, false}},
      {"off the target", {rectangle(100, 0, 10, 10), rectangle(-20, -20, 10, 10)}, {true, true}},
      {"turned under an opaque quad",
       {turned(rectangle(20, 20, 10, 10)), rectangle(10, 10, 40, 40, 40, true)},
       {true, false}},
  };
  for (const Case& c : cases) {
    const Frame frame = culled(c.quads);
    std::size_t hidden = 0;
    for (std::size_t i = 0; i < c.hidden.size(); ++i) {
      EXPECT_EQ(frame.quads[i].hidden, c.hidden[i]) << c.what << ", quad " << i;
      hidden += c.hidden[i];
    }
    EXPECT_EQ(frame.culled.hidden, hidden) << c.what;
    // Drawn as they came, none is left out.
    const Frame plain = culled(c.quads, false);
    EXPECT_EQ(plain.culled.hidden, 0u) << c.what;
    // With skipHidden false even quads that are fully covered or off the target must be marked
    // plain and stay in.
    for (const Quad& q : plain.quads) EXPECT_TRUE(q.plain && !q.hidden) << c.what;
  }
}

TEST(QuadCulling, CutsACopyDownToWhatShows) {
  // Its left half lies under an opaque quad drawn later; what shows is copied texel for texel.
  const Frame frame = culled({rectangle(10, 10, 20, 20, 20), rectangle(0, 0, 20, 40, 20, true)});
  const Quad& q = frame.quads[0];
  ASSERT_FALSE(q.hidden);
  EXPECT_EQ(platform::detail::uprightPixels(q), (Pixels{20, 10, 30, 30}));
  EXPECT_EQ(platform::detail::copyOf(q), (platform::detail::Copy{{20, 10, 30, 30}, 10, 0}));
  // On the edge of the texel it starts on; at the texture's far edge, the edge.
  EXPECT_FLOAT_EQ(q.v[0].tex_coord.x, 10.0f / 20);
  EXPECT_FLOAT_EQ(q.v[2].tex_coord.x, 1.0f);
}

TEST(QuadCulling, FingerprintFollowsWhatShowsAlone) {
  const auto look = [](std::vector<Quad> quads) { return culled(std::move(quads)).culled.fingerprint; };
  const std::uint64_t base = look({rectangle(20, 20, 10, 10), rectangle(40, 10, 10, 10)});
  struct Case {
    const char* what;
    std::vector<Quad> quads;
    bool same;
  };
  Quad otherSource = rectangle(40, 10, 10, 10);
  // Place, size and texture pointer stay as in the base frame, so only the source, 99 instead of
  // 1, can change the fingerprint.
  otherSource.source = 99;
  Quad added = rectangle(40, 10, 10, 10);
  added.mode = SDL_BLENDMODE_ADD;
  // Each entry differs from the base frame in one respect at most, so a failure names the property
  // at issue. The quad at x 200 is beyond the 100 wide target and must not count.
  const Case cases[] = {
      {"drawn again", {rectangle(20, 20, 10, 10), rectangle(40, 10, 10, 10)}, true},
      {"a quad moved", {rectangle(21, 20, 10, 10), rectangle(40, 10, 10, 10)}, false},
      {"a quad faded", {rectangle(20, 20, 10, 10), rectangle(40, 10, 10, 10, 10, false, 128)}, false},
      {"other pixels drawn", {rectangle(20, 20, 10, 10), otherSource}, false},
      {"another blend", {rectangle(20, 20, 10, 10), added}, false},
      {"one left out", {rectangle(20, 20, 10, 10)}, false},
      {"one more off the target",
       {rectangle(20, 20, 10, 10), rectangle(40, 10, 10, 10), rectangle(200, 0, 5, 5)},
       true},
  };
  for (const Case& c : cases) EXPECT_EQ(look(c.quads) == base, c.same) << c.what;
  // What moves under an opaque quad changes nothing that shows.
  const std::uint64_t under = look({rectangle(20, 20, 10, 10), rectangle(10, 10, 40, 40, 40, true)});
  // Moved to 22,24 the quad ends at 32,34, still inside the opaque one's 10 to 50, so it is hidden
  // in both frames.
  EXPECT_EQ(look({rectangle(22, 24, 10, 10), rectangle(10, 10, 40, 40, 40, true)}), under);
  // Nor does the same frame on a target of another size look the same.
  std::vector<Quad> quads{rectangle(20, 20, 10, 10)};
  // The quad covers the same pixels on both targets, so the height, 81 against 80, has to enter
  // the fingerprint itself.
  EXPECT_NE(platform::detail::cull(quads, 100, 81, true).fingerprint, look({rectangle(20, 20, 10, 10)}));
}

TEST(BakedFades, ChosenForATextureCopiedOneToOneAtOneFade) {
  platform::detail::BakedFade fade;
  const auto baking = [&fade](Quad q) {
    q.baked = &fade;
    return q;
  };
  const Pixels target{0, 0, 100, 80};
  struct Case {
    const char* what;
    std::vector<Quad> quads;
    bool baked;
  };
  // Copies of one texture are baked together or not at all: a second copy at 64 or 255 also rules
  // out the one at 128. The last quad shows just 5 by 5 of its 20 by 20 pixels, since the target
  // ends at 100 by 80.
  const Case cases[] = {
      {"one copy at a fade", {baking(rectangle(10, 10, 20, 20, 20, false, 128))}, true},
      {"two copies at one fade",
       {baking(rectangle(10, 10, 20, 20, 20, false, 128)), baking(rectangle(40, 10, 20, 20, 20, false, 128))},
       true},
      {"two copies at two fades",
       {baking(rectangle(10, 10, 20, 20, 20, false, 128)), baking(rectangle(40, 10, 20, 20, 20, false, 64))},
       false},
      {"another copy unfaded",
       {baking(rectangle(10, 10, 20, 20, 20, false, 128)), baking(rectangle(40, 10, 20, 20, 20, false, 255))},
       false},
      {"stretched", {baking(rectangle(10, 10, 40, 40, 20, false, 128))}, false},
      {"turned", {baking(turned(rectangle(10, 10, 20, 20, 20, false, 128)))}, false},
      {"too little of it on the target", {baking(rectangle(95, 75, 20, 20, 20, false, 128))}, false},
  };
  for (const Case& c : cases) {
    std::vector<Quad> quads = c.quads;
    platform::detail::chooseBakedFades(quads, target);
    for (const Quad& q : quads) EXPECT_EQ(q.bakedFade, c.baked) << c.what;
  }
  // Quads of another texture are another choice.
  std::vector<Quad> two{baking(rectangle(10, 10, 20, 20, 20, false, 128)),
                        baking(rectangle(40, 10, 40, 40, 20, false, 128, 1))};
  // Both quads point to the same fade record but name different textures. The second stretches 20
  // texels over 40 pixels and is refused, which must not take the first one with it.
  platform::detail::chooseBakedFades(two, target);
  EXPECT_TRUE(two[0].bakedFade);
  EXPECT_FALSE(two[1].bakedFade);
}

}  // namespace
