/*
 * Turns the window's pixel size into a uniform scale, a density suffix and the mapping between
 * content units and pixels. The size lives in two variables that setWindowSize changes; the
 * figures are derived again on each call, so a value kept by a caller goes stale after a resize.
 */
#include "platform/content.h"

#include <algorithm>

#include "platform/internal.h"

namespace platform::content {

namespace {

int gWidth = 960;
int gHeight = 640;

}  // namespace

float pixelsPerUnit(int windowWidth, int windowHeight) {
  if (windowWidth <= 0 || windowHeight <= 0) return 1;
  // The smaller ratio lets the whole area fit: 1920 x 1080 gives min(4, 3.375) = 3.375.
  return std::min(static_cast<float>(windowWidth) / width, static_cast<float>(windowHeight) / height);
}

std::string suffixFor(float ppu) {
  if (ppu >= suffix4xFrom) return "@4x";
  if (ppu >= suffix2xFrom) return "@2x";
  return "";
}

std::string withSuffix(const std::string& file, const std::string& suffix) {
  if (suffix.empty()) return file;
  const auto slash = file.find_last_of('/');
  const auto dot = file.find_last_of('.');
  // A dot before the last slash belongs to a folder name, so the suffix goes at the end.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return file + suffix;
  return file.substr(0, dot) + suffix + file.substr(dot);
}

int windowWidth() {
  return gWidth;
}
int windowHeight() {
  return gHeight;
}

float scaleX() {
  return 1.0f / pixelsPerUnit(gWidth, gHeight);
}
float scaleY() {
  return scaleX();
}

std::string imageSuffix() {
  return suffixFor(pixelsPerUnit(gWidth, gHeight));
}

Affine toDevice() {
  const float s = pixelsPerUnit(gWidth, gHeight);
  // Half the leftover on each side: at 1920 x 1080 the area is 1620 pixels wide, so ox is 150 and
  // oy is 0.
  const float ox = (static_cast<float>(gWidth) - width * s) / 2;
  const float oy = (static_cast<float>(gHeight) - height * s) / 2;
  return {s, 0, 0, s, ox, oy};
}

Point deviceToContent(float px, float py) {
  return toDevice().inverse().apply({px, py});
}

float screenOriginX() {
  return deviceToContent(0, 0).x;
}
float screenOriginY() {
  return deviceToContent(0, 0).y;
}
float actualContentWidth() {
  return static_cast<float>(gWidth) / pixelsPerUnit(gWidth, gHeight);
}
float actualContentHeight() {
  return static_cast<float>(gHeight) / pixelsPerUnit(gWidth, gHeight);
}

}  // namespace platform::content

void platform::detail::setWindowSize(int w, int h) {
  // At least 1 keeps the scale above zero, so toDevice() can be inverted.
  content::gWidth = std::max(1, w);
  content::gHeight = std::max(1, h);
}
