#include "startup/splash.h"

#include <memory>

#include "platform/audio.h"
#include "platform/display.h"
#include "platform/platform.h"
#include "platform/runtime.h"
#include "platform/scenes.h"
#include "platform/transition.h"

namespace velmora::splash {
namespace {

struct Splash {
  std::weak_ptr<platform::Group> group;
  std::weak_ptr<platform::Image> background, eyes, closedEyes, mouth;
  platform::audio::Sound blink;
  bool open = true;
};

// The group keeps the state; timers hold it weakly, so nothing runs once it is gone.
std::weak_ptr<Splash> current;

std::shared_ptr<platform::Image> image(platform::Group* group, const char* file, const char* name, float w,
                                       float h, float x, float y) {
  auto img = platform::newImageRect(group, file, w, h);
  img->name = name;
  img->x = x;
  img->y = y;
  return img;
}

void toggle(const std::weak_ptr<Splash>& weak) {
  const auto s = weak.lock();
  if (!s) return;
  const auto eyes = s->eyes.lock();
  const auto closed = s->closedEyes.lock();
  if (s->open) {
    if (eyes) eyes->isVisible = false;
    if (closed) closed->isVisible = true;
    s->open = false;
    platform::audio::play(s->blink);
  } else {
    if (eyes) eyes->isVisible = true;
    if (closed) closed->isVisible = false;
    s->open = true;
  }
}

}  // namespace

platform::ImageFiles firstImages() {
  using platform::FileChoice;
  return {{"splashscreen.jpg", FileChoice::byDensity},
          {"splasheyes.png", FileChoice::byDensity},
          {"splasheyesclosed.png", FileChoice::byDensity},
          {"splashmouth.png", FileChoice::byDensity}};
}

void build() {
  auto group = platform::newGroup(nullptr);
  group->name = groupName;
  // Its four pictures are decoded side by side: the face's parts do not wait for the picture.
  using platform::FileChoice;
  const platform::PreloadedImages decoding =
      platform::startPreloading({.images = {{"splashscreen.jpg", FileChoice::byDensity},
                                            {"splasheyes.png", FileChoice::byDensity},
                                            {"splasheyesclosed.png", FileChoice::byDensity},
                                            {"splashmouth.png", FileChoice::byDensity}}});
  auto s = std::make_shared<Splash>();
  s->group = group;
  s->blink = platform::audio::loadSound(blinkSound);

  // 693 x 360 with its top-left corner at (-106.5, -20): centred, and it fills the bands.
  auto background = image(group.get(), "splashscreen.jpg", backgroundName, 693, 360, -106.5f, -20);
  background->anchorX = 0;
  background->anchorY = 0;
  auto eyes = image(group.get(), "splasheyes.png", eyesName, 41, 14, 65, 69);
  eyes->alpha = 0;
  auto closed = image(group.get(), "splasheyesclosed.png", closedEyesName, 41, 14, 65, 70);
  closed->isVisible = false;
  auto mouth = image(group.get(), "splashmouth.png", mouthName, 43, 20, 64, 91);
  mouth->alpha = 0;
  s->background = background;
  s->eyes = eyes;
  s->closedEyes = closed;
  s->mouth = mouth;
  group->keep(s);
  current = s;

  const std::weak_ptr<Splash> weak = s;
  platform::timer::performWithDelay(fadeStartMs, [weak] {
    const auto st = weak.lock();
    if (!st) return;
    for (const auto& part : {st->eyes.lock(), st->mouth.lock()}) {
      if (part) platform::transition::to(part, {.alpha = 1.0f, .timeMs = fadeMs});
    }
  });
  for (const double at : blinkToggleMs) platform::timer::performWithDelay(at, [weak] { toggle(weak); });
}

void holdView() {
  const auto s = current.lock();
  if (!s) return;
  if (const auto group = s->group.lock()) group->insert(platform::scenes::view());
}

void clear() {
  platform::audio::stopAll();
  const auto s = current.lock();
  if (!s) return;
  platform::audio::dispose(s->blink);
  for (const auto& img : {s->background.lock(), s->eyes.lock(), s->closedEyes.lock(), s->mouth.lock()}) {
    if (img) img->removeSelf();
  }
}

}  // namespace velmora::splash
