#include "services/globals.h"

#include <string_view>

#include "buildconfig.h"

namespace velmora {
namespace {
constexpr bool built(std::string_view target) {
  return std::string_view(VELMORA_STORE_TARGET) == target;
}
}  // namespace

bool switchscene = false;
// Start-up sets the switches again; holding the build's target from the first moment keeps
// the one-switch rule true for code that runs without start-up (tests of single screens).
bool googleapp = built("google"), appleapp = built("apple"), amazonapp = built("amazon"),
     samsungapp = built("samsung"), nookapp = built("nook"), windowsapp = built("windows"),
     otherapp = built("none");
float textfactor = 5;

}  // namespace velmora
