#pragma once

// Damaged files, as an interrupted copy, a bad disk or a stray write leaves them, and what
// the program says on its standard error meanwhile.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace velmora::testing {

struct Damage {
  const char* name;
  std::string (*of)(const std::string& whole);
};

inline const Damage damages[] = {
    {"Truncated", [](const std::string& whole) { return whole.substr(0, whole.size() / 2); }},
    {"Zeroed", [](const std::string& whole) { return std::string(whole.size(), '\0'); }},
    {"Emptied", [](const std::string&) { return std::string(); }},
    {"GarbageTail", [](const std::string& whole) { return whole + std::string(700, '\x5a'); }},
    {"HeaderOnly", [](const std::string& whole) { return whole.substr(0, 64); }},
};

// Each case of a table with each damage, as a test's parameter.
template <typename Kind>
struct Damaged {
  Kind kind;
  Damage damage;
};

template <typename Kind>
void PrintTo(const Damaged<Kind>& c, std::ostream* os) {
  *os << c.kind.name << " " << c.damage.name;
}

template <typename Kind, std::size_t N>
std::vector<Damaged<Kind>> everyDamageOf(const Kind (&kinds)[N]) {
  std::vector<Damaged<Kind>> all;
  for (const Kind& kind : kinds) {
    for (const Damage& damage : damages) all.push_back({kind, damage});
  }
  return all;
}

template <typename Kind>
std::string damagedName(const ::testing::TestParamInfo<Damaged<Kind>>& info) {
  return std::string(info.param.kind.name) + info.param.damage.name;
}

inline std::string fileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The file as the damage leaves it.
inline void damageFile(const std::filesystem::path& file, const Damage& damage) {
  const std::string damaged = damage.of(fileBytes(file));
  std::filesystem::remove(file);  // it may be a link to the healthy one
  std::ofstream(file, std::ios::binary) << damaged;
}

// What the program writes on its standard error while `run` runs.
inline std::string stderrOf(const std::function<void()>& run, const std::filesystem::path& file) {
  std::fflush(stderr);
  const int saved = ::dup(2);
  const int to = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(to, 2);
  ::close(to);
  run();
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  return fileBytes(file);
}

}  // namespace velmora::testing
