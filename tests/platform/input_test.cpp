/*
 * Drives simulated touches and key presses through the platform's input layer and checks which
 * handlers hear them, in what order and with what data. A touch goes to the elements under its
 * point from the topmost down until a handler returns true, unless an element holds the focus,
 * touches are swallowed or an alert is up. The handlers write into logs local to the test, and the
 * expected log is compared right after the driver calls. Phases appear in those logs as numbers: 0
 * began, 1 moved, 2 ended, 3 cancelled. Focus, swallowing and the key handler belong to the input
 * layer, not to an element.
 */
#include "platform/input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/system.h"
#include "tests/support/platform.h"

using namespace platform;
using testing_platform::PlatformTest;

namespace {

// Records what reaches an element and answers as told.
struct Probe {
  std::vector<std::string> log;
  bool handled = false;
  // The returned handler keeps a pointer to this probe, so the probe must outlive its use. It
  // reads `handled` at each event, so a later change of the flag changes the answer.
  TouchHandler handler(const std::string& who) {
    return [this, who](const TouchEvent& e) {
      // Indexed by the numeric value of TouchPhase, so the names must stay in the order of that
      // enum.
      static const char* phases[] = {"began", "moved", "ended", "cancelled"};
      log.push_back(who + ":" + phases[static_cast<int>(e.phase)]);
      return handled;
    };
  }
};

}  // namespace

class Touches : public PlatformTest {};

TEST_F(Touches, TopmostHandlerFirstAndHandledStopsDelivery) {
  Probe below, above;
  auto a = newRect(nullptr, 100, 100, 50, 50);
  auto b = newRect(nullptr, 100, 100, 50, 50);
  auto noHandler = newRect(nullptr, 100, 100, 50, 50);  // on top, takes nothing
  a->setTouchHandler(below.handler("a"));
  b->setTouchHandler(above.handler("b"));
  std::vector<std::string> order;
  // Setting a handler replaces the one before it, so from here on only `order` is written.
  a->setTouchHandler([&](const TouchEvent&) {
    order.push_back("a");
    return false;
  });
  b->setTouchHandler([&](const TouchEvent& e) {
    order.push_back("b");
    EXPECT_EQ(e.target, b.get());
    return false;
  });
  driver::touch(TouchPhase::began, 100, 100);
  EXPECT_EQ(order, (std::vector<std::string>{"b", "a"}));
  order.clear();
  b->setTouchHandler([&](const TouchEvent&) {
    order.push_back("b");
    return true;
  });
  // The began phase bound the touch to nobody, so ended is delivered by position afresh. Now b
  // answers true and a, lying under it, hears nothing.
  driver::touch(TouchPhase::ended, 100, 100);
  EXPECT_EQ(order, (std::vector<std::string>{"b"}));
}

TEST_F(Touches, HiddenAndTransparentElementsTakeNone) {
  struct Case {
    const char* what;
    bool visible, groupVisible;
    float alpha, groupAlpha;
    bool reaches;
  };
  // Only an alpha of exactly 0 blocks a touch, on the element or on its group. The faint case
  // multiplies to 0.01 * 0.5 = 0.005 and must still be reached.
  const Case cases[] = {
      {"shown", true, true, 1, 1, true},          {"hidden", false, true, 1, 1, false},
      {"alpha 0", true, true, 0, 1, false},       {"group hidden", true, false, 1, 1, false},
      {"group alpha 0", true, true, 1, 0, false}, {"faint", true, true, 0.01f, 0.5f, true},
  };
  for (const auto& c : cases) {
    auto g = newGroup(nullptr);
    auto r = newRect(g.get(), 100, 100, 50, 50);
    r->isVisible = c.visible;
    r->alpha = c.alpha;
    g->isVisible = c.groupVisible;
    g->alpha = c.groupAlpha;
    bool reached = false;
    r->setTouchHandler([&](const TouchEvent&) { return reached = true; });
    driver::tap(100, 100);
    EXPECT_EQ(reached, c.reaches) << c.what;
    // The handler refers to `reached`, which ends with this pass of the loop, and a rect left on
    // the stage would lie under the next case's tap.
    g->removeSelf();
  }
}

// The drawn area decides, under every transform of the element and its groups.
TEST_F(Touches, HitAreaFollowsWhatIsDrawn) {
  // Hit and miss are screen points just inside and outside the drawn edge. The plain rect is
  // centred on (200, 100) and spans x 180 to 220 and y 90 to 110, so 219 hits and 221 misses.
  // Scaled by 2 and 0.5 it spans 160 to 240 and 95 to 105, so (200, 106) misses. In the group at x
  // 50 with scale 0.5 the centre moves to (50 + 100, 50) and the half width shrinks to 10, which
  // puts the right edge at 160.
  struct Case {
    const char* what;
    float groupX, groupScale, groupRotation;
    float xScale, yScale, rotation;
    Point hit, miss;
  };
  // A 40 x 20 rect at (200, 100) inside a group.
  const Case cases[] = {
      {"plain", 0, 1, 0, 1, 1, 0, {219, 109}, {221, 100}},
      {"scaled", 0, 1, 0, 2, 0.5f, 0, {239, 104}, {200, 106}},
      {"negative x", 0, 1, 0, -1, 1, 0, {181, 109}, {221, 100}},
      {"negative both", 0, 1, 0, -1.5f, -1.5f, 0, {229, 114}, {231, 100}},
      {"rotated 90", 0, 1, 0, 1, 1, 90, {200, 119}, {215, 100}},
      {"rotated 45", 0, 1, 0, 1, 1, 45, {210, 110}, {215, 95}},
      {"group moved and scaled", 50, 0.5f, 0, 1, 1, 0, {159, 54}, {161, 50}},
      {"group rotated", 0, 1, 180, 1, 1, 0, {-219, -109}, {219, 109}},
  };
  // The 45 degree case also fixes the direction of rotation. Its hit lies (10, 10) from the
  // centre, about 14 along the rect's long axis, within the half width of 20. Turned the other
  // way, the same point would be 14 across it, beyond the half height of 10.
  for (const auto& c : cases) {
    auto g = newGroup(nullptr);
    g->x = c.groupX;
    g->xScale = g->yScale = c.groupScale;
    g->rotation = c.groupRotation;
    auto r = newRect(g.get(), 200, 100, 40, 20);
    r->xScale = c.xScale;
    r->yScale = c.yScale;
    r->rotation = c.rotation;
    int hits = 0;
    r->setTouchHandler([&](const TouchEvent&) {
      ++hits;
      return true;
    });
    driver::tap(c.hit.x, c.hit.y);
    // A tap is two events, began and ended, so one tap that lands counts twice.
    EXPECT_EQ(hits, 2) << c.what << " hit";
    hits = 0;
    driver::tap(c.miss.x, c.miss.y);
    EXPECT_EQ(hits, 0) << c.what << " miss";
    g->removeSelf();
  }
}

TEST_F(Touches, MaskLimitsTheHitAndLetsTheCornerThrough) {
  writeSolid("w.png", 40, 40, {255, 255, 255, 255});
  auto below = newRect(nullptr, 100, 100, 100, 100);
  auto piece = newImageRect(nullptr, "w.png", 40, 40);
  piece->x = 100;
  piece->y = 100;
  // The turn and the mirroring make the hit test map the point back through the element's
  // transform before it looks at the mask. The round mask is symmetric, so the expected results
  // stay the same as without them.
  piece->rotation = 90;
  piece->xScale = -1;
  // A round mask of 40 x 40: its corners are masked out.
  std::vector<unsigned char> cov(40 * 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      // Distances are measured from pixel centres to the middle of the mask. Pixel (0, 0) gives
      // -19.5 both ways, 760.5 in squares, which is over 400 and so masked out.
      const float dx = x + 0.5f - 20, dy = y + 0.5f - 20;
      cov[static_cast<std::size_t>(y * 40 + x)] = dx * dx + dy * dy <= 400 ? 255 : 0;
    }
  piece->setMask(Mask::fromCoverage(40, 40, cov));
  piece->isHitTestMasked = true;
  std::vector<std::string> log;
  below->setTouchHandler([&](const TouchEvent&) {
    log.push_back("below");
    return true;
  });
  piece->setTouchHandler([&](const TouchEvent&) {
    log.push_back("piece");
    return true;
  });
  // The piece covers 80 to 120 both ways. This point is (-18, -18) from its centre, 648 in squares
  // and outside the circle of 400, while (112, 88) gives 288 and is inside.
  driver::touch(TouchPhase::began, 82, 82);  // a masked-out corner of the piece's frame
  driver::touch(TouchPhase::began, 100, 100);
  driver::touch(TouchPhase::began, 112, 88);
  EXPECT_EQ(log, (std::vector<std::string>{"below", "piece", "piece"}));
  // The mask stays set; with the flag off the whole frame takes the touch, masked-out corners
  // included.
  piece->isHitTestMasked = false;
  log.clear();
  driver::touch(TouchPhase::began, 82, 82);
  EXPECT_EQ(log, (std::vector<std::string>{"piece"}));
}

TEST_F(Touches, GroupWithHandlerIsHitWhereItsChildrenAreAndAfterThem) {
  auto g = newGroup(nullptr);
  auto child = newRect(g.get(), 100, 100, 20, 20);
  std::vector<std::string> log;
  g->setTouchHandler([&](const TouchEvent&) {
    log.push_back("group");
    return false;
  });
  child->setTouchHandler([&](const TouchEvent&) {
    log.push_back("child");
    return false;
  });
  driver::touch(TouchPhase::began, 100, 100);
  // No child lies here, so the group is not hit: it has no area of its own.
  driver::touch(TouchPhase::began, 200, 200);
  EXPECT_EQ(log, (std::vector<std::string>{"child", "group"}));
}

TEST_F(Touches, FocusTakesTheRestOfTheTouchAlone) {
  auto a = newRect(nullptr, 100, 100, 50, 50);
  auto b = newRect(nullptr, 300, 100, 50, 50);
  std::vector<std::string> log;
  a->setTouchHandler([&](const TouchEvent& e) {
    log.push_back("a" + std::to_string(static_cast<int>(e.phase)));
    // Focus taken during began governs the phases that follow. It holds although this handler
    // returns false, which would otherwise let the event go on to other elements.
    if (e.phase == TouchPhase::began) input::setFocus(a);
    EXPECT_EQ(e.xStart, 100);
    return false;
  });
  b->setTouchHandler([&](const TouchEvent& e) {
    log.push_back("b" + std::to_string(static_cast<int>(e.phase)));
    return true;
  });
  driver::touch(TouchPhase::began, 100, 100);
  driver::touch(TouchPhase::moved, 300, 100);  // over b, but a holds the focus
  driver::touch(TouchPhase::ended, 300, 100);
  EXPECT_EQ(log, (std::vector<std::string>{"a0", "a1", "a2"}));
  // The focus ends with its touch: the next touch goes by position again.
  log.clear();
  // A tap has no moved phase, hence b0 and b2 alone.
  driver::tap(300, 100);
  EXPECT_EQ(log, (std::vector<std::string>{"b0", "b2"}));
  EXPECT_EQ(input::focus(), nullptr);
}

// Without focus each phase goes to whatever lies under the point at that moment. Returning true
// stops that one event and does not capture the touch, so the board hears nothing after began.
TEST_F(Touches, MovedAndEndedReachAnElementThatNeverSawBegan) {
  auto board = newRect(nullptr, 100, 100, 50, 50);
  auto piece = newRect(nullptr, 300, 100, 50, 50);
  std::vector<std::string> log;
  board->setTouchHandler([&](const TouchEvent& e) {
    log.push_back("board" + std::to_string(static_cast<int>(e.phase)));
    return true;
  });
  piece->setTouchHandler([&](const TouchEvent& e) {
    log.push_back("piece" + std::to_string(static_cast<int>(e.phase)));
    EXPECT_EQ(e.xStart, 100);  // where the touch began, on the board
    return true;
  });
  driver::touch(TouchPhase::began, 100, 100);
  driver::touch(TouchPhase::moved, 300, 100);
  driver::touch(TouchPhase::moved, 310, 110);
  driver::touch(TouchPhase::ended, 310, 110);
  EXPECT_EQ(log, (std::vector<std::string>{"board0", "piece1", "piece1", "piece2"}));
}

TEST_F(Touches, DestroyedFocusElementLosesTheFocus) {
  auto below = newRect(nullptr, 100, 100, 50, 50);
  auto top = newRect(nullptr, 100, 100, 50, 50);
  std::vector<std::string> log;
  below->setTouchHandler([&](const TouchEvent& e) {
    log.push_back("below" + std::to_string(static_cast<int>(e.phase)));
    return true;
  });
  top->setTouchHandler([&](const TouchEvent& e) {
    log.push_back("top" + std::to_string(static_cast<int>(e.phase)));
    input::setFocus(top);
    // Destroying itself from inside its own handler must be safe.
    top->removeSelf();
    // The lambda captures `top` by reference, so this drops the test's own pointer while the
    // handler is still running.
    top.reset();
    return true;
  });
  driver::touch(TouchPhase::began, 100, 100);
  EXPECT_EQ(input::focus(), nullptr);
  // With the focus holder gone, the rest of the touch goes by position again and reaches the
  // element below.
  driver::touch(TouchPhase::moved, 101, 100);
  EXPECT_EQ(log, (std::vector<std::string>{"top0", "below1"}));
}

TEST_F(Touches, SwallowedTouchesReachNobody) {
  auto r = newRect(nullptr, 100, 100, 50, 50);
  int n = 0;
  r->setTouchHandler([&](const TouchEvent&) {
    ++n;
    return true;
  });
  input::setSwallowTouches(true);
  driver::tap(100, 100);
  EXPECT_EQ(n, 0);
  input::setSwallowTouches(false);
  driver::tap(100, 100);
  EXPECT_EQ(n, 2);
}

TEST_F(Touches, WindowFocusLossCancelsATouchInProgress) {
  auto r = newRect(nullptr, 100, 100, 50, 50);
  std::vector<TouchPhase> phases;
  r->setTouchHandler([&](const TouchEvent& e) {
    phases.push_back(e.phase);
    return true;
  });
  driver::windowFocusLost();  // nothing pressed: nothing sent
  driver::touch(TouchPhase::began, 100, 100);
  EXPECT_TRUE(input::touchInProgress());
  // The element never took the focus, yet it still hears the cancel for the touch that began on
  // it.
  driver::windowFocusLost();
  EXPECT_FALSE(input::touchInProgress());
  EXPECT_EQ(phases, (std::vector<TouchPhase>{TouchPhase::began, TouchPhase::cancelled}));
}

TEST_F(Touches, HandlerMayChangeTheTreeDuringDelivery) {
  auto below = newRect(nullptr, 100, 100, 50, 50);
  auto top = newRect(nullptr, 100, 100, 50, 50);
  bool belowReached = false;
  below->setTouchHandler([&](const TouchEvent&) { return belowReached = true; });
  top->setTouchHandler([&](const TouchEvent&) {
    // The tap calls this handler twice, and by the ended phase `below` is already null. Returning
    // false matters too: true would stop delivery before it came to the removed element.
    if (!below) return false;
    below->removeSelf();
    below.reset();  // gone before its turn comes
    return false;
  });
  driver::tap(100, 100);
  EXPECT_FALSE(belowReached);
}

class Keys : public PlatformTest {};

TEST_F(Keys, HandlerAnswersWhetherItHandledTheKey) {
  std::vector<std::string> seen;
  // With no handler set, a key counts as not handled.
  EXPECT_FALSE(input::dispatchKey({"back", input::KeyPhase::down}));
  input::setKeyHandler([&](const input::KeyEvent& e) {
    seen.push_back(e.keyName + (e.phase == input::KeyPhase::down ? "+" : "-"));
    return e.keyName == "back";
  });
  EXPECT_TRUE(input::dispatchKey({"back", input::KeyPhase::down}));
  EXPECT_FALSE(input::dispatchKey({"a", input::KeyPhase::down}));
  driver::key("back", input::KeyPhase::up);
  EXPECT_EQ(seen, (std::vector<std::string>{"back+", "a+", "back-"}));
  input::setKeyHandler(nullptr);
  EXPECT_FALSE(input::dispatchKey({"back", input::KeyPhase::down}));
}

TEST_F(Touches, AnAlertThatTakesATouchInProgressCancelsItForItsHolder) {
  auto piece = newRect(nullptr, 100, 100, 50, 50);
  auto other = newRect(nullptr, 300, 100, 50, 50);
  std::vector<std::string> log;
  piece->setTouchHandler([&](const TouchEvent& e) {
    log.push_back("piece" + std::to_string(static_cast<int>(e.phase)));
    // This runs for the cancelled phase as well, so the piece asks for the focus again while it is
    // losing the touch. The later tap must reach the other element all the same.
    input::setFocus(piece);
    return true;
  });
  other->setTouchHandler([&](const TouchEvent& e) {
    log.push_back("other" + std::to_string(static_cast<int>(e.phase)));
    return true;
  });
  driver::touch(TouchPhase::began, 100, 100);
  alert::show("title", "message", {"OK"}, [](int) {});
  driver::touch(TouchPhase::moved, 110, 100);  // the alert takes it: the piece hears "cancelled"
  // The piece has had its cancel and hears no ended, so its log closes with a single 3.
  driver::touch(TouchPhase::ended, 110, 100);
  alert::dismiss();
  EXPECT_FALSE(input::touchInProgress());
  driver::tap(300, 100);
  EXPECT_EQ(log, (std::vector<std::string>{"piece0", "piece3", "other0", "other2"}));
}
