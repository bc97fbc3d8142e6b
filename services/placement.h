#pragma once

// One way to put an image or a text on a screen: what it shows, its size as created (or its
// font), and where and how it stands, by name:
// placeImage(group, {"backbutton.png", {63, 63}}, {.x = 38, .y = 155}).

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/display.h"

namespace velmora {

struct Size {
  float width, height;
};

// An image file with the size it is created at: a row of a screen's table of images. One that
// waits is made without its pixels, which are read once they are wanted (see ArtTable).
struct Art {
  std::string file;
  Size size;
  bool waits = false;
};

struct Placement {
  float x = 0, y = 0;                     // its centre, unless anchored elsewhere
  float scale = 1;                        // both axes, unless one is given apart
  std::optional<float> xScale, yScale;    // for the images drawn out of proportion
  std::optional<float> anchorX, anchorY;  // 0 left or top, 1 right or bottom
  float alpha = 1;
  std::string name;  // in the display tree
};

// How a single line of text is drawn.
struct TextStyle {
  std::string font;
  float size;
  platform::Color colour{1, 1, 1};
};

// Created in the parent (on the stage with none), as newImageRect creates it.
std::shared_ptr<platform::Image> placeImage(platform::Group* parent, const std::string& file, Size size,
                                            const Placement& placement);
std::shared_ptr<platform::Image> placeImage(platform::Group* parent, const Art& art,
                                            const Placement& placement);
// Created in the parent (on the stage with none), as newText creates it.
std::shared_ptr<platform::Text> placeText(platform::Group* parent, const std::string& content,
                                          const TextStyle& style, const Placement& placement);
// Sets where and how an element stands.
void place(platform::DisplayObject& element, const Placement& placement);

// The files of a screen's images, each picked by density, for decoding them ahead.
platform::ImageFiles byDensity(const std::vector<Art>& images);

// A screen's images by what shows them, each file named once with its size as created: its
// builder takes them from here, and the list decoded ahead of a visit is every row that does
// not wait, so that the two cannot differ; the rows that wait are decoded ahead when the
// screen is about to show them. A key can have many rows (the thumbnails of a strip).
template <typename Key>
struct ArtTable {
  std::vector<std::pair<Key, Art>> rows;

  void add(Key key, Art art) { rows.emplace_back(key, std::move(art)); }
  bool has(Key key) const {
    return std::any_of(rows.begin(), rows.end(), [key](const auto& row) { return row.first == key; });
  }
  // The nth row of the key; throws std::out_of_range when there is none.
  const Art& operator()(Key key, std::size_t nth = 0) const {
    for (const auto& [k, art] : rows) {
      if (k == key && nth-- == 0) return art;
    }
    throw std::out_of_range("no such image on this screen");
  }
  platform::ImageFiles files() const { return filesThat(false); }
  platform::ImageFiles waitingFiles() const { return filesThat(true); }

 private:
  platform::ImageFiles filesThat(bool wait) const {
    std::vector<Art> images;
    for (const auto& row : rows) {
      if (row.second.waits == wait) images.push_back(row.second);
    }
    return byDensity(images);
  }
};

}  // namespace velmora
