// The desktop loop on a real (offscreen) window: window events become touches and keys.

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/input.h"
#include "platform/runtime.h"
#include "platform/system.h"
#include "platform/transition.h"
#include "tests/support/platform.h"

using namespace platform;

namespace {

class DesktopLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    Options o;
    o.headless = false;
    o.windowWidth = 960;
    o.windowHeight = 640;
    o.assetDir = prefs_.path();
    o.prefsDir = prefs_.path();
    o.audio = false;
    // The GPU drivers that an accelerated renderer loads keep allocations of their own
    // until the process ends; the loop is the same on the software renderer.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // A window nobody sees, whether or not the machine has a display.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    platform::init(o);
    // The window system may report its own events first; start from a clean queue.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    window_ = SDL_GetWindowID(detail::window());
  }
  void TearDown() override { platform::shutdown(); }

  void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); }
  void mouse(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.windowID = window_;
      e.motion.which = which;
      e.motion.x = x;
      e.motion.y = y;
    } else {
      e.button.windowID = window_;
      e.button.which = which;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = x;
      e.button.y = y;
    }
    push(e);
  }
  void finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    e.tfinger.windowID = window_;
    push(e);
  }
  void keyEvent(Uint32 type, SDL_Keycode code, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = window_;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.sym = code;
    push(e);
  }
  void windowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = window_;
    e.window.event = what;
    push(e);
  }

  // Runs the loop for a few frames with everything that was pushed.
  void runFrames(int frames) {
    runtime::addFrameListener([frames, start = runtime::frameCount()] {
      if (runtime::frameCount() - start >= static_cast<std::uint64_t>(frames)) system::exitApp();
    });
    EXPECT_EQ(platform::run(), 0);
  }

  velmora::testing::ScratchDir prefs_{"desktop"};
  Uint32 window_ = 0;
};

std::string phaseName(TouchPhase p) {
  static const char* names[] = {"began", "moved", "ended", "cancelled"};
  return names[static_cast<int>(p)];
}

}  // namespace

TEST_F(DesktopLoop, MouseAndFirstFingerDriveTheTouch) {
  std::vector<std::string> log;
  auto board = newRect(nullptr, 240, 160, 480, 320);
  board->setTouchHandler([&](const TouchEvent& e) {
    log.push_back(phaseName(e.phase) + " " + std::to_string(static_cast<int>(e.x)) + "," +
                  std::to_string(static_cast<int>(e.y)));
    return true;
  });
  mouse(SDL_MOUSEBUTTONDOWN, 200, 200);  // content (100, 100) at 2 pixels a unit
  mouse(SDL_MOUSEMOTION, 220, 200);
  mouse(SDL_MOUSEMOTION, 300, 300, SDL_TOUCH_MOUSEID);  // the mouse SDL makes of a finger: ignored
  finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f);                // a finger while the mouse is down: ignored
  mouse(SDL_MOUSEBUTTONUP, 240, 210);
  mouse(SDL_MOUSEMOTION, 250, 250);  // not pressed: nothing
  finger(SDL_FINGERDOWN, 1, 0.25f, 0.5f);
  finger(SDL_FINGERDOWN, 2, 0.75f, 0.5f);  // a second finger: ignored
  finger(SDL_FINGERMOTION, 2, 0.8f, 0.5f);
  finger(SDL_FINGERUP, 2, 0.8f, 0.5f);
  finger(SDL_FINGERMOTION, 1, 0.5f, 0.5f);
  finger(SDL_FINGERUP, 1, 0.5f, 0.5f);
  runFrames(2);
  EXPECT_EQ(log, (std::vector<std::string>{"began 100,100", "moved 110,100", "ended 120,105", "began 120,160",
                                           "moved 240,160", "ended 240,160"}));
}

TEST_F(DesktopLoop, FocusLossWhilePressedCancelsTheTouch) {
  std::vector<std::string> log;
  auto board = newRect(nullptr, 240, 160, 480, 320);
  board->setTouchHandler([&](const TouchEvent& e) {
    log.push_back(phaseName(e.phase));
    return true;
  });
  windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);  // nothing pressed: nothing sent
  mouse(SDL_MOUSEBUTTONDOWN, 200, 200);
  windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  mouse(SDL_MOUSEBUTTONUP, 200, 200);  // that touch is over already
  runFrames(2);
  EXPECT_EQ(log, (std::vector<std::string>{"began", "cancelled"}));
}

TEST_F(DesktopLoop, EscapeIsBackAndRepeatsAreDropped) {
  std::vector<std::string> log;
  input::setKeyHandler([&](const input::KeyEvent& e) {
    log.push_back(e.keyName + (e.phase == input::KeyPhase::down ? " down" : " up"));
    return true;
  });
  keyEvent(SDL_KEYDOWN, SDLK_ESCAPE);
  keyEvent(SDL_KEYDOWN, SDLK_ESCAPE, true);
  keyEvent(SDL_KEYDOWN, SDLK_ESCAPE, true);
  keyEvent(SDL_KEYUP, SDLK_ESCAPE);
  keyEvent(SDL_KEYDOWN, SDLK_AC_BACK);
  keyEvent(SDL_KEYDOWN, SDLK_a);
  runFrames(2);
  EXPECT_EQ(log, (std::vector<std::string>{"back down", "back up", "back down", "a down"}));
}

// Between frames the loop sleeps until an event or the next frame: whatever comes while it
// sleeps is handled, in the order it came.
TEST_F(DesktopLoop, KeysPressedWhileTheLoopWaitsAllArrive) {
  std::vector<std::string> log;
  input::setKeyHandler([&](const input::KeyEvent& e) {
    log.push_back(e.keyName + (e.phase == input::KeyPhase::down ? " down" : " up"));
    return true;
  });
  constexpr int keys = 12;
  std::vector<std::string> typed;
  for (int i = 0; i < keys; ++i) {
    const std::string name(1, static_cast<char>('a' + i));
    typed.insert(typed.end(), {name + " down", name + " up"});
  }
  // A few ms apart, from another thread, as a keyboard's events come in while the loop waits.
  std::thread typist([this] {
    for (int i = 0; i < keys; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(7));
      keyEvent(SDL_KEYDOWN, SDLK_a + i);
      keyEvent(SDL_KEYUP, SDLK_a + i);
    }
  });
  runtime::addFrameListener([&] {
    if (log.size() >= typed.size() || runtime::frameCount() > 300) system::exitApp();
  });
  EXPECT_EQ(platform::run(), 0);
  typist.join();
  EXPECT_EQ(log, typed);
}

// A screen that shows nothing new rests: the loop steps a few frames at once, unseen, and
// draws the last. Yet every frame is stepped on the clock, and what a timer starts is drawn
// on its own frame, as is every frame of a transition, however long it waits to start.
TEST_F(DesktopLoop, AnIdleScreenRestsYetEveryChangeIsDrawnOnItsFrame) {
  constexpr int frames = 100, timerFrame = 45, waitFrames = 24, fadeFrames = 9;
  auto dot = newRect(nullptr, 240, 160, 10, 10);
  timer::performWithDelay(1000.0 * (timerFrame - 1) / 30 + 1, [&] {
    dot->x += 20;
    transition::to(dot,
                   {.alpha = 0.2f, .timeMs = 1000.0 * fadeFrames / 30, .delayMs = 1000.0 * waitFrames / 30});
  });
  std::vector<LoopFrame> seen;
  observeLoop([&](const LoopFrame& f) { seen.push_back(f); });
  runFrames(frames);
  observeLoop(nullptr);
  ASSERT_EQ(seen.size(), static_cast<std::size_t>(frames));
  EXPECT_EQ(runtime::frameCount(), static_cast<std::uint64_t>(frames));
  int rested = 0;
  for (std::size_t i = 1; i < seen.size(); ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_GE(seen[i].dueMs - seen[i - 1].dueMs, 1000.0 / 30 - 0.01) << "a frame off the clock";
    EXPECT_GE(seen[i].beganMs, seen[i - 1].endedMs);
    rested += seen[i].rested;
    EXPECT_FALSE(seen[i].rested && seen[i].presented);
  }
  EXPECT_GT(rested, (timerFrame - 20) / 2) << "the idle screen did not rest";
  EXPECT_TRUE(seen[timerFrame - 1].presented);
  int fading = 0;
  for (int frame = timerFrame; frame <= timerFrame + waitFrames + fadeFrames; ++frame) {
    SCOPED_TRACE(frame);
    EXPECT_FALSE(seen[frame - 1].rested);
    fading += frame > timerFrame && seen[frame - 1].presented;
  }
  EXPECT_EQ(fading, fadeFrames);
}

TEST_F(DesktopLoop, EndsOnWindowClose) {
  SDL_Event e{};
  e.type = SDL_QUIT;
  push(e);
  EXPECT_EQ(platform::run(), 0);
  EXPECT_LE(runtime::frameCount(), 1u);
}

// What the loop tells of each frame it steps: one report a frame, in order, due at least a
// display frame after the one before; the first presents, and one that changes nothing does not.
TEST_F(DesktopLoop, TellsOfEveryFrameItSteps) {
  auto dot = newRect(nullptr, 240, 160, 10, 10);
  std::vector<LoopFrame> seen;
  observeLoop([&](const LoopFrame& f) { seen.push_back(f); });
  runtime::addFrameListener([&] {
    if (runtime::frameCount() == 3) dot->x += 20;
  });
  runFrames(5);
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(runtime::frameCount(), 5u);
  for (std::size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_LE(seen[i].beganMs, seen[i].endedMs);
    if (i == 0) continue;
    EXPECT_GE(seen[i].beganMs, seen[i - 1].endedMs);
    EXPECT_GE(seen[i].dueMs - seen[i - 1].dueMs, 1000.0 / 30 - 0.01);
  }
  const std::vector<bool> presented = {seen[0].presented, seen[1].presented, seen[2].presented,
                                       seen[3].presented, seen[4].presented};
  EXPECT_EQ(presented, (std::vector<bool>{true, false, true, false, false}));
}
