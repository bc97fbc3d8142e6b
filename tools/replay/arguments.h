#pragma once

// Option values the game's tools read the same way: the replay tool and the monkey.

#include <cstdint>
#include <optional>
#include <string>

namespace replay {

struct WindowSize {
  int width = 0, height = 0;
};

// "960x640": device pixels, each side from 1 to 16384; nothing else.
std::optional<WindowSize> windowSize(const std::string& text);
// Decimal digits alone, for a number from 0 to `most`.
std::optional<std::uint64_t> wholeNumber(const std::string& text, std::uint64_t most);

}  // namespace replay
