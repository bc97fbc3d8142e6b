// The title screen's elements, where they stand and how they look at the start of a visit.

#include <map>
#include <optional>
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
  return velmora::placeText(nullptr, text::tr(key), {"system", size, colour}, {.x = x, .y = y, .alpha = 0});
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
// caption, nearer to it than to the next caption by a word space; "På" stands half a unit
// lower, so that its ring keeps clear of the tile above it.
struct Layout {
  bool parentsPicture;
  float parentsSize;
  float parentsHintDx, parentsHintSize;  // the hint's x from the parents circle's
  float settingsSize, settingsDy;        // the settings label's lines; its y below the button
  float saveSize;
  LabelPlace count, pieces, backgroundLabel, backgroundValue, outlineLabel, outlineValue;
  float valuesDy = 0;  // the values' y below the captions'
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
      {"sv",
       {false, 28, 2, 12, 12, 27, 12, {38, 22}, {68, 22}, {224, 22}, {292, 22}, {376, 22}, {450, 22}, 0.5f}},
      {"nb",
       {false, 30, 2, 12, 12, 27, 12, {38, 22}, {68, 22}, {224, 22}, {286, 22}, {376, 22}, {425, 22}, 0.5f}},
      {"fi", {false, 20, 2, 12, 12, 27, 12, {38, 20}, {68, 20}, {190, 20}, {261, 20}, {358, 20}, {433, 20}}},
      {"da", {false, 28, 2, 12, 12, 27, 12, {38, 22}, {68, 22}, {224, 22}, {299, 22}, {376, 22}, {450, 22}}},
      {"pt", {false, 30, -5, 12, 12, 27, 12, {38, 20}, {68, 20}, {200, 20}, {267, 20}, {361, 20}, {440, 20}}},
      {"ar", {false, 30, 2, 11, 12, 27, 12, {38, 22}, {73, 18}, {260, 18}, {210, 18}, {415, 18}, {366, 18}}},
      {"nl", {false, 30, 2, 12, 12, 27, 12, {38, 22}, {68, 22}, {224, 22}, {299, 22}, {376, 22}, {450, 22}}},
  };
  auto found = layouts.find(language);
  return found != layouts.end() ? found->second : layouts.at("en");
}

std::shared_ptr<platform::Text> panelLabel(const std::string& content, LabelPlace place, bool leftAligned,
                                           float dy = 0) {
  return velmora::placeText(nullptr, content, {"CoolveticaRg-Regular", place.size, cream},
                            {.x = place.x,
                             .y = panelLabelY + dy,
                             .anchorX = leftAligned ? std::optional<float>(0) : std::nullopt,
                             .alpha = 0});
}

}  // namespace

// An unlisted count gives 0, the same answer as the first count, so a caller cannot tell a miss
// from a match.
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
void buildGateAndBanner(TitleScene& scene, const velmora::ArtTable<Picture>& images) {
  const std::string& language = text::language;
  const Layout& layout = layoutFor(language);
  const float circleX = scene.bannerShown ? 407 : 185;
  const float circleY = 278;

  scene.gate.press.element =
      placeImage(nullptr, images(Picture::parentsCircle), {.x = circleX, .y = circleY, .scale = 1.1f});
  if (images.has(Picture::parentsLabel)) {
    scene.gate.label =
        placeImage(nullptr, images(Picture::parentsLabel), {.x = circleX, .y = circleY, .scale = 0.9f});
  } else {
    scene.gate.label =
        velmora::placeText(nullptr, text::tr("Parents"), {"CoolveticaRg-Regular", layout.parentsSize},
                           {.x = circleX, .y = circleY - 7 + velmora::textfactor, .scale = 0.9f});
  }
  scene.gate.hint = hintText("Hold for 3 seconds", circleX + layout.parentsHintDx, circleY - 42, cream,
                             layout.parentsHintSize);

  scene.bannerPlate =
      placeImage(nullptr, images(Picture::bannerPlate), {.x = 198, .y = 275, .yScale = 1.1f, .alpha = 0});
  scene.picture.press.element =
      placeImage(nullptr, images(Picture::bannerPicture), {.x = 253, .y = 275, .scale = 0.5f, .alpha = 0});
  scene.bannerText =
      placeImage(nullptr, images(Picture::bannerText), {.x = 195, .y = 269, .scale = 0.75f, .alpha = 0});
  scene.bannerText->tint = black;
  scene.close.press.element =
      placeImage(nullptr, images(Picture::bannerClose), {.x = 74, .y = 242, .scale = 0.6f, .alpha = 0});
  scene.picture.hint = hintText("Hold for 3 seconds", 253, 311, black);
  scene.close.hint = hintText("Hold to remove notices", 150, 311, black);
}

// The lettering stays on the stage: the scene manager gathers it on top of everything.
void buildStrip(TitleScene& scene, platform::Group& group, const velmora::ArtTable<Picture>& images) {
  scene.lettering = placeImage(nullptr, images(Picture::lettering), {.x = 243, .y = 46});
  for (std::size_t i = 0; i < scene.thumbnails.size(); ++i) {
    scene.thumbnails[i].element =
        placeImage(&group, images(Picture::thumbnail, i),
                   {.x = scene.firstThumbnailX + 200.0f * static_cast<float>(i), .y = 161});
  }
  scene.background =
      placeImage(&group, images(Picture::background), {.x = -106.5f, .y = -20, .anchorX = 0, .anchorY = 0});
}

// Without a store the settings button stands alone in the middle; with one, beside the banner
// when it shows.
void buildPanel(TitleScene& scene, const velmora::ArtTable<Picture>& images) {
  const Layout& layout = layoutFor(text::language);
  const bool noStore = velmora::otherapp;
  const float buttonX = noStore ? 240 : (scene.bannerShown ? 35 : 320);
  const float buttonY = 270;
  const float labelX = noStore ? 240 : buttonX - 1;

  scene.settingsButton.element =
      placeImage(nullptr, images(Picture::settingsButton), {.x = buttonX, .y = buttonY, .scale = 0.7f});
  scene.saveArrow.element =
      placeImage(nullptr, images(Picture::saveArrow),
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

  scene.saveLabel = velmora::placeText(nullptr, text::tr("Save"), {"PrintBold", layout.saveSize, white},
                                       {.x = labelX, .y = buttonY + 30, .alpha = 0});

  const velmora::Placement tile{.scale = 0.9f, .alpha = 0};
  const velmora::Placement tileOutline{.xScale = 0.355f, .yScale = 0.345f, .alpha = 0};
  const auto at = [](velmora::Placement placement, float x) {
    placement.x = x;
    placement.y = 150;
    return placement;
  };
  scene.countTile.element = placeImage(nullptr, images(Picture::countTile), at(tile, 83));
  scene.backgroundTile.element = placeImage(nullptr, images(Picture::blankTile), at(tile, 240));
  scene.outlineTile.element = placeImage(nullptr, images(Picture::blankTile), at(tile, 397));
  for (std::size_t i = 0; i < scene.countOverlays.size(); ++i) {
    scene.countOverlays[i] = placeImage(nullptr, images(Picture::countOverlay, i), at(tileOutline, 83));
  }
  // The tiles show the piece-count tile's picture faint and the outline of 12 pieces.
  scene.backgroundTilePicture = placeImage(nullptr, images(Picture::countTile), at(tile, 240));
  scene.outlineTilePicture =
      placeImage(nullptr, images(Picture::countOverlay, countIndex(12)), at(tileOutline, 397));

  scene.countText = panelLabel(std::to_string(scene.pieceCount), layout.count, true);
  scene.piecesLabel = panelLabel(text::tr("Pieces"), layout.pieces, true);
  scene.backgroundLabel = panelLabel(text::tr("Background:"), layout.backgroundLabel, false);
  scene.backgroundValue = panelLabel(onOff(scene.backhelp), layout.backgroundValue, false, layout.valuesDy);
  scene.outlineLabel = panelLabel(text::tr("Outline:"), layout.outlineLabel, false);
  scene.outlineValue = panelLabel(onOff(scene.outline), layout.outlineValue, false, layout.valuesDy);
}

velmora::ArtTable<Picture> art() {
  const std::string& language = text::language;
  velmora::ArtTable<Picture> table;
  table.add(Picture::parentsCircle, {"parentscircle.png", {155, 77}});
  if (layoutFor(language).parentsPicture)
    table.add(Picture::parentsLabel, {"parents-button-" + language + ".png", {112, 28}});
  table.add(Picture::bannerPlate, {"plain-banner.png", {270, 75}});
  table.add(Picture::bannerPicture, {"ad1pic.jpg", {170, 144}});
  table.add(Picture::bannerText, {"ad1-" + language + ".png", {365, 163}});
  table.add(Picture::bannerClose, {"cancelbutton.png", {37, 37}});
  table.add(Picture::lettering, {"spacesprites/titletext.png", {439, 92}});
  for (int i = 1; i <= thumbnailCount; ++i)
    table.add(Picture::thumbnail, {"puz" + std::to_string(i) + ".jpg", {182, 138}});
  table.add(Picture::background, {"titlepage.jpg", {693, 360}});
  table.add(Picture::settingsButton, {"settingsbutton.png", {57, 58}});
  // Seen only once the panel opens (the outlines large): read when a press on the settings
  // button begins.
  table.add(Picture::saveArrow, {"arrowwhite.png", {63, 64}, true});
  table.add(Picture::countTile, {"puz2set.jpg", {162, 132}, true});
  table.add(Picture::blankTile, {"blankpuz.jpg", {162, 132}, true});
  for (int count : pieces::counts)
    table.add(Picture::countOverlay, {std::to_string(count) + "outline.png", {388, 320}, true});
  return table;
}

// Gives the elements from back to front: the background first, the lettering last. The three build
// functions must have run, or the list holds null pointers. Overlays and tile pictures come after
// the tiles they cover, and a new element has to be added here to get a place in the order.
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
