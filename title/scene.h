#pragma once

// The title screen's state for one visit, its images, and the builders that make its elements.
// The builders only make and place elements; every behaviour is in title.cpp.

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/audio.h"
#include "platform/display.h"
#include "platform/platform.h"
#include "platform/runtime.h"
#include "platform/store.h"
#include "platform/transition.h"
#include "services/placement.h"
#include "services/press.h"
#include "services/settings.h"
#include "services/visit.h"

namespace title {

inline constexpr int thumbnailCount = 12;
inline constexpr int holdFrames = 100;  // a hold completes on the frame after this many
inline constexpr float tapThreshold = 10;
inline constexpr float stripLeftBound = -1815;
inline constexpr float stripRightBound = 100;
inline constexpr double puzzleOpenMs = 100;  // from a tap on a thumbnail until the change
inline constexpr double hintFadeMs = 100;    // a hold's hint fading in or out

// The screen's images. A thumbnail is one of twelve rows, a count overlay one of five (by
// pieces::counts); the parents label is a picture in English alone, a text in every other
// language.
enum class Picture {
  parentsCircle,
  parentsLabel,
  bannerPlate,
  bannerPicture,
  bannerText,
  bannerClose,
  lettering,
  thumbnail,
  background,
  settingsButton,
  saveArrow,
  countTile,
  blankTile,
  countOverlay
};

// A control that acts once it has been held for about three seconds.
struct Hold {
  velmora::Press press;
  platform::DisplayObjectPtr label;  // dims with the control (the parents label)
  platform::DisplayObjectPtr hint;
  bool holding = false;  // counting
  int counter = 0;
  std::optional<platform::runtime::ListenerId> step;  // banner holds count in their own step
};

struct TitleScene : velmora::Visit {
  platform::PreloadedImages decoded;  // ahead of the build, taken by its loads
  platform::store::Box box{velmora::settings::boxName};
  platform::audio::Sound click;
  bool bannerShown = false;
  bool bannerRemoved = false;

  // The puzzle strip.
  float firstThumbnailX = 100;
  float anchorX = 0;
  float dx = 0;
  float pressX = 0;
  bool dragging = false;
  std::shared_ptr<platform::Image> background;
  std::shared_ptr<platform::Image> lettering;
  std::array<velmora::Press, thumbnailCount> thumbnails;

  // The parents gate and the promotion banner.
  Hold gate;
  Hold picture;
  Hold close;
  std::shared_ptr<platform::Image> bannerPlate, bannerText;

  // The puzzle settings panel.
  bool panelOpen = false;
  platform::PreloadedImages panelArt;  // its images that wait, decoded once a press on it begins
  int panelCloses = 0;
  int pieceCount = 9;
  bool backhelp = true;
  bool outline = true;
  velmora::Press settingsButton, saveArrow, countTile, backgroundTile, outlineTile;
  std::array<std::shared_ptr<platform::Image>, 5> countOverlays;
  std::shared_ptr<platform::Image> backgroundTilePicture, outlineTilePicture;
  platform::GroupPtr settingsLabel;
  std::shared_ptr<platform::Text> saveLabel, countText, piecesLabel, backgroundLabel, backgroundValue,
      outlineLabel, outlineValue;

  std::optional<platform::runtime::ListenerId> gateStep, restackLoop;
  // The fixed drawing order that the restack loop keeps, bottom to top.
  std::vector<platform::DisplayObjectPtr> drawingOrder;
  // The fade running on each element, so that a setting shown at once is not undone by it.
  std::map<const platform::DisplayObject*, platform::transition::TransitionId> fades;

  void fade(const platform::DisplayObjectPtr& element, float alpha, double ms);
  void setAlpha(const platform::DisplayObjectPtr& element, float alpha);
  void tearDown();
};

// The builders, in the order the screen is built; each makes its elements on the stage (the
// strip in the group), placed and at their first alpha.
void buildGateAndBanner(TitleScene& scene, const velmora::ArtTable<Picture>& images);
void buildStrip(TitleScene& scene, platform::Group& group, const velmora::ArtTable<Picture>& images);
void buildPanel(TitleScene& scene, const velmora::ArtTable<Picture>& images);
// The images of a visit in the chosen language, in the order the builders make them.
velmora::ArtTable<Picture> art();
// The drawing order, bottom to top, that the restack loop keeps.
std::vector<platform::DisplayObjectPtr> drawingOrder(const TitleScene& scene);

// The index of a piece count among pieces::counts (0 for one that is not).
std::size_t countIndex(int count);
// The panel's "On" or "Off".
const std::string& onOff(bool on);

}  // namespace title
