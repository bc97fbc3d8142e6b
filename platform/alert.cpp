#include "platform/internal.h"
#include "platform/system.h"

namespace platform::alert {
void show(const std::string&, const std::string&, std::vector<std::string>, Callback) {}
bool isShowing() { return false; }
const Shown* current() { return nullptr; }
void press(int) {}
void dismiss() {}
std::size_t count() { return 0; }
}  // namespace platform::alert

namespace platform::detail {
void alertsRender(Renderer&, const Affine&) {}
bool alertsTakeTouch(TouchPhase, float, float) { return false; }
bool alertsTakeBackKey() { return false; }
void alertsShutdown() {}
}  // namespace platform::detail
