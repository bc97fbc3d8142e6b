#include "platform/internal.h"
#include "platform/store.h"

namespace platform::files {
namespace {
std::filesystem::path folder_;
}
void setFolder(const std::filesystem::path& folder) { folder_ = folder; }
std::filesystem::path folder() { return folder_; }
std::optional<std::string> readDocument(const std::string&) { return std::nullopt; }
bool writeDocument(const std::string&, const std::string&) { return false; }
bool writeAtomically(const std::filesystem::path&, const std::string&) { return false; }
}  // namespace platform::files

namespace platform::detail {
void filesInit(const Options& options) { files::setFolder(options.prefsDir); }
}  // namespace platform::detail
