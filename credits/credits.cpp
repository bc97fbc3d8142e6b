// The credits screen: the credit lines and the links out of the app, for parents. Its controls
// share one press control; what each one does is the switch in act().

#include "credits/credits.h"

#include <array>
#include <map>
#include <optional>
#include <string>

#include "platform/audio.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "platform/runtime.h"
#include "platform/scenes.h"
#include "platform/system.h"
#include "platform/transition.h"
#include "services/ahead.h"
#include "services/globals.h"
#include "services/links.h"
#include "services/placement.h"
#include "services/press.h"
#include "services/scenenames.h"
#include "services/visit.h"
#include "text/language.h"
#include "text/translations.h"

namespace credits {

using platform::DisplayObjectPtr;
using platform::TouchEvent;
using velmora::placeImage;

namespace {

// Builds the credits screen and runs it until the player leaves. new_() loads and places the
// elements, then attach() gives each control a touch handler that passes through touch() to the
// control's Press and from there to act(). The returned group keeps the CreditsScene alive, while
// handlers, timer and back-key poll hold it weakly. The back button and the back key both end in
// leave(), which tears the screen down before it schedules the title, and the leaving flag stops
// whatever still fires in between.
constexpr platform::Color paper{0.98f, 0.969f, 0.949f};
constexpr platform::Color brick{0.741f, 0.251f, 0.22f};
constexpr platform::Color white{1, 1, 1};
constexpr int bannerCount = 6;

// Font sizes of the more-apps label, the more-art label, the rate control, the website label,
// the first two credit lines and the full-credits line. The credit lines stand 15 apart: Korean
// and Chinese characters, as tall as their em, need a smaller size there. The Simplified Chinese
// address is a size smaller again, where the Latin letters of its face keep every stem at 1x.
struct Sizes {
  float moreApps, moreArt, rate, website, credits, fullCredits;
};

Sizes sizesFor(const std::string& language) {
  static const std::map<std::string, Sizes> sizes = {
      {"en", {22, 22, 0, 22, 16, 16}},       {"es", {19, 22, 26, 22, 16, 16}},
      {"fr", {19, 22, 26, 22, 16, 16}},      {"it", {22, 22, 24, 22, 16, 16}},
      {"ru", {16, 18, 18, 13, 16, 16}},      {"ja", {18, 22, 24, 15, 16, 16}},
      {"ko", {22, 22, 26, 18, 13, 13}},      {"zh-Hant", {19, 22, 32, 22, 13, 13}},
      {"zh-Hans", {19, 22, 32, 22, 14, 13}}, {"de", {22, 22, 26, 19, 16, 16}},
      {"sv", {22, 22, 26, 22, 16, 16}},      {"nb", {22, 22, 26, 22, 16, 16}},
      {"fi", {20, 22, 32, 18, 16, 16}},      {"da", {22, 22, 32, 22, 16, 16}},
      {"pt", {20, 22, 26, 22, 16, 16}},      {"ar", {22, 22, 32, 22, 16, 16}},
      {"nl", {22, 22, 26, 22, 16, 16}},
  };
  auto found = sizes.find(language);
  return found != sizes.end() ? found->second : sizes.at("en");
}

struct BannerPlace {
  const char* file;
  float x, y;
};
// The index is the banner's number throughout: it picks the Press in CreditsScene::banners and the
// product opened by act(), so reordering this table changes which product a picture opens. Five
// stand in a row 100 units apart, the sixth below them at the right.
constexpr std::array<BannerPlace, bannerCount> bannerPlaces{{{"ad1pic2.png", 38, 83},
                                                             {"ad3pic2.png", 138, 83},
                                                             {"ad5pic2.png", 238, 83},
                                                             {"ad6pic2.png", 338, 83},
                                                             {"ad7pic2.png", 438, 83},
                                                             {"ad8pic2.png", 458, 160}}};

enum class Picture { background, bannerPanel, rateButton, banner, back };

// The screen's images in the chosen language, bottom to top.
velmora::ArtTable<Picture> art() {
  velmora::ArtTable<Picture> table;
  table.add(Picture::background, {"titlepage.jpg", {693, 360}});
  table.add(Picture::bannerPanel, {"morebanners.png", {345, 81}});
  // English has the rate control drawn; every other language shows it as a text.
  if (text::language == "en") table.add(Picture::rateButton, {"ratebutton.png", {355, 58}});
  for (const auto& place : bannerPlaces) table.add(Picture::banner, {place.file, {105, 88}});
  table.add(Picture::back, {"backbutton.png", {63, 63}});
  return table;
}

// From a release of the back button, and from a back press, until the change.
constexpr double leaveMs = 200;

// The controls; a banner is one of six.
enum class Control { moreApps, moreArt, rate, website, banner, back };

struct CreditsScene : velmora::Visit {
  platform::PreloadedImages decoded;  // ahead of the build, taken by its loads
  platform::audio::Sound click;
  velmora::Press moreApps, moreArt, rate, website, back;
  std::array<velmora::Press, bannerCount> banners;
  std::optional<platform::runtime::ListenerId> poll;

  void tearDown();
};

using Weak = std::weak_ptr<CreditsScene>;

// The back-key poll and the back button first, then every running fade, then the other
// controls and the sound: nothing of the screen runs once it has decided to leave.
void CreditsScene::tearDown() {
  if (left) return;
  left = true;
  if (poll) platform::runtime::removeFrameListener(*poll);
  poll.reset();
  back.element->clearTouchHandler();
  platform::transition::cancelAll();
  website.element->clearTouchHandler();
  rate.element->clearTouchHandler();
  for (auto& banner : banners) banner.element->clearTouchHandler();
  moreApps.element->clearTouchHandler();
  moreArt.element->clearTouchHandler();
  platform::audio::stopAll();
  platform::audio::dispose(click);
}

void leave(CreditsScene& scene) {
  scene.tearDown();
  velmora::leaveFor(velmora::scenenames::title, leaveMs);
}

void act(CreditsScene& scene, Control control, int banner) {
  switch (control) {
    case Control::moreApps:
      if (velmora::nookapp) {
        // A second press starts the fades again from where the banners are.
        for (auto& each : scene.banners)
          platform::transition::to(each.element, {.alpha = 1, .timeMs = velmora::fadeMs});
      } else {
        velmora::links::open(velmora::links::makersApps());
      }
      break;
    case Control::moreArt: velmora::links::open(velmora::links::illustratorSite()); break;
    case Control::rate: velmora::links::open(velmora::links::reviewPage()); break;
    case Control::website: velmora::links::open(velmora::links::makersSite()); break;
    case Control::banner:
      platform::system::showStorePopup(velmora::links::nookProducts().at(static_cast<std::size_t>(banner)));
      break;
    case Control::back: leave(scene); break;
  }
}

velmora::Press& pressOf(CreditsScene& scene, Control control, int banner) {
  switch (control) {
    case Control::moreApps: return scene.moreApps;
    case Control::moreArt: return scene.moreArt;
    case Control::rate: return scene.rate;
    case Control::website: return scene.website;
    case Control::banner: return scene.banners[static_cast<std::size_t>(banner)];
    case Control::back: return scene.back;
  }
  // Reached by no named control, as the switch returns for each; it gives the function a value on
  // every path.
  return scene.back;
}

const velmora::PressVariant& variantOf(Control control) {
  switch (control) {
    case Control::back: return velmora::presses::backButton;
    case Control::rate: return velmora::presses::handledButton;
    default: return velmora::presses::button;
  }
}

bool touch(const Weak& weak, Control control, int banner, const TouchEvent& event) {
  auto scene = velmora::live(weak);
  const velmora::PressVariant& variant = variantOf(control);
  if (!scene) return variant.handled;
  return pressOf(*scene, control, banner).touch(variant, scene->click, event, {.act = [&](const TouchEvent&) {
                                                  act(*scene, control, banner);
                                                }});
}

void attach(CreditsScene& scene, const Weak& weak, Control control, int banner = 0) {
  pressOf(scene, control, banner).element->setTouchHandler([weak, control, banner](const TouchEvent& event) {
    return touch(weak, control, banner, event);
  });
}

std::shared_ptr<platform::Text> label(const std::string& key, const std::string& font, float size, float x,
                                      float y, platform::Color colour) {
  return velmora::placeText(nullptr, text::tr(key), {font, size, colour}, {.x = x, .y = y});
}

// The back-key poll of one visit: leaves for the title on the first frame of a back press.
void listenforback(const Weak& weak) {
  auto scene = velmora::live(weak);
  if (scene && velmora::switchscene) leave(*scene);
}

// Every element, placed and in the drawing order.
void build(CreditsScene& scene, platform::Group& group) {
  const std::string& language = text::language;
  const Sizes sizes = sizesFor(language);
  const float textfactor = velmora::textfactor;
  const bool nook = velmora::nookapp;
  const auto images = art();

  auto background =
      placeImage(nullptr, images(Picture::background), {.x = -106.5f, .y = -20, .anchorX = 0, .anchorY = 0});
  auto bannerPanel = placeImage(nullptr, images(Picture::bannerPanel), {.x = 244, .y = 156});
  auto moreApps =
      label("More apps from Halvenor", "CoolveticaRg-Regular", sizes.moreApps, 245, 130 + textfactor, paper);
  auto moreArt =
      label("More art from Sorelind", "CoolveticaRg-Regular", sizes.moreArt, 245, 169 + textfactor, brick);
  const float rateY = (nook ? 20.0f : 80.0f) + textfactor;
  DisplayObjectPtr rate;
  if (images.has(Picture::rateButton)) {
    rate = placeImage(nullptr, images(Picture::rateButton), {.x = 253, .y = rateY, .scale = 0.95f});
  } else {
    rate = label("Please Rate this App", "CoolveticaRg-Regular", sizes.rate, 253, rateY, white);
  }
  auto website =
      label("Visit our website for support or suggestions", "PrintBold", sizes.website, 243, 220, paper);
  auto firstCredit = label("Produced by Halvenor", "PrintBold", sizes.credits, 240, 255, paper);
  auto secondCredit = label("Illustrated by Sorelind", "PrintBold", sizes.credits, 240, 270, paper);
  auto fullCredits = label(text::fullCreditsKey(), "PrintBold", sizes.fullCredits, 240, 285, paper);
  for (std::size_t i = 0; i < bannerPlaces.size(); ++i) {
    const auto& place = bannerPlaces[i];
    scene.banners[i].element = placeImage(nullptr, images(Picture::banner, i),
                                          {.x = place.x, .y = place.y, .scale = 0.8f, .alpha = 0});
  }
  scene.back.element = placeImage(nullptr, images(Picture::back), {.x = 38, .y = nook ? 154.0f : 155.0f});
  scene.moreApps.element = moreApps;
  scene.moreArt.element = moreArt;
  scene.rate.element = rate;
  scene.website.element = website;

  for (const DisplayObjectPtr& element :
       std::initializer_list<DisplayObjectPtr>{background, bannerPanel, secondCredit, fullCredits, moreArt,
                                               website, rate, firstCredit, moreApps}) {
    group.insert(element);
  }
  for (auto& banner : scene.banners) group.insert(banner.element);
  group.insert(scene.back.element);
}

// The back-key poll from the first frame; the back button once armed; the other controls at
// once, the banners on Nook alone.
void listen(CreditsScene& scene, const Weak& weak) {
  scene.poll = platform::runtime::addFrameListener([weak] { listenforback(weak); });
  platform::timer::performWithDelay(velmora::armingMs, [weak] {
    if (auto s = velmora::live(weak)) attach(*s, weak, Control::back);
  });
  attach(scene, weak, Control::rate);
  attach(scene, weak, Control::website);
  attach(scene, weak, Control::moreApps);
  attach(scene, weak, Control::moreArt);
  if (velmora::nookapp) {
    for (int i = 0; i < bannerCount; ++i) attach(scene, weak, Control::banner, i);
  }
}

}  // namespace

platform::GroupPtr new_() {
  auto scene = std::make_shared<CreditsScene>();
  scene->decoded = velmora::ahead::take(velmora::scenenames::credits);
  scene->click = platform::audio::loadSound("button.wav");
  auto group = platform::newGroup(nullptr);
  group->removeSelf();
  scene->group = group;
  build(*scene, *group);
  listen(*scene, scene);
  group->keep(scene);
  return group;
}

void registerCreditsScene() {
  velmora::ahead::registerImages(velmora::scenenames::credits,
                                 [] { return platform::ImageRequests{.images = art().files()}; });
  platform::scenes::registerScene(velmora::scenenames::credits, new_);
}

}  // namespace credits
