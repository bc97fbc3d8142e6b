#include "credits/credits.h"

#include <array>
#include <map>
#include <optional>
#include <string>

#include "platform/audio.h"
#include "platform/input.h"
#include "platform/runtime.h"
#include "platform/scenes.h"
#include "platform/system.h"
#include "platform/transition.h"
#include "services/globals.h"
#include "services/links.h"
#include "services/scenenames.h"
#include "text/language.h"
#include "text/translations.h"

namespace credits {

using platform::DisplayObjectPtr;
using platform::TouchEvent;
using platform::TouchPhase;

namespace {

constexpr platform::Color paper{0.98f, 0.969f, 0.949f};
constexpr platform::Color brick{0.741f, 0.251f, 0.22f};
constexpr platform::Color white{1, 1, 1};
constexpr int bannerCount = 6;

// Font sizes of the more-apps label, the more-art label, the rate control and the website label.
struct Sizes {
  float moreApps, moreArt, rate, website;
};

Sizes sizesFor(const std::string& language) {
  static const std::map<std::string, Sizes> sizes = {
      {"en", {22, 22, 0, 22}},  {"es", {19, 22, 26, 22}},      {"fr", {19, 22, 26, 22}},
      {"it", {22, 22, 24, 22}}, {"ru", {16, 18, 18, 13}},      {"ja", {18, 22, 24, 15}},
      {"ko", {22, 22, 26, 18}}, {"zh-Hant", {19, 22, 32, 22}}, {"zh-Hans", {19, 22, 32, 22}},
      {"de", {22, 22, 26, 19}}, {"sv", {22, 22, 26, 22}},      {"nb", {22, 22, 26, 22}},
      {"fi", {20, 22, 32, 18}}, {"da", {22, 22, 32, 22}},      {"pt", {20, 22, 26, 22}},
      {"ar", {22, 22, 32, 22}}, {"nl", {22, 22, 26, 22}},
  };
  auto found = sizes.find(language);
  return found != sizes.end() ? found->second : sizes.at("en");
}

struct BannerPlace {
  const char* file;
  float x, y;
};
constexpr std::array<BannerPlace, bannerCount> bannerPlaces{{{"ad1pic2.png", 38, 83},
                                                             {"ad3pic2.png", 138, 83},
                                                             {"ad5pic2.png", 238, 83},
                                                             {"ad6pic2.png", 338, 83},
                                                             {"ad7pic2.png", 438, 83},
                                                             {"ad8pic2.png", 458, 160}}};

struct Control {
  DisplayObjectPtr element;
  bool active = false;
};

enum class Action { moreApps, moreArt, rate, website, banner, back };

struct CreditsScene {
  platform::audio::Sound click;
  Control moreApps, moreArt, rate, website, back;
  std::array<Control, bannerCount> banners;
  std::optional<platform::runtime::ListenerId> poll;
  bool leaving = false;

  void tearDown();
};

void CreditsScene::tearDown() {
  leaving = true;
  if (poll) platform::runtime::removeFrameListener(*poll);
  poll.reset();
  back.element->clearTouchHandler();
  platform::transition::cancelAll();
  website.element->clearTouchHandler();
  rate.element->clearTouchHandler();
  if (velmora::nookapp) {
    for (auto& banner : banners) banner.element->clearTouchHandler();
  }
  moreApps.element->clearTouchHandler();
  moreArt.element->clearTouchHandler();
  platform::audio::stopAll();
  platform::audio::dispose(click);
}

void leave(CreditsScene& scene) {
  scene.tearDown();
  platform::timer::performWithDelay(200, [] { platform::scenes::gotoScene(velmora::scenenames::title); });
}

void perform(CreditsScene& scene, Action action, int banner) {
  switch (action) {
    case Action::moreApps:
      if (velmora::nookapp) {
        // A second press starts the fades again from where the banners are.
        for (auto& each : scene.banners) platform::transition::to(each.element, {.alpha = 1, .timeMs = 600});
      } else {
        velmora::links::open(velmora::links::makersApps());
      }
      break;
    case Action::moreArt: velmora::links::open(velmora::links::illustratorSite()); break;
    case Action::rate: velmora::links::open(velmora::links::reviewPage()); break;
    case Action::website: velmora::links::open(velmora::links::makersSite()); break;
    case Action::banner:
      platform::system::showStorePopup(velmora::links::nookProducts().at(static_cast<std::size_t>(banner)));
      break;
    case Action::back: leave(scene); break;
  }
}

Control& controlOf(CreditsScene& scene, Action action, int banner) {
  switch (action) {
    case Action::moreApps: return scene.moreApps;
    case Action::moreArt: return scene.moreArt;
    case Action::rate: return scene.rate;
    case Action::website: return scene.website;
    case Action::banner: return scene.banners[static_cast<std::size_t>(banner)];
    case Action::back: return scene.back;
  }
  return scene.back;
}

bool pressTouch(const std::weak_ptr<CreditsScene>& weak, Action action, int banner, const TouchEvent& event) {
  auto scene = weak.lock();
  const bool handled = action == Action::rate;
  if (!scene || scene->leaving) return handled;
  Control& control = controlOf(*scene, action, banner);
  const auto& element = control.element;
  if (event.phase == TouchPhase::began) {
    element->alpha = 0.5f;
    control.active = true;
    platform::input::setFocus(element);
    platform::audio::play(scene->click);
  } else if (event.phase == TouchPhase::moved && control.active) {
    element->alpha = platform::inCreatedBounds(*element, event.x, event.y) ? 0.5f : 1.0f;
  } else {
    platform::input::setFocus(nullptr);
  }
  if (event.phase == TouchPhase::ended && control.active) {
    control.active = false;
    if (platform::inCreatedBounds(*element, event.x, event.y)) {
      // The back button stays dimmed while the screen fades out.
      if (action != Action::back) element->alpha = 1;
      perform(*scene, action, banner);
    }
  } else if (event.phase == TouchPhase::cancelled && control.active) {
    // A press the system took away leaves the control at rest.
    control.active = false;
    element->alpha = 1;
  }
  return handled;
}

void attach(CreditsScene& scene, const std::weak_ptr<CreditsScene>& weak, Action action, int banner = 0) {
  controlOf(scene, action, banner).element->setTouchHandler([weak, action, banner](const TouchEvent& event) {
    return pressTouch(weak, action, banner, event);
  });
}

std::shared_ptr<platform::Text> label(const std::string& key, const std::string& font, float size, float x,
                                      float y, platform::Color colour) {
  auto line = platform::newText(nullptr, text::tr(key), x, y, font, size);
  line->setFillColor(colour);
  return line;
}

std::shared_ptr<platform::Image> image(const std::string& file, float width, float height, float x, float y,
                                       float scale, float alpha) {
  auto element = platform::newImageRect(nullptr, file, width, height);
  element->x = x;
  element->y = y;
  element->xScale = element->yScale = scale;
  element->alpha = alpha;
  return element;
}

// The back-key poll of one visit: leaves for the title on the first frame of a back press.
void listenforback(const std::weak_ptr<CreditsScene>& weak) {
  auto scene = weak.lock();
  if (!scene || scene->leaving || !velmora::switchscene) return;
  leave(*scene);
}

}  // namespace

platform::GroupPtr new_() {
  auto scene = std::make_shared<CreditsScene>();
  std::weak_ptr<CreditsScene> weak = scene;
  const std::string& language = text::language;
  const Sizes sizes = sizesFor(language);
  const float textfactor = velmora::textfactor;
  const bool nook = velmora::nookapp;

  scene->click = platform::audio::loadSound("button.wav");
  auto group = platform::newGroup(nullptr);
  group->removeSelf();

  auto background = image("titlepage.jpg", 693, 360, 0, 0, 1, 1);
  background->anchorX = background->anchorY = 0;
  background->x = -106.5f;
  background->y = -20;
  auto bannerPanel = image("morebanners.png", 345, 81, 244, 156, 1, 1);
  auto moreApps =
      label("More apps from Halvenor", "CoolveticaRg-Regular", sizes.moreApps, 245, 130 + textfactor, paper);
  auto moreArt =
      label("More art from Sorelind", "CoolveticaRg-Regular", sizes.moreArt, 245, 169 + textfactor, brick);
  const float rateY = (nook ? 20.0f : 80.0f) + textfactor;
  DisplayObjectPtr rate;
  if (language == "en") {
    rate = image("ratebutton.png", 355, 58, 253, rateY, 0.95f, 1);
  } else {
    rate = label("Please Rate this App", "CoolveticaRg-Regular", sizes.rate, 253, rateY, white);
  }
  auto website =
      label("Visit our website for support or suggestions", "PrintBold", sizes.website, 243, 220, paper);
  auto firstCredit = label("Produced by Halvenor", "PrintBold", 16, 240, 255, paper);
  auto secondCredit = label("Illustrated by Sorelind", "PrintBold", 16, 240, 270, paper);
  auto fullCredits = label(text::fullCreditsKey(), "PrintBold", 16, 240, 285, paper);
  for (int i = 0; i < bannerCount; ++i) {
    const auto& place = bannerPlaces[static_cast<std::size_t>(i)];
    scene->banners[static_cast<std::size_t>(i)].element =
        image(place.file, 105, 88, place.x, place.y, 0.8f, 0);
  }
  auto back = image("backbutton.png", 63, 63, 38, nook ? 154.0f : 155.0f, 1, 1);

  scene->moreApps.element = moreApps;
  scene->moreArt.element = moreArt;
  scene->rate.element = rate;
  scene->website.element = website;
  scene->back.element = back;

  for (const DisplayObjectPtr& element :
       std::initializer_list<DisplayObjectPtr>{background, bannerPanel, secondCredit, fullCredits, moreArt,
                                               website, rate, firstCredit, moreApps}) {
    group->insert(element);
  }
  for (auto& banner : scene->banners) group->insert(banner.element);
  group->insert(back);

  scene->poll = platform::runtime::addFrameListener([weak] { listenforback(weak); });
  platform::timer::performWithDelay(300, [weak] {
    if (auto s = weak.lock(); s && !s->leaving) attach(*s, weak, Action::back);
  });
  attach(*scene, weak, Action::rate);
  attach(*scene, weak, Action::website);
  attach(*scene, weak, Action::moreApps);
  attach(*scene, weak, Action::moreArt);
  if (nook) {
    for (int i = 0; i < bannerCount; ++i) attach(*scene, weak, Action::banner, i);
  }

  group->keep(scene);
  return group;
}

void registerCreditsScene() {
  platform::scenes::registerScene(velmora::scenenames::credits, new_);
}

}  // namespace credits
