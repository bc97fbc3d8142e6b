#include <gtest/gtest.h>

#include <sstream>

#include "tools/replay/script.h"

using replay::Command;
using replay::parseScript;

namespace {

std::vector<Command> parse(const std::string& text, std::vector<std::string>& errors) {
  std::istringstream in(text);
  return parseScript(in, errors);
}

}  // namespace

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
    EXPECT_EQ(errors[0].rfind("line 2: ", 0), 0u) << errors[0];
    ASSERT_EQ(cmds.size(), 2u) << line;
    EXPECT_EQ(cmds[1].frames, 2);
  }
}

TEST(ReplayScript, OverlongLinesAndBinaryJunkDoNotCrash) {
  std::vector<std::string> errors;
  std::string junk(replay::kMaxLineLength + 10, 'w');
  junk += "\n";
  for (int c = 0; c < 256; ++c) junk.push_back(static_cast<char>(c));
  junk += "\nwait 108000\n";
  const auto cmds = parse(junk, errors);
  EXPECT_GE(errors.size(), 2u);
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(cmds[0].frames, 108000);
}
