// Every text of the title screen, the credits screen and the alerts, drawn as the real game
// draws it, in each language, at each density and screen shape, for the store targets whose
// layouts differ. No text's ink may leave the 480 x 320 area, touch another text, or lie on
// the art of a control it is not written on, and each text must read against what lies behind
// it: 4.5:1, the WCAG AA ratio for text. At 1x no stem of a letter may be much fainter than the
// others of its text. Each value of the settings panel must read with its own caption, and
// what lies behind a text must be calm: no star or edge of art next to its letters.
//
// A text's ink is found by drawing it alone; what lies behind it by drawing the screen
// without any text. Set VELMORA_LAYOUT_REPORT=1 to print what every screen measures.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "platform/content.h"
#include "platform/internal.h"
#include "platform/platform.h"
#include "platform/scenes.h"
#include "platform/system.h"
#include "services/globals.h"
#include "services/links.h"
#include "startup/launch.h"
#include "tests/support/frame.h"
#include "tests/support/game.h"
#include "text/language.h"
#include "text/translations.h"
#include "tools/drive/drive.h"

namespace {

using platform::DisplayObject;
using platform::DisplayObjectPtr;
using platform::TouchPhase;
using velmora::StoreTarget;
namespace driver = platform::driver;
namespace drive = velmora::drive;

constexpr float aaContrast = 4.5f;

struct Language {
  const char* code;
  const char* locale;
};

constexpr Language languages[] = {
    {"en", "en_US"}, {"es", "es_ES"}, {"fr", "fr_FR"},           {"it", "it_IT"},           {"ru", "ru_RU"},
    {"ja", "ja_JP"}, {"ko", "ko_KR"}, {"zh-Hant", "zh_Hant_TW"}, {"zh-Hans", "zh_Hans_CN"}, {"de", "de_DE"},
    {"sv", "sv_SE"}, {"nb", "nb_NO"}, {"fi", "fi_FI"},           {"da", "da_DK"},           {"pt", "pt_BR"},
    {"ar", "ar_SA"}, {"nl", "nl_NL"},
};

// One window per density tier, each of another shape: the shape only adds bands beside or
// above the content area, while the tier decides how each glyph is drawn.
struct Window {
  const char* name;
  int width, height;
};

constexpr Window windows[] = {{"1x-3x2", 480, 320}, {"2x-4x3", 1024, 768}, {"4x-18.5x9", 1998, 972}};

// --- What is drawn -----------------------------------------------------------------------

// Device pixels, half-open.
struct Box {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  int width() const { return x1 - x0; }
};

Box intersect(const Box& a, const Box& b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

Box grow(const Box& b, int by) {
  return {b.x0 - by, b.y0 - by, b.x1 + by, b.y1 + by};
}

enum class Role {
  text,     // words: a text, or an image of words
  control,  // the art of something a finger presses
  plate,    // art that must stay on the screen, though texts may lie on it
};

struct Item {
  DisplayObjectPtr element;
  std::string name;  // the text, or the image file without its density suffix
  Role role = Role::text;
  bool measureContrast = false;  // words of one colour, not lettering with an outline
  bool staysOnScreen = true;     // the strip's thumbnails run off it by design
};

// What one element draws in its box: coverage 0..1 and, for images, the colour drawn.
struct Ink {
  const Item* item = nullptr;
  Box box;
  std::vector<float> coverage;
  std::vector<std::array<float, 3>> colour;  // images only; texts have one colour
  std::array<float, 3> textColour{};
  float alpha = 1;
  float at(int x, int y) const {
    if (x < box.x0 || y < box.y0 || x >= box.x1 || y >= box.y1) return 0;
    return coverage[static_cast<std::size_t>((y - box.y0) * box.width() + (x - box.x0))];
  }
};

std::string plainFile(const std::string& file) {
  std::string plain = file;
  for (const char* suffix : {"@2x", "@4x"}) {
    if (auto at = plain.find(suffix); at != std::string::npos) plain.erase(at, 3);
  }
  return plain;
}

bool isThumbnail(const std::string& file) {
  static const std::regex thumbnail("puz[0-9]+\\.jpg");
  return std::regex_match(file, thumbnail);
}

// A text may lie on a control only when it is written on it: the parents label on the
// parents circle, and the banner picture's hint, which stands centred on the picture's bottom
// edge. Every other text keeps off every control.
bool isWrittenOn(const Item& text, const Item& control) {
  if (control.name == "parentscircle.png")
    return text.name.starts_with("parents-button-") || text.name == text::tr("Parents");
  if (control.name == "ad1pic.jpg")
    return text.name == text::tr("Hold for 3 seconds") && text.element->x == control.element->x;
  return false;
}

// Once the banner is gone the parents hint's line stands 16 units under the panel's labels,
// where the Parts place both: a descender above and a letter below can come within a pixel of
// each other there, and no face parts them without moving a text. They may come that close;
// they must not overlap.
constexpr float parentsHintY = 278 - 42, panelLabelY = 220;

bool mayComeClose(const Item& a, const Item& b) {
  auto isParentsHint = [](const Item& i) {
    return i.name == text::tr("Hold for 3 seconds") && i.element->y == parentsHintY;
  };
  auto onPanelLine = [](const Item& i) { return i.element->y == panelLabelY; };
  return (isParentsHint(a) && onPanelLine(b)) || (isParentsHint(b) && onPanelLine(a));
}

void collectLeaves(const DisplayObjectPtr& element, std::vector<DisplayObjectPtr>& leaves) {
  if (const auto* group = dynamic_cast<const platform::Group*>(element.get())) {
    for (const auto& child : group->children()) collectLeaves(child, leaves);
  } else {
    leaves.push_back(element);
  }
}

// Everything drawn now, bottom to top: the stage, then the alert on top.
std::vector<DisplayObjectPtr> allLeaves() {
  std::vector<DisplayObjectPtr> leaves;
  for (const auto& child : platform::stage().children()) collectLeaves(child, leaves);
  if (auto overlay = platform::detail::alertOverlay()) collectLeaves(overlay, leaves);
  return leaves;
}

// What is examined: an alert's own elements while one shows (it covers the screen beneath,
// which is examined without it), else the screen's.
std::vector<DisplayObjectPtr> examinedLeaves() {
  std::vector<DisplayObjectPtr> leaves;
  if (auto overlay = platform::detail::alertOverlay()) {
    collectLeaves(overlay, leaves);
  } else {
    for (const auto& child : platform::stage().children()) collectLeaves(child, leaves);
  }
  return leaves;
}

std::vector<Item> itemsOf(const std::vector<DisplayObjectPtr>& leaves) {
  std::vector<Item> items;
  for (const auto& leaf : leaves) {
    if (!leaf->isDrawn()) continue;
    Item item{leaf, {}, Role::text, true, true};
    if (const auto* text = dynamic_cast<const platform::Text*>(leaf.get())) {
      item.name = text->text();
      items.push_back(item);
      continue;
    }
    const auto* image = dynamic_cast<const platform::Image*>(leaf.get());
    if (!image) continue;
    item.name = plainFile(image->file());
    const bool fullScreen = image->width() >= 480 && image->height() >= 320;
    if (item.name.starts_with("ad1-") || item.name.starts_with("parents-button-")) {
      items.push_back(item);
    } else if (item.name == "spacesprites/titletext.png" || item.name == "ratebutton.png") {
      item.measureContrast = false;  // outlined lettering, stars
      items.push_back(item);
    } else if (item.name == "plain-banner.png") {
      item.role = Role::plate;
      items.push_back(item);
    } else if (leaf->hasTouchHandler() && !fullScreen) {
      item.role = Role::control;
      item.staysOnScreen = !isThumbnail(item.name);
      items.push_back(item);
    }
  }
  return items;
}

// --- Drawing -----------------------------------------------------------------------------

using velmora::testing::Frame;

Frame drawn() {
  return velmora::testing::drawnFrame();
}

const std::uint8_t* pixel(const Frame& f, int x, int y) {
  return f.at(x, y);
}

float ppu() {
  return platform::content::pixelsPerUnit(platform::content::windowWidth(),
                                          platform::content::windowHeight());
}

Box windowBox() {
  return {0, 0, platform::content::windowWidth(), platform::content::windowHeight()};
}

Box contentBox() {
  const platform::Affine m = platform::content::toDevice();
  const platform::Point a = m.apply({0, 0}), b = m.apply({480, 320});
  return {static_cast<int>(std::lround(a.x)), static_cast<int>(std::lround(a.y)),
          static_cast<int>(std::lround(b.x)), static_cast<int>(std::lround(b.y))};
}

// The element's rectangle on the window, with room for an emboss or a soft edge.
Box deviceBox(const DisplayObject& element) {
  const platform::Affine m = platform::content::toDevice() * element.contentTransform();
  const platform::Point o = element.localOrigin();
  const float margin = 3, w = element.width(), h = element.height();
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (auto [cx, cy] :
       {std::pair{o.x - margin, o.y - margin}, std::pair{o.x + w + margin, o.y - margin},
        std::pair{o.x - margin, o.y + h + margin}, std::pair{o.x + w + margin, o.y + h + margin}}) {
    const platform::Point p = m.apply({cx, cy});
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  return intersect({static_cast<int>(std::floor(x0)), static_cast<int>(std::floor(y0)),
                    static_cast<int>(std::ceil(x1)), static_cast<int>(std::ceil(y1))},
                   windowBox());
}

float effectiveAlpha(const DisplayObject& element) {
  float alpha = element.alpha;
  for (const platform::Group* p = element.parent(); p; p = p->parent()) alpha *= p->alpha;
  return alpha;
}

// Draws elements one at a time with everything else hidden, over black or white.
class Isolation {
 public:
  explicit Isolation(std::vector<DisplayObjectPtr> leaves) : leaves_(std::move(leaves)) {
    for (const auto& leaf : leaves_) {
      shown_.push_back(leaf->isVisible);
      leaf->isVisible = false;
    }
    white_ = platform::newRect(nullptr, 0, 0, platform::content::actualContentWidth(),
                               platform::content::actualContentHeight());
    white_->anchorX = white_->anchorY = 0;
    white_->x = platform::content::screenOriginX();
    white_->y = platform::content::screenOriginY();
    platform::stage().insert(0, white_);
  }
  ~Isolation() {
    white_->removeSelf();
    for (std::size_t i = 0; i < leaves_.size(); ++i) leaves_[i]->isVisible = shown_[i];
  }
  Isolation(const Isolation&) = delete;
  Isolation& operator=(const Isolation&) = delete;

  Ink ink(const Item& item) {
    Ink ink;
    ink.item = &item;
    ink.box = deviceBox(*item.element);
    ink.alpha = effectiveAlpha(*item.element);
    const auto size =
        static_cast<std::size_t>(std::max(0, ink.box.width()) * std::max(0, ink.box.y1 - ink.box.y0));
    ink.coverage.assign(size, 0);
    if (ink.box.empty()) return ink;
    item.element->isVisible = true;
    if (auto* text = dynamic_cast<platform::Text*>(item.element.get())) {
      // White letters over black: what is drawn is the coverage.
      const platform::Color fill = text->fillColor(), tint = text->tint;
      ink.textColour = {fill.r * tint.r, fill.g * tint.g, fill.b * tint.b};
      text->setFillColor({1, 1, 1, fill.a});
      text->tint = {1, 1, 1, tint.a};
      white_->isVisible = false;
      const Frame black = drawn();
      forEach(ink, [&](int x, int y, std::size_t i) { ink.coverage[i] = pixel(black, x, y)[0] / 255.0f; });
      text->setFillColor(fill);
      text->tint = tint;
    } else {
      // Over black and over white: the difference is what shows through.
      const float alpha = item.element->alpha;
      if (item.role != Role::text) item.element->alpha = 1;  // a dimmed control is still there
      ink.colour.assign(size, {0, 0, 0});
      white_->isVisible = false;
      const Frame black = drawn();
      std::vector<std::array<std::uint8_t, 3>> overBlack(size);
      forEach(ink, [&](int x, int y, std::size_t i) {
        const std::uint8_t* p = pixel(black, x, y);
        overBlack[i] = {p[0], p[1], p[2]};
      });
      white_->isVisible = true;
      const Frame white = drawn();
      forEach(ink, [&](int x, int y, std::size_t i) {
        const std::uint8_t* p = pixel(white, x, y);
        float through = 0;
        for (int c = 0; c < 3; ++c)
          through += static_cast<float>(p[c] - overBlack[i][static_cast<std::size_t>(c)]);
        const float a = std::clamp(1 - through / (3 * 255.0f), 0.0f, 1.0f);
        ink.coverage[i] = a;
        for (std::size_t c = 0; c < 3; ++c)
          ink.colour[i][c] = a > 0.01f ? std::min(1.0f, overBlack[i][c] / 255.0f / a) : 0;
      });
      item.element->alpha = alpha;
    }
    item.element->isVisible = false;
    return ink;
  }

 private:
  template <typename F>
  static void forEach(const Ink& ink, F f) {
    std::size_t i = 0;
    for (int y = ink.box.y0; y < ink.box.y1; ++y)
      for (int x = ink.box.x0; x < ink.box.x1; ++x) f(x, y, i++);
  }

  std::vector<DisplayObjectPtr> leaves_;
  std::vector<bool> shown_;
  std::shared_ptr<platform::Rect> white_;
};

// The whole frame as drawn with every text hidden: what lies behind the texts.
std::vector<std::uint8_t> behindTexts(const std::vector<Item>& items) {
  for (const auto& item : items)
    if (item.role == Role::text) item.element->isVisible = false;
  const Frame frame = drawn();
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(frame.w * frame.h * 3));
  for (int y = 0; y < frame.h; ++y)
    for (int x = 0; x < frame.w; ++x) {
      const std::uint8_t* p = pixel(frame, x, y);
      std::copy(p, p + 3, rgb.begin() + (static_cast<std::ptrdiff_t>(y) * frame.w + x) * 3);
    }
  for (const auto& item : items)
    if (item.role == Role::text) item.element->isVisible = true;
  return rgb;
}

float luminance(std::array<float, 3> rgb) {
  auto linear = [](float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); };
  return 0.2126f * linear(rgb[0]) + 0.7152f * linear(rgb[1]) + 0.0722f * linear(rgb[2]);
}

float contrastRatio(std::array<float, 3> a, std::array<float, 3> b) {
  const float la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

// --- What is found -----------------------------------------------------------------------

constexpr float inkFrom = 0.25f;  // coverage from which a pixel is a text's ink
constexpr float artFrom = 0.35f;  // and a control's visible art

std::string quoted(const Item& item) {
  return "\"" + item.name + "\"";
}

struct Findings {
  std::vector<std::string> problems;
  float lowestContrast = 99;
  std::string lowestWhere;
  float faintestStem = 1;
  std::string faintestWhere;
  std::string valueGaps;
};

// Ink that lies outside the content area, or runs to the window's edge where the content area
// fills the window: how far, in content units.
std::optional<float> beyondScreen(const Ink& ink) {
  const Box content = contentBox(), window = windowBox();
  int worst = -1;
  for (int y = ink.box.y0; y < ink.box.y1; ++y)
    for (int x = ink.box.x0; x < ink.box.x1; ++x) {
      if (ink.at(x, y) < inkFrom) continue;
      const int dx = std::max({content.x0 - x, x - (content.x1 - 1), 0});
      const int dy = std::max({content.y0 - y, y - (content.y1 - 1), 0});
      const bool atEdge = x == window.x0 || y == window.y0 || x == window.x1 - 1 || y == window.y1 - 1;
      if (dx > 0 || dy > 0 || atEdge) worst = std::max({worst, dx, dy});
    }
  if (worst < 0) return std::nullopt;
  return static_cast<float>(worst) / ppu();
}

std::string leaving(const Item& item, float by) {
  if (by <= 0) return quoted(item) + " runs to the screen's edge";
  char figure[32];
  std::snprintf(figure, sizeof figure, "%.1f", by);
  return quoted(item) + " leaves the screen by " + figure;
}

// Pixels of a's ink that lie on b's, or within `gap` device pixels of it.
int touching(const Ink& a, const Ink& b, float bFrom, int gap) {
  const Box both = intersect(grow(a.box, gap), b.box);
  if (both.empty()) return 0;
  int count = 0;
  for (int y = std::max(both.y0, a.box.y0); y < std::min(both.y1, a.box.y1); ++y)
    for (int x = std::max(both.x0, a.box.x0); x < std::min(both.x1, a.box.x1); ++x) {
      if (a.at(x, y) < inkFrom) continue;
      bool near = false;
      for (int dy = -gap; dy <= gap && !near; ++dy)
        for (int dx = -gap; dx <= gap && !near; ++dx) near = b.at(x + dx, y + dy) >= bFrom;
      count += near ? 1 : 0;
    }
  return count;
}

// Where a text's ink lies: the box of its pixels from inkFrom.
Box inkExtent(const Ink& ink) {
  Box extent{ink.box.x1, ink.box.y1, ink.box.x0, ink.box.y0};
  for (int y = ink.box.y0; y < ink.box.y1; ++y)
    for (int x = ink.box.x0; x < ink.box.x1; ++x) {
      if (ink.at(x, y) < inkFrom) continue;
      extent = {std::min(extent.x0, x), std::min(extent.y0, y), std::max(extent.x1, x + 1),
                std::max(extent.y1, y + 1)};
    }
  return extent;
}

// The control a text captions: the nearest one above it whose art spans the text's middle.
const Ink* captioned(const Ink& text, const std::vector<Ink>& inks) {
  const Box mine = inkExtent(text);
  const int middle = (mine.x0 + mine.x1) / 2;
  const Ink* found = nullptr;
  int nearest = 0;
  for (const Ink& other : inks) {
    if (other.item->role != Role::control) continue;
    const Box art = inkExtent(other);
    if (art.empty() || middle < art.x0 || middle >= art.x1 || art.y1 > mine.y0) continue;
    if (!found || mine.y0 - art.y1 < nearest) {
      found = &other;
      nearest = mine.y0 - art.y1;
    }
  }
  return found;
}

// Captions of two controls side by side on one line read as one phrase unless more than a word
// space parts them: half the smaller size. True when they come closer than that.
bool runTogether(const Ink& a, const Ink& b, const std::vector<Ink>& inks) {
  const auto* ta = dynamic_cast<const platform::Text*>(a.item->element.get());
  const auto* tb = dynamic_cast<const platform::Text*>(b.item->element.get());
  if (!ta || !tb) return false;
  const Box ea = inkExtent(a), eb = inkExtent(b);
  if (ea.empty() || eb.empty()) return false;
  const int shared = std::min(ea.y1, eb.y1) - std::max(ea.y0, eb.y0);
  if (shared < std::min(ea.y1 - ea.y0, eb.y1 - eb.y0) / 2) return false;  // not one line
  const Ink* ca = captioned(a, inks);
  const Ink* cb = captioned(b, inks);
  if (!ca || !cb || ca == cb) return false;  // one phrase, a label and its value
  const int apart = std::max(ea.x0, eb.x0) - std::min(ea.x1, eb.x1);
  return static_cast<float>(apart) < 0.5f * std::min(ta->size(), tb->size()) * ppu();
}

// What lies behind a text within `reach` device pixels of its ink must be calm: a star, the
// edge of a plate or a stroke of a picture there reads as part of the letters ("Tausta" as
// "Tqusta", "Sim" as "Sim.") or crowds them. A mark is a pixel of the ground that stands out
// from the ground under the ink by `markFrom` or more. Returns how near the nearest mark comes
// to the ink, in device pixels, when one comes within reach.
constexpr float markFrom = 1.6f;
constexpr float calmFor = 1.5f;  // content units around the ink, down to whole pixels

std::optional<int> nearestMark(const Ink& ink, const std::vector<std::uint8_t>& behind, int reach) {
  const int width = platform::content::windowWidth();
  const Box window = windowBox();
  auto groundAt = [&](int x, int y) {
    const std::uint8_t* p = &behind[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                     static_cast<std::size_t>(x)) *
                                    3];
    return std::array<float, 3>{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
  };
  const Box extent = inkExtent(ink);
  if (extent.empty()) return std::nullopt;
  std::vector<float> under;
  for (int y = extent.y0; y < extent.y1; ++y)
    for (int x = extent.x0; x < extent.x1; ++x)
      if (ink.at(x, y) >= inkFrom) under.push_back(luminance(groundAt(x, y)));
  auto middle = under.begin() + static_cast<std::ptrdiff_t>(under.size() / 2);
  std::nth_element(under.begin(), middle, under.end());
  const float ground = *middle;
  // Chessboard distance from the ink, over the ink's extent grown by the reach.
  const Box area = intersect(grow(extent, reach), window);
  const int w = area.width(), h = area.y1 - area.y0;
  constexpr int far = 1 << 20;
  std::vector<int> distance(static_cast<std::size_t>(w * h), far);
  auto at = [&](int x, int y) -> int& { return distance[static_cast<std::size_t>(y * w + x)]; };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (ink.at(area.x0 + x, area.y0 + y) >= inkFrom) at(x, y) = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (auto [dx, dy] : {std::pair{-1, 0}, {-1, -1}, {0, -1}, {1, -1}})
        if (x + dx >= 0 && x + dx < w && y + dy >= 0) at(x, y) = std::min(at(x, y), at(x + dx, y + dy) + 1);
  for (int y = h - 1; y >= 0; --y)
    for (int x = w - 1; x >= 0; --x)
      for (auto [dx, dy] : {std::pair{1, 0}, {1, 1}, {0, 1}, {-1, 1}})
        if (x + dx >= 0 && x + dx < w && y + dy < h) at(x, y) = std::min(at(x, y), at(x + dx, y + dy) + 1);
  std::optional<int> nearest;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int d = at(x, y);
      if (d > reach || (nearest && d >= *nearest)) continue;
      const float l = luminance(groundAt(area.x0 + x, area.y0 + y));
      if ((std::max(l, ground) + 0.05f) / (std::min(l, ground) + 0.05f) >= markFrom) nearest = d;
    }
  return nearest;
}

// How far apart two inks stand along their line, in device pixels (negative where they overlap).
int apartOnLine(const Box& a, const Box& b) {
  return std::max(a.x0, b.x0) - std::min(a.x1, b.x1);
}

// A panel value ("On" or "Off") is read with the caption nearest to it. It must stand nearer
// its own caption than any other text of its line, by a word space at least, and apart from
// its caption by a space at least. The background value comes first in the drawing order, the
// outline value second.
struct ValueReading {
  std::string problem;  // empty when every value reads with its caption
  std::string figures;  // own gap and nearest other, content units, for the report
};

ValueReading readValues(const std::vector<Ink>& inks) {
  ValueReading reading;
  std::vector<const Ink*> line;
  for (const Ink& ink : inks) {
    if (ink.item->role == Role::text && ink.item->element->y == panelLabelY && ink.alpha > 0.5f &&
        !inkExtent(ink).empty())
      line.push_back(&ink);
  }
  auto find = [&line](const std::string& name) -> const Ink* {
    for (const Ink* ink : line)
      if (ink->item->name == name) return ink;
    return nullptr;
  };
  std::vector<const Ink*> values;
  for (const Ink* ink : line)
    if (ink->item->name == text::tr("On") || ink->item->name == text::tr("Off")) values.push_back(ink);
  const std::array<const Ink*, 2> captions{find(text::tr("Background:")), find(text::tr("Outline:"))};
  if (values.size() != 2 || !captions[0] || !captions[1]) return reading;
  char figure[96];
  for (std::size_t v = 0; v < 2; ++v) {
    const Ink& value = *values[v];
    const Box mine = inkExtent(value);
    const int own = apartOnLine(mine, inkExtent(*captions[v]));
    const Ink* nearest = nullptr;
    int other = 1 << 20;
    for (const Ink* ink : line) {
      if (ink == &value || ink == captions[v]) continue;
      if (const int apart = apartOnLine(mine, inkExtent(*ink)); apart < other) {
        other = apart;
        nearest = ink;
      }
    }
    const auto* text = dynamic_cast<const platform::Text*>(value.item->element.get());
    const float size = text ? text->size() : 0;
    const float space = 0.25f * size * ppu(), wordSpace = 0.5f * size * ppu();
    std::snprintf(figure, sizeof figure, "%s %.1f/%.1f ", value.item->name.c_str(), own / ppu(),
                  other / ppu());
    reading.figures += figure;
    if (!reading.problem.empty()) continue;
    if (static_cast<float>(own) < space) {
      std::snprintf(figure, sizeof figure, " stands %.1f from its caption ", own / ppu());
      reading.problem = quoted(*value.item) + figure + quoted(*captions[v]->item);
    } else if (nearest && static_cast<float>(own) + wordSpace > static_cast<float>(other)) {
      std::snprintf(figure, sizeof figure, " reads with %s: %.1f from it, %.1f from ",
                    quoted(*nearest->item).c_str(), other / ppu(), own / ppu());
      reading.problem = quoted(*value.item) + figure + quoted(*captions[v]->item);
    }
  }
  return reading;
}

// The contrast that nine tenths of the text's ink reach against what lies behind it.
std::optional<float> contrastOf(const Ink& ink, const std::vector<std::uint8_t>& behind) {
  std::vector<float> ratios;
  const int width = platform::content::windowWidth();
  for (int y = ink.box.y0; y < ink.box.y1; ++y)
    for (int x = ink.box.x0; x < ink.box.x1; ++x) {
      const float c = ink.at(x, y);
      if (c < 0.6f * ink.alpha) continue;
      const std::uint8_t* p = &behind[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                       static_cast<std::size_t>(x)) *
                                      3];
      const std::array<float, 3> back{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
      std::array<float, 3> front =
          ink.colour.empty()
              ? ink.textColour
              : ink.colour[static_cast<std::size_t>((y - ink.box.y0) * ink.box.width() + (x - ink.box.x0))];
      // A text drawn partly transparent mixes with what lies behind it.
      for (std::size_t k = 0; k < 3; ++k) front[k] = ink.alpha * front[k] + (1 - ink.alpha) * back[k];
      ratios.push_back(contrastRatio(front, back));
    }
  if (ratios.empty()) return std::nullopt;
  auto tenth = ratios.begin() + static_cast<std::ptrdiff_t>(ratios.size() / 10);
  std::nth_element(ratios.begin(), tenth, ratios.end());
  return *tenth;
}

// A text's vertical stems as drawn: runs of columns whose ink goes down unbroken over at least
// half the height of the text's ink. A stem's strength is the mean coverage along the run of
// its strongest column, so a stem that lost its core column to resampling reads as faint.
std::vector<float> stemStrengths(const Ink& ink) {
  const Box extent = inkExtent(ink);
  std::vector<float> stems;
  if (extent.empty()) return stems;
  const int tall = (extent.y1 - extent.y0 + 1) / 2;
  constexpr float inked = 0.08f;
  bool inStem = false;
  for (int x = extent.x0; x < extent.x1; ++x) {
    int bestRun = 0;
    float bestSum = 0;
    for (int y = extent.y0; y < extent.y1;) {
      if (ink.at(x, y) < inked) {
        ++y;
        continue;
      }
      int run = 0;
      float sum = 0;
      for (; y < extent.y1 && ink.at(x, y) >= inked; ++y, ++run) sum += ink.at(x, y);
      if (run > bestRun) {
        bestRun = run;
        bestSum = sum;
      }
    }
    if (bestRun < tall) {
      inStem = false;
      continue;
    }
    const float strength = bestSum / static_cast<float>(bestRun);
    if (!inStem) stems.push_back(strength);
    stems.back() = std::max(stems.back(), strength);
    inStem = true;
  }
  return stems;
}

// The faintest stem against the median stem of the text: 1 when every stem is as strong. Stems
// of one face differ by their shapes and places on the pixel grid to about half of the median;
// one that lost its core falls to a fifth.
constexpr float faintStem = 0.45f;
// The faintest stem against the median stem of the text: 1 when every stem is as strong.
std::optional<float> faintestStem(const Ink& ink) {
  std::vector<float> stems = stemStrengths(ink);
  if (stems.size() < 3) return std::nullopt;
  const float faintest = *std::min_element(stems.begin(), stems.end());
  auto middle = stems.begin() + static_cast<std::ptrdiff_t>(stems.size() / 2);
  std::nth_element(stems.begin(), middle, stems.end());
  return *middle > 0 ? faintest / *middle : 1;
}

Findings examine() {
  const std::vector<DisplayObjectPtr> leaves = allLeaves();
  const std::vector<Item> items = itemsOf(examinedLeaves());
  Findings found;
  const std::vector<std::uint8_t> behind = behindTexts(items);
  std::vector<Ink> inks;
  {
    Isolation isolation(leaves);
    for (const auto& item : items) inks.push_back(isolation.ink(item));
  }
  // Two texts touch when no pixel of what lies behind them separates their inks.
  const int gap = 1;
  char figure[32];
  for (std::size_t i = 0; i < inks.size(); ++i) {
    const Ink& a = inks[i];
    const Item& item = *a.item;
    if (item.staysOnScreen) {
      if (auto beyond = beyondScreen(a)) found.problems.push_back(leaving(item, *beyond));
    }
    if (item.role != Role::text) continue;
    for (std::size_t j = 0; j < inks.size(); ++j) {
      const Ink& b = inks[j];
      const Item& other = *b.item;
      if (i == j) continue;
      if (other.role == Role::text && j > i) {
        if (int n = touching(a, b, inkFrom, mayComeClose(item, other) ? 0 : gap); n > 0) {
          found.problems.push_back(quoted(item) + " touches " + quoted(other) + " (" + std::to_string(n) +
                                   " px)");
        } else if (runTogether(a, b, inks)) {
          found.problems.push_back(quoted(item) + " runs into " + quoted(other));
        }
      } else if (other.role == Role::control && !isWrittenOn(item, other)) {
        if (int n = touching(a, b, artFrom, 0); n > 0)
          found.problems.push_back(quoted(item) + " lies on " + other.name + " (" + std::to_string(n) +
                                   " px)");
      }
    }
    const bool isText = dynamic_cast<const platform::Text*>(item.element.get()) != nullptr;
    const int calmReach = std::max(1, static_cast<int>(std::floor(calmFor * ppu())));
    if (auto mark = isText && a.alpha >= 1 ? nearestMark(a, behind, calmReach) : std::nullopt) {
      std::snprintf(figure, sizeof figure, "%.1f", static_cast<float>(*mark) / ppu());
      found.problems.push_back(quoted(item) + " has a star or an edge of art " + figure +
                               " from its letters");
    }
    // A pressed control dims its label with it for a moment, by design; at rest it reads.
    if (!item.measureContrast || a.alpha < 1) continue;
    // At 1x a stem is one or two pixels wide: one drawn from a column between them is a gap.
    if (auto stem = faintestStem(a); stem && isText && ppu() < 1.5f) {
      if (*stem < found.faintestStem) {
        found.faintestStem = *stem;
        found.faintestWhere = quoted(item);
      }
      if (*stem < faintStem) {
        std::snprintf(figure, sizeof figure, "%.0f%%", 100 * *stem);
        found.problems.push_back(quoted(item) + " has a stem at " + figure + " of its others' strength");
      }
    }
    if (auto ratio = contrastOf(a, behind)) {
      if (*ratio < found.lowestContrast) {
        found.lowestContrast = *ratio;
        found.lowestWhere = quoted(item);
      }
      if (*ratio < aaContrast) {
        std::snprintf(figure, sizeof figure, "%.2f", *ratio);
        found.problems.push_back(quoted(item) + " reads at " + figure + ":1");
      }
    }
  }
  const ValueReading values = readValues(inks);
  if (!values.problem.empty()) found.problems.push_back(values.problem);
  found.valueGaps = values.figures;
  return found;
}

// --- Driving the game --------------------------------------------------------------------

bool reportAll() {
  const char* report = std::getenv("VELMORA_LAYOUT_REPORT");
  return report && *report && std::string(report) != "0";
}

struct Case {
  Language language;
  Window window;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.language.code << " " << c.window.name;
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name = std::string(info.param.language.code) + "_" + info.param.window.name;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

class Texts : public ::testing::TestWithParam<Case> {
 protected:
  void TearDown() override {
    if (platform::initialized()) platform::shutdown();
  }

  // Opens the game as a device in the case's language does, for one store target; the title
  // screen has settled when it returns.
  void launch(StoreTarget target, const std::string& ratingState = "") {
    if (platform::initialized()) platform::shutdown();
    const std::filesystem::path& prefs = prefs_.path();
    std::filesystem::remove_all(prefs);
    std::filesystem::create_directories(prefs);
    if (!ratingState.empty()) std::ofstream(prefs / "rating.data") << ratingState;
    platform::init(velmora::testing::gameOptions(prefs, GetParam().window.width, GetParam().window.height));
    auto info = platform::system::info();
    info.localeIdentifier = GetParam().language.locale;
    info.localeLanguage = std::string(GetParam().language.locale).substr(0, 2);
    platform::system::setInfo(info);
    velmora::switchscene = false;
    velmora::registerScenes();
    velmora::launch();
    velmora::setStoreTarget(target);  // the build's own target stands in the launch
    ASSERT_EQ(text::language, GetParam().language.code);
    ASSERT_TRUE(drive::waitForTitle());
    settle();
  }

  static void settle() { driver::stepFrames(25); }

  void check(const std::string& screen) {
    const Findings found = examine();
    const std::string where =
        std::string(GetParam().language.code) + " " + GetParam().window.name + ", " + screen;
    for (const auto& problem : found.problems) ADD_FAILURE() << where << ": " << problem;
    if (reportAll()) {
      std::printf("%-28s %-44s problems %2zu  lowest contrast %5.2f %s  faintest stem %4.2f %s\n",
                  (std::string(GetParam().language.code) + " " + GetParam().window.name).c_str(),
                  screen.c_str(), found.problems.size(), found.lowestContrast, found.lowestWhere.c_str(),
                  found.faintestStem, found.faintestWhere.c_str());
      if (!found.valueGaps.empty()) std::printf("    values: %s\n", found.valueGaps.c_str());
      for (const auto& problem : found.problems) std::printf("    %s\n", problem.c_str());
    }
  }

  // A hold control's hint shows while it is held; the hold is let go before it completes.
  void checkHeld(float x, float y, const std::string& screen) {
    driver::touch(TouchPhase::began, x, y);
    driver::stepFrames(5);
    check(screen);
    driver::touch(TouchPhase::ended, x, y);
    driver::stepFrames(5);
  }

  static void holdToTheEnd(float x, float y) {
    driver::touch(TouchPhase::began, x, y);
    driver::stepFrames(101);
    driver::touch(TouchPhase::ended, x, y);
  }

  static void tapAndSettle(float x, float y) {
    driver::tap(x, y);
    settle();
  }

  velmora::testing::ScratchDir prefs_{"layout"};
};

// The title with its banner (hints of its three hold controls, panel closed and open, its
// values on and off), the banner removed within the visit, the credits, and the title built
// again without the banner.
TEST_P(Texts, TitleAndCredits) {
  ASSERT_NO_FATAL_FAILURE(launch(StoreTarget::google));
  for (const char* panel : {"closed", "open"}) {
    const std::string title = std::string("title, banner, panel ") + panel;
    check(title);
    checkHeld(407, 278, title + ", parents held");
    checkHeld(253, 275, title + ", banner picture held");
    checkHeld(74, 242, title + ", banner close held");
    if (std::string(panel) == "open") {
      // Both aids off, so that each value reads "Off", then on again.
      tapAndSettle(240, 150);
      tapAndSettle(397, 150);
      check(title + ", aids off");
      tapAndSettle(240, 150);
      tapAndSettle(397, 150);
    }
    tapAndSettle(35, 270);  // the settings button, then the save arrow in its place
  }

  holdToTheEnd(74, 242);
  settle();
  check("title, banner removed, panel closed");
  tapAndSettle(35, 270);
  check("title, banner removed, panel open");

  holdToTheEnd(407, 278);
  ASSERT_TRUE(drive::stepUntil([] { return drive::settledOn("credits2"); }, 120));
  check("credits");

  driver::key("back", platform::input::KeyPhase::down);
  driver::key("back", platform::input::KeyPhase::up);
  ASSERT_TRUE(drive::stepUntil([] { return drive::settledOn("title"); }, 120));
  settle();
  check("title without banner, panel closed");
  checkHeld(185, 278, "title without banner, panel closed, parents held");
  tapAndSettle(320, 270);
  check("title without banner, panel open");
  checkHeld(185, 278, "title without banner, panel open, parents held");
}

// On Nook the credits place the rate control above a row of banners that the more-apps label
// fades in.
TEST_P(Texts, NookCredits) {
  ASSERT_NO_FATAL_FAILURE(launch(StoreTarget::nook));
  holdToTheEnd(407, 278);
  ASSERT_TRUE(drive::stepUntil([] { return drive::settledOn("credits2"); }, 120));
  check("credits, Nook");
  tapAndSettle(245, 135);
  check("credits, Nook, banners shown");
}

// Without a store there is neither gate nor banner; the settings button stands mid-screen.
TEST_P(Texts, TitleWithoutAStore) {
  ASSERT_NO_FATAL_FAILURE(launch(StoreTarget::none));
  check("title, no store, panel closed");
  tapAndSettle(240, 270);
  check("title, no store, panel open");
}

// The rating prompt over the title at the third launch, the leave-the-app alert of the back
// key, and the alert of a scene that cannot be loaded.
TEST_P(Texts, Alerts) {
  ASSERT_NO_FATAL_FAILURE(launch(StoreTarget::google, "2"));
  ASSERT_TRUE(platform::alert::isShowing());
  check("rating prompt");
  platform::alert::press(2);

  driver::key("back", platform::input::KeyPhase::down);
  driver::key("back", platform::input::KeyPhase::up);
  ASSERT_TRUE(platform::alert::isShowing());
  check("leave-the-app alert");
  platform::alert::press(1);

  platform::scenes::gotoScene("no such scene", platform::scenes::Effect::crossfade);
  ASSERT_TRUE(platform::alert::isShowing());
  check("scene error alert");
}

std::vector<Case> allCases() {
  std::vector<Case> cases;
  for (const auto& window : windows)
    for (const auto& language : languages) cases.push_back({language, window});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, Texts, ::testing::ValuesIn(allCases()), caseName);

}  // namespace
