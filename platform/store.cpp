#include "platform/store.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace platform::store {

Box::Box(std::string name) : name_(std::move(name)) {}

std::optional<Value> Box::retrieve(const std::string& key) const {
  const auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

std::optional<double> Box::number(const std::string& key) const {
  const auto it = values_.find(key);
  if (it == values_.end() || !std::holds_alternative<double>(it->second)) return std::nullopt;
  return std::get<double>(it->second);
}

std::optional<bool> Box::boolean(const std::string& key) const {
  const auto it = values_.find(key);
  if (it == values_.end() || !std::holds_alternative<bool>(it->second)) return std::nullopt;
  return std::get<bool>(it->second);
}

// A refused number leaves the key with whatever value it had before.
void Box::store(const std::string& key, Value value) {
  // JSON cannot hold NaN or infinity; such a value would make the whole file unreadable.
  if (std::holds_alternative<double>(value) && !std::isfinite(std::get<double>(value))) return;
  values_[key] = value;
}

// Only the key is checked, not the type: a key holding true blocks a default of 5, and number()
// still finds nothing.
void Box::storeIfAbsent(const std::string& key, Value value) {
  if (!values_.contains(key)) store(key, value);
}

bool Box::save() const {
  nlohmann::json object = nlohmann::json::object();
  for (const auto& [key, value] : values_) {
    if (std::holds_alternative<bool>(value)) {
      object[key] = std::get<bool>(value);
    } else {
      object[key] = std::get<double>(value);
    }
  }
  return files::writeDocument(fileName(name_), object.dump(2) + "\n");
}

namespace {

constexpr auto none = std::string::npos;

std::size_t skipSpace(const std::string& text, std::size_t at) {
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r'))
    ++at;
  return at;
}

// One past the closing quote of the string that opens at `at`; none when it never closes.
std::size_t stringEnd(const std::string& text, std::size_t at) {
  for (std::size_t i = at + 1; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '"') {
      return i + 1;
    }
  }
  return none;
}

// The comma or brace that ends the value starting at `at`, outside whatever strings, arrays
// and objects it holds; none when the text ends first.
std::size_t valueEnd(const std::string& text, std::size_t at) {
  int depth = 0;
  for (std::size_t i = at; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      i = stringEnd(text, i);
      if (i == none) return none;
      --i;
    } else if (c == '[' || c == '{') {
      ++depth;
    } else if ((c == '}' || c == ',') && depth == 0) {
      return i;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return none;
}

std::optional<Value> valueOf(const std::string& text, std::size_t from, std::size_t to) {
  from = skipSpace(text, from);  // the end is a comma or a brace, never a space
  if (from == to || text[from] == '"' || text[from] == '[' || text[from] == '{') return std::nullopt;
  const auto json = nlohmann::json::parse(text.begin() + static_cast<std::ptrdiff_t>(from),
                                          text.begin() + static_cast<std::ptrdiff_t>(to), nullptr, false);
  if (json.is_boolean()) return json.get<bool>();
  if (json.is_number() && std::isfinite(json.get<double>())) return json.get<double>();
  return std::nullopt;
}

}  // namespace

// Key by key, so that a value no JSON reader takes (1e400, NaN, a word) loses its own key and
// not the box; the last value of a key counts, as in JSON. The box's shape has to be whole,
// though: one object, closed, each key a string; a file cut short or not the game's opens empty.
std::map<std::string, Value> Box::parse(const std::string& text) {
  std::map<std::string, Value> values;
  std::size_t at = skipSpace(text, text.starts_with("\xEF\xBB\xBF") ? 3 : 0);
  if (at == text.size() || text[at] != '{') return {};
  at = skipSpace(text, at + 1);
  while (at < text.size() && text[at] != '}') {
    if (text[at] != '"') return {};
    const std::size_t keyEnd = stringEnd(text, at);
    if (keyEnd == none) return {};
    const auto key = nlohmann::json::parse(text.substr(at, keyEnd - at), nullptr, false);
    at = skipSpace(text, keyEnd);
    if (at == text.size() || text[at] != ':') return {};
    const std::size_t end = valueEnd(text, at + 1);
    if (end == none) return {};
    if (key.is_string()) {
      if (const auto value = valueOf(text, at + 1, end)) {
        values[key.get<std::string>()] = *value;
      } else {
        values.erase(key.get<std::string>());
      }
    }
    at = skipSpace(text, text[end] == ',' ? end + 1 : end);
  }
  if (at == text.size() || skipSpace(text, at + 1) != text.size()) return {};
  return values;
}

Box open(const std::string& name) {
  Box box(name);
  const auto text = files::readDocument(fileName(name));
  if (!text) return box;
  for (auto& [key, value] : Box::parse(*text)) box.store(key, value);
  return box;
}

std::filesystem::path pathOf(const std::string& name) {
  if (files::folder().empty()) return {};
  return files::folder() / fileName(name);
}

std::string fileName(const std::string& name) {
  return name + ".json";
}

}  // namespace platform::store
