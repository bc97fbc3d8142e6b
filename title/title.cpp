#include "title/title.h"

#include <string>

#include "platform/input.h"
#include "platform/scenes.h"
#include "services/globals.h"
#include "services/scenenames.h"
#include "services/settings.h"
#include "title/scene.h"

namespace title {

using platform::DisplayObjectPtr;
using platform::TouchEvent;
using platform::TouchPhase;

std::shared_ptr<platform::Image> placedImage(const std::string& file, float width, float height, float x,
                                             float y, float xScale, float yScale, float alpha) {
  auto element = platform::newImageRect(nullptr, file, width, height);
  element->x = x;
  element->y = y;
  element->xScale = xScale;
  element->yScale = yScale;
  element->alpha = alpha;
  return element;
}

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

// A move that would take thumbnail 1 to a bound or past it is dropped whole, never clamped.
void TitleScene::moveStrip(float by) {
  const float first = thumbnails[0].element->x + by;
  if (first < stripRightBound && first > stripLeftBound) {
    for (auto& thumbnail : thumbnails) thumbnail.element->x += by;
  }
}

void TitleScene::tearDown() {
  if (tornDown) return;
  tornDown = true;
  platform::audio::dispose(click);
  for (auto* hold : {&picture, &close, &gate}) {
    hold->control->clearTouchHandler();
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
  velmora::settings::storePuzzleplace(box, thumbnails[0].element->x);
  box.save();
}

namespace {

void openPuzzle(TitleScene& scene, int number) {
  scene.tearDown();
  const std::string name = velmora::scenenames::puzzle(number);
  platform::timer::performWithDelay(100, [name] { platform::scenes::gotoScene(name); });
}

bool thumbnailTouch(const std::weak_ptr<TitleScene>& weak, int index, const TouchEvent& event) {
  auto scene = weak.lock();
  if (!scene || scene->tornDown) return false;
  Press& thumb = scene->thumbnails[index];
  if (event.phase == TouchPhase::began) {
    scene->setAlpha(thumb.element, 0.5f);
    thumb.active = true;
    platform::input::setFocus(thumb.element);
    scene->dx = 0;
    scene->pressX = event.x;
    scene->anchorX = event.x;
    scene->dragging = true;
  } else if (event.phase == TouchPhase::moved && thumb.active) {
    scene->setAlpha(thumb.element, 0.5f);
    scene->dx = event.x - scene->anchorX;
    scene->anchorX = event.x;
    scene->moveStrip(scene->dx);
  } else {
    platform::input::setFocus(nullptr);
  }
  if (event.phase == TouchPhase::ended && thumb.active) {
    scene->dragging = false;
    thumb.active = false;
    if (scene->pressX > event.x - tapThreshold && scene->pressX < event.x + tapThreshold) {
      openPuzzle(*scene, index + 1);  // stays dimmed while the screen goes
    } else {
      scene->setAlpha(thumb.element, 1);
    }
  } else if (event.phase == TouchPhase::cancelled && thumb.active) {
    // A press the system took away leaves the thumbnail at rest, not dimmed for good.
    scene->dragging = false;
    thumb.active = false;
    scene->setAlpha(thumb.element, 1);
  }
  return false;
}

bool backgroundDrag(const std::weak_ptr<TitleScene>& weak, const TouchEvent& event) {
  auto scene = weak.lock();
  if (!scene || scene->tornDown) return true;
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
      scene->moveStrip(scene->dx);
      break;
    case TouchPhase::ended:
    case TouchPhase::cancelled: scene->dragging = false; break;
  }
  return true;
}

void restack(TitleScene& scene) {
  auto group = scene.group.lock();
  if (!group) return;
  for (std::size_t i = 1; i < scene.drawingOrder.size(); ++i) group->insert(scene.drawingOrder[i]);
}

void arm(const std::weak_ptr<TitleScene>& weak) {
  auto scene = weak.lock();
  if (!scene || scene->tornDown) return;
  armBanner(*scene, weak);
  attachStripHandlers(*scene, weak);
  armPanel(*scene, weak);
  armGate(*scene, weak);
  scene->restackLoop = platform::runtime::addFrameListener([weak] {
    if (auto s = weak.lock()) restack(*s);
  });
  scene->background->setTouchHandler([weak](const TouchEvent& event) { return backgroundDrag(weak, event); });
}

}  // namespace

void attachStripHandlers(TitleScene& scene, const std::weak_ptr<TitleScene>& self) {
  for (int i = 0; i < thumbnailCount; ++i) {
    scene.thumbnails[i].element->setTouchHandler(
        [self, i](const TouchEvent& event) { return thumbnailTouch(self, i, event); });
  }
  scene.background->setTouchHandler([self](const TouchEvent& event) { return backgroundDrag(self, event); });
}

void detachStripHandlers(TitleScene& scene) {
  scene.background->clearTouchHandler();
  for (auto& thumbnail : scene.thumbnails) thumbnail.element->clearTouchHandler();
}

platform::GroupPtr new_() {
  auto scene = std::make_shared<TitleScene>();
  std::weak_ptr<TitleScene> weak = scene;
  auto group = platform::newGroup(nullptr);
  group->removeSelf();  // the scene manager places the group in its view
  scene->group = group;

  // 1. Settings; the target without a store never shows the banner.
  scene->box = velmora::settings::open();
  scene->bannerShown = velmora::settings::adsactive3(scene->box) && !velmora::otherapp;
  scene->pieceCount = velmora::settings::numberofpieces(scene->box);
  scene->backhelp = velmora::settings::backhelp(scene->box);
  scene->outline = velmora::settings::outline(scene->box);
  const float firstThumbnail = static_cast<float>(velmora::settings::puzzleplace(scene->box));

  // 3. The parents gate; 6. the banner (built together, in their own file).
  buildGateAndBanner(*scene);

  // 4. The lettering stays on the stage: the scene manager gathers it on top of everything.
  scene->lettering = platform::newImageRect(nullptr, "spacesprites/titletext.png", 439, 92);
  scene->lettering->x = 243;
  scene->lettering->y = 46;

  // 5. The strip.
  for (int i = 0; i < thumbnailCount; ++i) {
    auto thumb = platform::newImageRect(group.get(), "puz" + std::to_string(i + 1) + ".jpg", 182, 138);
    thumb->x = firstThumbnail + 200.0f * static_cast<float>(i);
    thumb->y = 161;
    scene->thumbnails[i].element = thumb;
  }

  // 7. Background; 8. click sound.
  scene->background = platform::newImageRect(group.get(), "titlepage.jpg", 693, 360);
  scene->background->anchorX = 0;
  scene->background->anchorY = 0;
  scene->background->x = -106.5f;
  scene->background->y = -20;
  scene->click = platform::audio::loadSound("button.wav");

  // 9, 10. The settings button, save arrow, their labels and the panel.
  buildPanel(*scene);

  // 11. The drawing order, bottom to top (the hints and the lettering come later).
  auto& order = scene->drawingOrder;
  order = {scene->background,      scene->bannerPlate,  scene->bannerText,
           scene->picture.control, scene->gate.control, scene->gate.label};
  for (auto& thumbnail : scene->thumbnails) order.push_back(thumbnail.element);
  order.push_back(scene->settingsButton.element);
  order.push_back(scene->countTile.element);
  order.push_back(scene->backgroundTile.element);
  order.push_back(scene->outlineTile.element);
  for (auto& overlay : scene->countOverlays) order.push_back(overlay);
  order.insert(order.end(), {scene->backgroundTilePicture, scene->outlineTilePicture, scene->gate.hint,
                             scene->settingsLabel, scene->saveLabel, scene->pictureHint, scene->closeHint,
                             scene->backgroundValue, scene->outlineValue, scene->piecesLabel,
                             scene->countText, scene->backgroundLabel, scene->outlineLabel,
                             scene->saveArrow.element, scene->close.control, scene->lettering});
  for (const auto& element : order) {
    if (element != scene->pictureHint && element != scene->closeHint && element != scene->lettering) {
      group->insert(element);
    }
  }

  // 12. The banner fades in under the cross-fade.
  if (scene->bannerShown) {
    for (const DisplayObjectPtr& element : std::initializer_list<DisplayObjectPtr>{
             scene->picture.control, scene->bannerText, scene->bannerPlate, scene->close.control}) {
      scene->fade(element, 1, 600);
    }
  }

  // 13. The hints go on top until the restack loop takes over.
  group->insert(scene->pictureHint);
  group->insert(scene->closeHint);

  // 14. The gate step counts the parents gate's hold on every frame of the visit.
  startGateStep(*scene, weak);

  // 15. Without a store there is no gate, so the credits screen cannot be reached.
  if (velmora::otherapp) {
    scene->gate.control->isVisible = false;
    scene->gate.label->isVisible = false;
  }

  // 16. Touches do nothing until the screen is armed.
  platform::timer::performWithDelay(300, [weak] { arm(weak); });

  group->keep(scene);
  return group;
}

void registerTitleScene() {
  platform::scenes::registerScene(velmora::scenenames::title, new_);
}

}  // namespace title
