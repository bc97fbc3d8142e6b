#pragma once

// The title screen's state for one visit. The scene group keeps it alive; every handler,
// timer and per-frame step holds it weakly, so nothing of a visit outlives its group.

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/display.h"
#include "platform/runtime.h"
#include "platform/store.h"
#include "platform/transition.h"
#include "services/settings.h"

namespace title {

inline constexpr int thumbnailCount = 12;
inline constexpr int holdFrames = 100;  // a hold completes on the frame after this many
inline constexpr float tapThreshold = 10;
inline constexpr float stripLeftBound = -1815;
inline constexpr float stripRightBound = 100;

// A control that acts once it has been held for about three seconds.
struct Hold {
  platform::DisplayObjectPtr control;
  platform::DisplayObjectPtr label;  // dims with the control (the parents label)
  platform::DisplayObjectPtr hint;
  bool active = false;
  bool holding = false;  // counting
  int counter = 0;
  std::optional<platform::runtime::ListenerId> step;  // banner holds count in their own step
};

// A control with press feedback: dims while pressed and acts on release.
struct Press {
  platform::DisplayObjectPtr element;
  bool active = false;
};

struct TitleScene {
  std::weak_ptr<platform::Group> group;
  platform::store::Box box{velmora::settings::boxName};
  platform::audio::Sound click;
  bool bannerShown = false;
  bool bannerRemoved = false;
  bool tornDown = false;

  // The puzzle strip.
  float anchorX = 0;
  float dx = 0;
  float pressX = 0;
  bool dragging = false;
  std::shared_ptr<platform::Image> background;
  std::shared_ptr<platform::Image> lettering;
  std::array<Press, thumbnailCount> thumbnails;

  // The parents gate and the promotion banner.
  Hold gate;
  Hold picture;
  Hold close;
  std::shared_ptr<platform::Image> bannerPlate, bannerText;
  platform::DisplayObjectPtr pictureHint, closeHint;

  // The puzzle settings panel.
  bool panelOpen = false;
  int pieceCount = 9;
  bool backhelp = true;
  bool outline = true;
  Press settingsButton, saveArrow, countTile, backgroundTile, outlineTile;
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
  void moveStrip(float by);
  void tearDown();
};

// An image of the screen at its place, size, scale and alpha, created on the stage (the build
// inserts it into the scene group in the drawing order).
std::shared_ptr<platform::Image> placedImage(const std::string& file, float width, float height, float x,
                                             float y, float xScale, float yScale, float alpha);

// Parts of the screen, built into the one scene.
void buildGateAndBanner(TitleScene& scene);
void startGateStep(TitleScene& scene, const std::weak_ptr<TitleScene>& self);
void armBanner(TitleScene& scene, const std::weak_ptr<TitleScene>& self);
void armGate(TitleScene& scene, const std::weak_ptr<TitleScene>& self);
void buildPanel(TitleScene& scene);
void armPanel(TitleScene& scene, const std::weak_ptr<TitleScene>& self);
void attachStripHandlers(TitleScene& scene, const std::weak_ptr<TitleScene>& self);
void detachStripHandlers(TitleScene& scene);

}  // namespace title
