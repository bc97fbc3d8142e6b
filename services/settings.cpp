#include "services/settings.h"

#include <algorithm>
#include <cmath>

#include "pieces/pieces.h"

namespace velmora::settings {
namespace {

namespace key {
constexpr const char* numberofpieces = "numberofpieces";
constexpr const char* backhelp = "backhelp";
constexpr const char* outline = "outline";
constexpr const char* margin = "margin";
constexpr const char* puzzleplace = "puzzleplace";
constexpr const char* adsactive3 = "adsactive3";
}  // namespace key

constexpr int defaultPieces = 9;
constexpr double startPlace = 100;

bool flag(const platform::store::Box& box, const char* name) {
  return box.boolean(name).value_or(true);
}

}  // namespace

platform::store::Box open() {
  return platform::store::open(boxName);
}

int numberofpieces(const platform::store::Box& box) {
  const auto n = box.number(key::numberofpieces);
  if (!n) return defaultPieces;
  const auto* found = std::find(std::begin(pieces::counts), std::end(pieces::counts), *n);
  return found != std::end(pieces::counts) ? *found : defaultPieces;
}

bool backhelp(const platform::store::Box& box) {
  return flag(box, key::backhelp);
}

bool outline(const platform::store::Box& box) {
  return flag(box, key::outline);
}

double margin(const platform::store::Box& box) {
  const auto m = box.number(key::margin);
  return m && *m >= minMargin ? *m : defaultMargin;
}

double puzzleplace(const platform::store::Box& box) {
  const auto p = box.number(key::puzzleplace);
  return p && std::isfinite(*p) ? *p : startPlace;
}

bool adsactive3(const platform::store::Box& box) {
  return flag(box, key::adsactive3);
}

void storeNumberofpieces(platform::store::Box& box, int count) {
  box.store(key::numberofpieces, static_cast<double>(count));
}

void storeBackhelp(platform::store::Box& box, bool on) {
  box.store(key::backhelp, on);
}

void storeOutline(platform::store::Box& box, bool on) {
  box.store(key::outline, on);
}

void storeMargin(platform::store::Box& box, double value) {
  box.store(key::margin, value);
}

void storePuzzleplace(platform::store::Box& box, double x) {
  box.store(key::puzzleplace, x);
}

void storeAdsactive3(platform::store::Box& box, bool on) {
  box.store(key::adsactive3, on);
}

void storeDefaults() {
  auto box = open();
  box.store(key::puzzleplace, startPlace);
  // Each key as its reader reads it: a valid value stays as it is, and one the readers would
  // not take is replaced by the default as if absent, rather than kept on the device for good.
  storeAdsactive3(box, adsactive3(box));
  storeNumberofpieces(box, numberofpieces(box));
  storeBackhelp(box, backhelp(box));
  storeOutline(box, outline(box));
  storeMargin(box, margin(box));
  // A box that cannot be written stays as the device holds it; the readers cope either way.
  box.save();
}

}  // namespace velmora::settings
