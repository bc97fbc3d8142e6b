/*
 * Steps a simulated clock frame by frame and checks what runs on which frame: listeners, timers
 * and transitions. A frame lasts a thirtieth of a second, so the expected frame numbers follow
 * from the delays in milliseconds. Within a frame timers go first, then transitions, then
 * listeners, and callbacks may add, cancel or remove work while that frame is running. Tests that
 * need a fresh clock in a loop call start again, which sets time and frame count back to zero.
 */
#include "platform/runtime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/internal.h"
#include "platform/transition.h"
#include "tests/support/platform.h"

using namespace platform;
using testing_platform::PlatformTest;

using FrameClock = PlatformTest;

TEST_F(FrameClock, StepsExactlyThirtyFramesASecond) {
  // Thirty frames must add up to 1000 ms, which a step rounded to 33.3 would miss by a whole
  // millisecond. The 100 ms step after it is three more frames.
  EXPECT_EQ(runtime::now(), 0);
  driver::stepFrames(30);
  EXPECT_DOUBLE_EQ(runtime::now(), 1000);
  EXPECT_EQ(runtime::frameCount(), 30u);
  driver::stepMs(100);
  EXPECT_EQ(runtime::frameCount(), 33u);
}

TEST_F(FrameClock, ListenersRunInRegistrationOrder) {
  std::string log;
  runtime::addFrameListener([&] { log += "a"; });
  runtime::addFrameListener([&] { log += "b"; });
  runtime::addFrameListener([&] { log += "c"; });
  driver::stepFrames(2);
  EXPECT_EQ(log, "abcabc");
}

TEST_F(FrameClock, RemovalTakesEffectAtOnceAndAdditionFromTheNextFrame) {
  std::string log;
  // The ids are captured by reference because the first listener is registered before c exists;
  // both are filled in before the first frame runs.
  runtime::ListenerId c = 0, self = 0;
  runtime::addFrameListener([&] {
    log += "a";
    runtime::removeFrameListener(c);  // c comes later in this very frame: it must not run
    if (runtime::frameCount() == 1) runtime::addFrameListener([&] { log += "n"; });
  });
  self = runtime::addFrameListener([&] {
    log += "s";
    runtime::removeFrameListener(self);  // removing itself while running
  });
  c = runtime::addFrameListener([&] { log += "c"; });
  driver::stepFrames(1);
  EXPECT_EQ(log, "as");
  driver::stepFrames(1);
  // The listener added during frame 1 first runs in frame 2, after the one that added it. In that
  // frame c is removed a second time, which must do no harm.
  EXPECT_EQ(log, "asan");
  EXPECT_EQ(runtime::frameListenerCount(), 2u);
}

TEST_F(FrameClock, TimersFireOnTheFrameTheirDelayHasPassed) {
  struct Case {
    double delay;
    std::uint64_t frame;
  };
  // A timer fires on the first frame whose time has reached its delay. Frame 1 is at 33.33 ms, so
  // 33.3 fires there and 33.4 waits for frame 2; 300 must fire on frame 9 exactly, with no
  // rounding pushing it to 10. A delay of zero still waits for frame 1.
  const Case cases[] = {{0, 1}, {1, 1}, {33.3, 1}, {33.4, 2}, {100, 3}, {200, 6}, {300, 9}, {4500, 135}};
  for (const auto& c : cases) {
    start(480, 320);
    std::uint64_t firedAt = 0;
    timer::performWithDelay(c.delay, [&] { firedAt = runtime::frameCount(); });
    driver::stepFrames(200);
    EXPECT_EQ(firedAt, c.frame) << c.delay;
  }
}

// What the loop may sleep through: the frames before the one that fires the next timer.
TEST_F(FrameClock, TheFramesUntilATimerFiresAreTheFramesItWaits) {
  for (const double delay : {0.0, 1.0, 33.3, 33.4, 66.7, 100.0, 200.0, 4500.0}) {
    SCOPED_TRACE(delay);
    start(480, 320);
    driver::stepFrames(7);  // not from the clock's start
    EXPECT_EQ(detail::framesUntilTimerOrSprite(3), 3) << "no timer";
    bool fired = false;
    timer::performWithDelay(delay, [&] { fired = true; });
    timer::performWithDelay(delay + 1000, [] {});  // a later one changes nothing
    while (!fired) {
      // The argument is the most frames the answer may give: 1000 leaves room for the longest
      // wait, 135 frames, while 3 below cuts the same answer short. An answer below 1 has to stop
      // the test, because the loop would otherwise step by a negative count.
      const int predicted = detail::framesUntilTimerOrSprite(1000);
      ASSERT_GE(predicted, 1);
      EXPECT_EQ(detail::framesUntilTimerOrSprite(3), std::min(predicted, 3));
      driver::stepFrames(predicted - 1);
      EXPECT_FALSE(fired) << "fired before the frame predicted";
      driver::stepFrames(1);
      EXPECT_TRUE(fired) << "not fired on the frame predicted";
    }
  }
}

TEST_F(FrameClock, TimersDueTogetherFireEarliestFirstThenInStartOrder) {
  std::string log;
  timer::performWithDelay(50, [&] { log += "b"; });
  timer::performWithDelay(40, [&] { log += "a"; });
  timer::performWithDelay(50, [&] { log += "c"; });
  auto cancelled = timer::performWithDelay(45, [&] { log += "x"; });
  // Frame 1 is at 33.3 ms and frame 2 at 66.7, so all five timers are due on frame 2. This one, at
  // 41, comes before the one at 45 and must still stop it, although both are already due.
  timer::performWithDelay(41, [&] { timer::cancel(cancelled); });
  driver::stepFrames(2);
  EXPECT_EQ(log, "abc");
  EXPECT_EQ(timer::pendingCount(), 0u);
}

TEST_F(FrameClock, TimersStartedInsideACallbackWaitForALaterFrame) {
  std::vector<std::uint64_t> frames;
  timer::performWithDelay(0, [&] {
    frames.push_back(runtime::frameCount());
    // Even with no delay the inner timer waits for frame 2; a callback that keeps restarting
    // itself would otherwise never let the frame end.
    timer::performWithDelay(0, [&] { frames.push_back(runtime::frameCount()); });
  });
  driver::stepFrames(3);
  EXPECT_EQ(frames, (std::vector<std::uint64_t>{1, 2}));
}

TEST_F(FrameClock, TimersRunBeforeTransitionsAndListenersWithinAFrame) {
  std::string log;
  auto r = newRect(nullptr, 0, 0, 1, 1);
  runtime::addFrameListener([&] { log += "L"; });
  timer::performWithDelay(0, [&] { log += "T"; });
  // The listener is registered first and the transition last, so the order in the log comes from
  // the phases of the frame and not from the order of the calls.
  transition::to(r, {.x = 10, .timeMs = 0, .onComplete = [&] { log += "X"; }});
  driver::stepFrames(1);
  EXPECT_EQ(log, "TXL");
}

// --- Transitions ---------------------------------------------------------------------

using Transitions = PlatformTest;

TEST_F(Transitions, EaseCurves) {
  struct Case {
    transition::Easing e;
    float t, v;
  };
  // The sine curve is (1 - cos(pi t)) / 2, which gives 0.1464 at a quarter. A time past the end, 2
  // here, must be held at 1.
  const Case cases[] = {
      {transition::Easing::linear, 0, 0},          {transition::Easing::linear, 0.25f, 0.25f},
      {transition::Easing::linear, 1, 1},          {transition::Easing::inOutSine, 0, 0},
      {transition::Easing::inOutSine, 0.5f, 0.5f}, {transition::Easing::inOutSine, 0.25f, 0.1464466f},
      {transition::Easing::inOutSine, 1, 1},       {transition::Easing::inOutSine, 2, 1}};
  for (const auto& c : cases) EXPECT_NEAR(transition::ease(c.e, c.t), c.v, 1e-5) << c.t;
}

TEST_F(Transitions, ReachExactEndValuesOnTime) {
  for (auto easing : {transition::Easing::linear, transition::Easing::inOutSine}) {
    auto r = newRect(nullptr, 10, 20, 5, 5);
    r->rotation = 7;
    r->alpha = 0.2f;
    int completed = 0;
    transition::to(r, {.x = 100.3f,
                       .y = -7.1f,
                       .alpha = 0.9f,
                       .rotation = -33.3f,
                       .timeMs = 1000,
                       .easing = easing,
                       .onComplete = [&] { ++completed; }});
    driver::stepFrames(15);
    EXPECT_NEAR(r->x, 10 + (100.3f - 10) * 0.5f, 0.01);  // both curves pass their middle at half time
    EXPECT_EQ(completed, 0);
    driver::stepFrames(14);
    EXPECT_EQ(completed, 0);
    EXPECT_NE(r->x, 100.3f);
    driver::stepFrames(1);
    EXPECT_EQ(completed, 1);
    // Compared without tolerance: the end value itself has to arrive, not a sum of start and
    // difference that may be off in the last digit.
    EXPECT_EQ(r->x, 100.3f);
    EXPECT_EQ(r->y, -7.1f);
    EXPECT_EQ(r->alpha, 0.9f);
    EXPECT_EQ(r->rotation, -33.3f);
    EXPECT_EQ(transition::runningCount(), 0u);
    driver::stepFrames(5);
    EXPECT_EQ(completed, 1);
  }
}

TEST_F(Transitions, InOutSineQuarterPoint) {
  auto r = newRect(nullptr, 0, 0, 5, 5);
  transition::to(r, {.x = 100, .timeMs = 1200, .easing = transition::Easing::inOutSine});
  driver::stepFrames(9);  // 300 ms of 1200
  EXPECT_NEAR(r->x, 14.64466f, 0.01);
}

TEST_F(Transitions, StartValuesAreTakenWhenTheDelayEnds) {
  auto r = newRect(nullptr, 0, 0, 5, 5);
  transition::to(r, {.x = 100, .timeMs = 100, .delayMs = 100});
  driver::stepFrames(1);
  r->x = 50;  // moved before the transition starts
  driver::stepFrames(2);
  EXPECT_EQ(r->x, 50);
  driver::stepFrames(3);  // 100 ms after the start
  EXPECT_EQ(r->x, 100);
  // Half way through, it had gone from 50, not from 0.
  r->x = 0;
  transition::to(r, {.x = 100, .timeMs = 100, .delayMs = 100});
  r->x = 60;
  driver::stepFrames(3);
  EXPECT_EQ(r->x, 60);
  driver::stepFrames(1);
  // One frame after the delay a third of the 100 ms has passed, so x is 60 + 40 / 3 = 73.3;
  // starting from 0 it would be 33.3.
  EXPECT_NEAR(r->x, 60 + 40 / 3.0f, 0.01);
}

TEST_F(Transitions, EndlessChainFromCompletionCallbacksKeepsItsRhythm) {
  auto r = newRect(nullptr, 0, 0, 5, 5);
  std::vector<std::uint64_t> ends;
  std::function<void()> up, down;
  std::weak_ptr<Rect> weak = r;
  up = [&, weak] {
    if (auto t = weak.lock())
      transition::to(t, {.y = 10, .timeMs = 500, .onComplete = [&] {
                           ends.push_back(runtime::frameCount());
                           down();
                         }});
  };
  down = [&, weak] {
    if (auto t = weak.lock())
      transition::to(t, {.y = 0, .timeMs = 500, .onComplete = [&] {
                           ends.push_back(runtime::frameCount());
                           up();
                         }});
  };
  up();
  driver::stepFrames(60);
  // Each leg lasts 15 frames and the next starts inside the completion callback. Were a frame lost
  // at each handover, the second leg would end on 31 and the gap would grow.
  EXPECT_EQ(ends, (std::vector<std::uint64_t>{15, 30, 45, 60}));
  EXPECT_EQ(r->y, 0);
  EXPECT_EQ(transition::runningCount(), 1u);
  transition::cancelAll();
  EXPECT_EQ(transition::runningCount(), 0u);
  const float y = r->y;
  driver::stepFrames(30);
  EXPECT_EQ(ends.size(), 4u);
  EXPECT_EQ(r->y, y);
}

TEST_F(Transitions, CancelStopsOneWithoutItsCallback) {
  auto r = newRect(nullptr, 0, 0, 5, 5);
  bool aDone = false, bDone = false;
  auto a = transition::to(r, {.x = 100, .timeMs = 100, .onComplete = [&] { aDone = true; }});
  transition::to(r, {.y = 100, .timeMs = 100, .onComplete = [&] { bDone = true; }});
  driver::stepFrames(1);
  transition::cancel(a);
  driver::stepFrames(5);
  EXPECT_FALSE(aDone);
  EXPECT_TRUE(bDone);
  EXPECT_LT(r->x, 100);
}

TEST_F(Transitions, CancelAllFromACompletionCallbackStopsTheRest) {
  auto a = newRect(nullptr, 0, 0, 5, 5);
  auto b = newRect(nullptr, 0, 0, 5, 5);
  bool bDone = false;
  // Both transitions end on frame 3. The first one's callback cancels the second while it is due
  // in that same frame, and its callback must not run any more.
  transition::to(a, {.x = 1, .timeMs = 100, .onComplete = [] { transition::cancelAll(); }});
  transition::to(b, {.x = 1, .timeMs = 100, .onComplete = [&] { bDone = true; }});
  driver::stepFrames(10);
  EXPECT_FALSE(bDone);
  EXPECT_EQ(transition::runningCount(), 0u);
}

TEST_F(Transitions, DestroyedTargetEndsQuietly) {
  auto g = newGroup(nullptr);
  auto r = newRect(g.get(), 0, 0, 5, 5);
  bool done = false;
  transition::to(r, {.x = 100, .timeMs = 200, .onComplete = [&] { done = true; }});
  r.reset();
  driver::stepFrames(2);
  g->removeSelf();
  g.reset();
  driver::stepFrames(10);
  // Twelve frames are 400 ms, past the 200 ms the transition was to last, so an empty list alone
  // would prove little; the callback that never ran shows that it did not complete.
  EXPECT_FALSE(done);
  EXPECT_EQ(transition::runningCount(), 0u);
  EXPECT_EQ(transition::to(nullptr, {.x = 1}), 0u);
}

TEST_F(Transitions, ShutdownWithRunningTransitionsAndTimersLeavesNothing) {
  auto r = newRect(nullptr, 0, 0, 5, 5);
  auto held = std::make_shared<int>(1);
  std::weak_ptr<int> weakHeld = held;
  transition::to(r, {.x = 100, .timeMs = 2000, .onComplete = [held] {}});
  timer::performWithDelay(5000, [held] {});
  runtime::addFrameListener([held] {});
  // From here on only the three stored callbacks own the integer. They are still waiting after 100
  // ms, so the weak pointer expires only if shutdown destroys each of them.
  held.reset();
  r.reset();
  driver::stepFrames(3);
  platform::shutdown();
  EXPECT_TRUE(weakHeld.expired());
  start(480, 320);
  EXPECT_EQ(transition::runningCount(), 0u);
  EXPECT_EQ(timer::pendingCount(), 0u);
  EXPECT_EQ(runtime::frameListenerCount(), 0u);
  EXPECT_EQ(runtime::now(), 0);
}
