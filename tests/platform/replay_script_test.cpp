/*
 * Checks how the replay parser turns a text stream into a list of commands and a list of error
 * messages. Most tests pass a string through a small helper; the others hand the parser a stream
 * that never ends or one that cannot be read. Two rules run through them: a bad line costs one
 * message and is skipped while the lines after it still count, and reading stops at a fixed number
 * of bytes, with an error if there was more.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <streambuf>

#include "tools/replay/script.h"

using replay::Command;
using replay::parseScript;

namespace {

std::vector<Command> parse(const std::string& text, std::vector<std::string>& errors) {
  std::istringstream in(text);
  return parseScript(in, errors);
}

}  // namespace

// Eleven lines give nine commands: the comment line and the blank one yield nothing. A trailing
// comment, leading spaces and a carriage return before the newline are all tolerated.
TEST(ReplayScript, ReadsEveryCommand) {
  std::vector<std::string> errors;
  const auto cmds = parse(
      "# a comment line\n"
      "touch began 10 20.5\n"
      "  touch moved -3 1e2   # trailing comment\n"
      "\n"
      "touch ended 0 0\r\n"
      "touch cancelled 1 1\n"
      "key back down\n"
      "key a up\n"
      "wait 30\n"
      "screenshot out/shot.png\n"
      "dump tree.json\n",
      errors);
  // The message after << is evaluated only when the check fails, so front() is not called on an
  // empty vector.
  EXPECT_TRUE(errors.empty()) << errors.front();
  ASSERT_EQ(cmds.size(), 9u);
  EXPECT_EQ(cmds[0].kind, Command::Kind::touch);
  EXPECT_EQ(cmds[0].touchPhase, platform::TouchPhase::began);
  EXPECT_FLOAT_EQ(cmds[0].y, 20.5f);
  EXPECT_EQ(cmds[0].line, 2);
  EXPECT_FLOAT_EQ(cmds[1].x, -3);
  EXPECT_FLOAT_EQ(cmds[1].y, 100);
  EXPECT_EQ(cmds[2].touchPhase, platform::TouchPhase::ended);
  EXPECT_EQ(cmds[3].touchPhase, platform::TouchPhase::cancelled);
  EXPECT_EQ(cmds[4].kind, Command::Kind::key);
  EXPECT_EQ(cmds[4].keyName, "back");
  EXPECT_EQ(cmds[4].keyPhase, platform::input::KeyPhase::down);
  EXPECT_EQ(cmds[5].keyPhase, platform::input::KeyPhase::up);
  EXPECT_EQ(cmds[6].frames, 30);
  EXPECT_EQ(cmds[7].kind, Command::Kind::screenshot);
  EXPECT_EQ(cmds[7].file, "out/shot.png");
  EXPECT_EQ(cmds[8].kind, Command::Kind::dump);
}

TEST(ReplayScript, BadLinesAreReportedWithTheirNumberAndSkipped) {
  // The limit on wait is 108000 frames, an hour at 30 frames a second (30 * 3600), so 108001 is
  // the first count refused. The twenty nines do not fit in 64 bits and must be refused rather
  // than wrapped to a small number.
  const char* bad[] = {
      "tap 1 2",            // unknown command
      "touch began 1",      // too few
      "touch began 1 2 3",  // too many
      "touch pressed 1 2",  // unknown phase
      "touch began x 2",    // not a number
      "touch began 1 nan",  // not finite
      "touch began 1 inf",
      "touch began 1 2abc",
      "key back",  // no phase
      "key back sideways",
      "wait",  // no count
      "wait -1",
      "wait 1.5",
      "wait 99999999999999999999",
      "wait 108001",  // longer than an hour
      "screenshot",
      "dump a b",
  };
  for (const char* line : bad) {
    std::vector<std::string> errors;
    const auto cmds = parse(std::string("wait 1\n") + line + "\nwait 2\n", errors);
    ASSERT_EQ(errors.size(), 1u) << line;
    // With a start position of 0, rfind can match only at the front, so this tests the prefix.
    EXPECT_EQ(errors[0].rfind("line 2: ", 0), 0u) << errors[0];
    ASSERT_EQ(cmds.size(), 2u) << line;
    EXPECT_EQ(cmds[1].frames, 2);
  }
}

TEST(ReplayScript, OverlongLinesAndBinaryJunkDoNotCrash) {
  std::vector<std::string> errors;
  std::string junk(replay::kMaxLineLength + 10, 'w');
  junk += "\n";
  // The 256 byte values include a newline of their own, which splits them into two lines. Hence
  // the check below asks for at least two errors and not an exact number.
  for (int c = 0; c < 256; ++c) junk.push_back(static_cast<char>(c));
  junk += "\nwait 108000\n";
  const auto cmds = parse(junk, errors);
  EXPECT_GE(errors.size(), 2u);
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(cmds[0].frames, 108000);
}

namespace {

// An input that never ends: `pattern` again and again, served a chunk at a time, counted.
class Endless : public std::streambuf {
 public:
  static constexpr std::size_t chunk = 4096;
  // Fills the buffer with exactly 4096 whole repeats, so serving it again and again joins without
  // a seam. For "wait 1\n" that is 7 * 4096 = 28672 bytes.
  explicit Endless(const std::string& pattern) {
    while (buffer_.size() < chunk * pattern.size()) buffer_ += pattern;
  }
  std::size_t served() const { return served_; }

 protected:
  // Called when the reader has used up the buffer; it offers the same buffer again from its start.
  // served_ counts bytes handed out, which may be more than the reader has consumed.
  int_type underflow() override {
    // Far beyond any cap, so that a reader that does not stop fails instead of filling memory.
    if (served_ >= 4 * replay::kMaxScriptBytes) return traits_type::eof();
    served_ += buffer_.size();
    setg(buffer_.data(), buffer_.data(), buffer_.data() + buffer_.size());
    return traits_type::to_int_type(buffer_[0]);
  }

 private:
  std::string buffer_;
  std::size_t served_ = 0;
};

}  // namespace

TEST(ReplayScript, AnEndlessStreamIsReadOnlyUpToTheCap) {
  // /dev/zero, `yes ''` and `yes 'wait 1'`.
  for (const std::string& pattern : {std::string(1, '\0'), std::string("\n"), std::string("wait 1\n")}) {
    Endless source(pattern);
    std::istream in(&source);
    std::vector<std::string> errors;
    const auto cmds = parseScript(in, errors);
    // The buffer that crosses the cap is handed out whole, so up to one buffer beyond it is
    // allowed.
    EXPECT_LE(source.served(), replay::kMaxScriptBytes + Endless::chunk * pattern.size())
        << "read on past the cap";
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.back().find("bytes"), std::string::npos) << errors.back();
    EXPECT_LE(cmds.size(), replay::kMaxScriptBytes / pattern.size());
  }
}

TEST(ReplayScript, AScriptOfExactlyTheCapIsReadWhole) {
  std::string script;
  while (script.size() + 20 < replay::kMaxScriptBytes) script += "wait 1\n";
  // The loop leaves 14 to 20 bytes free. The # and the closing "\nwait 2\n" take 9 of them, and
  // spaces fill the other 5 to 11, so the script ends exactly on the cap.
  script += "#" + std::string(replay::kMaxScriptBytes - script.size() - 9, ' ') + "\nwait 2\n";
  ASSERT_EQ(script.size(), replay::kMaxScriptBytes);
  std::vector<std::string> errors;
  const auto cmds = parse(script, errors);
  EXPECT_TRUE(errors.empty()) << errors.front();
  ASSERT_FALSE(cmds.empty());
  EXPECT_EQ(cmds.back().frames, 2);
  // One byte more brings one error, but the commands read so far are still returned.
  EXPECT_FALSE(parse(script + " ", errors).empty());
  ASSERT_EQ(errors.size(), 1u);
}

TEST(ReplayScript, AnInputThatCannotBeReadIsAnError) {
  std::ifstream folder(std::filesystem::temp_directory_path());
  // Some platforms open a folder as a stream and fail only at the first read. That is the case
  // wanted here, so the test stops if the opening itself fails.
  ASSERT_TRUE(folder.is_open());
  std::vector<std::string> errors;
  EXPECT_TRUE(parseScript(folder, errors).empty());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("cannot be read"), std::string::npos) << errors[0];
}
