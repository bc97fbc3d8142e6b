// The puzzle settings panel: piece count, the faint picture and the outlines on the board.

#include <array>
#include <map>
#include <string>

#include "pieces/pieces.h"
#include "platform/input.h"
#include "services/globals.h"
#include "services/settings.h"
#include "text/language.h"
#include "text/textutil.h"
#include "text/translations.h"
#include "title/scene.h"

namespace title {

using platform::DisplayObjectPtr;
using platform::TouchEvent;
using platform::TouchPhase;

namespace {

// Builds the panel's controls hidden, apart from the settings button and its label, then runs them
// through touch handlers that share one path: a touch goes to panelTouch, a release goes on to
// act, and act opens the panel, closes it or changes one setting. Opening and closing are
// cross-fades between the strip and the panel in the same screen. The scene holds the current
// values, and each change is copied to its box at once, while closing calls save(). The scene's
// settings must be read before buildPanel, which makes texts from them, and armPanel needs the
// elements buildPanel makes.
constexpr platform::Color white{1, 1, 1};
constexpr platform::Color cream{0.98f, 0.945f, 0.867f};
constexpr float labelY = 220;

// x and font size of the six panel labels, by language.
struct LabelPlace {
  float x, size;
};
// The table rows fill these by position, so reordering the members would silently move labels. In
// the Arabic row each value stands left of its label (210 against 260, 366 against 415), for
// right-to-left reading.
struct PanelLayout {
  LabelPlace count, pieces, backgroundLabel, backgroundValue, outlineLabel, outlineValue;
};

const PanelLayout& panelLayout(const std::string& language) {
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid.
  static const std::map<std::string, PanelLayout> layouts = {
      {"en", {{38, 22}, {68, 22}, {224, 22}, {298, 22}, {376, 22}, {430, 22}}},
      {"es", {{38, 20}, {68, 20}, {200, 20}, {270, 20}, {361, 20}, {441, 20}}},
      {"fr", {{38, 22}, {68, 22}, {224, 22}, {285, 22}, {376, 22}, {450, 22}}},
      {"it", {{38, 20}, {68, 20}, {200, 20}, {280, 20}, {361, 20}, {428, 20}}},
      {"ru", {{20, 22}, {43, 22}, {214, 22}, {276, 22}, {368, 22}, {450, 22}}},
      {"ja", {{38, 22}, {68, 22}, {224, 22}, {278, 22}, {376, 16}, {450, 22}}},
      {"ko", {{38, 22}, {68, 22}, {224, 22}, {278, 22}, {376, 22}, {428, 22}}},
      {"zh-Hant", {{38, 22}, {68, 22}, {224, 22}, {278, 22}, {376, 22}, {450, 22}}},
      {"zh-Hans", {{38, 22}, {68, 22}, {224, 22}, {278, 22}, {376, 22}, {450, 22}}},
      {"de", {{38, 22}, {68, 22}, {224, 22}, {314, 22}, {376, 22}, {450, 22}}},
      {"sv", {{38, 22}, {68, 22}, {224, 22}, {314, 22}, {376, 22}, {450, 22}}},
      {"nb", {{38, 22}, {68, 22}, {224, 22}, {286, 22}, {376, 22}, {425, 22}}},
      {"fi", {{38, 20}, {68, 20}, {190, 20}, {268, 20}, {358, 20}, {433, 20}}},
      {"da", {{38, 22}, {68, 22}, {224, 22}, {314, 22}, {376, 22}, {450, 22}}},
      {"pt", {{38, 20}, {68, 20}, {200, 20}, {270, 20}, {361, 20}, {440, 20}}},
      {"ar", {{38, 22}, {73, 18}, {260, 18}, {210, 18}, {415, 18}, {366, 18}}},
      {"nl", {{38, 22}, {68, 22}, {224, 22}, {304, 22}, {376, 22}, {450, 22}}},
  };
  auto found = layouts.find(language);
  // A language without a row gets the English places, so the "en" row must stay: at() throws
  // without it.
  return found != layouts.end() ? found->second : layouts.at("en");
}

std::shared_ptr<platform::Text> panelLabel(const std::string& content, LabelPlace place, bool leftAligned) {
  auto label = platform::newText(nullptr, content, place.x, labelY, "CoolveticaRg-Regular", place.size);
  label->setFillColor(cream);
  // Left-aligned labels keep their start when the text changes length, so a longer piece count
  // grows to the right.
  if (leftAligned) label->anchorX = 0;
  label->alpha = 0;
  return label;
}

const std::string& onOff(bool on) {
  return text::tr(on ? "On" : "Off");
}

// The index serves both pieces::counts and countOverlays, so the two must keep the same order, and
// counts may not outgrow the five overlay slots. A count that is not in the list is treated as the
// first one.
std::size_t countIndex(int count) {
  for (std::size_t i = 0; i < pieces::counts.size(); ++i) {
    if (pieces::counts[i] == count) return i;
  }
  return 0;
}

// The elements that show while the panel is open, faded together.
std::vector<DisplayObjectPtr> panelElements(TitleScene& scene) {
  // Only the current count's overlay is listed, so the others stay at 0. The list is made afresh
  // on each call: closing fades out the overlay chosen last, not the one the panel opened with.
  // The background and outline pictures are left out because their alpha depends on their
  // settings.
  return {scene.saveLabel,
          scene.outlineValue,
          scene.backgroundValue,
          scene.countTile.element,
          scene.backgroundTile.element,
          scene.outlineTile.element,
          scene.piecesLabel,
          scene.countText,
          scene.backgroundLabel,
          scene.outlineLabel,
          scene.saveArrow.element,
          scene.countOverlays[countIndex(scene.pieceCount)]};
}

std::vector<DisplayObjectPtr> stripElements(TitleScene& scene) {
  std::vector<DisplayObjectPtr> elements;
  for (auto& thumbnail : scene.thumbnails) elements.push_back(thumbnail.element);
  elements.push_back(scene.settingsButton.element);
  elements.push_back(scene.settingsLabel);
  return elements;
}

// Declared ahead because the calls form a ring: closePanel sets a handler that leads through
// panelTouch and act back to openPanel.
void openPanel(TitleScene& scene, const std::weak_ptr<TitleScene>& weak);
void closePanel(TitleScene& scene, const std::weak_ptr<TitleScene>& weak);

void stepPieceCount(TitleScene& scene) {
  const std::size_t old = countIndex(scene.pieceCount);
  // Wraps after the last count: with five counts, index 4 gives (4 + 1) % 5 = 0.
  const std::size_t next = (old + 1) % pieces::counts.size();
  // setAlpha also cancels a running fade. A tap during the opening fade would otherwise leave the
  // old overlay still rising to 1 beneath the new one.
  scene.setAlpha(scene.countOverlays[old], 0);
  scene.setAlpha(scene.countOverlays[next], 1);
  scene.pieceCount = pieces::counts[next];
  scene.countText->setText(std::to_string(scene.pieceCount));
  velmora::settings::storeNumberofpieces(scene.box, scene.pieceCount);
}

void toggleBackhelp(TitleScene& scene) {
  scene.backhelp = !scene.backhelp;
  // The 0.3 must match the fade target in openPanel, or the picture would look different after the
  // panel is reopened.
  scene.setAlpha(scene.backgroundTilePicture, scene.backhelp ? 0.3f : 0);
  scene.backgroundValue->setText(onOff(scene.backhelp));
  velmora::settings::storeBackhelp(scene.box, scene.backhelp);
}

void toggleOutline(TitleScene& scene) {
  scene.outline = !scene.outline;
  scene.outlineValue->setText(onOff(scene.outline));
  scene.setAlpha(scene.outlineTilePicture, scene.outline ? 1.0f : 0);
  velmora::settings::storeOutline(scene.box, scene.outline);
}

enum class Control { settingsButton, saveArrow, countTile, backgroundTile, outlineTile };

Press& pressOf(TitleScene& scene, Control control) {
  switch (control) {
    case Control::settingsButton: return scene.settingsButton;
    case Control::saveArrow: return scene.saveArrow;
    case Control::countTile: return scene.countTile;
    case Control::backgroundTile: return scene.backgroundTile;
    case Control::outlineTile: return scene.outlineTile;
  }
  // Reached only by a value outside the enum, since the switch covers each named control.
  return scene.settingsButton;
}

void act(TitleScene& scene, const std::weak_ptr<TitleScene>& weak, Control control) {
  switch (control) {
    case Control::settingsButton: openPanel(scene, weak); break;
    case Control::saveArrow: closePanel(scene, weak); break;
    // The tiles change nothing once the panel is closing, where no one would see it.
    case Control::countTile:
      if (scene.panelOpen) stepPieceCount(scene);
      break;
    case Control::backgroundTile:
      if (scene.panelOpen) toggleBackhelp(scene);
      break;
    case Control::outlineTile:
      if (scene.panelOpen) toggleOutline(scene);
      break;
  }
}

// These controls test no bounds: a press acts wherever it is released, and a release that
// reaches them after a touch began elsewhere acts too.
bool panelTouch(const std::weak_ptr<TitleScene>& weak, Control control, const TouchEvent& event) {
  auto scene = weak.lock();
  if (!scene || scene->tornDown) return false;
  Press& press = pressOf(*scene, control);
  // Only the two controls that swap the panel and the strip dim under the finger; the tiles show a
  // press by their changed setting.
  const bool dims = control == Control::settingsButton || control == Control::saveArrow;
  if (event.phase == TouchPhase::began) {
    press.active = true;
    // Focus keeps the rest of this touch coming to the pressed control even when the finger slides
    // off it.
    platform::input::setFocus(press.element);
    platform::audio::play(scene->click);
    if (dims) scene->setAlpha(press.element, 0.5f);
  } else if (event.phase == TouchPhase::moved && press.active) {
    if (dims) scene->setAlpha(press.element, 0.5f);
  } else {
    // Takes the end of a touch, and also a move with no press begun here, which must not keep the
    // focus.
    platform::input::setFocus(nullptr);
  }
  // A cancelled touch acts only if it began on this control, while an ended one acts either way.
  if (event.phase == TouchPhase::ended || (event.phase == TouchPhase::cancelled && press.active)) {
    press.active = false;
    platform::input::setFocus(nullptr);
    scene->dragging = false;  // the touch is over, wherever it went
    act(*scene, weak, control);
    // Back to full opacity as its own fade begins (the element fades from 1).
    if (!scene->tornDown) press.element->alpha = 1;
  }
  return false;
}

void setPanelHandler(TitleScene& scene, const std::weak_ptr<TitleScene>& weak, Control control) {
  // The handler holds the scene weakly: the scene owns the element and the element its handler, so
  // a strong pointer would close a cycle and keep the scene alive.
  pressOf(scene, control).element->setTouchHandler([weak, control](const TouchEvent& event) {
    return panelTouch(weak, control, event);
  });
}

void openPanel(TitleScene& scene, const std::weak_ptr<TitleScene>& weak) {
  scene.panelOpen = true;
  // Undoes the press dimming first, so the button fades out from 1 and not from 0.5.
  scene.settingsButton.element->alpha = 1;
  for (const auto& element : stripElements(scene)) scene.fade(element, 0, 600);
  for (const auto& element : panelElements(scene)) scene.fade(element, 1, 600);
  // A setting that is off has its picture at 0 already, and it must stay there.
  if (scene.backhelp) scene.fade(scene.backgroundTilePicture, 0.3f, 600);
  if (scene.outline) scene.fade(scene.outlineTilePicture, 1, 600);
  // The handlers go at once, not when the fade ends, so a tap on a fading thumbnail cannot open a
  // puzzle.
  detachStripHandlers(scene);
  scene.settingsButton.element->clearTouchHandler();
  (void)weak;
}

void closePanel(TitleScene& scene, const std::weak_ptr<TitleScene>& weak) {
  scene.panelOpen = false;
  // One save covers all the changes made while the panel was open. If the screen is left first,
  // tearDown saves them.
  scene.box.save();
  scene.saveArrow.element->alpha = 1;
  for (const auto& element : stripElements(scene)) scene.fade(element, 1, 600);
  for (const auto& element : panelElements(scene)) scene.fade(element, 0, 600);
  if (scene.backhelp) scene.fade(scene.backgroundTilePicture, 0, 600);
  if (scene.outline) scene.fade(scene.outlineTilePicture, 0, 600);
  attachStripHandlers(scene, weak);
  // openPanel cleared this handler, so without setting it again the panel could be opened only
  // once.
  setPanelHandler(scene, weak, Control::settingsButton);
}

}  // namespace

void buildPanel(TitleScene& scene) {
  const std::string& language = text::language;
  const bool noStore = velmora::otherapp;
  // With a store, the button keeps clear of the parents circle, which stands at 407 with the
  // banner and at 185 without it. bannerShown must therefore be settled before the build.
  const float buttonX = noStore ? 240 : (scene.bannerShown ? 35 : 320);
  const float buttonY = 270;
  const float labelX = noStore ? 240 : buttonX - 1;

  scene.settingsButton.element = placedImage("settingsbutton.png", 57, 58, buttonX, buttonY, 0.7f, 0.7f, 1);
  // Lies almost exactly over the settings button, so the cross-fade seems to turn one into the
  // other.
  scene.saveArrow.element =
      placedImage("arrowwhite.png", 63, 64, noStore ? 240 : buttonX - 1, buttonY - 1, 0.8f, 0.8f, 0);

  scene.settingsLabel =
      text::newCenteredMultilineText({text::tr("Puzzle"), text::tr("Settings")}, "PrintBold", 12);
  text::loopGroup(*scene.settingsLabel, [&language](const DisplayObjectPtr& line) {
    // The cast is unchecked: the label group may hold nothing but text lines.
    auto& label = static_cast<platform::Text&>(*line);
    label.setFillColor(white);
    if (language == "es") label.setSize(10);
    if (language == "ru") label.setSize(11);
  });
  scene.settingsLabel->x = labelX;
  scene.settingsLabel->y = buttonY + (language == "en" ? 35.0f : 27.0f);

  scene.saveLabel = platform::newText(nullptr, text::tr("Save"), labelX, buttonY + 30, "PrintBold",
                                      language == "ru" ? 11.0f : 12.0f);
  scene.saveLabel->setFillColor(white);
  scene.saveLabel->alpha = 0;

  // The three tiles are centred 157 apart and drawn 162 * 0.9 = 145.8 wide, which leaves a gap of
  // about 11 between them.
  scene.countTile.element = placedImage("puz2set.jpg", 162, 132, 83, 150, 0.9f, 0.9f, 0);
  scene.backgroundTile.element = placedImage("blankpuz.jpg", 162, 132, 240, 150, 0.9f, 0.9f, 0);
  scene.outlineTile.element = placedImage("blankpuz.jpg", 162, 132, 397, 150, 0.9f, 0.9f, 0);
  for (std::size_t i = 0; i < pieces::counts.size(); ++i) {
    // The file name comes from the count, so 12 loads "12outline.png", and a new count needs an
    // image of that name. Scaled, an overlay is about 138 by 110 and fits inside its tile of about
    // 146 by 119.
    scene.countOverlays[i] =
        placedImage(std::to_string(pieces::counts[i]) + "outline.png", 388, 320, 83, 150, 0.355f, 0.345f, 0);
  }
  scene.backgroundTilePicture = placedImage("puz2set.jpg", 162, 132, 240, 150, 0.9f, 0.9f, 0);
  // This sample keeps the 12-piece outline whatever count is chosen, as it only shows whether
  // outlines are on.
  scene.outlineTilePicture = placedImage("12outline.png", 388, 320, 397, 150, 0.355f, 0.345f, 0);

  const PanelLayout& layout = panelLayout(language);
  scene.countText = panelLabel(std::to_string(scene.pieceCount), layout.count, true);
  scene.piecesLabel = panelLabel(text::tr("Pieces"), layout.pieces, true);
  scene.backgroundLabel = panelLabel(text::tr("Background:"), layout.backgroundLabel, false);
  scene.backgroundValue = panelLabel(onOff(scene.backhelp), layout.backgroundValue, false);
  scene.outlineLabel = panelLabel(text::tr("Outline:"), layout.outlineLabel, false);
  scene.outlineValue = panelLabel(onOff(scene.outline), layout.outlineValue, false);
}

void armPanel(TitleScene& scene, const std::weak_ptr<TitleScene>& weak) {
  // Sets the handlers of the hidden controls too, so openPanel has none to add.
  for (Control control : {Control::settingsButton, Control::saveArrow, Control::countTile,
                          Control::backgroundTile, Control::outlineTile}) {
    setPanelHandler(scene, weak, control);
  }
}

}  // namespace title
