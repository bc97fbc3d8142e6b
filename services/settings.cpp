#include "services/settings.h"

#include <cmath>

namespace velmora::settings {
namespace {

constexpr int defaultPieces = 9;
constexpr double defaultMargin = 40;
constexpr double startPlace = 100;

bool flag(const platform::store::Box& box, const char* key) {
  return box.boolean(key).value_or(true);
}

}  // namespace

int numberofpieces(const platform::store::Box& box) {
  const auto n = box.number("numberofpieces");
  if (!n) return defaultPieces;
  for (const int allowed : {9, 12, 16, 20, 24}) {
    if (*n == allowed) return allowed;
  }
  return defaultPieces;
}

bool backhelp(const platform::store::Box& box) {
  return flag(box, "backhelp");
}

bool outline(const platform::store::Box& box) {
  return flag(box, "outline");
}

double margin(const platform::store::Box& box) {
  const auto m = box.number("margin");
  return m && std::isfinite(*m) && *m > 0 ? *m : defaultMargin;
}

double puzzleplace(const platform::store::Box& box) {
  const auto p = box.number("puzzleplace");
  return p && std::isfinite(*p) ? *p : startPlace;
}

bool adsactive3(const platform::store::Box& box) {
  return flag(box, "adsactive3");
}

void storeDefaults() {
  auto box = platform::store::open(boxName);
  box.store("puzzleplace", startPlace);
  box.storeIfAbsent("adsactive3", true);
  box.storeIfAbsent("numberofpieces", static_cast<double>(defaultPieces));
  box.storeIfAbsent("backhelp", true);
  box.storeIfAbsent("outline", true);
  box.storeIfAbsent("margin", defaultMargin);
  // A box that cannot be written stays as the device holds it; the readers cope either way.
  box.save();
}

}  // namespace velmora::settings
