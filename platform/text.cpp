#include "platform/internal.h"
#include "platform/render.h"

namespace platform {

struct Text::Cache {};

Text::Text(std::string text, std::string font, float size, bool embossed)
    : text_(std::move(text)), font_(std::move(font)), size_(size), embossed_(embossed) {}
Text::~Text() = default;
float Text::width() const { return 0; }
float Text::height() const { return size_; }
void Text::setText(std::string text) { text_ = std::move(text); }
void Text::setSize(float size) { size_ = size; }
void Text::measure() const {}
void Text::render(Renderer&, const Affine&, float) const {}

std::shared_ptr<Text> newText(Group* parent, const std::string& text, float x, float y, const std::string& font,
                              float size) {
  auto t = std::make_shared<Text>(text, font, size, false);
  t->x = x;
  t->y = y;
  if (parent) parent->insert(t); else stage().insert(t);
  return t;
}
std::shared_ptr<Text> newEmbossedText(Group* parent, const std::string& text, float x, float y,
                                      const std::string& font, float size) {
  auto t = std::make_shared<Text>(text, font, size, true);
  t->x = x;
  t->y = y;
  if (parent) parent->insert(t); else stage().insert(t);
  return t;
}

}  // namespace platform

namespace platform::detail {
void textInit() {}
void textShutdown() {}
}  // namespace platform::detail
