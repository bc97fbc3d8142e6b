#include "platform/scenes.h"

#include "platform/internal.h"

namespace platform::scenes {
namespace {
GroupPtr view_;
}
void registerScene(const std::string&, Constructor) {}
bool isRegistered(const std::string&) { return false; }
void gotoScene(const std::string&, const std::string&) {}
bool isLoaded(const std::string&) { return false; }
bool isChanging() { return false; }
std::string currentName() { return ""; }
GroupPtr currentGroup() { return nullptr; }
const GroupPtr& view() { return view_; }
}  // namespace platform::scenes

namespace platform::detail {
void scenesInit() {}
void scenesShutdown() { platform::scenes::view(); }
}  // namespace platform::detail
