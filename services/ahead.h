#pragma once

// Decoding a scene's images ahead of its build. Each scene registers what its build will
// load; a screen starts the decoding once a change to that scene is on its way (a tap, a
// hold begun), and the scene's build takes the batch and keeps it for its visit. Only one
// scene is decoded ahead at a time: starting another drops the one before.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace velmora::ahead {

using Requests = std::function<platform::ImageRequests()>;

void registerImages(const std::string& scene, Requests requests);

// What whichever scene opens from this one loads (the board and the piece masks every puzzle
// shares), asked when the scene's own batch starts: its images are decoded after the scene's,
// or kept when they are alive, and its masks decoded, for a build that comes while it lasts.
void registerFollowing(const std::string& scene, Requests following);

// Starts decoding the scene's images, unless that is already under way.
void start(const std::string& scene);

// The batch started for the scene, or, when none was, one started now (empty for a scene
// that registered nothing).
platform::PreloadedImages take(const std::string& scene);

}  // namespace velmora::ahead
