#pragma once

// The names the game's scenes are registered and asked for by.

#include <string>

namespace velmora::scenenames {

inline constexpr const char* title = "title";
inline constexpr const char* credits = "credits2";
// "puzzle1" .. "puzzle12".
std::string puzzle(int number);

}  // namespace velmora::scenenames
