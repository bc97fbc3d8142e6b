// The hold controls: the parents gate, and the promotion banner's picture and close button.

#include <string>

#include "platform/input.h"
#include "platform/scenes.h"
#include "platform/system.h"
#include "services/globals.h"
#include "services/links.h"
#include "services/scenenames.h"
#include "services/settings.h"
#include "text/language.h"
#include "text/translations.h"
#include "title/scene.h"

namespace title {

using platform::DisplayObjectPtr;
using platform::TouchEvent;
using platform::TouchPhase;

namespace {

constexpr platform::Color cream{0.98f, 0.945f, 0.867f};
constexpr platform::Color black{0, 0, 0};

std::shared_ptr<platform::Text> hintText(const std::string& key, float x, float y, platform::Color colour) {
  auto hint = platform::newText(nullptr, text::tr(key), x, y, "system", 12);
  hint->setFillColor(colour);
  hint->alpha = 0;
  return hint;
}

float parentsLabelSize(const std::string& language) {
  if (language == "ru" || language == "fi") return 20;
  if (language == "da" || language == "sv") return 28;
  return 30;
}

// The banner close button comes back to rest only while the banner is shown.
void rest(TitleScene& scene, Hold& hold) {
  if (&hold == &scene.close && !scene.bannerShown) return;
  scene.setAlpha(hold.control, 1);
  if (hold.label) scene.setAlpha(hold.label, 1);
}

void dim(TitleScene& scene, Hold& hold) {
  scene.setAlpha(hold.control, 0.5f);
  if (hold.label) scene.setAlpha(hold.label, 0.5f);
}

void stopHold(Hold& hold) {
  hold.holding = false;
  hold.counter = 0;
  if (hold.step) platform::runtime::removeFrameListener(*hold.step);
  hold.step.reset();
}

// The first store target that is on decides: Nook opens nothing, Google the sister product,
// every other store the maker's apps.
void openPromotedApp() {
  if (velmora::nookapp) return;
  if (velmora::googleapp) {
    velmora::links::open(velmora::links::sisterProduct());
  } else if (!velmora::otherapp) {
    velmora::links::open(velmora::links::makersApps());
  }
}

// The held control lets go of a touch that goes on: the background drag must take it up
// afresh, not from where it began under the control.
void releaseHeldTouch(TitleScene& scene) {
  platform::input::setFocus(nullptr);
  scene.dragging = false;
}

void completePictureHold(TitleScene& scene) {
  stopHold(scene.picture);
  scene.fade(scene.pictureHint, 0, 100);
  scene.setAlpha(scene.picture.control, 1);
  releaseHeldTouch(scene);
  openPromotedApp();
}

void completeCloseHold(TitleScene& scene) {
  releaseHeldTouch(scene);
  for (const DisplayObjectPtr& element :
       std::initializer_list<DisplayObjectPtr>{scene.picture.control, scene.bannerText, scene.bannerPlate,
                                               scene.close.control, scene.closeHint}) {
    scene.fade(element, 0, 600);
  }
  velmora::settings::storeAdsactive3(scene.box, false);
  scene.box.save();
  scene.bannerShown = false;
  scene.bannerRemoved = true;
  stopHold(scene.close);
}

void completeGate(TitleScene& scene) {
  scene.tearDown();
  scene.gate.counter = 0;
  platform::input::setFocus(nullptr);
  platform::scenes::gotoScene(velmora::scenenames::credits);
}

// A hold counts only while its touch still reaches its control. The touch can end where no
// handler of this screen hears it (an alert takes every touch while it shows); the hold then
// stops as if the finger had been lifted, so it never completes by itself.
bool touchGone(const Hold& hold) {
  return platform::input::focus() != hold.control || platform::alert::isShowing();
}

void dropHold(TitleScene& scene, Hold& hold) {
  hold.active = false;
  scene.dragging = false;
  scene.fade(hold.hint, 0, 100);
  stopHold(hold);
  rest(scene, hold);
}

// One frame of a banner hold's own counting step.
void countBannerHold(const std::weak_ptr<TitleScene>& weak, Hold TitleScene::*which) {
  auto scene = weak.lock();
  if (!scene || scene->tornDown) return;
  Hold& hold = (*scene).*which;
  if (touchGone(hold)) {
    dropHold(*scene, hold);
    return;
  }
  if (++hold.counter > holdFrames) {
    if (which == &TitleScene::picture) {
      completePictureHold(*scene);
    } else {
      completeCloseHold(*scene);
    }
  }
}

void startHold(const std::weak_ptr<TitleScene>& weak, TitleScene& scene, Hold TitleScene::*which) {
  Hold& hold = scene.*which;
  hold.holding = true;
  // At most one counting step per hold, however the touches come.
  if (which != &TitleScene::gate && !hold.step) {
    hold.step = platform::runtime::addFrameListener([weak, which] { countBannerHold(weak, which); });
  }
}

bool holdTouch(const std::weak_ptr<TitleScene>& weak, Hold TitleScene::*which, const TouchEvent& event) {
  auto scene = weak.lock();
  if (!scene || scene->tornDown) return false;
  // A removed banner stays removed: its controls no longer answer.
  if (which != &TitleScene::gate && scene->bannerRemoved) return false;
  Hold& hold = (*scene).*which;
  if (event.phase == TouchPhase::began) {
    dim(*scene, hold);
    scene->fade(hold.hint, 1, 100);
    hold.active = true;
    platform::input::setFocus(hold.control);
    platform::audio::play(scene->click);
    startHold(weak, *scene, which);
  } else if (event.phase == TouchPhase::moved && hold.active) {
    if (platform::inCreatedBounds(*hold.control, event.x, event.y)) {
      dim(*scene, hold);
    } else if (hold.holding) {
      rest(*scene, hold);
      scene->fade(hold.hint, 0, 100);
      stopHold(hold);
    } else {
      rest(*scene, hold);
    }
  } else {
    platform::input::setFocus(nullptr);
  }
  const bool completes =
      event.phase == TouchPhase::ended || (event.phase == TouchPhase::cancelled && hold.active);
  if (completes) {
    const bool wasActive = hold.active;
    hold.active = false;
    scene->dragging = false;  // the touch is over, wherever it went
    // The hold ends with its touch wherever the finger is lifted, so it never completes with
    // no finger down.
    if (wasActive || platform::inCreatedBounds(*hold.control, event.x, event.y)) {
      if (hold.holding || hold.counter > 0) scene->fade(hold.hint, 0, 100);
      stopHold(hold);
      rest(*scene, hold);
    }
  }
  return false;
}

void setHoldHandler(TitleScene& scene, const std::weak_ptr<TitleScene>& weak, Hold TitleScene::*which) {
  (scene.*which).control->setTouchHandler([weak, which](const TouchEvent& event) {
    return holdTouch(weak, which, event);
  });
}

}  // namespace

void buildGateAndBanner(TitleScene& scene) {
  const std::string& language = text::language;
  const float circleX = scene.bannerShown ? 407 : 185;
  const float circleY = 278;

  scene.gate.control = placedImage("parentscircle.png", 155, 77, circleX, circleY, 1.1f, 1.1f, 1);
  if (language == "en") {
    scene.gate.label = placedImage("parents-button-en.png", 112, 28, circleX, circleY, 0.9f, 0.9f, 1);
  } else {
    auto label = platform::newText(nullptr, text::tr("Parents"), circleX, circleY - 7 + velmora::textfactor,
                                   "CoolveticaRg-Regular", parentsLabelSize(language));
    label->xScale = label->yScale = 0.9f;
    scene.gate.label = label;
  }
  const float hintX = (language == "ru" || language == "pt") ? circleX - 5 : circleX + 2;
  scene.gate.hint = hintText("Hold for 3 seconds", hintX, circleY - 42, cream);

  scene.bannerPlate = placedImage("plain-banner.png", 270, 75, 198, 275, 1, 1.1f, 0);
  scene.picture.control = placedImage("ad1pic.jpg", 170, 144, 253, 275, 0.5f, 0.5f, 0);
  scene.bannerText = placedImage("ad1-" + language + ".png", 365, 163, 195, 269, 0.75f, 0.75f, 0);
  scene.bannerText->tint = black;
  scene.close.control = placedImage("cancelbutton.png", 37, 37, 74, 242, 0.6f, 0.6f, 0);
  scene.pictureHint = hintText("Hold for 3 seconds", 253, 311, black);
  scene.closeHint = hintText("Hold to remove notices", 150, 311, black);
  scene.picture.hint = scene.pictureHint;
  scene.close.hint = scene.closeHint;
}

void startGateStep(TitleScene& scene, const std::weak_ptr<TitleScene>& weak) {
  scene.gateStep = platform::runtime::addFrameListener([weak] {
    auto s = weak.lock();
    if (!s || s->tornDown || !s->gate.holding) return;
    if (touchGone(s->gate)) {
      dropHold(*s, s->gate);
      return;
    }
    if (++s->gate.counter > holdFrames) completeGate(*s);
  });
}

void armBanner(TitleScene& scene, const std::weak_ptr<TitleScene>& weak) {
  setHoldHandler(scene, weak, &TitleScene::close);
  setHoldHandler(scene, weak, &TitleScene::picture);
}

void armGate(TitleScene& scene, const std::weak_ptr<TitleScene>& weak) {
  setHoldHandler(scene, weak, &TitleScene::gate);
}

}  // namespace title
