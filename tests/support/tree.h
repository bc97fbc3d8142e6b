#pragma once

// Finding what a screen shows in the display tree, as a player would point at it: by the
// image file it draws (without the density suffix the platform chose), its text or its name.

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/display.h"

namespace velmora::testing {

// A loaded file's name as the game asked for it, without the density suffix.
inline std::string withoutDensity(std::string file) {
  for (const char* suffix : {"@2x", "@4x"}) {
    if (auto at = file.find(suffix); at != std::string::npos) file.erase(at, 3);
  }
  return file;
}

// The file an image was asked for; "" for what is not an image.
inline std::string plainFile(const platform::DisplayObject& element) {
  const auto* image = dynamic_cast<const platform::Image*>(&element);
  return image ? withoutDensity(image->file()) : std::string();
}

inline bool shows(const platform::DisplayObject& element, const std::string& what) {
  const auto* label = dynamic_cast<const platform::Text*>(&element);
  return element.name == what || plainFile(element) == what || (label && label->text() == what);
}

// The children of the group that show this, bottom first.
inline std::vector<platform::DisplayObject*> findAll(const platform::Group& group, const std::string& what) {
  std::vector<platform::DisplayObject*> found;
  for (const auto& child : group.children()) {
    if (shows(*child, what)) found.push_back(child.get());
  }
  return found;
}

// The nth child of the group that shows this; null when there is none.
inline platform::DisplayObject* find(const platform::Group& group, const std::string& what, int nth = 0) {
  const auto all = findAll(group, what);
  return nth < static_cast<int>(all.size()) ? all[static_cast<std::size_t>(nth)] : nullptr;
}

// The same for an element the test cannot go on without.
inline platform::DisplayObject& element(const platform::Group& group, const std::string& what, int nth = 0) {
  if (auto* found = find(group, what, nth)) return *found;
  throw std::runtime_error("the screen shows no " + what);
}

}  // namespace velmora::testing
