#include "services/gamefacts.h"

#include "platform/store.h"
#include "services/settings.h"

namespace velmora {

platform::Options platformOptions() {
  platform::Options options;
  options.title = "Velmora";
  options.maker = "Halvenor";
  options.app = "Velmora";
  options.installName = "velmora";
  options.ownFiles = {platform::store::fileName(settings::boxName), ratingFileName};
  // Free fonts of the same spirit. Both faces are wider than the game's own fonts, which the
  // labels' places were made for, so they are drawn narrower.
  options.fontAliases = {
      {"PrintBold", {.family = "Comic Neue", .bold = true, .widthFactor = 0.96f}},
      {"CoolveticaRg-Regular", {.family = "Quicksand", .bold = true, .widthFactor = 0.84f}}};
  options.alertFont = "CoolveticaRg-Regular";
  return options;
}

}  // namespace velmora
