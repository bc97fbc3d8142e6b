// Alerts: a modal dialog drawn by the platform above the stage, in the style of a phone's
// system dialog: a dimmed backdrop, a rounded white panel, the title, the message and a row
// (or a column) of buttons. The game loop runs on beneath it.

#include <SDL.h>

#include <cmath>

#include "platform/content.h"
#include "platform/fonts.h"
#include "platform/internal.h"
#include "platform/platform.h"
#include "platform/render.h"
#include "platform/system.h"

namespace platform::alert {

namespace {

// Panel measures are in content units. The text column is 270 - 2 * 16 = 238 wide.
constexpr float panelWidth = 270;
constexpr float padding = 16;
constexpr float cornerRadius = 13;
constexpr float titleSize = 17;
constexpr float messageSize = 13;
constexpr float buttonSize = 16;
constexpr float buttonHeight = 42;
// The game names the alerts' font; titles, messages and buttons share it.
const std::string& font() {
  return platform::options().alertFont;
}
constexpr Color ink{0.08f, 0.08f, 0.1f, 1};
constexpr Color messageInk{0.25f, 0.25f, 0.28f, 1};
constexpr Color buttonInk{0.0f, 0.4f, 0.85f, 1};  // 5.4:1 on the white panel
constexpr Color separator{0.82f, 0.82f, 0.85f, 1};
constexpr Color pressedFill{0.9f, 0.9f, 0.92f, 1};

// A rectangle in content units from its top-left corner. All four edges count as inside, so
// touching boxes share an edge.
struct Box {
  float x = 0, y = 0, w = 0, h = 0;
  bool contains(float px, float py) const { return px >= x && px <= x + w && py >= y && py <= y + h; }
};

// One open alert with its drawn form. layout() rebuilds overlay, buttonBoxes and highlights
// together; entry i of both lists belongs to button i + 1. pressed is a number, not an object, so
// it survives a rebuild in the middle of a touch.
struct Alert {
  Shown shown;
  Callback callback;
  // Built on first use, for the window size it was built at.
  GroupPtr overlay;
  int builtWindowWidth = 0, builtWindowHeight = 0;
  std::vector<Box> buttonBoxes;
  std::vector<DisplayObjectPtr> highlights;
  int pressed = 0;  // 1-based button under a touch that began on it
};

// Open alerts as a stack: the last is on top and is the one that takes touches, presses and the
// back key.
std::vector<Alert>& alerts() {
  static std::vector<Alert> list;
  return list;
}

// Inverts the content scale, so 0.5 gives 2 pixels per unit. A scale of zero or less falls back to
// 1 and avoids the division.
float pixelsPerUnit() {
  const float scale = content::scaleX();
  return scale > 0 ? 1.0f / scale : 1.0f;
}

// Builds a throwaway Text for each measurement, and wrap() measures nearly every token, so
// layout() keeps its result between frames.
float measure(const std::string& text, const std::string& font, float size) {
  return Text(text, font, size, false).width();
}

// Chinese and Japanese lines may break between any two characters; Korean breaks at spaces.
bool isWide(char32_t c) {
  // Hangul syllables (U+AC00 to U+D7A3) lie outside these ranges, which is what leaves Korean
  // breaking at spaces.
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF);
}

// Splits a paragraph into pieces that a line may break between, with whether a space came before.
std::vector<std::pair<std::string, bool>> tokens(const std::string& text) {
  std::vector<std::pair<std::string, bool>> out;
  bool space = false;
  std::string word;
  // An empty word leaves the space flag standing, so a run of spaces counts as one and still
  // reaches a wide character after it. "Hi 世界" gives "Hi" without a space, "世" with one, "界"
  // without.
  auto flush = [&] {
    if (word.empty()) return;
    out.emplace_back(word, space);
    space = false;
    word.clear();
  };
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The UTF-8 lead byte tells the length: 0xE4 >> 4 is 14, so three bytes. A stray continuation
    // byte counts as one, so the loop still moves on.
    const std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    const std::string ch = text.substr(i, len);
    i += len;
    if (ch == " ") {
      flush();
      space = true;
      continue;
    }
    // Stays 0, which is not wide, for other lengths: isWide()'s ranges all lie among three-byte
    // characters. E4 B8 96 decodes to 0x4E16.
    char32_t cp = 0;
    // A character cut short at the end of the text is kept as it is, never read past.
    if (len == 3 && ch.size() == 3) {
      cp = ((c & 0x0F) << 12) | ((static_cast<unsigned char>(ch[1]) & 0x3F) << 6) |
           (static_cast<unsigned char>(ch[2]) & 0x3F);
    }
    if (isWide(cp)) {
      flush();
      out.emplace_back(ch, space);
      space = false;
    } else {
      word += ch;
    }
  }
  flush();
  return out;
}

// Fills lines greedily, one paragraph per newline. Blank paragraphs keep their line, so "a\n\nb"
// gives three, and empty text gives one empty line, which is why measureLayout() skips empty
// strings.
std::vector<std::string> wrap(const std::string& text, const std::string& font, float size, float maxWidth) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string line;
    for (const auto& [token, spaceBefore] : tokens(text.substr(start, end - start))) {
      const std::string candidate = line.empty() ? token : line + (spaceBefore ? " " : "") + token;
      // The first token is taken whatever its width, so a word wider than the panel's text column
      // overflows instead of being cut. At a break the space before the token is dropped.
      if (line.empty() || measure(candidate, font, size) <= maxWidth) {
        line = candidate;
      } else {
        lines.push_back(line);
        line = token;
      }
    }
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// Draws the panel at device resolution so its corners stay sharp. Returns null when the surface or
// texture cannot be made; callers then draw plain rectangles.
std::shared_ptr<Texture> roundedPanel(float width, float height, float ppu) {
  const int w = std::max(1, static_cast<int>(std::lround(width * ppu)));
  const int h = std::max(1, static_cast<int>(std::lround(height * ppu)));
  // The clamps below need the radius to fit twice into each side. It does: even without text or
  // buttons the panel is 40 units high, against 2 * 13 = 26.
  const float r = cornerRadius * ppu;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  if (!surface) return nullptr;
  auto* pixels = static_cast<Uint8*>(surface->pixels);
  for (int py = 0; py < h; ++py) {
    for (int px = 0; px < w; ++px) {
      // Distance outside the rounded corner, for an antialiased edge.
      const float cx = std::clamp(px + 0.5f, r, w - r), cy = std::clamp(py + 0.5f, r, h - r);
      const float d = std::hypot(px + 0.5f - cx, py + 0.5f - cy) - r;
      // Half a pixel inside the edge or deeper gives 1, on the edge 0.5, half a pixel outside or
      // further 0.
      const float coverage = std::clamp(0.5f - d, 0.0f, 1.0f);
      // Rows are stepped by pitch, since a surface may pad them beyond w * 4 bytes.
      Uint8* p = pixels + py * surface->pitch + px * 4;
      p[0] = p[1] = p[2] = 255;
      p[3] = static_cast<Uint8>(std::lround(coverage * 255));
    }
  }
  std::shared_ptr<Texture> texture;
  try {
    texture = Texture::fromSurface(surface, "alert-panel");
  } catch (const LoadError&) {
    texture.reset();
  }
  // Reached both after success and after a LoadError, so the surface is freed either way.
  SDL_FreeSurface(surface);
  return texture;
}

std::shared_ptr<Text> addText(Group& group, const std::string& text, float x, float y,
                              const std::string& font, float size, Color color) {
  auto t = std::make_shared<Text>(text, font, size, false);
  t->x = x;
  t->y = y;
  t->setFillColor(color);
  group.insert(t);
  return t;
}

std::shared_ptr<Rect> addRect(Group& group, float x, float y, float w, float h, Color color) {
  auto rect = std::make_shared<Rect>(w, h);
  // Rectangles are placed by their top-left corner, whereas addText() callers pass the middle of a
  // line.
  rect->anchorX = rect->anchorY = 0;
  rect->x = x;
  rect->y = y;
  rect->setFillColor(color);
  group.insert(rect);
  return rect;
}

// Where everything of an alert goes: its wrapped lines, how its buttons stand and the panel's
// size and place.
struct Layout {
  std::vector<std::string> titleLines, messageLines;
  float titleLine = titleSize * 1.3f, messageLine = messageSize * 1.35f;
  bool row = true;  // buttons side by side when they fit, else one above the other
  float buttonsHeight = 0;
  float panelHeight = 0, left = 0, top = 0;
};

Layout measureLayout(const Shown& shown) {
  Layout l;
  const float textWidth = panelWidth - 2 * padding;
  if (!shown.title.empty()) l.titleLines = wrap(shown.title, font(), titleSize, textWidth);
  if (!shown.message.empty()) l.messageLines = wrap(shown.message, font(), messageSize, textWidth);
  const std::size_t n = shown.buttons.size();
  l.row = n <= 2;
  for (const auto& label : shown.buttons) {
    // Each label must leave 12 units of its share free: with two buttons the limit is 270 / 2 - 12
    // = 123. One label that is too long stacks them all; three buttons are stacked already.
    if (n > 0 && measure(label, font(), buttonSize) > panelWidth / static_cast<float>(n) - 12) l.row = false;
  }
  l.buttonsHeight = n == 0 ? 0 : l.row ? buttonHeight : buttonHeight * static_cast<float>(n);
  const float textHeight = static_cast<float>(l.titleLines.size()) * l.titleLine +
                           (l.titleLines.empty() || l.messageLines.empty() ? 0 : 4) +
                           static_cast<float>(l.messageLines.size()) * l.messageLine;
  l.panelHeight = padding + 4 + textHeight + padding + 4 + l.buttonsHeight;
  l.left = content::width / 2 - panelWidth / 2;
  l.top = content::height / 2 - l.panelHeight / 2;
  return l;
}

void addTexts(Group& g, const Layout& l) {
  float y = l.top + padding + 4;
  for (const auto& line : l.titleLines) {
    addText(g, line, content::width / 2, y + l.titleLine / 2, font(), titleSize, ink);
    y += l.titleLine;
  }
  if (!l.titleLines.empty() && !l.messageLines.empty()) y += 4;
  for (const auto& line : l.messageLines) {
    addText(g, line, content::width / 2, y + l.messageLine / 2, font(), messageSize, messageInk);
    y += l.messageLine;
  }
}

// The pressed shade is cut from the panel's own shape, so it keeps the rounded corners.
DisplayObjectPtr addPressedShade(Group& g, const Layout& l, const std::shared_ptr<Texture>& texture,
                                 const Box& box) {
  if (!texture) return addRect(g, box.x, box.y + 0.6f, box.w, box.h - 0.6f, pressedFill);
  // Taken from the texture's real size, which was rounded to whole pixels. At 2 pixels per unit,
  // the right one of two buttons reads from x 135 * 2 = 270, 270 wide.
  const float sx = static_cast<float>(texture->width()) / panelWidth;
  const float sy = static_cast<float>(texture->height()) / l.panelHeight;
  auto shade = std::make_shared<Image>(texture, (box.x - l.left) * sx, (box.y + 0.6f - l.top) * sy,
                                       box.w * sx, (box.h - 0.6f) * sy, box.w, box.h - 0.6f);
  shade->anchorX = shade->anchorY = 0;
  shade->x = box.x;
  shade->y = box.y + 0.6f;
  // The texture is white, so the tint alone sets the shade's colour.
  shade->tint = pressedFill;
  g.insert(shade);
  return shade;
}

void addButtons(Alert& alert, Group& g, const Layout& l, const std::shared_ptr<Texture>& texture) {
  const auto& shown = alert.shown;
  const std::size_t n = shown.buttons.size();
  // Right-to-left alerts put the first button on the right.
  const bool rtl = platform::detail::fonts::isRightToLeft(shown.title + shown.message);
  const float buttonsTop = l.top + l.panelHeight - l.buttonsHeight;
  std::vector<std::shared_ptr<Rect>> lines;
  if (n > 0) lines.push_back(addRect(g, l.left, buttonsTop, panelWidth, 0.6f, separator));
  for (std::size_t i = 0; i < n; ++i) {
    Box box;
    if (l.row) {
      const float w = panelWidth / static_cast<float>(n);
      // Only the place is mirrored: with two buttons, button 1 goes to slot 1 on the right but
      // keeps its number. Stacked buttons keep their order in either direction.
      const std::size_t slot = rtl ? n - 1 - i : i;
      box = {l.left + w * static_cast<float>(slot), buttonsTop, w, buttonHeight};
      if (slot > 0) lines.push_back(addRect(g, box.x, buttonsTop, 0.6f, buttonHeight, separator));
    } else {
      box = {l.left, buttonsTop + buttonHeight * static_cast<float>(i), panelWidth, buttonHeight};
      if (i > 0) lines.push_back(addRect(g, l.left, box.y, panelWidth, 0.6f, separator));
    }
    // Inserted before the label, so the text is drawn over the shade.
    DisplayObjectPtr highlight = addPressedShade(g, l, texture, box);
    highlight->isVisible = false;
    alert.highlights.push_back(highlight);
    alert.buttonBoxes.push_back(box);
    addText(g, shown.buttons[i], box.x + box.w / 2, box.y + box.h / 2, font(), buttonSize, buttonInk);
  }
  for (const auto& line : lines) line->toFront();  // above the pressed shades
}

// Built again only when the window's size has changed since it was last built.
void layout(Alert& alert) {
  const float ppu = pixelsPerUnit();
  const int windowWidth = content::windowWidth(), windowHeight = content::windowHeight();
  // The shown text is not compared, so changing it would also need the overlay reset.
  if (alert.overlay && alert.builtWindowWidth == windowWidth && alert.builtWindowHeight == windowHeight)
    return;
  alert.builtWindowWidth = windowWidth;
  alert.builtWindowHeight = windowHeight;
  // A fresh group replaces the old one, so an overlay pointer taken before a resize no longer
  // shows what is drawn. Insertion order is drawing order: backdrop, panel, texts, buttons.
  alert.overlay = std::make_shared<Group>();
  alert.overlay->name = "alert";
  alert.buttonBoxes.clear();
  alert.highlights.clear();
  Group& g = *alert.overlay;

  // The backdrop dims the whole screen, letterbox bands included.
  addRect(g, content::screenOriginX(), content::screenOriginY(), content::actualContentWidth(),
          content::actualContentHeight(), Color{0, 0, 0, 0.4f});

  const Layout l = measureLayout(alert.shown);
  const auto texture = roundedPanel(panelWidth, l.panelHeight, ppu);
  if (texture) {
    auto panel = std::make_shared<Image>(texture, 0.f, 0.f, static_cast<float>(texture->width()),
                                         static_cast<float>(texture->height()), panelWidth, l.panelHeight);
    panel->x = content::width / 2;
    panel->y = content::height / 2;
    g.insert(panel);
  } else {
    addRect(g, l.left, l.top, panelWidth, l.panelHeight, Color{1, 1, 1, 1});
  }
  addTexts(g, l);
  addButtons(alert, g, l, texture);
}

// Lays out first, because a touch can come before the first render or after a resize. Returns the
// button's number from 1, or 0 for none; on a shared edge the lower number wins.
int buttonAt(Alert& alert, float x, float y) {
  layout(alert);
  for (std::size_t i = 0; i < alert.buttonBoxes.size(); ++i) {
    if (alert.buttonBoxes[i].contains(x, y)) return static_cast<int>(i) + 1;
  }
  return 0;
}

// Button 0 hides every shade, since i + 1 is never 0.
void showPressed(Alert& alert, int button) {
  for (std::size_t i = 0; i < alert.highlights.size(); ++i)
    alert.highlights[i]->isVisible = static_cast<int>(i) + 1 == button;
}

void close(int buttonIndex) {
  auto& list = alerts();
  if (list.empty()) return;
  // Moved out before pop_back() destroys the alert that holds it.
  Callback callback = std::move(list.back().callback);
  list.pop_back();
  // The callback may show another alert; the closed one is already gone.
  if (callback) callback(buttonIndex);
}

}  // namespace

// Puts the alert on top of those already open; nothing is measured until it is drawn or touched.
// Buttons after the third are dropped. Without buttons, only dismiss() or the back key can close
// it.
void show(const std::string& title, const std::string& message, std::vector<std::string> buttons,
          Callback callback) {
  if (buttons.size() > 3) buttons.resize(3);
  Alert alert;
  alert.shown = {title, message, std::move(buttons)};
  alert.callback = std::move(callback);
  alerts().push_back(std::move(alert));
}

bool isShowing() {
  return !alerts().empty();
}
// Points into the stack's vector, so it must not be kept across a show() or a close.
const Shown* current() {
  return alerts().empty() ? nullptr : &alerts().back().shown;
}

// Closes the top alert as a tap would. Numbers outside 1 to n are ignored, 0 included; dismiss()
// is the way to close without a button.
void press(int buttonIndex) {
  if (alerts().empty()) return;
  const auto n = static_cast<int>(alerts().back().shown.buttons.size());
  if (buttonIndex < 1 || buttonIndex > n) return;
  close(buttonIndex);
}

void dismiss() {
  // The callback gets 0, which no button has. With no alert open, close() does nothing.
  close(0);
}
std::size_t count() {
  return alerts().size();
}

std::optional<Bounds> buttonBounds(int buttonIndex) {
  if (alerts().empty()) return std::nullopt;
  Alert& top = alerts().back();
  // Boxes exist only after a layout, so this works before the first frame too.
  layout(top);
  if (buttonIndex < 1 || buttonIndex > static_cast<int>(top.buttonBoxes.size())) return std::nullopt;
  const Box& box = top.buttonBoxes[static_cast<std::size_t>(buttonIndex) - 1];
  return Bounds{box.x, box.y, box.w, box.h};
}

}  // namespace platform::alert

namespace platform::detail {

void alertsRender(Renderer& renderer, const Affine& toDevice) {
  // Drawn from the oldest up, each with its own backdrop, so the stage gets darker with every
  // alert open.
  for (auto& alert : platform::alert::alerts()) {
    platform::alert::layout(alert);
    alert.overlay->render(renderer, toDevice, 1);
  }
}

// Returns true whenever an alert is open, even for touches beside the panel, so the caller can
// keep them from the game.
bool alertsTakeTouch(TouchPhase phase, float x, float y) {
  using namespace platform::alert;
  if (alerts().empty()) return false;
  Alert& top = alerts().back();
  const int under = buttonAt(top, x, y);
  switch (phase) {
    case TouchPhase::began:
      top.pressed = under;
      showPressed(top, under);
      break;
    // Sliding off the button hides its shade and sliding back shows it again; a touch that began
    // elsewhere lights nothing.
    case TouchPhase::moved: showPressed(top, under == top.pressed ? under : 0); break;
    case TouchPhase::ended: {
      // Copied and cleared first: close() destroys the alert behind top, and its callback may
      // change the stack, so top is not used after that.
      const int pressed = top.pressed;
      top.pressed = 0;
      showPressed(top, 0);
      if (pressed != 0 && under == pressed) close(pressed);
      break;
    }
    case TouchPhase::cancelled:
      top.pressed = 0;
      showPressed(top, 0);
      break;
  }
  return true;
}

// Closes just the top alert, with 0 for its callback; false means none was open.
bool alertsTakeBackKey() {
  if (platform::alert::alerts().empty()) return false;
  platform::alert::dismiss();
  return true;
}

GroupPtr alertOverlay() {
  auto& list = platform::alert::alerts();
  if (list.empty()) return nullptr;
  // Laid out before returning, so the group is there even if the alert has not been drawn yet.
  platform::alert::layout(list.back());
  return list.back().overlay;
}

void alertsShutdown() {
  // Callbacks are dropped unrun: nothing of the game should run while the platform stops.
  auto list = std::move(platform::alert::alerts());
  // The alerts themselves die with the local list at the end of the function, when the shared
  // stack is already empty.
  platform::alert::alerts().clear();
}

}  // namespace platform::detail
