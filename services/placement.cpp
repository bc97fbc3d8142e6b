/*
 * Creates images and sets how display elements stand; placeImage fixes the created size, then
 * leaves the rest to place.
 */
#include "services/placement.h"

namespace velmora {

std::shared_ptr<platform::Image> placeImage(platform::Group* parent, const std::string& file, Size size,
                                            const Placement& placement) {
  auto image = platform::newImageRect(parent, file, size.width, size.height);
  place(*image, placement);
  return image;
}

void place(platform::DisplayObject& element, const Placement& placement) {
  element.x = placement.x;
  element.y = placement.y;
  // An axis scale replaces the common one, not multiplies it: scale 2 with xScale 0.5 gives 0.5 by
  // 2.
  element.xScale = placement.xScale.value_or(placement.scale);
  element.yScale = placement.yScale.value_or(placement.scale);
  // An anchor left out keeps the element's present one.
  if (placement.anchorX) element.anchorX = *placement.anchorX;
  if (placement.anchorY) element.anchorY = *placement.anchorY;
  element.alpha = placement.alpha;
  if (!placement.name.empty()) element.name = placement.name;
}

}  // namespace velmora
