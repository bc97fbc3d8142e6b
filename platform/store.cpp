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

void Box::store(const std::string& key, Value value) {
  // JSON cannot hold NaN or infinity; such a value would make the whole file unreadable.
  if (std::holds_alternative<double>(value) && !std::isfinite(std::get<double>(value))) return;
  values_[key] = value;
}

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
  return files::writeDocument(name_ + ".json", object.dump(2) + "\n");
}

std::map<std::string, Value> Box::parse(const std::string& text) {
  std::map<std::string, Value> values;
  const auto json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded() || !json.is_object()) return values;
  for (const auto& [key, value] : json.items()) {
    if (value.is_boolean()) {
      values.emplace(key, value.get<bool>());
    } else if (value.is_number()) {
      const double number = value.get<double>();
      if (std::isfinite(number)) values.emplace(key, number);
    }
  }
  return values;
}

Box open(const std::string& name) {
  Box box(name);
  const auto text = files::readDocument(name + ".json");
  if (!text) return box;
  for (auto& [key, value] : Box::parse(*text)) box.store(key, value);
  return box;
}

std::filesystem::path pathOf(const std::string& name) {
  if (files::folder().empty()) return {};
  return files::folder() / (name + ".json");
}

}  // namespace platform::store
