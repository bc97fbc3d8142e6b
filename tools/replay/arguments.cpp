/*
 * Turns option text into checked numbers, giving nullopt for whatever does not fit entirely; the
 * window size is split at its first x and both halves go through the number check.
 */
#include "tools/replay/arguments.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace replay {

std::optional<std::uint64_t> wholeNumber(const std::string& text, std::uint64_t most) {
  // from_chars alone would take a leading minus sign and stop quietly at the first letter.
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
    return std::nullopt;
  std::uint64_t n = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  // Digits too many for 64 bits end here through error, before the limit is compared.
  if (error != std::errc{} || n > most) return std::nullopt;
  return n;
}

std::optional<WindowSize> windowSize(const std::string& text) {
  constexpr std::uint64_t largest = 16384;
  const auto x = text.find('x');
  if (x == std::string::npos) return std::nullopt;
  // In "960x640x2" the second half is "640x2", which fails on its letter.
  const auto w = wholeNumber(text.substr(0, x), largest), h = wholeNumber(text.substr(x + 1), largest);
  if (!w || !h || *w < 1 || *h < 1) return std::nullopt;
  return WindowSize{static_cast<int>(*w), static_cast<int>(*h)};
}

}  // namespace replay
