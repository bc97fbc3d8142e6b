#pragma once

// One way to put an image on a screen: its file, its size as created, and where and how it
// stands, by name: placeImage(group, "backbutton.png", {63, 63}, {.x = 38, .y = 155}).

#include <memory>
#include <optional>
#include <string>

#include "platform/display.h"

namespace velmora {

struct Size {
  float width, height;
};

struct Placement {
  float x = 0, y = 0;                     // its centre, unless anchored elsewhere
  float scale = 1;                        // both axes, unless one is given apart
  std::optional<float> xScale, yScale;    // for the images drawn out of proportion
  std::optional<float> anchorX, anchorY;  // 0 left or top, 1 right or bottom
  float alpha = 1;
  std::string name;  // in the display tree
};

// Created in the parent (on the stage with none), as newImageRect creates it.
std::shared_ptr<platform::Image> placeImage(platform::Group* parent, const std::string& file, Size size,
                                            const Placement& placement);
// Sets where and how an element stands.
void place(platform::DisplayObject& element, const Placement& placement);

}  // namespace velmora
