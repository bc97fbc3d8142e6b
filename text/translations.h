#pragma once

// The message table: message key -> language code -> text, 18 columns per key.

#include <map>
#include <string>
#include <vector>

namespace text {

using Entry = std::map<std::string, std::string>;
using Table = std::map<std::string, Entry>;

// The 18 columns, in table order.
const std::vector<std::string>& languageCodes();
const Table& translations();
// translations()[key][language]; an unknown key or column gives "" (never happens
// for the keys in use: a test checks every key in every column).
const std::string& tr(const std::string& key);

// The key of the credits screen's full-credits line. It names the address where the full
// credits are published, which is a build setting, so the key is made from it.
const std::string& fullCreditsKey();

}  // namespace text
