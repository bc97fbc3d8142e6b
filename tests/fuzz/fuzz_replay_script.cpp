// Any bytes as a replay script: the reader never crashes or hangs, and every command it
// returns is well formed.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "tools/replay/script.h"

// Feeds the bytes to the parser as a stream and checks the fields that belong to each returned
// command's kind, aborting on a bad one so that the fuzzer keeps the input. Parse errors are
// collected but not examined, since rejecting a script is a valid outcome.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::vector<std::string> errors;
  const auto commands = replay::parseScript(in, errors);
  for (const auto& command : commands) {
    switch (command.kind) {
      case replay::Command::Kind::touch:
        if (!std::isfinite(command.x) || !std::isfinite(command.y)) std::abort();
        break;
      case replay::Command::Kind::wait:
        // Both ends are allowed: 0 frames passes, and so does exactly kMaxWaitFrames.
        if (command.frames < 0 || command.frames > replay::kMaxWaitFrames) std::abort();
        break;
      case replay::Command::Kind::screenshot:
      case replay::Command::Kind::dump:
        if (command.file.empty()) std::abort();
        break;
      case replay::Command::Kind::key:
        if (command.keyName.empty()) std::abort();
        break;
    }
  }
  return 0;
}
