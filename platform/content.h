#pragma once

// The content area: 480 x 320 units, landscape, scaled uniformly to the window and centred
// (letterbox). Nothing is clipped: backgrounds larger than the content area paint the bands.
// The window's figures are set by init and when the window changes size, on the thread that
// runs the game, and read there.

#include <string>

#include "platform/geometry.h"

namespace platform::content {

inline constexpr float width = 480;
inline constexpr float height = 320;
inline constexpr int framesPerSecond = 30;
inline constexpr double frameMs = 1000.0 / framesPerSecond;
// Device pixels per content unit from which the density variants are used.
inline constexpr float suffix2xFrom = 1.5f;
inline constexpr float suffix4xFrom = 3.0f;

// Device pixels per content unit for a window of this size.
float pixelsPerUnit(int windowWidth, int windowHeight);
// "@4x", "@2x" or "" for a density in device pixels per content unit.
std::string suffixFor(float pixelsPerUnit);
// "name.png" -> "name@2x.png".
std::string withSuffix(const std::string& file, const std::string& suffix);

// The current window's figures.
int windowWidth();
int windowHeight();
// Content units per device pixel, the same on both axes (the display's content scale).
float scaleX();
float scaleY();
std::string imageSuffix();
// Content to window pixels, and back.
Affine toDevice();
Point deviceToContent(float px, float py);
// The visible area in content units, bands included (x may be negative).
float screenOriginX();
float screenOriginY();
float actualContentWidth();
float actualContentHeight();

}  // namespace platform::content
