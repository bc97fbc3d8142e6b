#pragma once

// The press feedback every control of the game shares: on touch-down the control takes the
// touch focus, dims and clicks; it follows the finger in and out of its bounds; it acts when
// the press completes. What differs between controls is data (a PressVariant); what a control
// does is the screen's (PressActions). The bounds are the element's size as created, centred on
// its position, whatever its scale.

#include <functional>

#include "platform/audio.h"
#include "platform/display.h"

namespace velmora {

// Where a completing release must lie for the control to act.
enum class ReleaseTest {
  inBounds,           // inside the control's bounds
  anywhere,           // wherever it is
  inBoundsIfStranger  // anywhere for its own press, inside for a touch that began elsewhere
};

// When the control comes back to full opacity as its press completes.
enum class Rest {
  beforeActing,
  afterActing,
  never  // it stays as it is (dimmed while its screen goes), or its action decides
};

struct PressVariant {
  bool dims = true;           // half opacity while pressed
  bool clicks = true;         // the screen's click on touch-down
  bool followsFinger = true;  // a move out of the bounds shows it at rest, back in pressed
  ReleaseTest releaseTest = ReleaseTest::inBounds;
  bool completesOnAnyRelease = false;  // also on the release of a touch that began elsewhere,
                                       // and a cancelled press completes like a release;
                                       // otherwise a cancelled press only comes back to rest
  Rest rest = Rest::beforeActing;
  bool handled = false;  // the handler's answer: false lets the touch-down reach what lies below
};

// The variants in use.
namespace presses {
inline constexpr PressVariant button{};
// The back buttons stay dimmed while their screen fades out.
inline constexpr PressVariant backButton{.rest = Rest::never};
inline constexpr PressVariant restsAfterActing{.rest = Rest::afterActing};
// The rate control on the credits screen keeps its touch from the elements below.
inline constexpr PressVariant handledButton{.handled = true};
// A thumbnail follows no bounds: the strip's tap threshold decides what the release does.
inline constexpr PressVariant thumbnail{
    .clicks = false, .followsFinger = false, .releaseTest = ReleaseTest::anywhere, .rest = Rest::never};
// The panel's controls act wherever their touch ends, also one that began elsewhere.
inline constexpr PressVariant panelButton{.followsFinger = false,
                                          .releaseTest = ReleaseTest::anywhere,
                                          .completesOnAnyRelease = true,
                                          .rest = Rest::afterActing};
inline constexpr PressVariant panelTile{.dims = false,
                                        .followsFinger = false,
                                        .releaseTest = ReleaseTest::anywhere,
                                        .completesOnAnyRelease = true,
                                        .rest = Rest::afterActing};
// A hold ends with its own touch wherever the finger is lifted, so it never counts with no
// finger down; its action brings it back to rest.
inline constexpr PressVariant hold{
    .releaseTest = ReleaseTest::inBoundsIfStranger, .completesOnAnyRelease = true, .rest = Rest::never};
}  // namespace presses

// What a screen adds to the shape; every one may be left out.
struct PressActions {
  std::function<void(const platform::TouchEvent&)> began;               // after the shape's own
  std::function<void(const platform::TouchEvent&, bool inside)> moved;  // while pressed
  std::function<void()> finished;                        // the press's touch is over: completed, or cancelled
  std::function<void(const platform::TouchEvent&)> act;  // the press completes where it counts
  std::function<void(float alpha)> show;                 // how it dims; default: its own alpha
};

struct Press {
  platform::DisplayObjectPtr element;
  bool active = false;  // set by its press, cleared when the press completes

  // One touch event on the control; returns the handler's answer.
  bool touch(const PressVariant& variant, const platform::audio::Sound& click,
             const platform::TouchEvent& event, const PressActions& actions = {});
};

}  // namespace velmora
