/*
 * Creates images and texts, then stands each through the one shared step, place, so they all
 * follow the same rules. The Art rows that builders draw from also give byDensity its list of
 * files to decode ahead.
 */
#include "services/placement.h"

namespace velmora {

std::shared_ptr<platform::Image> placeImage(platform::Group* parent, const std::string& file, Size size,
                                            const Placement& placement) {
  auto image = platform::newImageRect(parent, file, size.width, size.height);
  place(*image, placement);
  return image;
}

std::shared_ptr<platform::Image> placeImage(platform::Group* parent, const Art& art,
                                            const Placement& placement) {
  auto image =
      platform::newImageRect(parent, art.file, art.size.width, art.size.height,
                             art.waits ? platform::PixelsRead::whenWanted : platform::PixelsRead::atLoad);
  place(*image, placement);
  return image;
}

std::shared_ptr<platform::Text> placeText(platform::Group* parent, const std::string& content,
                                          const TextStyle& style, const Placement& placement) {
  auto text = platform::newText(parent, content, placement.x, placement.y, style.font, style.size);
  text->setFillColor(style.colour);
  place(*text, placement);
  return text;
}

void place(platform::DisplayObject& element, const Placement& placement) {
  element.x = placement.x;
  element.y = placement.y;
  // An axis given apart wins over scale: scale 2 with xScale 0.5 gives 0.5 across and 2 down.
  element.xScale = placement.xScale.value_or(placement.scale);
  element.yScale = placement.yScale.value_or(placement.scale);
  // Unset anchors and an empty name keep what the element has. Position, scale and alpha are
  // written even at their defaults, so placing an element again with only x and y brings its alpha
  // back to 1.
  if (placement.anchorX) element.anchorX = *placement.anchorX;
  if (placement.anchorY) element.anchorY = *placement.anchorY;
  element.alpha = placement.alpha;
  if (!placement.name.empty()) element.name = placement.name;
}

platform::ImageFiles byDensity(const std::vector<Art>& images) {
  platform::ImageFiles files;
  // Waiting rows are not left out here; the caller chooses the rows.
  for (const Art& art : images) files.push_back({art.file, platform::FileChoice::byDensity});
  return files;
}

}  // namespace velmora
