#include "platform/store.h"

namespace platform::store {

Box::Box(std::string name) : name_(std::move(name)) {}
std::optional<Value> Box::retrieve(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}
std::optional<double> Box::number(const std::string&) const { return std::nullopt; }
std::optional<bool> Box::boolean(const std::string&) const { return std::nullopt; }
void Box::store(const std::string& key, Value value) { values_[key] = value; }
void Box::storeIfAbsent(const std::string& key, Value value) { values_.emplace(key, value); }
bool Box::save() const { return false; }
std::map<std::string, Value> Box::parse(const std::string&) { return {}; }
Box open(const std::string& name) { return Box(name); }
std::filesystem::path pathOf(const std::string& name) { return name + ".json"; }

}  // namespace platform::store
