/*
 * Builds two simple screens from one shared backdrop with lines of text over it. The title is
 * still; the credits screen also takes a tap and looks at switchscene every frame, and both ways
 * out meet in leave(), which starts the change to "title" once.
 */
#include "startup/placeholders.h"

#include <memory>
#include <optional>

#include "platform/runtime.h"
#include "platform/scenes.h"
#include "startup/globals.h"
#include "text/translations.h"

namespace velmora::placeholders {
namespace {

constexpr double leaveDelayMs = 200;

// Anchored at its top-left corner, the picture spans x -106.5 to 586.5 and y -20 to 340, so its
// middle is (240, 160).
platform::GroupPtr withBackground() {
  auto group = platform::newGroup(nullptr);
  auto background = platform::newImageRect(group.get(), "titlepage.jpg", 693, 360);
  background->anchorX = 0;
  background->anchorY = 0;
  background->x = -106.5f;
  background->y = -20;
  return group;
}

std::shared_ptr<platform::Text> line(platform::Group* group, const std::string& words, float y, float size) {
  auto t = platform::newText(group, words, 240, y, "PrintBold", size);
  t->setFillColor({0.98f, 0.969f, 0.949f, 1});
  return t;
}

struct Credits {
  std::weak_ptr<platform::DisplayObject> background;
  std::optional<platform::runtime::ListenerId> poll;

  // An empty poll means leaving has begun, so a tap and the flag in one frame still start a single
  // scene change.
  void leave() {
    if (!poll) return;
    platform::runtime::removeFrameListener(*poll);
    poll.reset();
    if (const auto b = background.lock()) b->clearTouchHandler();
    platform::timer::performWithDelay(leaveDelayMs, [] { platform::scenes::gotoScene("title", "crossfade"); });
  }
};

}  // namespace

platform::GroupPtr newTitle() {
  auto group = withBackground();
  line(group.get(), "Velmora", 150, 40);
  line(group.get(), text::tr("Puzzle"), 195, 20);
  return group;
}

platform::GroupPtr newCredits() {
  auto group = withBackground();
  line(group.get(), text::tr("Produced by Halvenor"), 140, 20);
  line(group.get(), text::tr("Illustrated by Sorelind"), 170, 20);
  line(group.get(), text::tr(text::fullCreditsKey()), 200, 16);

  auto state = std::make_shared<Credits>();
  group->keep(state);
  const std::weak_ptr<Credits> weak = state;
  // Child 0 is the picture because withBackground() adds it before any text.
  auto background = group->child(0);
  state->background = background;
  background->setTouchHandler([weak](const platform::TouchEvent& event) {
    if (event.phase == platform::TouchPhase::ended) {
      if (const auto s = weak.lock()) s->leave();
    }
    return true;
  });
  state->poll = platform::runtime::addFrameListener([weak] {
    if (!switchscene) return;
    if (const auto s = weak.lock()) s->leave();
  });
  return group;
}

}  // namespace velmora::placeholders
