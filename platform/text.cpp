/*
 * Measures a line of text and draws it as one white texture coloured by the draw tint. measure()
 * cuts the text into runs and caches the size in content units; render() adds the texture to the
 * same cache, so a text that is only measured is not rasterised. A new text or size drops the
 * cache, and a change in device pixels per unit makes the next measure() start a fresh one.
 */
#include <SDL_ttf.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

#include "platform/content.h"
#include "platform/fonts.h"
#include "platform/internal.h"
#include "platform/platform.h"
#include "platform/render.h"

namespace platform {

namespace {
// The emboss highlight: a light copy this far below the text, in content units.
constexpr float embossOffset = 1.0f;
constexpr float embossAlpha = 0.6f;

// A piece of a line drawn in one direction with one font.
struct Run {
  std::string text;
  // Borrowed from detail::fonts; nothing here closes it.
  TTF_Font* face = nullptr;
  int width = 0;
};

bool strongLeftToRight(unsigned char c) {
  return std::isalnum(c) != 0;
}

// SDL_ttf shapes one direction per call. A right-to-left line with Latin words or numbers
// in it is cut into runs, each shaped on its own, and laid out from the right.
// Returns the runs in drawing order, left to right.
std::vector<Run> runsOf(const std::string& font, const std::string& text, int pixels) {
  // With A and B standing for right-to-left words, "A 12:30 B" gives the pieces "A ", "12:30" and
  // " B", reversed at the end for drawing. The colon stays inside the number because a later digit
  // moves the end past it; the space after the number goes to the next right-to-left piece.
  std::vector<std::string> pieces;
  if (!text.empty() && detail::fonts::isRightToLeft(text)) {
    std::size_t i = 0;
    std::string rtl;
    while (i < text.size()) {
      if (strongLeftToRight(static_cast<unsigned char>(text[i]))) {
        // From this Latin letter or digit to the last one before the next right-to-left letter.
        std::size_t end = i, j = i;
        while (j < text.size() && static_cast<unsigned char>(text[j]) < 0x80) {
          if (strongLeftToRight(static_cast<unsigned char>(text[j]))) end = j + 1;
          ++j;
        }
        if (!rtl.empty()) pieces.push_back(std::move(rtl));
        rtl.clear();
        pieces.push_back(text.substr(i, end - i));
        i = end;
      } else {
        rtl += text[i++];
      }
    }
    if (!rtl.empty()) pieces.push_back(std::move(rtl));
    std::reverse(pieces.begin(), pieces.end());
  } else {
    // An empty text still gives one empty piece, so that it gets a font and measures as one line
    // high.
    pieces.push_back(text);
  }
  std::vector<Run> runs;
  for (auto& piece : pieces) {
    Run run;
    run.face = detail::fonts::fontFor(font, piece, pixels);
    // One piece without a font gives up the whole line; callers take an empty result to mean that
    // no font was found.
    if (!run.face) return {};
    int h = 0;
    if (!piece.empty() && TTF_SizeUTF8(run.face, piece.c_str(), &run.width, &h) != 0) run.width = 0;
    run.text = std::move(piece);
    runs.push_back(std::move(run));
  }
  return runs;
}

// The caller frees the surface; null means that nothing could be rendered.
SDL_Surface* renderRuns(const std::vector<Run>& runs) {
  if (runs.size() == 1)
    return TTF_RenderUTF8_Blended(runs[0].face, runs[0].text.c_str(), SDL_Color{255, 255, 255, 255});
  int width = 0, ascent = 0, descent = 0;
  for (const auto& run : runs) {
    width += run.width;
    ascent = std::max(ascent, TTF_FontAscent(run.face));
    // Descents are negative, so the smallest is the deepest: fonts of 20/-5 and 18/-7 need 20 + 7
    // = 27 rows.
    descent = std::min(descent, TTF_FontDescent(run.face));
  }
  SDL_Surface* line = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, width), std::max(1, ascent - descent), 32,
                                                     SDL_PIXELFORMAT_ARGB8888);
  if (!line) return nullptr;
  SDL_FillRect(line, nullptr, 0);
  int x = 0;
  for (const auto& run : runs) {
    if (SDL_Surface* piece =
            TTF_RenderUTF8_Blended(run.face, run.text.c_str(), SDL_Color{255, 255, 255, 255})) {
      // Copies the glyphs' alpha as it is. Blending over the empty line would darken the white of
      // their soft edges to grey.
      SDL_SetSurfaceBlendMode(piece, SDL_BLENDMODE_NONE);
      // Puts all runs on one baseline: a font of ascent 18 in a line of ascent 20 starts 2 rows
      // down.
      SDL_Rect at{x, ascent - TTF_FontAscent(run.face), piece->w, piece->h};
      SDL_BlitSurface(piece, nullptr, line, &at);
      SDL_FreeSurface(piece);
    }
    x += run.width;
  }
  return line;
}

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
  // Set at the first attempt, even one that fails, so that a failure is not repeated at each
  // frame.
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
  // Undoes the rounding to whole pixels. Size 15 at 1.5 pixels per unit asks for 22.5, rounded to
  // 23; each pixel then counts as 15/23 of a unit, so the text keeps its size in units on every
  // screen.
  const float unitsPerPixel = size_ > 0 ? size_ / static_cast<float>(pixels) : 0;
  const auto runs = runsOf(font_, text_, pixels);
  if (!runs.empty()) {
    int w = 0, ascent = 0, descent = 0;
    for (const auto& run : runs) {
      w += run.width;
      ascent = std::max(ascent, TTF_FontAscent(run.face));
      descent = std::min(descent, TTF_FontDescent(run.face));
    }
    cache->width = static_cast<float>(w) * unitsPerPixel;
    // Several runs take the same height that renderRuns() gives their surface.
    cache->height = static_cast<float>(runs.size() == 1 ? TTF_FontHeight(runs[0].face) : ascent - descent) *
                    unitsPerPixel;
  } else {
    // No font could be opened at all: keep a plausible box so that layouts still work.
    cache->width = 0.5f * size_ * static_cast<float>(text_.size());
    // The width above counts bytes, not letters: "Hi" at size 20 gets a box of 20 by 24.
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
  // A texture whose SDL side was released with its renderer is made again; one that failed to be
  // made is null and is not retried until the cache is replaced.
  if (!cache.rendered || (cache.texture && !cache.texture->sdl())) {
    cache.rendered = true;
    cache.texture.reset();
    // White glyphs: the fill colour is applied as the draw tint.
    const auto runs = runsOf(font_, text_, cache.pixels);
    if (SDL_Surface* surface = runs.empty() ? nullptr : renderRuns(runs)) {
      try {
        cache.texture = Texture::fromSurface(surface, "text:" + text_);
      } catch (const LoadError&) {
        cache.texture.reset();
      }
      SDL_FreeSurface(surface);
    }
  }
  if (!cache.texture) return;
  auto& texture = *cache.texture;
  const Affine m = drawTransform(toDevice);
  const Point o = localOrigin();
  const float a = inheritedAlpha * alpha;
  const auto tw = static_cast<float>(texture.width()), th = static_cast<float>(texture.height());
  const float unitsPerPixel = size_ / static_cast<float>(cache.pixels);
  const float w = tw * unitsPerPixel, h = th * unitsPerPixel;
  // Drawn first, so that the text itself covers all but the lower edge. It ignores the fill colour
  // and keeps only the tint's alpha.
  if (embossed_) {
    renderer.drawTexture(texture, {0, 0, tw, th}, m, {o.x, o.y + embossOffset, w, h},
                         {Color{1, 1, 1, tint.a}, a * embossAlpha, blendMode});
  }
  const Color color{fill_.r * tint.r, fill_.g * tint.g, fill_.b * tint.b, fill_.a * tint.a};
  renderer.drawTexture(texture, {0, 0, tw, th}, m, {o.x, o.y, w, h}, {color, a, blendMode});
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

std::shared_ptr<Text> newText(Group* parent, const std::string& text, float x, float y,
                              const std::string& font, float size) {
  return make(parent, text, x, y, font, size, false);
}

std::shared_ptr<Text> newEmbossedText(Group* parent, const std::string& text, float x, float y,
                                      const std::string& font, float size) {
  return make(parent, text, x, y, font, size, true);
}

}  // namespace platform

namespace platform::detail {
void textInit() {
  fonts::init();
}
void textShutdown() {
  fonts::shutdown();
}
}  // namespace platform::detail
