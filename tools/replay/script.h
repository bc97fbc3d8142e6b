#pragma once

// The replay script: one command a line, '#' starts a comment.
//
//   touch PHASE X Y     began | moved | ended | cancelled, at content units X, Y
//   key NAME PHASE      down | up, e.g. "key back down"
//   wait N              N display frames (1/30 s each)
//   screenshot FILE     the current frame as PNG
//   dump FILE           the display tree as JSON

#include <istream>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/input.h"

namespace replay {

// The longest wait one command may ask for: an hour of display frames.
inline constexpr long long kMaxWaitFrames = 30LL * 60 * 60;
// Lines longer than this are refused; only their start is kept while the rest is read past.
inline constexpr std::size_t kMaxLineLength = 4096;
// Reading stops at this many bytes, so that an endless stream (/dev/zero, `yes`) ends as a
// refused script. A script a test or a reviewer writes is a few thousand lines at most, under
// 100 KiB.
inline constexpr std::size_t kMaxScriptBytes = 1 << 20;

struct Command {
  enum class Kind { touch, key, wait, screenshot, dump };
  Kind kind = Kind::wait;
  int line = 0;  // 1-based, for messages
  platform::TouchPhase touchPhase = platform::TouchPhase::began;
  float x = 0, y = 0;
  std::string keyName;
  platform::input::KeyPhase keyPhase = platform::input::KeyPhase::down;
  int frames = 0;
  std::string file;
};

// Reads every command it can; each line it cannot read adds "line N: why" to errors and is
// skipped. An input that cannot be read, or that runs past kMaxScriptBytes, adds an error too.
// Never throws on bad input.
std::vector<Command> parseScript(std::istream& in, std::vector<std::string>& errors);

}  // namespace replay
