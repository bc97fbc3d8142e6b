// The scene's build, its layering, the resolution tier, and the ways out.

#include "pieces/pieces.h"
#include "puzzle/effects.h"
#include "tests/support/puzzle.h"

namespace puzzle_test {
namespace {

using Lifecycle = PuzzleSceneTest;

// Opens the scene once for each combination of the two aids and compares the complete child list,
// back to front. An extra, missing or swapped child fails, so a new scene element must be added
// here at its place.
TEST_F(Lifecycle, TheInitialLayeringFollowsTheBoardAids) {
  struct Case {
    bool backhelp, outline;
  };
  for (const Case c : {Case{true, true}, Case{false, true}, Case{true, false}, Case{false, false}}) {
    open({9, c.backhelp, c.outline});
    const std::string what =
        std::string("backhelp ") + (c.backhelp ? "on" : "off") + ", outline " + (c.outline ? "on" : "off");
    EXPECT_EQ(named("backhelp") != nullptr, c.backhelp) << what;
    EXPECT_EQ(named("outline") != nullptr, c.outline) << what;

    std::vector<const platform::DisplayObject*> expected;
    expected.push_back(st().decor->exhaustGroup().get());
    expected.push_back(&element("background"));
    expected.push_back(&element("frameoverlay"));
    for (const auto* image : pieceImages()) expected.push_back(image);
    // The aids lie above the pieces, and a switched-off aid is not created at all rather than
    // hidden.
    if (c.backhelp) expected.push_back(&element("backhelp"));
    if (c.outline) expected.push_back(&element("outline"));
    expected.push_back(&element("backdrop"));
    expected.push_back(&element(puzzle::emitters::sparkle));
    expected.push_back(&element(puzzle::emitters::starBurst));
    // The decor is split around the back button: these elements lie below it, those of the second
    // loop above it. Elements puzzle 1 lacks add nothing, so the lists can name the decor of other
    // puzzles too.
    for (auto e :
         {puzzles::DecorElement::uranus, puzzles::DecorElement::saturnplanet, puzzles::DecorElement::mars,
          puzzles::DecorElement::earthplanet, puzzles::DecorElement::comet}) {
      for (const auto& part : st().decor->parts(e)) expected.push_back(part.get());
    }
    expected.push_back(&element("back"));
    for (auto e :
         {puzzles::DecorElement::martiansaucer, puzzles::DecorElement::redrocket,
          puzzles::DecorElement::blueastronaut, puzzles::DecorElement::alien, puzzles::DecorElement::martian,
          puzzles::DecorElement::redastronaut, puzzles::DecorElement::flyingsaucer}) {
      for (const auto& part : st().decor->parts(e)) expected.push_back(part.get());
    }
    expected.push_back(&element("randomize"));

    std::vector<const platform::DisplayObject*> actual;
    for (const auto& child : group().children()) actual.push_back(child.get());
    EXPECT_EQ(actual, expected) << what;

    EXPECT_FALSE(element("backdrop").isVisible);
    if (c.backhelp) {
      EXPECT_FLOAT_EQ(element("backhelp").alpha, 0.3f);
    }
    if (c.outline) {
      EXPECT_FLOAT_EQ(element("outline").alpha, 1);
    }
  }
}

TEST_F(Lifecycle, TheBoardFurnitureStandsWhereItBelongs) {
  open({16, true, true});
  struct Case {
    const char* what;
    const platform::DisplayObject* element;
    const char* stem;
    // Width and height are those before scaling: the back button measures 63 and is drawn at 0.7
    // of that, 44.1.
    float width, height, x, y, scale, alpha;
    bool visible;
  };
  // Centres: the background's top-left is (94, 0) and the frame overlay's (-106.5, -20).
  const Case cases[] = {
      {"background", &element("background"), "back", 387, 322, 287.5f, 161, 1, 1, true},
      {"frame overlay", &element("frameoverlay"), "puzzleback2", 693, 360, 240, 160, 1, 1, true},
      {"backhelp", &element("backhelp"), "puzzle1", 385, 320, 288, 160, 1, 0.3f, true},
      {"outline", &element("outline"), "16outline", 388, 320, 290, 160, 1, 1, true},
      {"randomize", &element("randomize"), "randomize", 36, 33, 43, 306, 0.8f, 1, true},
      {"back", &element("back"), "backbutton", 63, 63, 443, 295, 0.7f, 1, true},
      {"backdrop", &element("backdrop"), "earth", 385, 320, 287.5f, 160, 1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.element, nullptr);
    // The file name is available on Image alone, so the cast also proves that each element is a
    // picture.
    const auto* image = dynamic_cast<const platform::Image*>(c.element);
    ASSERT_NE(image, nullptr);
    EXPECT_NE(image->file().find(c.stem), std::string::npos) << image->file();
    EXPECT_FLOAT_EQ(c.element->width(), c.width);
    EXPECT_FLOAT_EQ(c.element->height(), c.height);
    EXPECT_FLOAT_EQ(c.element->anchorX, 0.5f);
    EXPECT_FLOAT_EQ(c.element->anchorY, 0.5f);
    EXPECT_FLOAT_EQ(c.element->x, c.x);
    EXPECT_FLOAT_EQ(c.element->y, c.y);
    EXPECT_FLOAT_EQ(c.element->xScale, c.scale);
    EXPECT_FLOAT_EQ(c.element->yScale, c.scale);
    EXPECT_FLOAT_EQ(c.element->alpha, c.alpha);
    EXPECT_EQ(c.element->isVisible, c.visible);
  }
}

TEST_F(Lifecycle, TheBuildThrowsTwoDrawsAwayThenDealsInTheOrderOfItsDraws) {
  // A draw of 0.99 from 1 to 9 gives 9.
  ScriptedRandom script(0.99);  // past the script: piece 9, so that a deal off by a draw still ends
  // Must run from this hook: open() restarts the platform, which clears the random source, and the
  // scene deals while it is being built.
  beforeBuild_ = [&script] {
    script.pushInteger(1, 9, 1);  // the two draws after the reseed are thrown away
    script.pushInteger(1, 9, 2);
    // Ten numbers for nine slots, since the second 8 is refused. The first slot gets piece 9, the
    // next piece 8, and so on down to piece 1.
    for (int r : {9, 8, 8, 7, 6, 5, 4, 3, 2, 1}) script.pushInteger(1, 9, r);  // a repeat is drawn again
    script.install();
  };
  open({9, false, false});
  // The source points to the local script, so it is removed before the script goes away.
  platform::random::setSource(nullptr);
  // All twelve numbers are used up: two thrown away and ten for the deal. One left over or a
  // fallback draw would mean a different count of draws.
  EXPECT_EQ(script.left(), 0u);
  for (int i = 1; i <= 9; ++i) {
    // Piece i was dealt as number 9 - i counting from 0, so piece 9 stands in the first slot and
    // piece 1 in the ninth.
    const auto& slot = puzzle::traySlotPositions[static_cast<std::size_t>(9 - i)];
    EXPECT_FLOAT_EQ(piece(i).homeX, slot.x) << "piece " << i;
    EXPECT_FLOAT_EQ(piece(i).homeY, slot.y) << "piece " << i;
    EXPECT_FLOAT_EQ(piece(i).image->x, slot.x) << "piece " << i;
    EXPECT_FLOAT_EQ(piece(i).image->y, slot.y) << "piece " << i;
  }
}

TEST_F(Lifecycle, Piece1Of12AtThe2xTierCarriesItsAnchorMaskOffsetAndTrayScale) {
  open({12, true, true});
  EXPECT_EQ(st().tier.suffix, "@2x");
  const auto& image = *piece(1).image;
  // 0.34375 of the 320 wide frame is 110, or 55 units at half size. With the pivot on the target
  // at x 150, the left edge of the frame lies at 95; likewise 0.4375 gives 70 and a top edge at 0.
  EXPECT_FLOAT_EQ(image.anchorX, 0.34375f);
  EXPECT_FLOAT_EQ(image.anchorY, 0.4375f);
  EXPECT_FLOAT_EQ(image.maskX(), -54);
  EXPECT_FLOAT_EQ(image.maskY(), -40);
  // The tray scale of 0.25 times 0.5, because the picture has twice the pixels of its size in
  // units.
  EXPECT_FLOAT_EQ(image.xScale, 0.125f);
  EXPECT_FLOAT_EQ(image.yScale, 0.125f);
  EXPECT_TRUE(image.isHitTestMasked);
  ASSERT_NE(image.mask(), nullptr);
  // The piece image is its 2x frame, shown at half size.
  EXPECT_FLOAT_EQ(image.width(), 320);
  EXPECT_FLOAT_EQ(image.height(), 320);
  EXPECT_FLOAT_EQ(piece(1).targetX, 150);
  EXPECT_FLOAT_EQ(piece(1).targetY, 70);
}

// The two windows in the middle pin the switch: 1372 / 480 is about 2.858 pixels per unit and
// takes the 4x pictures, 1371 / 480 is about 2.856 and stays at 2x. Windows below one pixel per
// unit use 2x as well.
TEST_F(Lifecycle, TheTierFollowsTheContentScale) {
  struct Case {
    int width, height;
    const char* suffix;
  };
  // 3 device pixels per unit and denser take the 4x pictures.
  const Case cases[] = {
      {1440, 960, "@4x"}, {1372, 915, "@4x"}, {1371, 914, "@2x"}, {1300, 867, "@2x"},
      {960, 640, "@2x"},  {480, 320, "@2x"},  {240, 160, "@2x"},
  };
  for (const Case& c : cases) {
    open({24, false, false}, 1, c.width, c.height);
    const std::string what = std::to_string(c.width) + " x " + std::to_string(c.height);
    EXPECT_EQ(st().tier.suffix, c.suffix) << what;
    const bool dense = std::string(c.suffix) == "@4x";
    EXPECT_EQ(st().tier.factor, dense ? 4 : 2) << what;
    EXPECT_FLOAT_EQ(st().tier.inverse, dense ? 0.25f : 0.5f) << what;
    // Scale and picture size cancel out, so a waiting piece is equally large at both tiers: 240 *
    // 0.15 and 480 * 0.075 are both 36 units. The mask offset is in picture pixels and so grows
    // with the factor.
    EXPECT_FLOAT_EQ(piece(1).image->xScale, 0.3f * st().tier.inverse) << what;
    EXPECT_FLOAT_EQ(piece(1).image->width(), 120.0f * st().tier.factor) << what;
    EXPECT_FLOAT_EQ(piece(1).maskOffsetX, -22.0f * st().tier.factor) << what;
  }
}

TEST_F(Lifecycle, OnTheirTargetsAtFullSizeThePiecesAssembleThePictureOnTheBoard) {
  // Runs for every piece count, because each has its own table of frames and offsets.
  for (int n : pieces::counts) {
    open({n, false, false});
    const auto& table = pieces::table(n);
    for (int i = 1; i <= n; ++i) {
      // Pieces are numbered from 1, table rows from 0.
      const auto& row = table[static_cast<std::size_t>(i - 1)];
      auto& image = *piece(i).image;
      image.x = piece(i).targetX;
      image.y = piece(i).targetY;
      // Set directly instead of dragging, since a held piece grows over several frames and might
      // not be at full size yet.
      image.xScale = image.yScale = st().fullSize();
      // Maps the frame's top-left corner through anchor, scale and position into content units. It
      // must equal the table's frame plus the board offset, which applies to x alone; an error in
      // anchor or target would shift the piece against its neighbours.
      const Point topLeft = image.contentTransform().apply(image.localOrigin());
      EXPECT_NEAR(topLeft.x, pieces::boardOffset(n, i) + row.frameX, 1e-3) << n << " pieces, piece " << i;
      EXPECT_NEAR(topLeft.y, row.frameY, 1e-3) << n << " pieces, piece " << i;
    }
  }
}

TEST_F(Lifecycle, NothingOfTheBandBelowThePictureShowsInABottomPiece) {
  for (int n : {20, 24}) {
    open({n, false, false});
    // The bottom row: pieces 16 to 20 of 20, and 19 to 24 of 24.
    for (int i = n - (n == 20 ? 4 : 5); i <= n; ++i) {
      auto& image = *piece(i).image;
      image.x = piece(i).targetX;
      image.y = piece(i).targetY;
      image.xScale = image.yScale = st().fullSize();
      // The picture ends at y 320. Points 2 units apart are tried from just below it down to
      // 358.5, over the whole width of the board.
      for (float y = 320.5f; y < 360; y += 2) {
        for (float x = 90; x < 482; x += 2) {
          // The hit test respects the mask, so a hit means an unmasked part of the piece. ASSERT
          // stops at the first one instead of reporting thousands of points.
          ASSERT_FALSE(image.containsLocal(image.contentToLocal({x, y})))
              << n << " pieces, piece " << i << " shows at " << x << ", " << y;
        }
      }
    }
  }
}

// --- Back button and back key --------------------------------------------------------------

struct BackCase {
  float releaseX, releaseY;
  bool leaves;
};

// The button is centred at (443, 295) and is 63 wide before scaling, so a release counts from
// 411.5 to 474.5 across and from 263.5 to 326.5 down. The edges themselves count, and a tenth
// beyond them does not.
TEST_F(Lifecycle, TheBackButtonActsOnAReleaseInsideItsUnscaledSquare) {
  const BackCase cases[] = {
      {474.5f, 326.5f, true}, {411.5f, 263.5f, true}, {443, 295, true},
      {474.6f, 295, false},   {443, 263.4f, false},
  };
  for (const BackCase& c : cases) {
    open({9, false, false});
    driver::stepMs(1100);
    ASSERT_TRUE(element("back").hasTouchHandler());
    // A waiting piece may overlap the button, so the press is put where the button alone takes the
    // touch.
    const auto press = clearPointOn(element("back"));
    ASSERT_TRUE(press.has_value());
    driver::touch(TouchPhase::began, press->x, press->y);
    EXPECT_FLOAT_EQ(element("back").alpha, 0.5f);
    EXPECT_TRUE(played("button.wav"));
    driver::touch(TouchPhase::moved, c.releaseX, c.releaseY);
    // The button loses its pressed look as soon as the finger leaves the square, before the
    // release.
    EXPECT_FLOAT_EQ(element("back").alpha, c.leaves ? 0.5f : 1.0f);
    driver::touch(TouchPhase::ended, c.releaseX, c.releaseY);
    const std::string what = "release at " + std::to_string(c.releaseX) + ", " + std::to_string(c.releaseY);
    EXPECT_EQ(st().left, c.leaves) << what;
    EXPECT_FLOAT_EQ(element("back").alpha, c.leaves ? 0.5f : 1.0f) << what;

    driver::stepFrames(5);  // 167 ms
    // The scene is left at the release, but the title comes only after a delay that ends between
    // these two checks.
    EXPECT_EQ(platform::scenes::currentName(), "puzzle1") << what;
    driver::stepFrames(2);  // 233 ms
    EXPECT_EQ(platform::scenes::currentName(), c.leaves ? "title" : "puzzle1") << what;
    EXPECT_EQ(titleBuilds_, c.leaves ? 1 : 0) << what;
  }
}

TEST_F(Lifecycle, TheBackButtonIsArmed300MsAfterTheBuild) {
  open({9, false, false});
  EXPECT_FALSE(element("back").hasTouchHandler());
  // A frame lasts a thirtieth of a second, so the ninth would fall exactly on 300 ms. Checking
  // after eight and ten frames stays clear of that edge.
  driver::stepFrames(8);  // 267 ms
  EXPECT_FALSE(element("back").hasTouchHandler());
  driver::stepFrames(2);  // 333 ms
  EXPECT_TRUE(element("back").hasTouchHandler());
}

// A press is tested against the drawn size and a release against the unscaled one. The drawn
// button ends at 443 + 22.05 = 465.05, so 470 misses it although a release there would count.
TEST_F(Lifecycle, ATouchBeginningOutsideTheDrawnBackButtonDoesNotReachIt) {
  open({9, false, false});
  // Past the 300 ms of arming, so that the missing reaction is due to the position alone.
  driver::stepMs(400);
  driver::touch(TouchPhase::began, 470, 295);  // in the 63 x 63 square, beyond the drawn 44.1
  driver::touch(TouchPhase::ended, 443, 295);
  EXPECT_FALSE(st().left);
  EXPECT_FALSE(played("button.wav"));
}

TEST_F(Lifecycle, ACancelledBackPressRestoresTheButton) {
  open({9, false, false});
  driver::stepMs(400);
  driver::touch(TouchPhase::began, 443, 295);
  ASSERT_TRUE(st().back.active);
  // Losing the window's focus cancels the running touch.
  driver::windowFocusLost();
  EXPECT_FALSE(st().back.active);
  EXPECT_FLOAT_EQ(element("back").alpha, 1);
  EXPECT_FALSE(st().left);
  // A later release over the button does not act on the cancelled press.
  driver::touch(TouchPhase::ended, 443, 295);
  EXPECT_FALSE(st().left);
}

TEST_F(Lifecycle, TheBackKeyPulseLeavesOnce100MsLater) {
  open({9, false, false});
  driver::stepMs(1100);
  const auto listeners = platform::runtime::frameListenerCount();
  velmora::switchscene = true;
  driver::stepFrames(1);
  EXPECT_TRUE(st().left);
  // Leaving removes two frame listeners within the same frame, well before the scene changes.
  EXPECT_EQ(platform::runtime::frameListenerCount(), listeners - 2);
  EXPECT_EQ(platform::scenes::currentName(), "puzzle1");
  driver::stepFrames(2);  // 67 ms after the poll
  EXPECT_EQ(platform::scenes::currentName(), "puzzle1");
  driver::stepFrames(2);  // 133 ms
  EXPECT_EQ(platform::scenes::currentName(), "title");
  // The flag is still raised during these frames, and the title must not be built a second time.
  driver::stepFrames(10);  // the pulse lasts on
  EXPECT_EQ(titleBuilds_, 1);
}

// Both run on every frame, so their order shows in the frame of leaving: a tick ahead of the poll
// would move the gliding piece once more.
TEST_F(Lifecycle, TheBackKeyPollRunsBeforeTheFrameTick) {
  open({12, false, false});
  driver::stepMs(1100);
  // A missed drop far from home: the piece would glide on the next tick.
  const int i = trayPieces().front();
  drag(i, 300, 200, 1);
  ASSERT_FALSE(piece(i).placed);
  // One frame gets the glide under way before the position is noted.
  driver::stepFrames(1);
  const float x = piece(i).image->x, y = piece(i).image->y, scale = piece(i).image->xScale;
  velmora::switchscene = true;
  driver::stepFrames(1);
  ASSERT_TRUE(st().left);
  EXPECT_FLOAT_EQ(piece(i).image->x, x) << "no frame tick after the poll has left";
  EXPECT_FLOAT_EQ(piece(i).image->y, y);
  EXPECT_FLOAT_EQ(piece(i).image->xScale, scale);
}

// The arming timer is still pending when the scene is left after one frame, and it must not give
// the button its handler afterwards.
TEST_F(Lifecycle, ASceneLeftBeforeItsBackButtonIsArmedStaysUnarmed) {
  open({9, false, false});
  velmora::switchscene = true;
  driver::stepFrames(1);
  velmora::switchscene = false;
  ASSERT_TRUE(st().left);
  driver::stepFrames(10);  // past the 300 ms of the enabling timer
  EXPECT_FALSE(element("back").hasTouchHandler());
}

TEST_F(Lifecycle, LeavingInMidPlayReleasesEverythingAndLetsTheRandomizeFadeFinish) {
  open({16, false, false});
  driver::stepMs(1100);
  // The tray is asked again each time, because a snapped piece no longer waits there. The fourth
  // piece is enough to start the fade of the randomize button.
  for (int k = 0; k < 4; ++k) dragToTarget(trayPieces().front(), 1);
  ASSERT_TRUE(st().randomizeFaded);
  ASSERT_GT(platform::particles::emitterCount(), 0u);
  velmora::switchscene = true;
  driver::stepFrames(1);
  ASSERT_TRUE(st().left);

  for (const auto* image : pieceImages()) EXPECT_FALSE(image->hasTouchHandler());
  EXPECT_FALSE(element("back").hasTouchHandler());
  EXPECT_FALSE(element("randomize").hasTouchHandler());
  EXPECT_EQ(platform::particles::emitterCount(), 0u);
  EXPECT_EQ(platform::particles::liveParticles(), 0u);
  EXPECT_EQ(platform::audio::loadedCount(), 0u);
  // Unlike leaving during the celebration, where no transition may remain, the fade is allowed to
  // end by itself.
  EXPECT_GT(platform::transition::runningCount(), 0u) << "the fade runs on";
  EXPECT_EQ(starCount(), 0);

  std::weak_ptr<platform::Group> group = st().group;
  // Dropped so that the fixture does not keep the scene's state alive. After the scene change and
  // the end of the fade, both the group and the current state must be gone.
  state_.reset();
  driver::stepMs(2000);
  EXPECT_TRUE(group.expired()) << "the scene group is destroyed after the change";
  EXPECT_EQ(puzzle::access::current(), nullptr);
}

TEST_F(Lifecycle, EveryPuzzleBuildsWithItsOwnRecord) {
  for (int number = 1; number <= puzzles::puzzleCount; ++number) {
    open({9, true, true}, number);
    // Compares addresses, so the scene must use the shared record itself and not a copy.
    EXPECT_EQ(st().record, &puzzles::record(number)) << number;
    EXPECT_EQ(platform::scenes::currentName(), "puzzle" + std::to_string(number));
  }
}

}  // namespace
}  // namespace puzzle_test
