// The title screen's elements, where they stand and how they look at the start of a visit.

#include <map>
#include <string>

#include "pieces/pieces.h"
#include "services/globals.h"
#include "services/placement.h"
#include "text/language.h"
#include "text/textutil.h"
#include "text/translations.h"
#include "title/scene.h"

namespace title {

using platform::DisplayObjectPtr;
using velmora::placeImage;

namespace {

constexpr platform::Color white{1, 1, 1};
constexpr platform::Color cream{0.98f, 0.945f, 0.867f};
constexpr platform::Color black{0, 0, 0};
constexpr float panelLabelY = 220;

std::shared_ptr<platform::Text> hintText(const std::string& key, float x, float y, platform::Color colour,
                                         float size = 12) {
  auto hint = platform::newText(nullptr, text::tr(key), x, y, "system", size);
  hint->setFillColor(colour);
  hint->alpha = 0;
  return hint;
}

// x and font size of a panel label.
struct LabelPlace {
  float x, size;
};

// How one language lays out the title's texts. The parents label is an image of words in
// English and text in every other language; the settings label's lines are placed at 12 and
// then take their size. CJK characters fill their whole em, so the settings label's lines, the
// panel's captions and the parents hint under them are a little smaller there, as far as they
// need to keep apart; the parents hint is smaller in Arabic too, whose tall letters came within
// a unit of the thumbnails above it. Each panel value stands where it reads with its own
// caption, nearer to it than to the next caption by a word space.
struct Layout {
  bool parentsPicture;
  float parentsSize;
  float parentsHintDx, parentsHintSize;  // the hint's x from the parents circle's
  float settingsSize, settingsDy;        // the settings label's lines; its y below the button
  float saveSize;
  LabelPlace count, pieces, backgroundLabel, backgroundValue, outlineLabel, outlineValue;
};

const Layout& layoutFor(const std::string& language) {
  static const std::map<std::string, Layout> layouts = {
      {"en", {true, 30, 2, 12, 12, 35, 12, {38, 22}, {68, 22}, {224, 22}, {300, 22}, {376, 22}, {430, 22}}},
      {"es", {false, 30, 2, 12, 10, 27, 12, {38, 20}, {68, 20}, {200, 20}, {267, 20}, {361, 20}, {441, 20}}},
      {"fr", {false, 30, 2, 12, 12, 27, 12, {38, 22}, {68, 22}, {224, 22}, {284, 22}, {376, 22}, {450, 22}}},
      {"it", {false, 30, 2, 12, 12, 27, 12, {38, 20}, {68, 20}, {200, 20}, {271, 20}, {361, 20}, {428, 20}}},
      {"ru", {false, 20, -5, 12, 11, 27, 11, {20, 22}, {43, 22}, {214, 22}, {276, 22}, {368, 22}, {450, 22}}},
      {"ja", {false, 30, 2, 11, 11, 27, 12, {38, 22}, {68, 20}, {224, 20}, {278, 20}, {376, 16}, {450, 20}}},
      {"ko", {false, 30, 2, 11, 11, 27, 12, {38, 22}, {68, 20}, {224, 20}, {278, 20}, {376, 20}, {428, 20}}},
      {"zh-Hant",
       {false, 30, 2, 11, 11, 27, 12, {38, 22}, {68, 20}, {224, 20}, {278, 20}, {376, 20}, {450, 20}}},
      {"zh-Hans",
       {false, 30, 2, 11, 11, 27, 12, {38, 22}, {68, 20}, {224, 20}, {278, 20}, {376, 20}, {450, 20}}},
      {"de", {false, 30, 2, 12, 12, 27, 12, {38, 22}, {68, 22}, {224, 22}, {302, 22}, {376, 22}, {450, 22}}},
      {"sv", {false, 28, 2, 12, 12, 27, 12, {38, 22}, {68, 22}, {224, 22}, {292, 22}, {376, 22}, {450, 22}}},
      {"nb", {false, 30, 2, 12, 12, 27, 12, {38, 22}, {68, 22}, {224, 22}, {286, 22}, {376, 22}, {425, 22}}},
      {"fi", {false, 20, 2, 12, 12, 27, 12, {38, 20}, {68, 20}, {190, 20}, {261, 20}, {358, 20}, {433, 20}}},
      {"da", {false, 28, 2, 12, 12, 27, 12, {38, 22}, {68, 22}, {224, 22}, {299, 22}, {376, 22}, {450, 22}}},
      {"pt", {false, 30, -5, 12, 12, 27, 12, {38, 20}, {68, 20}, {200, 20}, {267, 20}, {361, 20}, {440, 20}}},
      {"ar", {false, 30, 2, 11, 12, 27, 12, {38, 22}, {73, 18}, {260, 18}, {210, 18}, {415, 18}, {366, 18}}},
      {"nl", {false, 30, 2, 12, 12, 27, 12, {38, 22}, {68, 22}, {224, 22}, {299, 22}, {376, 22}, {450, 22}}},
  };
  auto found = layouts.find(language);
  return found != layouts.end() ? found->second : layouts.at("en");
}

std::shared_ptr<platform::Text> panelLabel(const std::string& content, LabelPlace place, bool leftAligned) {
  auto label = platform::newText(nullptr, content, place.x, panelLabelY, "CoolveticaRg-Regular", place.size);
  label->setFillColor(cream);
  if (leftAligned) label->anchorX = 0;
  label->alpha = 0;
  return label;
}

}  // namespace

std::size_t countIndex(int count) {
  for (std::size_t i = 0; i < pieces::counts.size(); ++i) {
    if (pieces::counts[i] == count) return i;
  }
  return 0;
}

const std::string& onOff(bool on) {
  return text::tr(on ? "On" : "Off");
}

// The gate stands beside the banner when the banner shows, else alone in the middle.
void buildGateAndBanner(TitleScene& scene) {
  const std::string& language = text::language;
  const Layout& layout = layoutFor(language);
  const float circleX = scene.bannerShown ? 407 : 185;
  const float circleY = 278;

  scene.gate.press.element =
      placeImage(nullptr, "parentscircle.png", {155, 77}, {.x = circleX, .y = circleY, .scale = 1.1f});
  if (layout.parentsPicture) {
    scene.gate.label = placeImage(nullptr, "parents-button-" + language + ".png", {112, 28},
                                  {.x = circleX, .y = circleY, .scale = 0.9f});
  } else {
    auto label = platform::newText(nullptr, text::tr("Parents"), circleX, circleY - 7 + velmora::textfactor,
                                   "CoolveticaRg-Regular", layout.parentsSize);
    label->xScale = label->yScale = 0.9f;
    scene.gate.label = label;
  }
  scene.gate.hint = hintText("Hold for 3 seconds", circleX + layout.parentsHintDx, circleY - 42, cream,
                             layout.parentsHintSize);

  scene.bannerPlate =
      placeImage(nullptr, "plain-banner.png", {270, 75}, {.x = 198, .y = 275, .yScale = 1.1f, .alpha = 0});
  scene.picture.press.element =
      placeImage(nullptr, "ad1pic.jpg", {170, 144}, {.x = 253, .y = 275, .scale = 0.5f, .alpha = 0});
  scene.bannerText = placeImage(nullptr, "ad1-" + language + ".png", {365, 163},
                                {.x = 195, .y = 269, .scale = 0.75f, .alpha = 0});
  scene.bannerText->tint = black;
  scene.close.press.element =
      placeImage(nullptr, "cancelbutton.png", {37, 37}, {.x = 74, .y = 242, .scale = 0.6f, .alpha = 0});
  scene.picture.hint = hintText("Hold for 3 seconds", 253, 311, black);
  scene.close.hint = hintText("Hold to remove notices", 150, 311, black);
}

// The lettering stays on the stage: the scene manager gathers it on top of everything.
void buildStrip(TitleScene& scene, platform::Group& group) {
  scene.lettering = placeImage(nullptr, "spacesprites/titletext.png", {439, 92}, {.x = 243, .y = 46});
  for (int i = 0; i < thumbnailCount; ++i) {
    scene.thumbnails[i].element =
        placeImage(&group, "puz" + std::to_string(i + 1) + ".jpg", {182, 138},
                   {.x = scene.firstThumbnailX + 200.0f * static_cast<float>(i), .y = 161});
  }
  scene.background =
      placeImage(&group, "titlepage.jpg", {693, 360}, {.x = -106.5f, .y = -20, .anchorX = 0, .anchorY = 0});
}

// Without a store the settings button stands alone in the middle; with one, beside the banner
// when it shows.
void buildPanel(TitleScene& scene) {
  const Layout& layout = layoutFor(text::language);
  const bool noStore = velmora::otherapp;
  const float buttonX = noStore ? 240 : (scene.bannerShown ? 35 : 320);
  const float buttonY = 270;
  const float labelX = noStore ? 240 : buttonX - 1;

  scene.settingsButton.element =
      placeImage(nullptr, "settingsbutton.png", {57, 58}, {.x = buttonX, .y = buttonY, .scale = 0.7f});
  scene.saveArrow.element =
      placeImage(nullptr, "arrowwhite.png", {63, 64},
                 {.x = noStore ? 240 : buttonX - 1, .y = buttonY - 1, .scale = 0.8f, .alpha = 0});

  scene.settingsLabel =
      text::newCenteredMultilineText({text::tr("Puzzle"), text::tr("Settings")}, "PrintBold", 12);
  text::loopGroup(*scene.settingsLabel, [&layout](const DisplayObjectPtr& line) {
    auto& label = static_cast<platform::Text&>(*line);
    label.setFillColor(white);
    label.setSize(layout.settingsSize);
  });
  scene.settingsLabel->x = labelX;
  scene.settingsLabel->y = buttonY + layout.settingsDy;

  scene.saveLabel =
      platform::newText(nullptr, text::tr("Save"), labelX, buttonY + 30, "PrintBold", layout.saveSize);
  scene.saveLabel->setFillColor(white);
  scene.saveLabel->alpha = 0;

  const velmora::Placement tile{.scale = 0.9f, .alpha = 0};
  const velmora::Placement tileOutline{.xScale = 0.355f, .yScale = 0.345f, .alpha = 0};
  const auto at = [](velmora::Placement placement, float x) {
    placement.x = x;
    placement.y = 150;
    return placement;
  };
  scene.countTile.element = placeImage(nullptr, "puz2set.jpg", {162, 132}, at(tile, 83));
  scene.backgroundTile.element = placeImage(nullptr, "blankpuz.jpg", {162, 132}, at(tile, 240));
  scene.outlineTile.element = placeImage(nullptr, "blankpuz.jpg", {162, 132}, at(tile, 397));
  for (std::size_t i = 0; i < pieces::counts.size(); ++i) {
    scene.countOverlays[i] = placeImage(nullptr, std::to_string(pieces::counts[i]) + "outline.png",
                                        {388, 320}, at(tileOutline, 83));
  }
  scene.backgroundTilePicture = placeImage(nullptr, "puz2set.jpg", {162, 132}, at(tile, 240));
  scene.outlineTilePicture = placeImage(nullptr, "12outline.png", {388, 320}, at(tileOutline, 397));

  scene.countText = panelLabel(std::to_string(scene.pieceCount), layout.count, true);
  scene.piecesLabel = panelLabel(text::tr("Pieces"), layout.pieces, true);
  scene.backgroundLabel = panelLabel(text::tr("Background:"), layout.backgroundLabel, false);
  scene.backgroundValue = panelLabel(onOff(scene.backhelp), layout.backgroundValue, false);
  scene.outlineLabel = panelLabel(text::tr("Outline:"), layout.outlineLabel, false);
  scene.outlineValue = panelLabel(onOff(scene.outline), layout.outlineValue, false);
}

platform::ImageFiles imageFiles() {
  std::vector<std::string> files = {
      "parentscircle.png",  "plain-banner.png", "ad1pic.jpg",
      "cancelbutton.png",   "titlepage.jpg",    "spacesprites/titletext.png",
      "settingsbutton.png", "arrowwhite.png",   "puz2set.jpg",
      "blankpuz.jpg",       "12outline.png",    "ad1-" + text::language + ".png"};
  if (layoutFor(text::language).parentsPicture) files.push_back("parents-button-" + text::language + ".png");
  for (int i = 1; i <= thumbnailCount; ++i) files.push_back("puz" + std::to_string(i) + ".jpg");
  for (int count : pieces::counts) files.push_back(std::to_string(count) + "outline.png");
  platform::ImageFiles choices;
  for (auto& file : files) choices.emplace_back(std::move(file), platform::FileChoice::byDensity);
  return choices;
}

std::vector<DisplayObjectPtr> drawingOrder(const TitleScene& scene) {
  std::vector<DisplayObjectPtr> order = {scene.background,         scene.bannerPlate,
                                         scene.bannerText,         scene.picture.press.element,
                                         scene.gate.press.element, scene.gate.label};
  for (const auto& thumbnail : scene.thumbnails) order.push_back(thumbnail.element);
  order.insert(order.end(), {scene.settingsButton.element, scene.countTile.element,
                             scene.backgroundTile.element, scene.outlineTile.element});
  for (const auto& overlay : scene.countOverlays) order.push_back(overlay);
  order.insert(order.end(),
               {scene.backgroundTilePicture, scene.outlineTilePicture, scene.gate.hint, scene.settingsLabel,
                scene.saveLabel, scene.picture.hint, scene.close.hint, scene.backgroundValue,
                scene.outlineValue, scene.piecesLabel, scene.countText, scene.backgroundLabel,
                scene.outlineLabel, scene.saveArrow.element, scene.close.press.element, scene.lettering});
  return order;
}

}  // namespace title
