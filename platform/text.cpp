#include <SDL_ttf.h>

#include <cmath>

#include "platform/content.h"
#include "platform/internal.h"
#include "platform/platform.h"
#include "platform/render.h"

namespace platform::detail::fonts {
void init();
void shutdown();
TTF_Font* fontFor(const std::string& font, const std::string& text, int pixels);
}  // namespace platform::detail::fonts

namespace platform {

namespace {
// The emboss highlight: a light copy this far below the text, in content units.
constexpr float embossOffset = 1.0f;
constexpr float embossAlpha = 0.6f;

float devicePixelsPerUnit() {
  if (!platform::initialized()) return 1;
  const float scale = content::scaleX();
  return scale > 0 ? 1.0f / scale : 1.0f;
}
}  // namespace

struct Text::Cache {
  // What the cache was made for.
  std::string text, font;
  float size = 0;
  int pixels = 0;
  // Measured, content units.
  float width = 0, height = 0;
  std::shared_ptr<Texture> texture;
  bool rendered = false;
};

Text::Text(std::string text, std::string font, float size, bool embossed)
    : text_(std::move(text)), font_(std::move(font)), size_(size), embossed_(embossed) {}

Text::~Text() = default;

void Text::setText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  cache_.reset();
}

void Text::setSize(float size) {
  if (size == size_) return;
  size_ = size;
  cache_.reset();
}

void Text::measure() const {
  // Rendered at the device's pixel size so that text stays crisp at every density.
  const int pixels = std::max(1, static_cast<int>(std::lround(size_ * devicePixelsPerUnit())));
  if (cache_ && cache_->pixels == pixels && cache_->text == text_ && cache_->font == font_ &&
      cache_->size == size_)
    return;
  auto cache = std::make_unique<Cache>();
  cache->text = text_;
  cache->font = font_;
  cache->size = size_;
  cache->pixels = pixels;
  const float unitsPerPixel = size_ > 0 ? size_ / static_cast<float>(pixels) : 0;
  TTF_Font* face = detail::fonts::fontFor(font_, text_, pixels);
  if (face) {
    int w = 0, h = 0;
    if (!text_.empty() && TTF_SizeUTF8(face, text_.c_str(), &w, &h) != 0) w = 0;
    cache->width = static_cast<float>(w) * unitsPerPixel;
    cache->height = static_cast<float>(TTF_FontHeight(face)) * unitsPerPixel;
  } else {
    // No font could be opened at all: keep a plausible box so that layouts still work.
    cache->width = 0.5f * size_ * static_cast<float>(text_.size());
    cache->height = 1.2f * size_;
  }
  cache_ = std::move(cache);
}

float Text::width() const {
  measure();
  return cache_->width;
}

float Text::height() const {
  measure();
  return cache_->height;
}

void Text::render(Renderer& renderer, const Affine& toDevice, float inheritedAlpha) const {
  if (!isVisible || text_.empty()) return;
  measure();
  Cache& cache = *cache_;
  if (!cache.rendered || (cache.texture && !cache.texture->sdl())) {
    cache.rendered = true;
    cache.texture.reset();
    if (TTF_Font* face = detail::fonts::fontFor(font_, text_, cache.pixels)) {
      // White glyphs: the fill colour is applied as the draw tint.
      if (SDL_Surface* surface = TTF_RenderUTF8_Blended(face, text_.c_str(), SDL_Color{255, 255, 255, 255})) {
        try {
          cache.texture = Texture::fromSurface(surface, "text:" + text_);
        } catch (const LoadError&) {
          cache.texture.reset();
        }
        SDL_FreeSurface(surface);
      }
    }
  }
  if (!cache.texture) return;
  const auto& texture = *cache.texture;
  const Affine m = drawTransform(toDevice);
  const Point o = localOrigin();
  const float a = inheritedAlpha * alpha;
  const auto tw = static_cast<float>(texture.width()), th = static_cast<float>(texture.height());
  const float unitsPerPixel = size_ / static_cast<float>(cache.pixels);
  const float w = tw * unitsPerPixel, h = th * unitsPerPixel;
  if (embossed_) {
    renderer.drawTexture(texture, 0, 0, tw, th, m, o.x, o.y + embossOffset, w, h, Color{1, 1, 1, tint.a}, a * embossAlpha,
                         blendMode);
  }
  const Color color{fill_.r * tint.r, fill_.g * tint.g, fill_.b * tint.b, fill_.a * tint.a};
  renderer.drawTexture(texture, 0, 0, tw, th, m, o.x, o.y, w, h, color, a, blendMode);
}

namespace {
std::shared_ptr<Text> make(Group* parent, const std::string& text, float x, float y, const std::string& font,
                           float size, bool embossed) {
  auto t = std::make_shared<Text>(text, font, size, embossed);
  t->x = x;
  t->y = y;
  (parent ? *parent : stage()).insert(t);
  return t;
}
}  // namespace

std::shared_ptr<Text> newText(Group* parent, const std::string& text, float x, float y, const std::string& font,
                              float size) {
  return make(parent, text, x, y, font, size, false);
}

std::shared_ptr<Text> newEmbossedText(Group* parent, const std::string& text, float x, float y,
                                      const std::string& font, float size) {
  return make(parent, text, x, y, font, size, true);
}

}  // namespace platform

namespace platform::detail {
void textInit() { fonts::init(); }
void textShutdown() { fonts::shutdown(); }
}  // namespace platform::detail
