/*
 * Runs one control's press from touch event to touch event, with `active` as the only state
 * carried between them. The first branches handle feedback and focus for the phase; the second
 * part decides whether the press completes and whether its release counts.
 */
#include "services/press.h"

#include "platform/input.h"

namespace velmora {

using platform::TouchPhase;

bool Press::touch(const PressVariant& variant, const platform::audio::Sound& click,
                  const platform::TouchEvent& event, const PressActions& actions) {
  const auto show = [&](float alpha) {
    if (actions.show) {
      actions.show(alpha);
    } else {
      element->alpha = alpha;
    }
  };
  const auto inside = [&] { return platform::inCreatedBounds(*element, event.x, event.y); };

  if (event.phase == TouchPhase::began) {
    active = true;
    platform::input::setFocus(element);
    if (variant.clicks) platform::audio::play(click);
    if (variant.dims) show(0.5f);
    if (actions.began) actions.began(event);
  } else if (event.phase == TouchPhase::moved && active) {
    const bool in = inside();
    if (variant.followsFinger) {
      show(in ? 0.5f : 1.0f);
    } else if (variant.dims) {
      show(0.5f);
    }
    if (actions.moved) actions.moved(event, in);
  } else {
    // Reached by releases and cancels, and also by a move without a press of its own.
    platform::input::setFocus(nullptr);
  }

  const bool cancelledPress = event.phase == TouchPhase::cancelled && active;
  const bool completes = variant.completesOnAnyRelease ? event.phase == TouchPhase::ended || cancelledPress
                                                       : event.phase == TouchPhase::ended && active;
  if (completes) {
    // Kept for the release test below, since active is cleared before finished and act run.
    const bool ownPress = active;
    active = false;
    if (actions.finished) actions.finished();
    // With inBoundsIfStranger, a control's own press counts even when lifted outside, while a
    // touch begun elsewhere must end inside.
    const bool counts = variant.releaseTest == ReleaseTest::anywhere ||
                        (variant.releaseTest == ReleaseTest::inBoundsIfStranger && ownPress) || inside();
    if (counts) {
      if (variant.rest == Rest::beforeActing) element->alpha = 1;
      if (actions.act) actions.act(event);
      if (variant.rest == Rest::afterActing) element->alpha = 1;
    }
  } else if (cancelledPress) {
    // A press the system took away leaves the control at rest, not dimmed for good.
    active = false;
    if (actions.finished) actions.finished();
    show(1);
  }
  return variant.handled;
}

}  // namespace velmora
