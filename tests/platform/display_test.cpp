/*
 * Checks the display tree by building small scenes and reading back pixels, along with ownership,
 * order and size. Most tests create objects under the stage or a group, change public fields, and
 * call at() with content coordinates to see the colour there. Parents share ownership of their
 * children with the handles held in a test, so what is freed depends on both. Later sections put
 * images, density variants, sheets, sprites and masks through the same route, using picture files
 * generated by the tests themselves. Sprites advance only as driver::stepFrames() is called, which
 * makes their timing exact.
 */
#include "platform/display.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/render.h"
#include "tests/support/platform.h"

using namespace platform;
using testing_platform::PlatformTest;
using testing_platform::Rgba;

namespace {

// Lists the children's names from back to front, so one comparison covers both membership and
// drawing order.
std::vector<std::string> names(const Group& g) {
  std::vector<std::string> out;
  for (const auto& c : g.children()) out.push_back(c->name);
  return out;
}

// The parent owns the rect too, so a caller may drop the returned handle without losing the
// element.
std::shared_ptr<Rect> named(Group* parent, const std::string& name) {
  auto r = newRect(parent, 0, 0, 10, 10);
  r->name = name;
  return r;
}

}  // namespace

using DisplayTree = PlatformTest;

TEST_F(DisplayTree, InsertionOrderIsDrawingOrderAndInsertingAgainRaises) {
  auto g = newGroup(nullptr);
  auto a = named(g.get(), "a");
  auto b = named(g.get(), "b");
  auto c = named(g.get(), "c");
  EXPECT_EQ(names(*g), (std::vector<std::string>{"a", "b", "c"}));
  // Inserting a child that is already there moves it to the end instead of listing it twice.
  g->insert(a);
  EXPECT_EQ(names(*g), (std::vector<std::string>{"b", "c", "a"}));
  c->toFront();
  EXPECT_EQ(names(*g), (std::vector<std::string>{"b", "a", "c"}));
  // Indices count from 0, the back of the drawing order, so [b, a, c] becomes [c, b, a].
  g->insert(0, c);
  EXPECT_EQ(names(*g), (std::vector<std::string>{"c", "b", "a"}));

  // Across groups: the element leaves its old group and lands on top of the new one.
  auto other = newGroup(nullptr);
  auto d = named(other.get(), "d");
  g->insert(d);
  EXPECT_EQ(other->numChildren(), 0u);
  EXPECT_EQ(d->parent(), g.get());
  EXPECT_EQ(names(*g), (std::vector<std::string>{"c", "b", "a", "d"}));
}

TEST_F(DisplayTree, NewElementsWithoutParentGoOnTheStage) {
  auto r = newRect(nullptr, 1, 2, 3, 4);
  EXPECT_EQ(r->parent(), &stage());
  EXPECT_EQ(stage().children().back(), r);
}

TEST_F(DisplayTree, RemovalTakesChildrenAlongAndFreesThem) {
  auto g = newGroup(nullptr);
  auto inner = newGroup(g.get());
  // Weak pointers watch the lifetime without extending it: the leaf is owned by inner alone, and
  // once the local handle is reset, inner is owned by g alone.
  std::weak_ptr<Rect> leaf = newRect(inner.get(), 0, 0, 5, 5);
  std::weak_ptr<Group> weakInner = inner;
  inner.reset();
  g->removeSelf();
  EXPECT_EQ(stage().indexOf(g.get()), std::nullopt);
  EXPECT_FALSE(leaf.expired());  // still owned through g
  // The stage let go in removeSelf(), so this drops the last owner and the whole subtree goes with
  // it.
  g.reset();
  EXPECT_TRUE(leaf.expired());
  EXPECT_TRUE(weakInner.expired());
}

TEST_F(DisplayTree, AGroupCannotBeInsertedIntoItself) {
  auto g = newGroup(nullptr);
  auto inner = newGroup(g.get());
  // Accepting either insert would make a cycle of owners that is never freed. Both are ignored
  // without an error, and g keeps its place on the stage.
  inner->insert(g);
  g->insert(g);
  EXPECT_EQ(g->parent(), &stage());
  EXPECT_EQ(inner->numChildren(), 0u);
}

TEST_F(DisplayTree, FindByNameSearchesDepthFirstInDrawingOrder) {
  auto g = newGroup(nullptr);
  auto inner = newGroup(g.get());
  auto deep = named(inner.get(), "x");
  auto later = named(g.get(), "x");
  // The search goes down into inner before it looks at g's next child, so the deeper "x" wins over
  // the later one.
  EXPECT_EQ(findByName(stage(), "x"), deep);
  EXPECT_EQ(findByName(stage(), "nothing"), nullptr);
}

TEST_F(DisplayTree, LaterSiblingsDrawOverEarlierOnes) {
  auto red = newRect(nullptr, 240, 160, 100, 100);
  red->setFillColor({1, 0, 0, 1});
  auto blue = newRect(nullptr, 240, 160, 100, 100);
  blue->setFillColor({0, 0, 1, 1});
  Rgba p = at(240, 160);
  EXPECT_EQ(p.b, 255);
  EXPECT_EQ(p.r, 0);
  // No frame is stepped between the two reads: at() shows the tree as it stands when called.
  red->toFront();
  p = at(240, 160);
  EXPECT_EQ(p.r, 255);
  EXPECT_EQ(p.b, 0);
}

// Group alpha multiplies into the children: a white rect over black shows alpha as grey.
TEST_F(DisplayTree, GroupAlphaMultiplies) {
  struct Case {
    float outer, inner, own, grey;
  };
  // The expected grey is 255 times the three alphas: 0.5 * 0.5 * 0.5 gives 31.9, hence 32. The
  // tolerance of 2 leaves room for rounding to 8 bits at each stage.
  const Case cases[] = {
      {1, 1, 1, 255},      {0.5f, 1, 1, 128},      {0.5f, 0.5f, 1, 64},
      {1, 0.5f, 0.5f, 64}, {0.5f, 0.5f, 0.5f, 32}, {0, 1, 1, 0},
  };
  for (const auto& c : cases) {
    auto outer = newGroup(nullptr);
    auto inner = newGroup(outer.get());
    auto r = newRect(inner.get(), 240, 160, 50, 50);
    outer->alpha = c.outer;
    inner->alpha = c.inner;
    r->alpha = c.own;
    const Rgba p = at(240, 160);
    EXPECT_NEAR(p.r, c.grey, 2) << c.outer << " " << c.inner << " " << c.own;
    // A group left behind would show through the translucent rect of the next case.
    outer->removeSelf();
  }
}

TEST_F(DisplayTree, HiddenGroupHidesItsChildren) {
  auto g = newGroup(nullptr);
  // The returned handle is dropped; the group keeps the rect alive.
  newRect(g.get(), 240, 160, 50, 50);
  g->isVisible = false;
  EXPECT_EQ(at(240, 160).r, 0);
  g->isVisible = true;
  EXPECT_EQ(at(240, 160).r, 255);
}

TEST_F(DisplayTree, TransformsPlaceTheDrawnRectangle) {
  // A 40 x 20 rect at (240, 160): drawn points inside and outside under each transform.
  struct Case {
    const char* what;
    float xScale, yScale, rotation, anchorX, anchorY;
    Point inside, outside;
  };
  // The plain rect covers x 220..260 and y 150..170. Scaling by 2 gives 200..280 and 140..180.
  // With the anchor at 0 a scale of -1 flips it about x = 240 to cover 200..240, and a turn of 90
  // degrees swaps the sides to 230..250 and 140..180.
  const Case cases[] = {
      {"plain", 1, 1, 0, 0.5f, 0.5f, {258, 168}, {262, 160}},
      {"scaled", 2, 2, 0, 0.5f, 0.5f, {278, 178}, {282, 160}},
      {"negative", -1, 1, 0, 0, 0, {222, 165}, {258, 165}},
      {"rotated", 1, 1, 90, 0.5f, 0.5f, {240, 178}, {258, 160}},
      {"top-left anchor", 1, 1, 0, 0, 0, {278, 178}, {238, 158}},
  };
  for (const auto& c : cases) {
    auto r = newRect(nullptr, 240, 160, 40, 20);
    r->xScale = c.xScale;
    r->yScale = c.yScale;
    r->rotation = c.rotation;
    r->anchorX = c.anchorX;
    r->anchorY = c.anchorY;
    EXPECT_EQ(at(c.inside.x, c.inside.y).r, 255) << c.what;
    EXPECT_EQ(at(c.outside.x, c.outside.y).r, 0) << c.what;
    r->removeSelf();
  }
}

TEST_F(DisplayTree, TintMultipliesAndBlendModesCombine) {
  auto base = newRect(nullptr, 240, 160, 100, 100);
  base->setFillColor({0.5f, 0.5f, 0.5f, 1});
  auto top = newRect(nullptr, 240, 160, 100, 100);
  top->setFillColor({1, 1, 1, 1});
  // The tint multiplies the fill per channel: red 1 * 0.25 * 255 is about 64, and green stays at
  // 255.
  top->tint = {0.25f, 1, 0, 1};
  EXPECT_NEAR(at(240, 160).r, 64, 2);
  EXPECT_NEAR(at(240, 160).g, 255, 2);
  top->tint = {0.25f, 0.25f, 0.25f, 1};
  top->blendMode = BlendMode::add;
  // The grey base gives 128 and the tinted white adds 64, so 192 is expected.
  EXPECT_NEAR(at(240, 160).r, 128 + 64, 3);
  // The base must be the only thing under the image, or the next sum would include this rect as
  // well.
  top->removeSelf();
  // The same with a textured quad.
  writeSolid("w.png", 4, 4, {255, 255, 255, 255});
  auto img = newImageRect(nullptr, "w.png", 100, 100);
  img->x = 240;
  img->y = 160;
  img->tint = {0.25f, 0.25f, 0.25f, 1};
  img->blendMode = BlendMode::add;
  EXPECT_NEAR(at(240, 160).r, 128 + 64, 3);
  img->blendMode = BlendMode::normal;
  // An opaque image in normal mode replaces the base, so just its own tinted 64 is left.
  EXPECT_NEAR(at(240, 160).r, 64, 3);
  img->removeSelf();
}

// Subtraction on a white background: both fills and textures take their colour away.
TEST_F(DisplayTree, SubtractDarkensByTheColourTimesAlpha) {
  auto bg = newRect(nullptr, 240, 160, 480, 320);
  auto fill = newRect(nullptr, 100, 160, 100, 100);
  fill->setFillColor({0.25f, 1, 0, 1});
  fill->alpha = 0.5f;
  fill->blendMode = BlendMode::subtract;
  writeSolid("c.png", 4, 4, {64, 255, 0, 255});
  auto img = newImageRect(nullptr, "c.png", 100, 100);
  img->x = 300;
  img->y = 160;
  img->blendMode = BlendMode::subtract;
  const Rgba f = at(100, 160);
  // Half alpha halves what is taken: red loses 0.25 * 0.5 * 255, about 32, green loses half, and
  // blue loses nothing.
  EXPECT_NEAR(f.r, 255 - 32, 3);
  EXPECT_NEAR(f.g, 128, 3);
  EXPECT_NEAR(f.b, 255, 3);
  const Rgba t = at(300, 160);
  // The texture is opaque, so its full colour is taken: 64 from red and all 255 from green.
  EXPECT_NEAR(t.r, 255 - 64, 3);
  EXPECT_NEAR(t.g, 0, 3);
  EXPECT_NEAR(t.b, 255, 3);
}

// A control answers over its whole image as created, whatever its scale: a back button of
// 63 x 63 drawn at 0.7 still takes a press 31.5 units from its centre, edges included.
TEST_F(DisplayTree, CreatedBoundsIgnoreTheScaleAndIncludeTheEdges) {
  auto button = newRect(nullptr, 443, 295, 63, 63);
  button->xScale = button->yScale = 0.7f;
  struct Case {
    float x, y;
    bool inside;
  };
  // Half of 63 is 31.5, so the right edge is at 474.5: that point counts as inside and 474.6 does
  // not. The drawn button reaches only about 22 units from its centre.
  for (const Case& c :
       {Case{443, 295, true}, Case{411.5f, 263.5f, true}, Case{474.5f, 326.5f, true}, Case{474.5f, 295, true},
        Case{474.6f, 295, false}, Case{443, 263.4f, false}, Case{411.4f, 326.5f, false}}) {
    EXPECT_EQ(inCreatedBounds(*button, c.x, c.y), c.inside) << c.x << ", " << c.y;
  }
}

// --- Images ---------------------------------------------------------------------------

TEST_F(DisplayTree, ImageRectIsDrawnAtItsContentSize) {
  writeSolid("box.png", 10, 10, {0, 255, 0, 255});
  auto img = newImageRect(nullptr, "box.png", 100, 50);
  img->x = 240;
  img->y = 160;
  // The size is the one asked for in content units, not the 10 pixels of the file. Centred on
  // (240, 160), the image covers x 190..290 and y 135..185.
  EXPECT_EQ(img->width(), 100);
  EXPECT_EQ(img->file(), "box.png");
  EXPECT_EQ(at(288, 183).g, 255);
  EXPECT_EQ(at(292, 160).g, 0);
  EXPECT_EQ(at(240, 187).g, 0);
}

TEST_F(DisplayTree, MissingImageThrowsLoadError) {
  // Images and masks fail at creation, so no half-made object is returned.
  EXPECT_THROW(newImageRect(nullptr, "nothing.png", 10, 10), LoadError);
  EXPECT_THROW(Mask::load("nothing.png"), LoadError);
}

TEST_F(DisplayTree, TexturesAreSharedWhileAliveAndCounted) {
  writeSolid("box.png", 16, 8, {0, 255, 0, 255});
  // Measured as a difference, so textures alive before the test do not matter.
  const auto before = Texture::liveBytes();
  auto a = newImageRect(nullptr, "box.png", 10, 10);
  auto b = newImageRect(nullptr, "box.png", 20, 20);
  EXPECT_EQ(a->texture(), b->texture());
  // Two images, one texture: 16 x 8 pixels at 4 bytes are counted once, 512 bytes.
  EXPECT_EQ(Texture::liveBytes() - before, 16u * 8u * 4u);
  a->removeSelf();
  b->removeSelf();
  // removeSelf() only gives up the parent's reference; the texture lives until the last image
  // holding it is gone.
  a.reset();
  b.reset();
  EXPECT_EQ(Texture::liveBytes(), before);
}

// The density variant follows the window; a missing variant falls back to the plain file.
class DensityChoice : public PlatformTest,
                      public ::testing::WithParamInterface<std::tuple<int, int, std::string>> {};

// Runs once per window size, with three sets of files: all variants, the plain file alone, and
// plain plus @2x.
TEST_P(DensityChoice, PicksTheFileForTheWindow) {
  const auto& [w, h, expected] = GetParam();
  start(w, h);
  writeSolid("b.png", 4, 4, {255, 0, 0, 255});
  writeSolid("b@2x.png", 8, 8, {255, 0, 0, 255});
  writeSolid("b@4x.png", 16, 16, {255, 0, 0, 255});
  writeSolid("only2x.png", 4, 4, {255, 0, 0, 255});
  writeSolid("only2x@2x.png", 8, 8, {255, 0, 0, 255});
  writeSolid("plain.png", 4, 4, {255, 0, 0, 255});
  EXPECT_EQ(newImageRect(nullptr, "b.png", 4, 4)->file(), content::withSuffix("b.png", expected));
  EXPECT_EQ(newImageRect(nullptr, "plain.png", 4, 4)->file(), "plain.png");
  // A window that wants @4x settles for @2x when that is the largest there is, before the plain
  // file is considered.
  EXPECT_EQ(newImageRect(nullptr, "only2x.png", 4, 4)->file(),
            expected.empty() ? "only2x.png" : "only2x@2x.png");
}

// Sizes lie on both sides of the thresholds: 715 / 480 is 1.49 pixels a unit and stays plain,
// while 720 / 480 is 1.5 and takes @2x. Likewise 1435 / 480 is 2.99 and 1440 / 480 is 3, where @4x
// begins.
INSTANTIATE_TEST_SUITE_P(Windows, DensityChoice,
                         ::testing::Values(std::make_tuple(480, 320, std::string()),
                                           std::make_tuple(715, 480, std::string()),
                                           std::make_tuple(720, 480, std::string("@2x")),
                                           std::make_tuple(960, 640, std::string("@2x")),
                                           std::make_tuple(1435, 960, std::string("@2x")),
                                           std::make_tuple(1440, 960, std::string("@4x"))));

// --- Sheets and sprites ------------------------------------------------------------------

TEST_F(DisplayTree, SheetFrameReachingOutsideTheSheetIsPaddedWithTransparency) {
  writeSolid("sheet.png", 20, 20, {255, 255, 255, 255});
  SheetOptions o;
  o.frames = {{10, 10, 20, 20}};  // half of it lies outside the image on both axes
  auto sheet = ImageSheet::load("sheet.png", o);
  auto img = newImageFromSheet(nullptr, sheet, 1);
  img->anchorX = img->anchorY = 0;
  img->x = 100;
  img->y = 100;
  // The frame keeps its full size although only 10 x 10 of it has pixels, so the visible part
  // covers 100..110 on both axes.
  EXPECT_EQ(img->width(), 20);
  EXPECT_EQ(at(105, 105).r, 255);  // inside the sheet
  EXPECT_EQ(at(115, 105).r, 0);    // beyond its right edge: transparent, not smeared
  EXPECT_EQ(at(105, 115).r, 0);
  // Frame numbers start at 1, so 2 is past the end of this one-frame table.
  EXPECT_THROW(newImageFromSheet(nullptr, sheet, 2), LoadError);
}

TEST_F(DisplayTree, DensitySheetScalesTheFrameTable) {
  start(960, 640);
  // Plain sheet 20 x 10, two frames; the @2x file is twice as large: left red, right blue.
  writeImage("s.png", 20, 10, [](int x, int) {
    return x < 10 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255};
  });
  writeImage("s@2x.png", 40, 20, [](int x, int) {
    return x < 20 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255};
  });
  SheetOptions o;
  o.frames = {{0, 0, 10, 10}, {10, 0, 10, 10}};
  // The content size tells how the table relates to the file: 40 pixels over 20 units gives a
  // scale of 2. Frame 2 at x = 10 is then read from pixel 20, in the blue half; unscaled it would
  // read red.
  o.sheetContentWidth = 20;
  o.sheetContentHeight = 10;
  auto sheet = ImageSheet::load("s.png", o, FileChoice::byDensity);
  EXPECT_FLOAT_EQ(sheet->pixelScale(), 2);
  auto img = newImageFromSheet(nullptr, sheet, 2);
  img->x = 240;
  img->y = 160;
  EXPECT_EQ(img->width(), 10);
  const Rgba p = at(240, 160);
  EXPECT_EQ(p.b, 255);
  EXPECT_EQ(p.r, 0);
}

class SpriteTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    writeSolid("sp.png", 64, 16, {255, 255, 255, 255});
    // Frame i, counted from 0, is cut at x = 16 * i and placed 10 * i right and 5 down on its
    // canvas: the third is cut at 32 and placed at (20, 5).
    SheetOptions o;
    // Four trimmed 16 x 16 frames on a 100 x 50 canvas.
    for (int i = 0; i < 4; ++i) o.frames.push_back({i * 16, 0, 16, 16, 10 * i, 5, 100, 50});
    sheet = ImageSheet::load("sp.png", o);
  }
  std::shared_ptr<ImageSheet> sheet;
};

TEST_F(SpriteTest, HasTheCanvasSizeAndDrawsTheFrameAtItsPlace) {
  // A sequence is a name, its sheet frames, the milliseconds of one pass and the number of passes,
  // with 0 for endless.
  auto s = newSprite(nullptr, sheet, {{"a", {1, 2}, 200, 1}});
  EXPECT_EQ(s->width(), 100);
  EXPECT_EQ(s->height(), 50);
  s->x = 240;
  s->y = 160;  // canvas top-left (190, 135); frame 1 at (190, 140) .. (206, 156)
  EXPECT_EQ(at(198, 148).r, 255);
  EXPECT_EQ(at(240, 160).r, 0);
  // Local points count from the sprite's centre: (198, 148) on the stage is (-42, -12) here. The
  // centre itself is on the canvas but outside the trimmed frame, so it does not count as a hit.
  EXPECT_TRUE(s->containsLocal({-42, -12}));
  EXPECT_FALSE(s->containsLocal({0, 0}));
}

TEST_F(SpriteTest, RestsOnFirstFrameUntilPlayedAndOnLastAfterItsPasses) {
  // 3 frames over 300 ms, 2 passes: 100 ms a frame, 3 frames of 1/30 s each.
  auto s = newSprite(nullptr, sheet, {{"seq", {2, 3, 4}, 300, 2}, {"other", {1}, 0, 0}});
  // Reports the number in the sheet, not the position within the sequence.
  EXPECT_EQ(s->sheetFrame(), 2);
  driver::stepFrames(10);
  EXPECT_EQ(s->sheetFrame(), 2);
  s->play();
  std::vector<int> seen;
  for (int i = 0; i < 21; ++i) {
    driver::stepFrames(1);
    seen.push_back(s->sheetFrame());
  }
  // The change falls on the step that reaches 100 ms, the third, so the first frame is seen twice
  // and later ones three times. The second pass starts at step 9 (300 ms), and from step 18 (600
  // ms) the last frame stays.
  const std::vector<int> expected = {2, 2, 3, 3, 3, 4, 4, 4, 2, 2, 2, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4};
  EXPECT_EQ(seen, expected);
  EXPECT_FALSE(s->isPlaying());
  // A new sequence shows its first frame at once, without play().
  s->setSequence("other");
  EXPECT_EQ(s->sheetFrame(), 1);
}

TEST_F(SpriteTest, EndlessSequenceKeepsPlaying) {
  auto s = newSprite(nullptr, sheet, {{"loop", {1, 2}, 200, 0}});
  s->play();
  // 300 steps of 1/30 s are 10 seconds, or 50 passes of 200 ms.
  driver::stepFrames(300);
  EXPECT_TRUE(s->isPlaying());
  // Expiry shows that whatever advances playing sprites does not keep them alive.
  std::weak_ptr<Sprite> w = s;
  s->removeSelf();
  s.reset();
  driver::stepFrames(2);  // a destroyed sprite is dropped, not advanced
  EXPECT_TRUE(w.expired());
}

// --- Masks ----------------------------------------------------------------------------

TEST(MaskData, CoverageOutsideTheBitmapIsZero) {
  // Coverage runs row by row, and a point takes the value of the pixel it falls in: (1.5, 0.2) is
  // column 1 of row 0. The far edges, at 2, are already outside.
  auto m = Mask::fromCoverage(2, 2, {0, 255, 128, 0});
  EXPECT_EQ(m->at(1.5f, 0.2f), 255);
  EXPECT_EQ(m->at(0.5f, 1.5f), 128);
  EXPECT_EQ(m->at(-0.1f, 0), 0);
  EXPECT_EQ(m->at(2, 0), 0);
  EXPECT_EQ(m->at(0, 2), 0);
  // Converting NaN or an out-of-range float to an integer is undefined in C++, so bounds have to
  // be settled on the float itself.
  EXPECT_EQ(m->at(std::nanf(""), 0), 0);
  // A hit test through a nearly flat transform asks about points far beyond any whole number.
  for (const float far : {1e30f, std::numeric_limits<float>::infinity()}) {
    EXPECT_EQ(m->at(far, 0), 0) << far;
    EXPECT_EQ(m->at(0, far), 0) << far;
    EXPECT_EQ(m->at(far, far), 0) << far;
  }
  // The number of values must match the size: 3 x 3 needs 9, and 2 are given.
  EXPECT_THROW(Mask::fromCoverage(3, 3, {1, 2}), std::invalid_argument);
}

TEST_F(DisplayTree, MaskLoadsLuminanceTimesAlpha) {
  // One pixel for each way to end at zero: white but transparent, and opaque but black. Only the
  // opaque white one covers.
  writeImage("m.png", 3, 1, [](int x, int) {
    if (x == 0) return Rgba{255, 255, 255, 255};
    if (x == 1) return Rgba{255, 255, 255, 0};
    return Rgba{0, 0, 0, 255};
  });
  auto m = Mask::load("m.png");
  EXPECT_EQ(m->width(), 3);
  EXPECT_EQ(m->at(0, 0), 255);
  EXPECT_EQ(m->at(1, 0), 0);
  EXPECT_EQ(m->at(2, 0), 0);
}

TEST_F(DisplayTree, MaskedImageShowsOnlyWhereItsOffsetMaskCovers) {
  writeSolid("w.png", 40, 40, {255, 255, 255, 255});
  // A 20 x 20 mask whose left half shows, centred 10 units right of the image centre.
  std::vector<unsigned char> cov(20 * 20);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) cov[static_cast<std::size_t>(y * 20 + x)] = x < 10 ? 255 : 0;
  auto img = newImageRect(nullptr, "w.png", 40, 40);
  img->x = 240;
  img->y = 160;
  img->setMask(Mask::fromCoverage(20, 20, cov), 10, 0);
  // The mask spans x 240..260 in content; its left half 240..250 shows.
  EXPECT_EQ(at(245, 160).r, 255);
  EXPECT_EQ(at(255, 160).r, 0);
  EXPECT_EQ(at(235, 160).r, 0);
  EXPECT_EQ(at(245, 175).r, 0);
  // A new offset rebuilds the masked pixels.
  img->setMask(img->mask(), -10, 0);
  // The mask's centre is now at x = 230, so it spans 220..240 and shows 220..230; 245 has fallen
  // outside it.
  EXPECT_EQ(at(225, 160).r, 255);
  EXPECT_EQ(at(245, 160).r, 0);
}

TEST_F(DisplayTree, MaskedFrameReachingOutsideTheSheetShowsNothingThere) {
  writeSolid("pic.png", 30, 30, {255, 255, 255, 255});
  SheetOptions o;
  o.frames = {{10, 10, 40, 40}};  // reaches 20 pixels past the right and bottom edges
  auto sheet = ImageSheet::load("pic.png", o);
  auto img = newImageFromSheet(nullptr, sheet, 1);
  img->anchorX = img->anchorY = 0;
  img->x = 100;
  img->y = 100;
  // The mask covers the whole frame, so any black found comes from the missing sheet pixels, which
  // start 20 units in from the frame's top-left.
  img->setMask(Mask::fromCoverage(40, 40, std::vector<unsigned char>(40 * 40, 255)));
  EXPECT_EQ(at(110, 110).r, 255);
  EXPECT_EQ(at(130, 110).r, 0);
  EXPECT_EQ(at(110, 130).r, 0);
  EXPECT_EQ(at(135, 135).r, 0);
}
