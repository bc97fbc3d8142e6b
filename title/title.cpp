// The title screen: the puzzle strip, the parents gate, the promotion banner and the puzzle
// settings panel. Its controls share one press control; what each one does is the switch in
// act(); the holds count on every frame in their steps.

#include "title/title.h"

#include <algorithm>
#include <string>

#include "pieces/pieces.h"
#include "platform/input.h"
#include "platform/scenes.h"
#include "platform/system.h"
#include "services/ahead.h"
#include "services/globals.h"
#include "services/links.h"
#include "services/scenenames.h"
#include "services/settings.h"
#include "title/scene.h"

namespace title {

using platform::DisplayObjectPtr;
using platform::TouchEvent;
using platform::TouchPhase;
namespace settings = velmora::settings;

void TitleScene::fade(const DisplayObjectPtr& element, float alpha, double ms) {
  if (auto running = fades.find(element.get()); running != fades.end())
    platform::transition::cancel(running->second);
  fades[element.get()] = platform::transition::to(element, {.alpha = alpha, .timeMs = ms});
}

void TitleScene::setAlpha(const DisplayObjectPtr& element, float alpha) {
  if (auto running = fades.find(element.get()); running != fades.end()) {
    platform::transition::cancel(running->second);
    fades.erase(running);
  }
  element->alpha = alpha;
}

// Once: the sound, every handler and step, then the strip's place and the settings written:
// the next visit finds the strip where this one left it.
void TitleScene::tearDown() {
  if (left) return;
  left = true;
  platform::audio::dispose(click);
  for (auto* hold : {&picture, &close, &gate}) {
    hold->press.element->clearTouchHandler();
    // A banner hold's counting step must not outlive the screen.
    if (hold->step) platform::runtime::removeFrameListener(*hold->step);
    hold->step.reset();
    hold->holding = false;
  }
  background->clearTouchHandler();
  for (auto& thumbnail : thumbnails) thumbnail.element->clearTouchHandler();
  for (auto* press : {&settingsButton, &saveArrow, &countTile, &backgroundTile, &outlineTile}) {
    press->element->clearTouchHandler();
  }
  if (gateStep) platform::runtime::removeFrameListener(*gateStep);
  if (restackLoop) platform::runtime::removeFrameListener(*restackLoop);
  gateStep.reset();
  restackLoop.reset();
  settings::storePuzzleplace(box, thumbnails[0].element->x);
  box.save();
}

namespace {

using Weak = std::weak_ptr<TitleScene>;

// The controls; a thumbnail is one of twelve.
enum class Control {
  thumbnail,
  settingsButton,
  saveArrow,
  countTile,
  backgroundTile,
  outlineTile,
  gate,
  bannerPicture,
  bannerClose
};

// What a control does, and the handler that makes it answer.
void act(TitleScene& scene, const Weak& weak, Control control, int index = 0);
void attach(TitleScene& scene, const Weak& weak, Control control, int index = 0);

// --- The strip ------------------------------------------------------------------------------

// A move that would take thumbnail 1 to a bound or past it is dropped whole, never clamped.
void moveStrip(TitleScene& scene, float by) {
  const float first = scene.thumbnails[0].element->x + by;
  if (first < stripRightBound && first > stripLeftBound) {
    for (auto& thumbnail : scene.thumbnails) thumbnail.element->x += by;
  }
}

void openPuzzle(TitleScene& scene, int number) {
  scene.tearDown();  // writes the settings that say what the puzzle will load
  velmora::leaveFor(velmora::scenenames::puzzle(number), puzzleOpenMs);
}

bool backgroundDrag(const Weak& weak, const TouchEvent& event) {
  auto scene = velmora::live(weak);
  if (!scene) return true;
  switch (event.phase) {
    case TouchPhase::began:
      scene->dx = 0;
      scene->anchorX = event.x;
      scene->dragging = true;
      break;
    case TouchPhase::moved:
      // A touch that reaches the background first as a move is taken up without moving the strip.
      if (!scene->dragging) {
        scene->dx = 0;
        scene->anchorX = event.x;
        scene->dragging = true;
      }
      scene->dx = 1.25f * (event.x - scene->anchorX);
      scene->anchorX = event.x;
      moveStrip(*scene, scene->dx);
      break;
    case TouchPhase::ended:
    case TouchPhase::cancelled: scene->dragging = false; break;
  }
  return true;
}

bool thumbnailTouch(TitleScene& scene, const Weak& weak, int index, const TouchEvent& event) {
  velmora::Press& thumb = scene.thumbnails[static_cast<std::size_t>(index)];
  return thumb.touch(velmora::presses::thumbnail, scene.click, event,
                     {.began =
                          [&](const TouchEvent& e) {
                            scene.dx = 0;
                            scene.pressX = e.x;
                            scene.anchorX = e.x;
                            scene.dragging = true;
                          },
                      .moved =
                          [&](const TouchEvent& e, bool) {
                            scene.dx = e.x - scene.anchorX;
                            scene.anchorX = e.x;
                            moveStrip(scene, scene.dx);
                          },
                      .finished = [&] { scene.dragging = false; },
                      .act =
                          [&](const TouchEvent& e) {
                            // A tap, which leaves the thumbnail dimmed while the screen goes.
                            if (scene.pressX > e.x - tapThreshold && scene.pressX < e.x + tapThreshold) {
                              act(scene, weak, Control::thumbnail, index);
                            } else {
                              scene.setAlpha(thumb.element, 1);
                            }
                          },
                      .show = [&](float alpha) { scene.setAlpha(thumb.element, alpha); }});
}

// The strip answers only while the panel is closed.
void attachStrip(TitleScene& scene, const Weak& weak);

void detachStrip(TitleScene& scene) {
  scene.background->clearTouchHandler();
  for (auto& thumbnail : scene.thumbnails) thumbnail.element->clearTouchHandler();
}

// --- The panel ------------------------------------------------------------------------------

// The elements that show while the panel is open, faded together.
std::vector<DisplayObjectPtr> panelElements(TitleScene& scene) {
  return {scene.saveLabel,
          scene.outlineValue,
          scene.backgroundValue,
          scene.countTile.element,
          scene.backgroundTile.element,
          scene.outlineTile.element,
          scene.piecesLabel,
          scene.countText,
          scene.backgroundLabel,
          scene.outlineLabel,
          scene.saveArrow.element,
          scene.countOverlays[countIndex(scene.pieceCount)]};
}

std::vector<DisplayObjectPtr> stripElements(TitleScene& scene) {
  std::vector<DisplayObjectPtr> elements;
  for (auto& thumbnail : scene.thumbnails) elements.push_back(thumbnail.element);
  elements.push_back(scene.settingsButton.element);
  elements.push_back(scene.settingsLabel);
  return elements;
}

void stepPieceCount(TitleScene& scene) {
  const std::size_t old = countIndex(scene.pieceCount);
  const std::size_t next = (old + 1) % pieces::counts.size();
  scene.setAlpha(scene.countOverlays[old], 0);
  scene.setAlpha(scene.countOverlays[next], 1);
  scene.pieceCount = pieces::counts[next];
  scene.countText->setText(std::to_string(scene.pieceCount));
  settings::storeNumberofpieces(scene.box, scene.pieceCount);
}

void toggleBackhelp(TitleScene& scene) {
  scene.backhelp = !scene.backhelp;
  scene.setAlpha(scene.backgroundTilePicture, scene.backhelp ? 0.3f : 0);
  scene.backgroundValue->setText(onOff(scene.backhelp));
  settings::storeBackhelp(scene.box, scene.backhelp);
}

void toggleOutline(TitleScene& scene) {
  scene.outline = !scene.outline;
  scene.outlineValue->setText(onOff(scene.outline));
  scene.setAlpha(scene.outlineTilePicture, scene.outline ? 1.0f : 0);
  settings::storeOutline(scene.box, scene.outline);
}

// The panel's images, which wait, decoded for the panel about to open, unless they are ready or
// on their way.
void decodePanelArt(TitleScene& scene) {
  if (!scene.panelArt.active()) scene.panelArt = platform::startPreloading({.images = art().waitingFiles()});
}

void openPanel(TitleScene& scene) {
  scene.panelOpen = true;
  decodePanelArt(scene);
  scene.settingsButton.element->alpha = 1;
  for (const auto& element : stripElements(scene)) scene.fade(element, 0, velmora::fadeMs);
  for (const auto& element : panelElements(scene)) scene.fade(element, 1, velmora::fadeMs);
  if (scene.backhelp) scene.fade(scene.backgroundTilePicture, 0.3f, velmora::fadeMs);
  if (scene.outline) scene.fade(scene.outlineTilePicture, 1, velmora::fadeMs);
  detachStrip(scene);
  scene.settingsButton.element->clearTouchHandler();
}

// The panel's pictures let go once it has faded out, until a press on its button reads them
// again: the title after a look at the panel holds no more than one whose panel never opened.
void unloadPanelArt(TitleScene& scene) {
  for (const auto& element : {scene.saveArrow.element, scene.countTile.element, scene.backgroundTile.element,
                              scene.outlineTile.element}) {
    if (auto* image = dynamic_cast<platform::Image*>(element.get())) image->unload();
  }
  for (const auto& overlay : scene.countOverlays) overlay->unload();
  scene.backgroundTilePicture->unload();
  scene.outlineTilePicture->unload();
  scene.panelArt = {};
}

void closePanel(TitleScene& scene, const Weak& weak) {
  scene.panelOpen = false;
  const int closing = ++scene.panelCloses;
  // A frame after the fade has ended, unless the panel has opened again meanwhile.
  platform::timer::performWithDelay(velmora::fadeMs + 100, [weak, closing] {
    const auto s = velmora::live(weak);
    if (s && !s->panelOpen && s->panelCloses == closing) unloadPanelArt(*s);
  });
  scene.box.save();
  scene.saveArrow.element->alpha = 1;
  for (const auto& element : stripElements(scene)) scene.fade(element, 1, velmora::fadeMs);
  for (const auto& element : panelElements(scene)) scene.fade(element, 0, velmora::fadeMs);
  if (scene.backhelp) scene.fade(scene.backgroundTilePicture, 0, velmora::fadeMs);
  if (scene.outline) scene.fade(scene.outlineTilePicture, 0, velmora::fadeMs);
  attachStrip(scene, weak);
  attach(scene, weak, Control::settingsButton);
}

// --- The gate and the banner ----------------------------------------------------------------

Hold& holdOf(TitleScene& scene, Control control) {
  switch (control) {
    case Control::bannerPicture: return scene.picture;
    case Control::bannerClose: return scene.close;
    default: return scene.gate;
  }
}

// The banner close button comes back to rest only while the banner is shown.
void rest(TitleScene& scene, Hold& hold) {
  if (&hold == &scene.close && !scene.bannerShown) return;
  scene.setAlpha(hold.press.element, 1);
  if (hold.label) scene.setAlpha(hold.label, 1);
}

void dim(TitleScene& scene, Hold& hold) {
  scene.setAlpha(hold.press.element, 0.5f);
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
  scene.fade(scene.picture.hint, 0, hintFadeMs);
  scene.setAlpha(scene.picture.press.element, 1);
  releaseHeldTouch(scene);
  openPromotedApp();
}

void completeCloseHold(TitleScene& scene) {
  releaseHeldTouch(scene);
  for (const DisplayObjectPtr& element : std::initializer_list<DisplayObjectPtr>{
           scene.picture.press.element, scene.bannerText, scene.bannerPlate, scene.close.press.element,
           scene.close.hint}) {
    scene.fade(element, 0, velmora::fadeMs);
  }
  settings::storeAdsactive3(scene.box, false);
  scene.box.save();
  scene.bannerShown = false;
  scene.bannerRemoved = true;
  stopHold(scene.close);
}

void completeGate(TitleScene& scene) {
  scene.tearDown();
  scene.gate.counter = 0;
  platform::input::setFocus(nullptr);
  velmora::leaveFor(velmora::scenenames::credits, 0);
}

// A hold counts only while its touch still reaches its control. The touch can end where no
// handler of this screen hears it (an alert takes every touch while it shows); the hold then
// stops as if the finger had been lifted, so it never completes by itself.
bool touchGone(const Hold& hold) {
  return platform::input::focus() != hold.press.element || platform::alert::isShowing();
}

void dropHold(TitleScene& scene, Hold& hold) {
  hold.press.active = false;
  scene.dragging = false;
  scene.fade(hold.hint, 0, hintFadeMs);
  stopHold(hold);
  rest(scene, hold);
}

// One frame of a hold's count; the gate counts in the screen's gate step, each banner hold in
// a step of its own while it is held. A hold acts once it has counted past holdFrames.
void countHold(TitleScene& scene, const Weak& weak, Control control) {
  Hold& hold = holdOf(scene, control);
  if (touchGone(hold)) {
    dropHold(scene, hold);
    return;
  }
  if (++hold.counter > holdFrames) act(scene, weak, control);
}

void startHold(TitleScene& scene, const Weak& weak, Control control) {
  Hold& hold = holdOf(scene, control);
  hold.holding = true;
  // Three seconds is time enough to decode the screen behind the gate.
  if (control == Control::gate) velmora::ahead::start(velmora::scenenames::credits);
  // At most one counting step per banner hold, however the touches come.
  if (control != Control::gate && !hold.step) {
    hold.step = platform::runtime::addFrameListener([weak, control] {
      if (auto s = velmora::live(weak)) countHold(*s, weak, control);
    });
  }
}

bool holdTouch(TitleScene& scene, const Weak& weak, Control control, const TouchEvent& event) {
  // A removed banner stays removed: its controls no longer answer.
  if (control != Control::gate && scene.bannerRemoved) return false;
  Hold& hold = holdOf(scene, control);
  return hold.press.touch(
      velmora::presses::hold, scene.click, event,
      {.began =
           [&](const TouchEvent&) {
             scene.fade(hold.hint, 1, hintFadeMs);
             startHold(scene, weak, control);
           },
       .moved =
           [&](const TouchEvent&, bool inside) {
             if (inside || !hold.holding) return;
             scene.fade(hold.hint, 0, hintFadeMs);
             stopHold(hold);
           },
       .finished = [&] { scene.dragging = false; },  // the touch is over, wherever it went
       // A release where it counts lets go of the hold; the hold acts from its count.
       .act =
           [&](const TouchEvent&) {
             if (hold.holding || hold.counter > 0) scene.fade(hold.hint, 0, hintFadeMs);
             stopHold(hold);
             rest(scene, hold);
           },
       .show =
           [&](float alpha) {
             if (alpha < 1) {
               dim(scene, hold);
             } else {
               rest(scene, hold);
             }
           }});
}

// --- Every control --------------------------------------------------------------------------

velmora::Press& pressOf(TitleScene& scene, Control control, int index) {
  switch (control) {
    case Control::thumbnail: return scene.thumbnails[static_cast<std::size_t>(index)];
    case Control::settingsButton: return scene.settingsButton;
    case Control::saveArrow: return scene.saveArrow;
    case Control::countTile: return scene.countTile;
    case Control::backgroundTile: return scene.backgroundTile;
    case Control::outlineTile: return scene.outlineTile;
    case Control::gate:
    case Control::bannerPicture:
    case Control::bannerClose: return holdOf(scene, control).press;
  }
  return scene.settingsButton;
}

// What each control does. The tiles change nothing once the panel is closing, where no one
// would see it.
void act(TitleScene& scene, const Weak& weak, Control control, int index) {
  switch (control) {
    case Control::thumbnail: openPuzzle(scene, index + 1); break;
    case Control::settingsButton: openPanel(scene); break;
    case Control::saveArrow: closePanel(scene, weak); break;
    case Control::countTile:
      if (scene.panelOpen) stepPieceCount(scene);
      break;
    case Control::backgroundTile:
      if (scene.panelOpen) toggleBackhelp(scene);
      break;
    case Control::outlineTile:
      if (scene.panelOpen) toggleOutline(scene);
      break;
    case Control::gate: completeGate(scene); break;
    case Control::bannerPicture: completePictureHold(scene); break;
    case Control::bannerClose: completeCloseHold(scene); break;
  }
}

bool touch(const Weak& weak, Control control, int index, const TouchEvent& event) {
  auto scene = velmora::live(weak);
  if (!scene) return false;
  switch (control) {
    case Control::thumbnail: return thumbnailTouch(*scene, weak, index, event);
    case Control::gate:
    case Control::bannerPicture:
    case Control::bannerClose: return holdTouch(*scene, weak, control, event);
    default: break;
  }
  velmora::Press& press = pressOf(*scene, control, index);
  const bool tile =
      control == Control::countTile || control == Control::backgroundTile || control == Control::outlineTile;
  return press.touch(tile ? velmora::presses::panelTile : velmora::presses::panelButton, scene->click, event,
                     {.began =
                          [&](const TouchEvent&) {
                            if (control == Control::settingsButton) decodePanelArt(*scene);
                          },
                      .finished = [&] { scene->dragging = false; },  // the touch is over, wherever it went
                      .act = [&](const TouchEvent&) { act(*scene, weak, control, index); },
                      .show = [&](float alpha) { scene->setAlpha(press.element, alpha); }});
}

void attach(TitleScene& scene, const Weak& weak, Control control, int index) {
  pressOf(scene, control, index).element->setTouchHandler([weak, control, index](const TouchEvent& event) {
    return touch(weak, control, index, event);
  });
}

void attachThumbnails(TitleScene& scene, const Weak& weak) {
  for (int i = 0; i < thumbnailCount; ++i) attach(scene, weak, Control::thumbnail, i);
}

void attachBackground(TitleScene& scene, const Weak& weak) {
  scene.background->setTouchHandler([weak](const TouchEvent& event) { return backgroundDrag(weak, event); });
}

void attachStrip(TitleScene& scene, const Weak& weak) {
  attachThumbnails(scene, weak);
  attachBackground(scene, weak);
}

// The fixed drawing order, put back on every frame from the arming on (the first element,
// the background, stays lowest).
void restack(TitleScene& scene) {
  auto group = scene.group.lock();
  if (!group || scene.drawingOrder.size() < 2) return;
  // On most frames the order already stands on top, as the inserts would leave it.
  const auto& order = scene.drawingOrder;
  const auto& children = group->children();
  const std::size_t kept = order.size() - 1;
  if (children.size() >= kept &&
      std::equal(order.begin() + 1, order.end(), children.end() - static_cast<std::ptrdiff_t>(kept)))
    return;
  for (std::size_t i = 1; i < order.size(); ++i) group->insert(order[i]);
}

// The restack loop, registered here, runs after the gate step on every frame.
void arm(const Weak& weak) {
  auto scene = velmora::live(weak);
  if (!scene) return;
  attach(*scene, weak, Control::bannerClose);
  attach(*scene, weak, Control::bannerPicture);
  attachThumbnails(*scene, weak);
  for (Control control : {Control::settingsButton, Control::saveArrow, Control::countTile,
                          Control::backgroundTile, Control::outlineTile}) {
    attach(*scene, weak, control);
  }
  attach(*scene, weak, Control::gate);
  scene->restackLoop = platform::runtime::addFrameListener([weak] {
    if (auto s = velmora::live(weak)) restack(*s);
  });
  attachBackground(*scene, weak);
}

void readSettings(TitleScene& scene) {
  scene.box = settings::open();
  // The target without a store never shows the banner.
  scene.bannerShown = settings::adsactive3(scene.box) && !velmora::otherapp;
  scene.pieceCount = settings::numberofpieces(scene.box);
  scene.backhelp = settings::backhelp(scene.box);
  scene.outline = settings::outline(scene.box);
  scene.firstThumbnailX = static_cast<float>(settings::puzzleplace(scene.box));
}

// The elements into the group in the drawing order, and the banner faded in under the
// cross-fade. The banner's hints and the lettering wait outside the order: the hints go on top
// until the restack loop takes over, the lettering when the scene manager gathers it.
void stack(TitleScene& scene, platform::Group& group) {
  scene.drawingOrder = drawingOrder(scene);
  for (const auto& element : scene.drawingOrder) {
    if (element != scene.picture.hint && element != scene.close.hint && element != scene.lettering) {
      group.insert(element);
    }
  }
  if (scene.bannerShown) {
    for (const DisplayObjectPtr& element : std::initializer_list<DisplayObjectPtr>{
             scene.picture.press.element, scene.bannerText, scene.bannerPlate, scene.close.press.element}) {
      scene.fade(element, 1, velmora::fadeMs);
    }
  }
  group.insert(scene.picture.hint);
  group.insert(scene.close.hint);
}

// The gate step counts the parents gate's hold on every frame of the visit; touches do
// nothing until the screen is armed.
void listen(TitleScene& scene, const Weak& weak) {
  scene.gateStep = platform::runtime::addFrameListener([weak] {
    auto s = velmora::live(weak);
    if (s && s->gate.holding) countHold(*s, weak, Control::gate);
  });
  platform::timer::performWithDelay(velmora::armingMs, [weak] { arm(weak); });
}

}  // namespace

platform::GroupPtr new_() {
  auto scene = std::make_shared<TitleScene>();
  const Weak weak = scene;
  auto group = platform::newGroup(nullptr);
  group->removeSelf();  // the scene manager places the group in its view
  scene->group = group;

  readSettings(*scene);
  scene->decoded = velmora::ahead::take(velmora::scenenames::title);
  const auto images = art();
  buildGateAndBanner(*scene, images);
  buildStrip(*scene, *group, images);
  scene->click = platform::audio::loadSound("button.wav");
  buildPanel(*scene, images);

  stack(*scene, *group);
  // Without a store there is no gate, so the credits screen cannot be reached.
  if (velmora::otherapp) {
    scene->gate.press.element->isVisible = false;
    scene->gate.label->isVisible = false;
  }
  listen(*scene, weak);

  group->keep(scene);
  return group;
}

void registerTitleScene() {
  velmora::ahead::registerImages(velmora::scenenames::title,
                                 [] { return platform::ImageRequests{.images = art().files()}; });
  platform::scenes::registerScene(velmora::scenenames::title, new_);
}

}  // namespace title
