#include "startup/splash.h"

#include <array>
#include <memory>
#include <vector>

#include "platform/audio.h"
#include "platform/display.h"
#include "platform/platform.h"
#include "platform/runtime.h"
#include "platform/scenes.h"
#include "platform/transition.h"
#include "services/placement.h"

namespace velmora::splash {
namespace {

// The four images, bottom to top in the order of Part, each with where and how it stands when the splash is
// built: the build makes them from this table, and the platform decodes the same files first.
enum class Part { background, eyes, closedEyes, mouth };
struct PartImage {
  velmora::Art art;
  velmora::Placement at;
  bool shown = true;
};
const std::array<PartImage, 4>& parts() {
  // 693 x 360 with its top-left corner at (-106.5, -20): centred, and it fills the bands.
  static const std::array<PartImage, 4> table{{
      {{"splashscreen.jpg", {693, 360}},
       {.x = -106.5f, .y = -20, .anchorX = 0, .anchorY = 0, .name = backgroundName}},
      {{"splasheyes.png", {41, 14}}, {.x = 65, .y = 69, .alpha = 0, .name = eyesName}},
      {{"splasheyesclosed.png", {41, 14}}, {.x = 65, .y = 70, .name = closedEyesName}, false},
      {{"splashmouth.png", {43, 20}}, {.x = 64, .y = 91, .alpha = 0, .name = mouthName}},
  }};
  return table;
}

struct Splash {
  std::weak_ptr<platform::Group> group;
  std::array<std::weak_ptr<platform::Image>, 4> parts;
  platform::audio::Sound blink;
  bool open = true;

  std::shared_ptr<platform::Image> part(Part which) const {
    return parts[static_cast<std::size_t>(which)].lock();
  }
};

// The group keeps the state; timers hold it weakly, so nothing runs once it is gone.
std::weak_ptr<Splash> current;

void toggle(const std::weak_ptr<Splash>& weak) {
  const auto s = weak.lock();
  if (!s) return;
  const auto eyes = s->part(Part::eyes);
  const auto closed = s->part(Part::closedEyes);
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
  std::vector<velmora::Art> images;
  for (const PartImage& part : parts()) images.push_back(part.art);
  return velmora::byDensity(images);
}

void build() {
  auto group = platform::newGroup(nullptr);
  group->name = groupName;
  // Its four pictures are decoded side by side: the face's parts do not wait for the picture.
  const platform::PreloadedImages decoding = platform::startPreloading({.images = firstImages()});
  auto s = std::make_shared<Splash>();
  s->group = group;
  s->blink = platform::audio::loadSound(blinkSound);
  for (std::size_t i = 0; i < parts().size(); ++i) {
    const PartImage& part = parts()[i];
    auto image = velmora::placeImage(group.get(), part.art, part.at);
    image->isVisible = part.shown;
    s->parts[i] = image;
  }
  group->keep(s);
  current = s;

  const std::weak_ptr<Splash> weak = s;
  platform::timer::performWithDelay(fadeStartMs, [weak] {
    const auto st = weak.lock();
    if (!st) return;
    for (const auto& part : {st->part(Part::eyes), st->part(Part::mouth)}) {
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

void dismiss() {
  platform::audio::stopAll();
  const auto s = current.lock();
  if (!s) return;
  platform::audio::dispose(s->blink);
  for (const auto& part : s->parts) {
    if (const auto image = part.lock()) image->removeSelf();
  }
}

}  // namespace velmora::splash
