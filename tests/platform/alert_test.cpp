/*
 * Drives platform alerts from the outside, with simulated touches and keys or direct presses, and
 * checks which button index comes back. Callbacks append that index to a list in the fixture, so
 * an empty list means no callback has recorded an answer, and its order shows which alert answered
 * first. Buttons count from 1, and closing by the back key reports 0. Later cases cover stacked
 * alerts, callbacks that open another alert, damaged text and shutdown. The last group draws
 * alerts over a scene, saves a screenshot of each and samples two of its pixels.
 */
#include <SDL_image.h>

#include "platform/input.h"
#include "platform/runtime.h"
#include "platform/scenes.h"
#include "platform/system.h"
#include "tests/support/platform.h"

namespace {

using platform::TouchPhase;
using PlatformTest = testing_platform::PlatformTest2x;
namespace alert = platform::alert;

class AlertTest : public PlatformTest {
 protected:
  // The callback captures the fixture, so the fixture must outlive the alert unless the alert is
  // dropped without calling back.
  void showThree() {
    alert::show("Enjoying Velmora?",
                "Please support us and encourage continued updates by rating it on the app store",
                {"Rate This App", "Remind Me Later", "No, Thanks"},
                [this](int index) { answers_.push_back(index); });
  }
  // Takes a button number counted from 1 and adds half the size to the corner of its bounds. A
  // missing button is recorded as a failure and gives a default point, so the empty bounds are
  // never dereferenced. ASSERT_TRUE can't be used here because it returns without a value.
  platform::Point centreOf(int button) {
    const auto b = alert::buttonBounds(button);
    EXPECT_TRUE(b);
    return b ? platform::Point{b->x + b->width / 2, b->y + b->height / 2} : platform::Point{};
  }
  std::vector<int> answers_;
};

class AlertButtonTest : public AlertTest, public ::testing::WithParamInterface<int> {};

TEST_P(AlertButtonTest, ATapOnAButtonCallsBackWithItsIndex) {
  showThree();
  const auto p = centreOf(GetParam());
  platform::driver::tap(p.x, p.y);
  EXPECT_EQ(answers_, std::vector<int>{GetParam()});
  EXPECT_FALSE(alert::isShowing());
}

// The values must match the buttons of showThree; a 4 would fail in centreOf.
INSTANTIATE_TEST_SUITE_P(Buttons, AlertButtonTest, ::testing::Values(1, 2, 3));

TEST_F(AlertTest, TwoButtonsSideBySideKeepTheirIndices) {
  alert::show("Exit App", "Would you like to leave the app?", {"NO", "YES"},
              [this](int index) { answers_.push_back(index); });
  // Bounds come back empty for a button that doesn't exist, as checked for 3 below, so both are
  // asserted before being dereferenced.
  const auto no = alert::buttonBounds(1), yes = alert::buttonBounds(2);
  ASSERT_TRUE(no && yes);
  EXPECT_LT(no->x, yes->x);
  EXPECT_FLOAT_EQ(no->y, yes->y);
  EXPECT_FALSE(alert::buttonBounds(3));
  const auto p = centreOf(2);
  platform::driver::tap(p.x, p.y);
  EXPECT_EQ(answers_, std::vector<int>{2});
}

// Only the screen order is mirrored: the first label in the list is still button 1, but its x is
// now the larger one.
TEST_F(AlertTest, RightToLeftAlertsPutTheFirstButtonOnTheRight) {
  alert::show("الخروج", "هل تريد مغادرة التطبيق؟", {"لا", "نعم"}, nullptr);
  const auto first = alert::buttonBounds(1), second = alert::buttonBounds(2);
  ASSERT_TRUE(first && second);
  EXPECT_GT(first->x, second->x);
}

TEST_F(AlertTest, OnlyATouchThatBeginsAndEndsOnAButtonPressesIt) {
  showThree();
  const auto one = centreOf(1), two = centreOf(2);
  // Three touches that must not count: one released on another button, one cancelled, and one that
  // began off the buttons.
  platform::driver::touch(TouchPhase::began, one.x, one.y);
  platform::driver::touch(TouchPhase::moved, two.x, two.y);
  platform::driver::touch(TouchPhase::ended, two.x, two.y);
  platform::driver::touch(TouchPhase::began, one.x, one.y);
  platform::driver::touch(TouchPhase::cancelled, one.x, one.y);
  platform::driver::touch(TouchPhase::began, 5, 5);  // on the backdrop
  platform::driver::touch(TouchPhase::ended, one.x, one.y);
  EXPECT_TRUE(answers_.empty());
  EXPECT_TRUE(alert::isShowing());
  // Sliding away and back before the release still counts.
  platform::driver::touch(TouchPhase::began, one.x, one.y);
  platform::driver::touch(TouchPhase::moved, 5, 5);
  // No move back onto the button is sent, so the release point itself has to count.
  platform::driver::touch(TouchPhase::ended, one.x, one.y);
  EXPECT_EQ(answers_, std::vector<int>{1});
}

TEST_F(AlertTest, SwallowsTouchesBeneathAndTheGameRunsOn) {
  int touches = 0, frames = 0;
  // Centred at 240, 160 and 480 x 320 in size, the target covers the point 20, 20 that is tapped
  // below.
  auto target = platform::newRect(nullptr, 240, 160, 480, 320);
  target->setTouchHandler([&touches](const platform::TouchEvent&) {
    ++touches;
    return true;
  });
  platform::runtime::addFrameListener([&frames] { ++frames; });
  showThree();
  platform::driver::tap(20, 20);
  platform::driver::stepFrames(4);
  EXPECT_EQ(touches, 0);
  EXPECT_EQ(frames, 4);
  // Pressing directly closes the alert without a touch, so the next tap alone accounts for the
  // count of 2: its beginning and its end.
  alert::press(2);
  platform::driver::tap(20, 20);
  EXPECT_EQ(touches, 2);
}

TEST_F(AlertTest, TheBackKeyClosesTheTopAlertWithoutAPress) {
  int keys = 0;
  platform::input::setKeyHandler([&keys](const platform::input::KeyEvent&) {
    ++keys;
    return true;
  });
  showThree();
  // Adding 100 tells the two alerts apart: the back key's 0 arrives as 100 from this one and as 0
  // from the one beneath.
  alert::show("Exit App", "Would you like to leave the app?", {"NO", "YES"},
              [this](int index) { answers_.push_back(100 + index); });
  EXPECT_EQ(alert::count(), 2u);
  platform::driver::key("back", platform::input::KeyPhase::down);
  platform::driver::key("back", platform::input::KeyPhase::up);
  EXPECT_EQ(answers_, std::vector<int>{100});
  ASSERT_EQ(alert::count(), 1u);
  EXPECT_EQ(alert::current()->title, "Enjoying Velmora?");
  EXPECT_EQ(keys, 0);
  platform::driver::key("back", platform::input::KeyPhase::down);
  EXPECT_EQ(answers_, (std::vector<int>{100, 0}));
  // The release after the closing press must not reach the game either, though no alert is left by
  // then; otherwise keys would end at 2.
  platform::driver::key("back", platform::input::KeyPhase::up);
  platform::driver::key("back", platform::input::KeyPhase::down);  // no alert: the game's handler
  EXPECT_EQ(keys, 1);
}

TEST_F(AlertTest, ACallbackMayShowTheNextAlert) {
  alert::show("First", "", {"OK"},
              [this](int) { alert::show("Second", "", {"OK"}, [this](int i) { answers_.push_back(i); }); });
  // The second alert opens while the first one's press is still being handled, so closing the
  // first must not take the new one with it.
  alert::press(1);
  ASSERT_TRUE(alert::isShowing());
  EXPECT_EQ(alert::current()->title, "Second");
  alert::press(5);  // no such button: nothing happens
  EXPECT_TRUE(alert::isShowing());
  alert::press(1);
  EXPECT_EQ(answers_, std::vector<int>{1});
}

TEST_F(AlertTest, TextCutShortInsideACharacterStillLaysOut) {
  // A reason taken from an error may end anywhere, even inside a character.
  for (const char* cut : {"\xE4", "\xE4\xBD", "\xF0\x9F", "\xC3", "\x80"}) {
    // The fragments are incomplete UTF-8: one or two bytes of a three-byte character, two of four,
    // one of two, and a lone continuation byte.
    alert::show(std::string("Error ") + cut, std::string("The scene could not be loaded: ") + cut, {"OK"},
                [this](int index) { answers_.push_back(index); });
    const auto p = centreOf(1);
    platform::driver::tap(p.x, p.y);
    EXPECT_FALSE(alert::isShowing()) << cut;
  }
  EXPECT_EQ(answers_, (std::vector<int>{1, 1, 1, 1, 1}));
}

TEST_F(AlertTest, AtMostThreeButtons) {
  alert::show("T", "M", {"1", "2", "3", "4"}, nullptr);
  EXPECT_EQ(alert::current()->buttons.size(), 3u);
}

// Dropped alerts don't even report the 0 that the back key gives.
TEST_F(AlertTest, ShutdownDropsAlertsWithoutCallingBack) {
  showThree();
  platform::shutdown();
  EXPECT_FALSE(alert::isShowing());
  EXPECT_TRUE(answers_.empty());
  // Starts the platform again, so the test doesn't end with it shut down.
  start(options());
}

// An alert over a scene, drawn for a reviewer to look at.
struct ShotCase {
  // Names both the screenshot file and the test, so it must be unique and hold only characters
  // GoogleTest accepts in a test name.
  const char* label;
  const char* title;
  const char* message;
  std::vector<std::string> buttons;
  bool holdLast = false;
};

class AlertScreenshotTest : public AlertTest, public ::testing::WithParamInterface<ShotCase> {};

TEST_P(AlertScreenshotTest, DrawsAPanelOverTheScene) {
  platform::stage().insert(platform::scenes::view());
  platform::scenes::registerScene("backdrop", [] {
    auto group = std::make_shared<platform::Group>();
    auto sky = platform::newRect(group.get(), 240, 160, 480, 320);
    sky->setFillColor({0.15f, 0.18f, 0.45f, 1});
    for (int i = 0; i < 6; ++i) {
      auto star = platform::newRect(group.get(), 40.0f + 80 * i, 60.0f + 30 * (i % 3), 12, 12);
      star->setFillColor({1, 0.95f, 0.6f, 1});
      star->rotation = 45;
    }
    platform::newEmbossedText(group.get(), "Velmora", 240, 290, "PrintBold", 28);
    return group;
  });
  // No frames are stepped before the screenshot, so the scene has to be in place without a
  // transition.
  platform::scenes::gotoScene("backdrop", platform::scenes::Effect::none);
  const auto& c = GetParam();
  alert::show(c.title, c.message, c.buttons, nullptr);
  if (c.holdLast) {  // to show the pressed shade
    const auto held = centreOf(static_cast<int>(c.buttons.size()));
    // The touch is never ended, which keeps the button held while the picture is taken.
    platform::driver::touch(TouchPhase::began, held.x, held.y);
  }
  const auto file =
      std::filesystem::temp_directory_path() / (std::string("velmora-alert-") + c.label + ".png");
  ASSERT_TRUE(platform::driver::screenshot(file));
  SDL_Surface* shot = IMG_Load(file.string().c_str());
  ASSERT_NE(shot, nullptr);
  // RGBA32 fixes the byte order as red, green, blue, alpha on every machine, which the pixel
  // reader relies on. Rows are found by pitch, since they may be padded.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(shot, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(shot);
  ASSERT_NE(rgba, nullptr);
  auto pixel = [rgba](int x, int y) {
    const auto* p = static_cast<const Uint8*>(rgba->pixels) + y * rgba->pitch + x * 4;
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  // The panel is white at the centre's sides, the backdrop dimmed at the corner.
  const auto panel = pixel(rgba->w / 2 - 200, rgba->h / 2);
  const auto corner = pixel(4, 4);
  EXPECT_GT(panel[0] + panel[1] + panel[2], 3 * 240);
  // The sky's blue is 0.45 x 255, about 115; below 80 means the backdrop has lost roughly 30
  // percent or more.
  EXPECT_LT(corner[2], static_cast<int>(0.45f * 255 * 0.7f));
  SDL_FreeSurface(rgba);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, AlertScreenshotTest,
    ::testing::Values(
        ShotCase{"en",
                 "Enjoying Velmora?",
                 "Please support us and encourage continued updates by rating it on the app store",
                 {"Rate This App", "Remind Me Later", "No, Thanks"}},
        ShotCase{"ar",
                 "هل تستمتع بـ Velmora؟",
                 "يرجى دعمنا وتشجيع التحديثات المستمرة من خلال تقييم التطبيق في المتجر",
                 {"قيّم هذا التطبيق", "ذكرني لاحقاً", "لا، شكراً"}},
        ShotCase{"exit", "Exit App", "Would you like to leave the app?", {"NO", "YES"}, true},
        ShotCase{"zh",
                 "喜欢 Velmora 吗？",
                 "请为我们评分，支持我们并鼓励我们继续更新这个应用程序，谢谢您的支持",
                 {"为此应用评分", "稍后提醒我", "不，谢谢"}},
        ShotCase{"ru",
                 "Нравится Velmora?",
                 "Пожалуйста, поддержите нас и оцените приложение в магазине",
                 {"Оценить", "Напомнить позже", "Нет, спасибо"}}),
    [](const auto& param) { return std::string(param.param.label); });

}  // namespace
