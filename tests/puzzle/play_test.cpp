// Play: the deal, dragging, snapping, the refill, the piece animation and the randomize button.

#include <tuple>

#include "pieces/pieces.h"
#include "services/settings.h"
#include "tests/support/puzzle.h"

namespace puzzle_test {
namespace {

// One run of the playthrough. The window size matters because it picks the display tier, which
// scales the pieces.
struct PlayCase {
  int pieces;
  int windowWidth, windowHeight;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of PlayCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const PlayCase& c, std::ostream* os) {
  *os << c.pieces << " pieces at " << c.windowWidth << " x " << c.windowHeight;
}

class PlayThrough : public PuzzleSceneTest, public ::testing::WithParamInterface<PlayCase> {};

// Plays a whole puzzle by dragging the first tray piece to its target until none is left, checking
// the slots, the tray count, the refill and the fade after each snap. The loop depends on the tray
// holding a piece as long as one is unplaced.
TEST_P(PlayThrough, EveryPieceSnapsFromTheDealtTrayToTheCelebration) {
  const PlayCase c = GetParam();
  open({c.pieces, true, true}, 1, c.windowWidth, c.windowHeight);
  const int n = c.pieces;
  ASSERT_EQ(st().n, n);
  ASSERT_EQ(static_cast<int>(pieceImages().size()), n);
  EXPECT_EQ(st().trayFill, n == 9 ? 9 : 12);

  // The initial deal: the lowest slots in use, every dealt piece at home at tray size.
  expectDealInvariants("dealt");
  // Twelve slots are the ceiling: 9 pieces take slots 0 to 8 and leave 9 to 11 free, while 12 or
  // more pieces fill all twelve.
  const int dealt = std::min(n, 12);
  for (int slot = 0; slot < 12; ++slot)
    EXPECT_EQ(st().slotTaken[static_cast<std::size_t>(slot)], slot < dealt);
  EXPECT_EQ(static_cast<int>(trayPieces().size()), dealt);
  // Runs over the undealt pieces as well, so with 24 pieces the 12 that are not yet in the tray
  // must also sit at their home coordinates at tray size.
  for (int i = 1; i <= n; ++i) {
    const auto& p = piece(i);
    EXPECT_FLOAT_EQ(p.image->x, p.homeX);
    EXPECT_FLOAT_EQ(p.image->y, p.homeY);
    EXPECT_FLOAT_EQ(p.image->xScale, st().traySize());
  }

  for (int k = 1; k <= n; ++k) {
    const auto tray = trayPieces();
    // Has to stop the test here, because front() on an empty vector is undefined.
    ASSERT_FALSE(tray.empty()) << "snap " << k;
    const int i = tray.front();
    // Copied before the drag, since the freed slot is recognised afterwards by these coordinates
    // alone.
    const float homeX = piece(i).homeX, homeY = piece(i).homeY;
    // Taken before the drag so that the snap which turns the flag on can be told from later ones,
    // where it is already on.
    const bool fadedBefore = st().randomizeFaded;
    // The log is emptied for each piece; otherwise the chime of an earlier snap would satisfy the
    // check below.
    platform::audio::clearPlayLog();

    dragToTarget(i);

    const std::string when = "after snap " + std::to_string(k);
    ASSERT_TRUE(piece(i).placed) << when;
    EXPECT_EQ(st().placedCount, k);
    EXPECT_FLOAT_EQ(piece(i).image->x, piece(i).targetX);
    EXPECT_FLOAT_EQ(piece(i).image->y, piece(i).targetY);
    EXPECT_FLOAT_EQ(piece(i).image->xScale, st().fullSize());
    EXPECT_FALSE(piece(i).image->hasTouchHandler()) << when;
    EXPECT_TRUE(played("chime.wav")) << when;
    expectDealInvariants(when);

    // The refill takes the freed slot at once while 12 or more remain unplaced.
    const bool refilled = n - k >= 12;
    // With 16 pieces, snaps 1 to 4 leave 15 to 12 unplaced and each brings one new piece into the
    // freed slot. Snap 5 leaves 11, all of them already in the tray, so the slot stays empty.
    int inFreedSlot = 0;
    for (int j = 1; j <= n; ++j) {
      const auto& p = piece(j);
      // The piece just snapped is ruled out by its placed flag. The exact float comparison relies
      // on the refill giving the newcomer the very same slot coordinates.
      if (!p.placed && p.picked && p.homeX == homeX && p.homeY == homeY) {
        ++inFreedSlot;
        EXPECT_TRUE(p.image->isVisible);
        EXPECT_FLOAT_EQ(p.image->x, homeX);
        EXPECT_FLOAT_EQ(p.image->y, homeY);
        EXPECT_FLOAT_EQ(p.image->xScale, st().traySize());
      }
    }
    EXPECT_EQ(inFreedSlot, refilled ? 1 : 0) << when;
    // With 24 pieces the tray stays at 12 up to snap 12, then shrinks by one per snap: 11 after
    // snap 13, 0 after snap 24.
    EXPECT_EQ(static_cast<int>(trayPieces().size()), std::min(n - k, dealt)) << when;

    // The fade starts on the snap that leaves 12 unplaced (on the first with 9 or 12).
    EXPECT_EQ(st().randomizeFaded, n - k < 13) << when;
    // True on one snap per game at most. With 16 pieces it is snap 4 and with 24 snap 12; with 9
    // or 12 the subtraction gives zero or less, so max() makes it snap 1.
    if (!fadedBefore && st().randomizeFaded) {
      EXPECT_EQ(k, std::max(1, n - 12)) << when;
    }

    // The last snap is left out: completion is expected without this loop stepping any further
    // frames.
    if (k < n) {
      EXPECT_FALSE(st().completed) << when;
      driver::stepFrames(2);
    }
  }
  EXPECT_TRUE(st().completed);
  EXPECT_TRUE(st().celebrating);
  EXPECT_TRUE(played("applause.wav"));
  // The celebration replaces the board, so the piece images are hidden although the pieces count
  // as placed.
  for (const auto* image : pieceImages()) EXPECT_FALSE(image->isVisible);
}

INSTANTIATE_TEST_SUITE_P(Counts, PlayThrough,
                         ::testing::Values(PlayCase{9, 960, 640}, PlayCase{12, 960, 640},
                                           PlayCase{16, 960, 640}, PlayCase{20, 960, 640},
                                           PlayCase{24, 960, 640}, PlayCase{24, 1440, 960}),
                         [](const auto& param) {
                           // Test names must be unique and may hold only letters, digits and
                           // underscores. The 24 piece case occurs at two window sizes, so the
                           // suffix tells 24pieces2x from 24pieces4x.
                           return std::to_string(param.param.pieces) + "pieces" +
                                  (param.param.windowWidth >= 1440 ? "4x" : "2x");
                         });

using Play = PuzzleSceneTest;

// A piece far from its target on both axes, so that drops near home miss.
int pieceFarFromTray(puzzle::SceneState& s) {
  // Takes the lowest-numbered visible, unplaced tray piece whose target is at x 200 or beyond.
  // Pieces count from 1, so 0 can stand for none, and callers assert on it before using the
  // number.
  for (int i = 1; i <= s.n; ++i) {
    const auto& p = s.piece(i);
    if (p.picked && !p.placed && p.image->isVisible && p.targetX >= 200) return i;
  }
  return 0;
}

// A piece snaps when its offset is below the margin on both axes; an offset equal to the margin is
// a miss.
TEST_F(Play, TheSnapTestIsStrictOnEitherAxis) {
  struct Case {
    float dx, dy;
    double margin;
    bool snaps;
  };
  // The tolerance is a square, not a circle: 39.5 on both axes snaps at margin 40 although the
  // straight distance is about 55.9, whereas 40 on one axis misses even with the other at 0.
  const Case cases[] = {
      {40, 0, 40, false},
      {0, 40, 40, false},
      {-40, 0, 40, false},
      {0, -40, 40, false},
      {40, 0.5f, 40, false},
      {39.5f, 39.5f, 40, true},
      {-39, 39, 40, true},
      {0, 0, 40, true},
      {20, 0, 20, false},
      {19, -19, 20, true},
      // A tolerance too small to play with reads as 40: a piece put on its place snaps, one
      // dropped far from it goes back.
      {0, 0, 1e-10, true},
      {0, 0, 5e-324, true},
      {39, 0, 1e-10, true},
      {45, 45, 1e-10, false},
      // A wider one stored on the device is the one the board takes.
      {50, 0, 60, true},
      {0, -59.5f, 60, true},
      {60, 0, 60, false},
      {-150, 0, 1e30, true},
  };
  // The margin is handed over when the scene opens, so each case needs a scene of its own.
  for (const Case& c : cases) {
    open({12, false, false}, 1, 960, 640, c.margin);
    const int i = pieceFarFromTray(st());
    ASSERT_NE(i, 0);
    drag(i, piece(i).targetX + c.dx, piece(i).targetY + c.dy);
    EXPECT_EQ(piece(i).placed, c.snaps) << "offset " << c.dx << ", " << c.dy << " margin " << c.margin;
    EXPECT_EQ(played("chime.wav"), c.snaps);
    // Together with the chime check this demands exactly one of the two sounds per drop.
    EXPECT_EQ(played("return1.wav"), !c.snaps);
  }
}

// Needs no scene, only the piece tables. It guards the tables and the default margin against each
// other: raising the margin or moving two targets closer could make a piece snap when dropped on a
// neighbour's place.
TEST(SnapTolerance, TheDefaultStillMissesADropOnAnotherPiecesPlace) {
  for (const int n : pieces::counts) {
    const auto& table = pieces::table(n);
    for (std::size_t a = 0; a < table.size(); ++a) {
      for (std::size_t b = 0; b < table.size(); ++b) {
        if (a == b) continue;
        const double dx = std::abs(table[a].targetX - table[b].targetX);
        const double dy = std::abs(table[a].targetY - table[b].targetY);
        // One axis out of range is enough for a miss, hence the larger of the two distances.
        // Equality is allowed because the snap test is strict.
        EXPECT_GE(std::max(dx, dy), velmora::settings::defaultMargin)
            << n << " pieces: piece " << a + 1 << " dropped on the place of piece " << b + 1 << " snaps";
      }
    }
  }
}

TEST_F(Play, AFingerSlidingOntoAWaitingPieceFromTheBoardPicksItUp) {
  open({12, false, false});
  const int i = trayPieces().front();
  const auto grab = grabPoint(i);
  ASSERT_TRUE(grab.has_value());
  // The touch has to start where nothing takes it; a handler there could claim the finger before
  // it reaches the piece.
  ASSERT_EQ(topHandlerAt(300, 160), nullptr);

  driver::touch(TouchPhase::began, 300, 160);
  EXPECT_FALSE(piece(i).held);
  driver::touch(TouchPhase::moved, grab->x, grab->y);
  EXPECT_TRUE(piece(i).held);
  EXPECT_TRUE(piece(i).isFocus);
  EXPECT_FALSE(st().handFree);
  EXPECT_TRUE(played("boing2.wav"));
  // Read after the pick-up, so the next move can show that the piece travels by the finger's own
  // displacement and does not jump to centre itself under it.
  const float x = piece(i).image->x, y = piece(i).image->y;

  driver::touch(TouchPhase::moved, grab->x + 150, grab->y + 20);
  EXPECT_FLOAT_EQ(piece(i).image->x, x + 150);
  EXPECT_FLOAT_EQ(piece(i).image->y, y + 20);
  // Later children are drawn above earlier ones, so the last child is the topmost.
  EXPECT_EQ(group().children().back().get(), piece(i).image.get()) << "a held piece is raised to the top";
}

// A cancel is neither a snap nor a miss: the piece gives up the touch focus and frees the hand,
// yet held stays set and it remains on the board at full size.
TEST_F(Play, ACancelledDragLeavesThePieceWhereItWasUntilItIsPickedUpAgain) {
  open({9, false, false});
  const int i = pieceFarFromTray(st());
  ASSERT_NE(i, 0);
  drag(i, 250, 150, 2, TouchPhase::cancelled);
  platform::audio::clearPlayLog();
  // Long enough to expose a glide or a shrink, as both begin on the first frame after a miss.
  driver::stepFrames(12);

  const auto& p = piece(i);
  EXPECT_FLOAT_EQ(p.image->x, 250);
  EXPECT_FLOAT_EQ(p.image->y, 150);
  EXPECT_TRUE(p.held);
  EXPECT_FALSE(p.isFocus);
  EXPECT_TRUE(st().handFree);
  EXPECT_FALSE(p.placed);
  EXPECT_FLOAT_EQ(p.image->xScale, st().fullSize());
  EXPECT_TRUE(platform::audio::playLog().empty());

  dragToTarget(i);
  EXPECT_TRUE(piece(i).placed);
}

TEST_F(Play, AHeldPieceGrowsInFourFramesAndAMissGlidesHomeByTheEightTests) {
  open({12, false, false});
  const int i = pieceFarFromTray(st());
  ASSERT_NE(i, 0);
  auto& p = piece(i);
  auto& image = *p.image;
  const auto grab = grabPoint(i);
  ASSERT_TRUE(grab.has_value());
  // Offset of the finger from the image position. Adding it to a wanted position puts the image,
  // not the finger, exactly there.
  const float gx = grab->x - image.x, gy = grab->y - image.y;

  driver::touch(TouchPhase::began, grab->x, grab->y);
  EXPECT_FLOAT_EQ(image.xScale, 0.125f) << "no growth before the next frame";
  // Growth adds 0.1 per frame from the tray size 0.125 and is capped at the full size: 0.425 goes
  // to 0.5, not 0.525.
  for (float expected : {0.225f, 0.325f, 0.425f, 0.5f, 0.5f}) {
    driver::stepFrames(1);
    EXPECT_NEAR(image.xScale, expected, 1e-5);
    EXPECT_FLOAT_EQ(image.yScale, image.xScale);
  }

  driver::touch(TouchPhase::moved, p.homeX + 40 + gx, p.homeY - 3 + gy);
  driver::touch(TouchPhase::ended, p.homeX + 40 + gx, p.homeY - 3 + gy);
  ASSERT_FALSE(p.placed);
  EXPECT_FALSE(p.held);
  EXPECT_TRUE(played("return1.wav"));

  // An offset above 15 loses 15 in a frame; if what remains is then between 1 and 15, it loses 1
  // more in the same frame. So 40 becomes 25, 25 becomes 10 and then 9, and after that it drops by
  // 1 until it rests at 1.
  const float dxs[] = {25, 9, 8, 7, 6, 5, 4, 3, 2, 1, 1, 1};
  const float dys[] = {-2, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  // Shrinking takes 0.05 per frame, half the growth step, and stops at the tray size: 0.15 goes to
  // 0.125. It ends on frame 8, before the horizontal glide does.
  const float scales[] = {0.45f, 0.4f,   0.35f,  0.3f,   0.25f,  0.2f,
                          0.15f, 0.125f, 0.125f, 0.125f, 0.125f, 0.125f};
  for (std::size_t f = 0; f < std::size(dxs); ++f) {
    driver::stepFrames(1);
    EXPECT_FLOAT_EQ(image.x - p.homeX, dxs[f]) << "frame " << f + 1;
    EXPECT_FLOAT_EQ(image.y - p.homeY, dys[f]) << "frame " << f + 1;
    EXPECT_NEAR(image.xScale, scales[f], 1e-5) << "frame " << f + 1;
  }
}

TEST_F(Play, TheTrayScaleFollowsThePieceCountAtBothTiers) {
  struct Case {
    int pieces;
    float trayScale;
  };
  // These factors are multiplied by the tier inverse to give the scale on the image: 24 pieces
  // have 0.3 x 0.5 = 0.15 in the smaller window and 0.3 x 0.25 = 0.075 in the larger.
  const Case cases[] = {{9, 0.2f}, {12, 0.25f}, {16, 0.25f}, {20, 0.25f}, {24, 0.3f}};
  for (const Case& c : cases) {
    for (const auto& [width, height, inverse] : {std::tuple{960, 640, 0.5f}, std::tuple{1440, 960, 0.25f}}) {
      open({c.pieces, false, false}, 1, width, height);
      for (int i = 1; i <= c.pieces; ++i) {
        EXPECT_FLOAT_EQ(piece(i).image->xScale, c.trayScale * inverse) << c.pieces << " pieces at " << width;
        EXPECT_FLOAT_EQ(piece(i).image->yScale, c.trayScale * inverse) << c.pieces << " pieces at " << width;
      }
    }
  }
}

TEST_F(Play, GrowthAndShrinkStepWithTheTierInverse) {
  // 24 pieces on a dense display: tray size 0.075, full size 0.25.
  open({24, false, false}, 1, 1440, 960);
  ASSERT_FLOAT_EQ(st().tier.inverse, 0.25f);
  const int i = pieceFarFromTray(st());
  ASSERT_NE(i, 0);
  auto& p = piece(i);
  auto& image = *p.image;
  const auto grab = grabPoint(i);
  ASSERT_TRUE(grab.has_value());
  driver::touch(TouchPhase::began, grab->x, grab->y);
  // The step scales with the inverse: 0.05 per frame here against 0.1 at inverse 0.5. The last
  // step is cut short, from 0.225 to 0.25.
  for (float expected : {0.125f, 0.175f, 0.225f, 0.25f, 0.25f}) {
    driver::stepFrames(1);
    EXPECT_NEAR(image.xScale, expected, 1e-5);
  }
  driver::touch(TouchPhase::ended, grab->x, grab->y);  // dropped at home: a miss
  ASSERT_FALSE(p.placed);
  // Half the growth step again, 0.025 per frame, down to the tray size 0.075, where it holds.
  for (float expected : {0.225f, 0.2f, 0.175f, 0.15f, 0.125f, 0.1f, 0.075f, 0.075f}) {
    driver::stepFrames(1);
    EXPECT_NEAR(image.xScale, expected, 1e-5);
    EXPECT_FLOAT_EQ(image.yScale, image.xScale);
  }
}

TEST_F(Play, TheRefillTakesTheFirstUnpickedPieceFromARandomStartCyclically) {
  struct Case {
    int firstDealt;  // pieces firstDealt.. firstDealt + 11 are dealt into slots 1 to 12
    int draw;
    int refilled;
  };
  // Dealing from 1 leaves 13 to 16 unpicked, so a draw of 3 walks up to 13. Dealing from 5 leaves
  // 1 to 4, so a draw of 10 walks past 16 and wraps round to 1. A draw that hits an unpicked piece
  // takes it directly.
  const Case cases[] = {{1, 16, 16}, {1, 3, 13}, {1, 12, 13}, {5, 10, 1}, {5, 2, 2}, {5, 16, 1}};
  for (const Case& c : cases) {
    ScriptedRandom script;
    // The script must be in place before the scene is built, because the deal draws during the
    // build.
    beforeBuild_ = [&script, &c] {
      // Two draws come before the twelve of the deal. The pushes follow the order in which the
      // scene draws, so a new draw during the build needs a matching push here.
      script.push(0);
      script.push(0);
      for (int k = 0; k < 12; ++k) script.pushInteger(1, 16, c.firstDealt + k);
      script.pushInteger(1, 16, c.draw);  // the refill's one draw
      script.install();
    };
    open({16, false, false});
    const std::string what =
        "dealt from " + std::to_string(c.firstDealt) + ", draw " + std::to_string(c.draw);
    ASSERT_FLOAT_EQ(piece(c.firstDealt).homeX, puzzle::traySlotPositions[0].x) << what;
    // Just the refill's draw may be left; any other count means the build drew more or fewer
    // numbers than scripted.
    ASSERT_EQ(script.left(), 1u) << what;

    dragToTarget(c.firstDealt, 1);
    ASSERT_TRUE(piece(c.firstDealt).placed) << what;
    EXPECT_EQ(script.left(), 0u) << what;
    const auto& p = piece(c.refilled);
    EXPECT_TRUE(p.picked) << what;
    EXPECT_TRUE(p.image->isVisible) << what;
    EXPECT_FLOAT_EQ(p.homeX, puzzle::traySlotPositions[0].x) << what;
    EXPECT_FLOAT_EQ(p.homeY, puzzle::traySlotPositions[0].y) << what;
    EXPECT_FLOAT_EQ(p.image->x, puzzle::traySlotPositions[0].x) << what;
    EXPECT_FLOAT_EQ(p.image->y, puzzle::traySlotPositions[0].y) << what;
    // The script goes out of scope at the end of this pass, so the random source is reset while it
    // still exists.
    platform::random::setSource(nullptr);
  }
  // The hook holds references to the script and case of a finished pass and must not run again.
  beforeBuild_ = nullptr;
}

TEST_F(Play, TheGlideHomeNeverPassesHomeAndRestsWithinAUnit) {
  struct Case {
    float offset;
    std::vector<float> after;  // offset from home after each frame
  };
  // The edges of the two steps: 16 loses 15 and rests at 1, while 16.5 drops to 1.5 and then 0.5
  // within one frame. 31 stops at 16 for a frame because the small step does not apply above 15.
  // An offset of 1 or less is left as it is, so a piece need not end exactly at home.
  const Case cases[] = {
      {15.5f, {0.5f, 0.5f}},   {16, {1, 1}},    {16.5f, {0.5f, 0.5f}}, {-40, {-25, -9, -8, -7}}, {1, {1, 1}},
      {-1.5f, {-0.5f, -0.5f}}, {-16, {-1, -1}}, {31, {16, 1, 1}},      {0.25f, {0.25f}},
  };
  open({12, false, false});
  const int i = trayPieces().front();
  auto& p = piece(i);
  for (bool vertical : {false, true}) {
    for (const Case& c : cases) {
      // The image is moved directly, without a touch. Both axes are set each time, which clears
      // the remainder the previous case left behind.
      p.image->x = p.homeX + (vertical ? 0 : c.offset);
      p.image->y = p.homeY + (vertical ? c.offset : 0);
      for (std::size_t f = 0; f < c.after.size(); ++f) {
        driver::stepFrames(1);
        const float moved = vertical ? p.image->y - p.homeY : p.image->x - p.homeX;
        const float other = vertical ? p.image->x - p.homeX : p.image->y - p.homeY;
        EXPECT_FLOAT_EQ(moved, c.after[f]) << (vertical ? "y " : "x ") << c.offset << ", frame " << f + 1;
        EXPECT_FLOAT_EQ(other, 0);
      }
    }
  }
}

TEST_F(Play, APieceCaughtWhileGlidingGrowsFromItsScaleAndFollowsFromWhereItWasCaught) {
  open({12, false, false});
  const int i = pieceFarFromTray(st());
  ASSERT_NE(i, 0);
  auto& image = *piece(i).image;
  drag(i, 200, 200, 4);
  ASSERT_FALSE(piece(i).placed);
  driver::stepFrames(3);  // gliding and shrinking
  // Copied before the touch, since image is a reference to the live object and changes with the
  // next frame.
  const float scale = image.xScale, x = image.x, y = image.y;
  ASSERT_LT(scale, st().fullSize());

  const auto grab = grabPoint(i);
  ASSERT_TRUE(grab.has_value());
  driver::touch(TouchPhase::began, grab->x, grab->y);
  driver::stepFrames(1);
  // Growth resumes from the scale reached while shrinking, not from the tray size, and is still
  // capped at full size.
  EXPECT_NEAR(image.xScale, std::min(scale + 0.1f, st().fullSize()), 1e-5);
  EXPECT_FLOAT_EQ(image.x, x) << "a caught piece stops gliding";
  driver::touch(TouchPhase::moved, grab->x + 10, grab->y - 10);
  EXPECT_FLOAT_EQ(image.x, x + 10);
  EXPECT_FLOAT_EQ(image.y, y - 10);
}

TEST_F(Play, ATouchWhereAPieceIsMaskedOutReachesThePieceBelow) {
  open({9, false, false});
  // Pieces 1 and 2 left on the board at their places, 2 above 1; their frames overlap.
  drag(1, piece(1).targetX, piece(1).targetY + 0, 4, TouchPhase::cancelled);
  // Piece 2 is dragged second because picking a piece up raises it to the top. Cancelling instead
  // of releasing keeps both unplaced and still touchable.
  drag(2, piece(2).targetX, piece(2).targetY, 4, TouchPhase::cancelled);
  driver::stepFrames(2);
  auto& upper = *piece(2).image;
  auto& lower = *piece(1).image;
  ASSERT_GT(*group().indexOf(&upper), *group().indexOf(&lower));

  std::optional<Point> spot;
  // Scans whole units and stops at the first spot that is inside the upper frame, outside its mask
  // and inside the mask of the lower piece.
  for (int y = 0; y < 160 && !spot; ++y) {
    for (int x = 100; x < 260 && !spot; ++x) {
      const Point pt{static_cast<float>(x), static_cast<float>(y)};
      const Point local = upper.contentToLocal(pt);
      const Point o = upper.localOrigin();
      const bool inFrame =
          local.x >= o.x && local.x < o.x + upper.width() && local.y >= o.y && local.y < o.y + upper.height();
      // The last condition also rules out spots where some other object, such as a button, would
      // take the touch first.
      if (inFrame && !upper.containsLocal(local) && lower.containsLocal(lower.contentToLocal(pt)) &&
          topHandlerAt(pt.x, pt.y) == &lower) {
        spot = pt;
      }
    }
  }
  ASSERT_TRUE(spot.has_value()) << "no masked-out corner of piece 2 over piece 1";
  driver::touch(TouchPhase::began, spot->x, spot->y);
  EXPECT_TRUE(piece(1).isFocus);
  EXPECT_FALSE(piece(2).isFocus);
  driver::touch(TouchPhase::cancelled, spot->x, spot->y);
}

TEST_F(Play, APieceThatSnapsBeforeItHasGrownIsPutOnItsTargetAtFullSize) {
  open({16, false, false});
  const int i = trayPieces().front();
  // The piece is let go before the per-frame growth can bring it to full size, so the snap itself
  // has to set both scales.
  drag(i, piece(i).targetX, piece(i).targetY, 0);
  ASSERT_TRUE(piece(i).placed);
  EXPECT_FLOAT_EQ(piece(i).image->xScale, st().fullSize());
  EXPECT_FLOAT_EQ(piece(i).image->yScale, st().fullSize());
}

TEST_F(Play, APlacedPieceTakesNoTouchAndTheBackButtonLiesAboveIt) {
  open({9, false, false});
  const int i = trayPieces().front();
  dragToTarget(i);
  ASSERT_TRUE(piece(i).placed);
  const auto& kids = group().children();
  const auto pieceAt = *group().indexOf(piece(i).image.get());
  EXPECT_GT(*group().indexOf(&element("back")), pieceAt);
  // Another object or none may answer at this spot; it just must not be the placed piece.
  EXPECT_NE(topHandlerAt(piece(i).targetX, piece(i).targetY), piece(i).image.get());
  (void)kids;
}

// --- Randomize button ----------------------------------------------------------------------

TEST_F(Play, TheRandomizeButtonDealsAFresh12FromTheUnplacedPieces) {
  open({16, false, false});
  const int placedFirst = trayPieces().front();
  dragToTarget(placedFirst);
  ASSERT_TRUE(piece(placedFirst).placed);
  driver::stepFrames(20);  // the sparkle is over: nothing else draws random numbers

  const auto press = clearPointOn(element("randomize"));
  ASSERT_TRUE(press.has_value());
  // The deal draws the unplaced pieces from the top down into slots 1 to 12.
  std::vector<int> expected;
  // One piece is placed, so 15 remain and the lowest three of them are left out. If piece 10 were
  // the placed one, the list would be 16 to 11 and then 9 to 4.
  for (int i = 16; i >= 1 && expected.size() < 12; --i) {
    if (!piece(i).placed) expected.push_back(i);
  }
  ScriptedRandom script;
  // Each scripted draw names an unplaced piece not yet dealt, so twelve draws fill twelve slots;
  // the check that none is left confirms it.
  for (int i : expected) script.pushInteger(1, 16, i);
  script.install();
  platform::audio::clearPlayLog();

  driver::touch(TouchPhase::began, press->x, press->y);
  EXPECT_FLOAT_EQ(element("randomize").alpha, 0.5f);
  EXPECT_TRUE(played("button.wav"));
  // Released beyond the drawn edge but inside the tested 36 x 33.
  driver::touch(TouchPhase::moved, 60.5f, 321);
  driver::touch(TouchPhase::ended, 60.5f, 321);
  EXPECT_EQ(script.left(), 0u);
  EXPECT_FLOAT_EQ(element("randomize").alpha, 1);
  EXPECT_FALSE(st().randomize.active);
  for (std::size_t slot = 0; slot < expected.size(); ++slot) {
    const auto& p = piece(expected[slot]);
    EXPECT_TRUE(p.picked);
    EXPECT_TRUE(p.image->isVisible);
    EXPECT_FLOAT_EQ(p.homeX, puzzle::traySlotPositions[slot].x);
    EXPECT_FLOAT_EQ(p.image->x, puzzle::traySlotPositions[slot].x);
    EXPECT_FLOAT_EQ(p.image->y, puzzle::traySlotPositions[slot].y);
  }
  // The reshuffle leaves a piece on the board alone: still placed and still on its target.
  EXPECT_TRUE(piece(placedFirst).placed);
  EXPECT_FLOAT_EQ(piece(placedFirst).image->x, piece(placedFirst).targetX);
  expectDealInvariants("after the reshuffle");
}

TEST_F(Play, ARandomizePressReleasedOutsideItsBoundsDoesNothing) {
  open({16, false, false});
  const auto press = clearPointOn(element("randomize"));
  ASSERT_TRUE(press.has_value());
  std::vector<float> homes;
  // Packs both coordinates into one number, so that one vector comparison shows whether any piece
  // got another home.
  for (const auto& p : st().pieces) homes.push_back(p.homeX * 1000 + p.homeY);
  driver::touch(TouchPhase::began, press->x, press->y);
  driver::touch(TouchPhase::moved, 62, 306);
  // The button returns to full opacity as soon as the finger leaves its bounds, before the
  // release. x 62 is just past the edge that 60.5 is within in the test above.
  EXPECT_FLOAT_EQ(element("randomize").alpha, 1);
  driver::touch(TouchPhase::ended, 62, 306);
  std::vector<float> after;
  for (const auto& p : st().pieces) after.push_back(p.homeX * 1000 + p.homeY);
  EXPECT_EQ(after, homes);
  EXPECT_FLOAT_EQ(element("randomize").alpha, 1);
}

TEST_F(Play, TheRandomizeButtonFadesOnTheFourthSnapOf16AndThenRefusesPresses) {
  open({16, false, false});
  for (int k = 1; k <= 4; ++k) {
    EXPECT_FALSE(st().randomizeFaded) << "before snap " << k;
    dragToTarget(trayPieces().front());
  }
  EXPECT_TRUE(st().randomizeFaded);
  driver::stepFrames(3);
  const float fading = element("randomize").alpha;
  EXPECT_GT(fading, 0);
  EXPECT_LT(fading, 1);
  driver::stepFrames(3);
  // A quarter of 400 ms is 100 ms, so three frames of about 33 ms each take 0.25 off the alpha.
  EXPECT_NEAR(fading - element("randomize").alpha, 0.25f, 0.01f) << "a linear fade over 400 ms";

  platform::audio::clearPlayLog();
  // The fade is still running here, so presses are refused from its start and not just once the
  // button has gone.
  driver::touch(TouchPhase::began, 43, 306);
  driver::touch(TouchPhase::ended, 43, 306);
  EXPECT_FALSE(played("button.wav"));
  EXPECT_FALSE(st().randomize.active);
  driver::stepMs(500);
  EXPECT_FLOAT_EQ(element("randomize").alpha, 0);
  EXPECT_FALSE(element("randomize").isDrawn());
}

TEST_F(Play, With9Or12PiecesTheRandomizeButtonIsNeverDrawn) {
  for (int n : {9, 12}) {
    open({n, true, true});
    EXPECT_FLOAT_EQ(element("randomize").alpha, 0) << n;
    EXPECT_FALSE(element("randomize").isDrawn()) << n;
    // The handler stays attached, so the silence below comes from the press being refused, not
    // from a missing listener.
    EXPECT_TRUE(element("randomize").hasTouchHandler()) << n;
    driver::touch(TouchPhase::began, 43, 306);
    driver::touch(TouchPhase::ended, 43, 306);
    EXPECT_FALSE(played("button.wav")) << n;
  }
}

TEST_F(Play, ACancelledPressOnTheRandomizeButtonRestoresIt) {
  open({20, false, false});
  const auto press = clearPointOn(element("randomize"));
  ASSERT_TRUE(press.has_value());
  driver::touch(TouchPhase::began, press->x, press->y);
  ASSERT_TRUE(st().randomize.active);
  // Losing the window focus ends the press without a release, so the pressed state, the dimming
  // and the touch focus all have to be undone on this path too.
  driver::windowFocusLost();
  EXPECT_FALSE(st().randomize.active);
  EXPECT_FLOAT_EQ(element("randomize").alpha, 1);
  EXPECT_EQ(platform::input::focus(), nullptr);
}

}  // namespace
}  // namespace puzzle_test
