#pragma once

// Named scenes, one shown at a time inside the view. A change cross-fades: the old scene's
// group fades out while the new one fades in, both over 1000 ms; touches are swallowed for
// the length of the change; a change asked for while another runs is dropped. The new
// scene's constructor runs at the start of the change; at its end the old group is
// destroyed with everything in it (and whatever it keeps). Elements that a scene leaves on
// the stage are gathered into its group, on top, when its constructor returns and again
// before it is left. A constructor that throws shows an alert with the reason, and the app
// ends when it is dismissed; so does an image of the scene that turns out unreadable after
// its build (loader.h), between frames. No such alert is stacked over another.
//
// Ownership: the manager holds each registered constructor and the groups of the scene shown
// and of the one it fades from; a scene's state lives in what its group keeps, so it goes
// with the group. Used on the thread that runs the game.

#include <functional>
#include <memory>
#include <string>

#include "platform/display.h"

namespace platform::scenes {

using Constructor = std::function<GroupPtr()>;

void registerScene(const std::string& name, Constructor constructor);
bool isRegistered(const std::string& name);

// How a change shows: the cross-fade (the only one the game uses), or at once (for tests).
enum class Effect { crossfade, none };

void gotoScene(const std::string& name, Effect effect = Effect::crossfade);

// From the start of the change to the scene until the end of the change away from it.
bool isLoaded(const std::string& name);
bool isChanging();
// The scene shown, or being changed to; "" before the first change.
std::string currentName();
GroupPtr currentGroup();

// The group that holds every scene; start-up places it.
const GroupPtr& view();

inline constexpr double crossfadeMs = 1000;

}  // namespace platform::scenes
