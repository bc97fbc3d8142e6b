/*
 * Sends scripted touches to one control and checks, for each press variant, when it dims, clicks,
 * lets the touch-down through and runs its action. The fixture starts a headless platform, lays a
 * 480 x 320 floor first and the control after it, and passes the control's touches to the press
 * under test. The tests then drive a touch through its phases and compare the control's alpha, the
 * recorded actions, the floor's count and the audio play log with the expectations in two case
 * tables.
 */
#include "services/press.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/platform.h"
#include "tests/support/headless.h"

namespace {

using platform::TouchPhase;
using velmora::PressVariant;
namespace driver = platform::driver;
namespace presses = velmora::presses;

// One control: created 40 x 40 at (100, 100) and drawn at half that size, so its bounds reach
// 20 units from its centre where its picture reaches only 10.
class PressControl : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(prefs_.path().empty());
    platform::init(velmora::testing::headless({}, prefs_.path(), VELMORA_ASSET_DIR));
    click_ = platform::audio::loadSound("button.wav");
    floor_ = platform::newRect(nullptr, 240, 160, 480, 320);  // what a touch-down also reaches
    floor_->setTouchHandler([this](const platform::TouchEvent& event) {
      // Counts touch-downs alone, so the moves and releases of a case cannot disturb the 0 or 1
      // the test expects.
      if (event.phase == TouchPhase::began) ++floorTouches_;
      return true;
    });
    press_.element = platform::newImageRect(nullptr, "backbutton.png", 40, 40);
    press_.element->x = press_.element->y = 100;
    press_.element->xScale = press_.element->yScale = 0.5f;
  }
  void TearDown() override { platform::shutdown(); }

  // The handler keeps a reference to the variant, so the variant must live as long as the control
  // can be touched; the tables point at objects in presses, not at temporaries. The action records
  // the alpha at the moment it runs, which shows whether the dimming was undone before or after
  // it.
  void use(const PressVariant& variant) {
    press_.element->setTouchHandler([this, &variant](const platform::TouchEvent& event) {
      return press_.touch(variant, click_, event, {.act = [this](const platform::TouchEvent&) {
                            acts_.push_back(press_.element->alpha);
                          }});
    });
  }

  // Tells whether the sound was played at least once, not how often.
  bool clicked() const {
    for (const auto& file : platform::audio::playLog()) {
      if (file == "button.wav") return true;
    }
    return false;
  }

  velmora::testing::ScratchDir prefs_{"press"};
  platform::audio::Sound click_;
  platform::DisplayObjectPtr floor_;
  velmora::Press press_;
  std::vector<float> acts_;  // the control's alpha as each action ran
  int floorTouches_ = 0;
};

// A press that begins on the control and ends where the case says, with one move on the way.
struct Case {
  const char* what;
  const PressVariant* variant;
  // The bounds run from x 80 to 120, so 105, 110 and 120 lie on the control, while 125 and 300 lie
  // off it.
  float moveToX;
  float releaseX;
  TouchPhase release;
  float alphaWhileMoved;
  // Also sets the number of actions expected: one with a value, none without.
  std::optional<float> actsAtAlpha;  // none: it does not act
  float alphaAfter;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the sentence for a
// failing case instead of the object's raw bytes.
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.what;
}

// A case's sentence as a test name: "button, slid off" is button_slid_off.
std::string sentenceName(const std::string& sentence) {
  // A run of other characters gives a single underscore: the comma adds one and the space after it
  // adds nothing. Names must be unique within a suite, so two sentences that differ only in
  // punctuation would clash.
  std::string name;
  for (char c : sentence) {
    // The cast is needed because isalnum is undefined for negative char values.
    if (std::isalnum(static_cast<unsigned char>(c))) {
      name += c;
    } else if (!name.empty() && name.back() != '_') {
      name += '_';
    }
  }
  return name;
}

class PressVariants : public PressControl, public ::testing::WithParamInterface<Case> {};

TEST_P(PressVariants, FeedbackAndActionFollowTheVariant) {
  const Case& c = GetParam();
  use(*c.variant);
  driver::touch(TouchPhase::began, 100, 100);
  EXPECT_FLOAT_EQ(press_.element->alpha, c.variant->dims ? 0.5f : 1.0f) << c.what;
  EXPECT_TRUE(press_.active) << c.what;
  EXPECT_EQ(clicked(), c.variant->clicks) << c.what;
  EXPECT_EQ(floorTouches_, c.variant->handled ? 0 : 1)
      << c.what << ": the touch-down also reaches what lies below";
  driver::touch(TouchPhase::moved, c.moveToX, 100);
  EXPECT_FLOAT_EQ(press_.element->alpha, c.alphaWhileMoved) << c.what;
  driver::touch(c.release, c.releaseX, 100);
  // This has to stop the test on a mismatch, since the next check reads the first element.
  ASSERT_EQ(acts_.size(), c.actsAtAlpha ? 1u : 0u) << c.what;
  if (c.actsAtAlpha) {
    EXPECT_FLOAT_EQ(acts_[0], *c.actsAtAlpha) << c.what;
  }
  // Together with the alpha at the action this fixes the order of steps: button is back at 1
  // before it acts, restsAfterActing acts at 0.5 and then returns to 1, and backButton acts at 0.5
  // and stays there.
  EXPECT_FLOAT_EQ(press_.element->alpha, c.alphaAfter) << c.what;
  EXPECT_FALSE(press_.active) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, PressVariants,
    ::testing::Values(
        // The unscaled bounds count, edges included.
        Case{"button, released on the edge of its bounds", &presses::button, 110, 120, TouchPhase::ended,
             0.5f, 1, 1},
        Case{
            "button, slid off and released outside", &presses::button, 125, 125, TouchPhase::ended, 1, {}, 1},
        Case{"button, slid off and back", &presses::button, 125, 105, TouchPhase::ended, 1, 1, 1},
        Case{"button, cancelled", &presses::button, 105, 105, TouchPhase::cancelled, 0.5f, {}, 1},
        Case{"back button stays dimmed", &presses::backButton, 105, 105, TouchPhase::ended, 0.5f, 0.5f, 0.5f},
        Case{"rests after acting", &presses::restsAfterActing, 105, 105, TouchPhase::ended, 0.5f, 0.5f, 1},
        Case{"handled button", &presses::handledButton, 105, 105, TouchPhase::ended, 0.5f, 1, 1},
        Case{"thumbnail stays dimmed as it moves", &presses::thumbnail, 300, 300, TouchPhase::ended, 0.5f,
             0.5f, 0.5f},
        Case{"thumbnail, cancelled", &presses::thumbnail, 300, 300, TouchPhase::cancelled, 0.5f, {}, 1},
        Case{"panel button acts wherever it is released", &presses::panelButton, 300, 300, TouchPhase::ended,
             0.5f, 0.5f, 1},
        Case{"panel button, a cancel completes it", &presses::panelButton, 105, 105, TouchPhase::cancelled,
             0.5f, 0.5f, 1},
        Case{"panel tile never dims", &presses::panelTile, 300, 300, TouchPhase::ended, 1, 1, 1},
        Case{"hold, its own press released outside", &presses::hold, 125, 125, TouchPhase::ended, 1, 1, 1},
        Case{"hold, cancelled", &presses::hold, 105, 105, TouchPhase::cancelled, 0.5f, 0.5f, 0.5f}),
    [](const ::testing::TestParamInfo<Case>& param) { return sentenceName(param.param.what); });

// A release over the control of a touch that began elsewhere. The control is drawn at twice
// its size here, so a release can reach it outside its bounds.
struct Stranger {
  const PressVariant* variant;
  float releaseX;
  bool acts;
};

void PrintTo(const Stranger& c, std::ostream* out) {
  *out << "released at x " << c.releaseX;
}

class StrangerRelease : public PressControl, public ::testing::WithParamInterface<Stranger> {};

TEST_P(StrangerRelease, CompletesOnlyWhereTheVariantSays) {
  use(*GetParam().variant);
  // The picture now spans x 60 to 140 while the bounds still end at 120. A release at 130
  // therefore hits the picture outside the bounds: panelButton acts there, but hold, which acts at
  // 100, does not.
  press_.element->xScale = press_.element->yScale = 2;
  driver::touch(TouchPhase::began, 300, 300);  // on the floor, which takes no focus
  driver::touch(TouchPhase::ended, GetParam().releaseX, 100);
  EXPECT_EQ(acts_.size(), GetParam().acts ? 1u : 0u);
  // Holds whether or not the action ran: a touch that began elsewhere must not leave the press
  // active.
  EXPECT_FALSE(press_.active);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StrangerRelease,
    ::testing::Values(Stranger{&presses::button, 100, false}, Stranger{&presses::thumbnail, 100, false},
                      Stranger{&presses::panelButton, 130, true}, Stranger{&presses::panelTile, 130, true},
                      Stranger{&presses::hold, 100, true}, Stranger{&presses::hold, 130, false}));

}  // namespace
