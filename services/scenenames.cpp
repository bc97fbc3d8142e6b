/*
 * Builds puzzle scene names: 3 gives "puzzle3", with no range check.
 */
#include "services/scenenames.h"

namespace velmora::scenenames {

std::string puzzle(int number) {
  return "puzzle" + std::to_string(number);
}

}  // namespace velmora::scenenames
