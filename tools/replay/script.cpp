/*
 * Turns script text into a list of commands, or into messages saying why it cannot be used. Bytes
 * pass through one reader that enforces the size limit and catches read errors; they are gathered
 * into lines, split into words and matched by the first word. The helpers report failure through
 * their return values, so a bad line costs only itself and the later ones are still checked. Line
 * numbers count blank and refused lines too, so they match the file.
 */
#include "tools/replay/script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace replay {

namespace {

// A '#' opens a comment only at the start of a word: "dump a#b.json # note" gives "dump" and
// "a#b.json". There is no quoting, so a file name cannot contain spaces.
std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> out;
  // isspace is undefined for negative values, which a plain char can hold for non-ASCII bytes. The
  // carriage return of a CRLF line counts as space and drops out.
  const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  for (auto at = line.begin();;) {
    at = std::find_if_not(at, line.end(), space);
    if (at == line.end() || *at == '#') break;  // the rest of the line is a comment
    const auto end = std::find_if(at, line.end(), space);
    out.emplace_back(at, end);
    at = end;
  }
  return out;
}

// from_chars ignores the locale, so the decimal point is a dot everywhere. Comparing p with end
// refuses "12px", and isfinite refuses "inf" and "nan", which from_chars accepts.
bool toFloat(const std::string& s, float& out) {
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, out);
  return ec == std::errc() && p == end && std::isfinite(out);
}

bool toFrames(const std::string& s, int& out) {
  long long v = 0;
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, v);
  // The range is checked in the wide type before narrowing to int: 0 and 108000 pass, 108001 does
  // not.
  if (ec != std::errc() || p != end || v < 0 || v > kMaxWaitFrames) return false;
  out = static_cast<int>(v);
  return true;
}

bool touchPhase(const std::string& s, platform::TouchPhase& out) {
  if (s == "began")
    out = platform::TouchPhase::began;
  else if (s == "moved")
    out = platform::TouchPhase::moved;
  else if (s == "ended")
    out = platform::TouchPhase::ended;
  else if (s == "cancelled")
    out = platform::TouchPhase::cancelled;
  else
    return false;
  return true;
}

bool keyPhase(const std::string& s, platform::input::KeyPhase& out) {
  if (s == "down")
    out = platform::input::KeyPhase::down;
  else if (s == "up")
    out = platform::input::KeyPhase::up;
  else
    return false;
  return true;
}

// Why the words of one line are not a command, or "" with cmd filled in.
std::string read(const std::vector<std::string>& w, Command& cmd) {
  // Needs at least one word; parseScript skips blank and comment-only lines first. On failure cmd
  // may be partly filled, and the caller drops it.
  const std::string& op = w[0];
  if (op == "touch") {
    if (w.size() != 4) return "touch takes PHASE X Y";
    cmd.kind = Command::Kind::touch;
    if (!touchPhase(w[1], cmd.touchPhase)) return "touch phase must be began, moved, ended or cancelled";
    if (!toFloat(w[2], cmd.x) || !toFloat(w[3], cmd.y)) return "touch X and Y must be numbers";
    return "";
  }
  if (op == "key") {
    if (w.size() != 3) return "key takes NAME PHASE";
    cmd.kind = Command::Kind::key;
    cmd.keyName = w[1];
    if (!keyPhase(w[2], cmd.keyPhase)) return "key phase must be down or up";
    return "";
  }
  if (op == "wait") {
    if (w.size() != 2) return "wait takes N";
    cmd.kind = Command::Kind::wait;
    if (!toFrames(w[1], cmd.frames))
      return "wait N must be a whole number from 0 to " + std::to_string(kMaxWaitFrames);
    return "";
  }
  if (op == "screenshot" || op == "dump") {
    if (w.size() != 2) return op + " takes FILE";
    cmd.kind = op == "dump" ? Command::Kind::dump : Command::Kind::screenshot;
    cmd.file = w[1];
    return "";
  }
  return "unknown command \"" + op + "\"";
}

}  // namespace

std::vector<Command> parseScript(std::istream& in, std::vector<std::string>& errors) {
  using traits = std::istream::traits_type;
  // Reading the buffer directly lets its exceptions reach the catch below; the stream's own read
  // functions would normally swallow them and set badbit.
  std::streambuf* source = in.rdbuf();
  bool broken = source == nullptr || in.bad();
  bool endless = false;
  std::size_t bytes = 0;
  auto next = [&]() -> traits::int_type {
    if (broken || endless) return traits::eof();
    try {
      if (bytes == kMaxScriptBytes) {
        // Peeks without consuming, so a script of exactly the limit ends normally and one more
        // byte marks it endless.
        endless = source->sgetc() != traits::eof();
        return traits::eof();
      }
      ++bytes;
      return source->sbumpc();
    } catch (const std::exception&) {  // a file stream's read error
      broken = true;
      return traits::eof();
    }
  };

  std::vector<Command> out;
  std::string line;
  int number = 0;
  for (auto c = next(); c != traits::eof(); c = next()) {
    // The length is checked as the line is read: of a longer one only the start is kept.
    line.clear();
    bool overlong = false;
    for (; c != traits::eof() && c != '\n'; c = next()) {
      if (line.size() < kMaxLineLength) {
        line.push_back(static_cast<char>(c));
      } else {
        overlong = true;
      }
    }
    // A cut line could still pass as a command, as "wait 100" cut to "wait 10" would.
    if (endless) break;  // the line is not whole
    ++number;
    if (overlong) {
      errors.push_back("line " + std::to_string(number) + ": longer than " + std::to_string(kMaxLineLength) +
                       " characters");
      continue;
    }
    const auto w = words(line);
    if (w.empty()) continue;
    Command cmd;
    cmd.line = number;
    if (std::string why = read(w, cmd); !why.empty()) {
      errors.push_back("line " + std::to_string(number) + ": " + why);
      continue;
    }
    out.push_back(std::move(cmd));
  }
  if (endless) {
    // The unfinished line was not counted, hence the + 1.
    errors.push_back("line " + std::to_string(number + 1) + ": the script goes on past " +
                     std::to_string(kMaxScriptBytes) + " bytes, and is read no further");
  }
  // A stream that breaks off (a folder, a failing disk) would read like one that ended.
  if (broken) errors.push_back("the script cannot be read");
  return out;
}

}  // namespace replay
