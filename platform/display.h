#pragma once

// The display tree: groups of images, sprites, texts and rectangles, drawn in insertion
// order. Everything is in content units of the 480 x 320 landscape content area.
//
// Ownership: a group owns its children. Factory functions insert the new element into the
// given parent, or onto the stage when the parent is null, and return a shared handle.
// Scene code keeps weak handles (or the handles in scene-owned state) so that nothing
// outlives the scene group that holds it. The tree is built, changed and drawn on the thread
// that runs the game.

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/basics.h"
#include "platform/geometry.h"
#include "platform/mask.h"

namespace platform {

class Group;
class Renderer;
class Texture;

enum class TouchPhase { began, moved, ended, cancelled };

class DisplayObject;

struct TouchEvent {
  TouchPhase phase = TouchPhase::began;
  float x = 0, y = 0;               // content units
  float xStart = 0, yStart = 0;     // where the touch began
  DisplayObject* target = nullptr;  // the element whose handler is called
};

// Returns true when the touch is handled: delivery stops at this element.
using TouchHandler = std::function<bool(const TouchEvent&)>;

class DisplayObject : public std::enable_shared_from_this<DisplayObject> {
 public:
  DisplayObject() = default;
  DisplayObject(const DisplayObject&) = delete;
  DisplayObject& operator=(const DisplayObject&) = delete;
  virtual ~DisplayObject();

  // Placement in the parent's coordinates. The anchor is a fraction of the element's own
  // size (0.5, 0.5 is the centre); position, scale and rotation are about the anchor.
  float x = 0, y = 0;
  float xScale = 1, yScale = 1;  // negative flips
  float rotation = 0;            // degrees, clockwise
  float alpha = 1;               // multiplies down through groups
  bool isVisible = true;
  float anchorX = 0.5f, anchorY = 0.5f;  // groups ignore the anchor
  Color tint;                            // multiplies the element's colours
  BlendMode blendMode = BlendMode::normal;
  std::string name;  // optional, for finding elements in tests and dumps

  Group* parent() const { return parent_; }
  // Takes the element out of its parent. It lives on only while someone holds it.
  void removeSelf();
  // Raises the element to the top of its parent.
  void toFront();

  // Size in content units before scale (0 for groups and emitters).
  virtual float width() const { return 0; }
  virtual float height() const { return 0; }
  virtual const char* kind() const = 0;

  void setTouchHandler(TouchHandler handler) { touchHandler_ = std::move(handler); }
  void clearTouchHandler() { touchHandler_ = nullptr; }
  bool hasTouchHandler() const { return static_cast<bool>(touchHandler_); }
  const TouchHandler& touchHandler() const { return touchHandler_; }

  // The mask's centre lies at the element's centre plus (maskX, maskY), in the element's
  // own units. Drawing shows the element only where the mask covers it.
  void setMask(std::shared_ptr<const Mask> mask, float maskX = 0, float maskY = 0);
  const std::shared_ptr<const Mask>& mask() const { return mask_; }
  float maskX() const { return maskX_; }
  float maskY() const { return maskY_; }
  // When set, a touch reaches the element only where its mask shows it.
  bool isHitTestMasked = false;

  // Local (anchor-relative, unscaled) coordinates to the parent's, and to content units.
  Affine localTransform() const;
  Affine contentTransform() const;
  Point contentToLocal(Point content) const;
  // Top-left of the element's own rectangle in local coordinates.
  Point localOrigin() const { return {-anchorX * width(), -anchorY * height()}; }

  // Whether the element draws anything at a local point (its rectangle, its mask, and for
  // sprites the current frame's rectangle). Groups answer false: their children answer.
  virtual bool containsLocal(Point local) const;

  // Draws the element. toDevice maps the parent's coordinates to device pixels (the element
  // applies its own localTransform(): see drawTransform); inheritedAlpha is the product of
  // the ancestors' alphas, without the element's own. Groups skip hidden children and those
  // whose effective alpha is 0.
  virtual void render(Renderer& renderer, const Affine& toDevice, float inheritedAlpha) const = 0;
  // The element's local coordinates to device pixels, for render().
  Affine drawTransform(const Affine& parentToDevice) const { return parentToDevice * localTransform(); }
  // Whether the element, with every ancestor, is visible and not fully transparent.
  bool isDrawn() const;

 private:
  friend class Group;
  Group* parent_ = nullptr;
  TouchHandler touchHandler_;
  std::shared_ptr<const Mask> mask_;
  float maskX_ = 0, maskY_ = 0;
};

using DisplayObjectPtr = std::shared_ptr<DisplayObject>;

class Group : public DisplayObject {
 public:
  ~Group() override;
  const char* kind() const override { return "group"; }

  // Appends the child on top; a child already in a group (this one or another) moves here.
  void insert(DisplayObjectPtr child);
  // Inserts at a 0-based position (clamped).
  void insert(std::size_t index, DisplayObjectPtr child);
  // Takes out every child.
  void removeAll();

  std::size_t numChildren() const { return children_.size(); }
  const DisplayObjectPtr& child(std::size_t index) const { return children_.at(index); }
  const std::vector<DisplayObjectPtr>& children() const { return children_; }
  // 0-based position of a child, or nullopt.
  std::optional<std::size_t> indexOf(const DisplayObject* child) const;

  // Keeps some state alive for as long as the group lives (scene state).
  void keep(std::shared_ptr<void> state) { kept_.push_back(std::move(state)); }

  void render(Renderer& renderer, const Affine& toDevice, float inheritedAlpha) const override;

 private:
  friend class DisplayObject;
  void detach(DisplayObject* child);
  std::vector<DisplayObjectPtr> children_;
  std::vector<std::shared_ptr<void>> kept_;
};

using GroupPtr = std::shared_ptr<Group>;

// The root of the display tree.
Group& stage();

// --- Images ---------------------------------------------------------------------------

class Image : public DisplayObject {
 public:
  Image(std::shared_ptr<Texture> texture, float srcX, float srcY, float srcW, float srcH, float width,
        float height);
  const char* kind() const override { return "image"; }
  float width() const override { return width_; }
  float height() const override { return height_; }
  const std::string& file() const;
  const std::shared_ptr<Texture>& texture() const { return texture_; }
  bool containsLocal(Point local) const override;
  void render(Renderer& renderer, const Affine& toDevice, float inheritedAlpha) const override;
  // Lets go of its pixels, and of its masked version's: an image not shown for a while costs
  // no texture memory, and gets them back when it is next drawn (Texture::unload).
  void unload();

 private:
  // The image's pixels with the mask applied, built once per mask and offset.
  Texture* maskedTexture() const;
  std::shared_ptr<Texture> texture_;
  float srcX_, srcY_, srcW_, srcH_;  // texture pixels
  float width_, height_;
  mutable std::shared_ptr<Texture> masked_;
  mutable std::shared_ptr<const Mask> maskedFor_;
  mutable float maskedX_ = 0, maskedY_ = 0;
};

// An image file drawn at a content size; the file is picked by density, and its pixels are read
// as it is made or once they are wanted. Throws LoadError.
std::shared_ptr<Image> newImageRect(Group* parent, const std::string& file, float width, float height,
                                    PixelsRead pixels = PixelsRead::atLoad);

// --- Image sheets and sprites -----------------------------------------------------------

struct SheetFrame {
  int x = 0, y = 0, width = 0, height = 0;  // rectangle in the plain sheet image
  // Trimmed frames: where the rectangle lies on a canvas shared by the sheet's frames.
  std::optional<int> sourceX, sourceY, sourceWidth, sourceHeight;
};

struct SheetOptions {
  std::vector<SheetFrame> frames;  // frame numbers count from 1
  // Size of the plain image. When the loaded file is larger (a density variant), the frame
  // table is scaled with it. 0: the table is in the loaded file's pixels.
  int sheetContentWidth = 0;
  int sheetContentHeight = 0;
};

class ImageSheet {
 public:
  // Throws LoadError.
  static std::shared_ptr<ImageSheet> load(const std::string& file, SheetOptions options,
                                          FileChoice choice = FileChoice::exact);
  const SheetOptions& options() const { return options_; }
  std::size_t frameCount() const { return options_.frames.size(); }
  const std::shared_ptr<Texture>& texture() const { return texture_; }
  // Texture pixels per sheet unit (1 unless a density variant was loaded).
  float pixelScale() const { return pixelScale_; }
  // Lets go of its pixels until it is next drawn (Image::unload): images of it drawn through
  // a mask draw from their masked pixels and need them only to make those.
  void unload();

 private:
  std::shared_ptr<Texture> texture_;
  SheetOptions options_;
  float pixelScale_ = 1;
};

// One frame of a sheet as a still image, sized by the frame's rectangle. Pixels of the frame
// that lie outside the sheet image are transparent.
std::shared_ptr<Image> newImageFromSheet(Group* parent, const std::shared_ptr<ImageSheet>& sheet, int frame);

struct SpriteSequence {
  std::string name;
  std::vector<int> frames;  // sheet frame numbers, from 1
  int timeMs = 0;           // one pass through the frames, shared evenly
  int loopCount = 0;        // passes per play; 0 repeats until stopped
};

// A sprite has its sheet's canvas size (the frame size for untrimmed frames) and shows the
// current frame's rectangle at its place on the canvas. It rests on its sequence's first
// frame until played, and on the last frame once its passes are done.
class Sprite : public DisplayObject {
 public:
  Sprite(std::shared_ptr<ImageSheet> sheet, std::vector<SpriteSequence> sequences);
  const char* kind() const override { return "sprite"; }
  float width() const override;
  float height() const override;

  void setSequence(const std::string& name);  // rests on its first frame, not playing
  void play();                                // from the sequence's first frame
  void pause();
  bool isPlaying() const { return playing_; }
  const std::string& sequence() const;
  int frame() const { return frameInSequence_; }  // 1-based position within the sequence
  int sheetFrame() const;                         // the sheet frame number shown
  const std::shared_ptr<ImageSheet>& sheet() const { return sheet_; }
  // Advances by the elapsed time; the runtime calls it on every display frame.
  void advance(double ms);

  bool containsLocal(Point local) const override;
  void render(Renderer& renderer, const Affine& toDevice, float inheritedAlpha) const override;

 private:
  std::shared_ptr<ImageSheet> sheet_;
  std::vector<SpriteSequence> sequences_;
  const SheetFrame* currentFrame() const;
  std::size_t current_ = 0;
  int frameInSequence_ = 1;
  int passes_ = 0;
  bool playing_ = false;
  double elapsedMs_ = 0;
};

std::shared_ptr<Sprite> newSprite(Group* parent, std::shared_ptr<ImageSheet> sheet,
                                  std::vector<SpriteSequence> sequences);

// --- Text and shapes ---------------------------------------------------------------------

// A single line of text in a named font ("PrintBold", "CoolveticaRg-Regular", or "system"),
// found through fontconfig with a fall-back that covers the text's script. Right-to-left
// scripts are shaped and laid out right to left.
class Text : public DisplayObject {
 public:
  Text(std::string text, std::string font, float size, bool embossed);
  ~Text() override;
  const char* kind() const override { return "text"; }
  float width() const override;  // measured, content units
  float height() const override;

  const std::string& text() const { return text_; }
  void setText(std::string text);
  const std::string& font() const { return font_; }
  float size() const { return size_; }
  void setSize(float size);
  bool embossed() const { return embossed_; }
  void setFillColor(Color color) { fill_ = color; }
  Color fillColor() const { return fill_; }

  void render(Renderer& renderer, const Affine& toDevice, float inheritedAlpha) const override;

 private:
  struct Cache;
  void measure() const;
  std::string text_;
  std::string font_;
  float size_;
  bool embossed_;
  Color fill_;
  mutable std::unique_ptr<Cache> cache_;
};

std::shared_ptr<Text> newText(Group* parent, const std::string& text, float x, float y,
                              const std::string& font, float size);
std::shared_ptr<Text> newEmbossedText(Group* parent, const std::string& text, float x, float y,
                                      const std::string& font, float size);

class Rect : public DisplayObject {
 public:
  Rect(float width, float height) : width_(width), height_(height) {}
  const char* kind() const override { return "rect"; }
  float width() const override { return width_; }
  float height() const override { return height_; }
  void setFillColor(Color color) { fill_ = color; }
  Color fillColor() const { return fill_; }
  void render(Renderer& renderer, const Affine& toDevice, float inheritedAlpha) const override;

 private:
  float width_, height_;
  Color fill_;
};

std::shared_ptr<Rect> newRect(Group* parent, float x, float y, float width, float height);

std::shared_ptr<Group> newGroup(Group* parent);

// The group drawn once, as it draws now (its own alpha included, its ancestors' not), into one
// image that stands where the group draws, pixel for pixel on this window: layers that never
// change, such as a background under a faint picture and an outline, then cost one texture
// and one quad. The image goes into parent (the stage when null), which must be neither
// scaled nor turned; the group is left as it is. Throws LoadError when nothing can be drawn.
std::shared_ptr<Image> newComposedImage(Group* parent, const Group& group);
// Layers drawn once in the order given, each where and as it draws now (its own alpha
// included, its ancestors' not), into one image of what the first of them covers on the
// window: a board and what lies over it, wherever in the tree each of them stands.
std::shared_ptr<Image> newComposedImage(Group* parent, const std::vector<DisplayObjectPtr>& layers);

// The same image made over the frames to come instead of in one, so that no frame carries
// the drawing: the layers as they draw when it starts, which must draw so until it is made
// (else it comes to nothing). Owned by its maker; step() it once a frame on the thread that
// draws, and let it go to stop it. The parent must outlive it. On the virtual clock (headless)
// it comes on the frame after it starts, whatever the machine.
class ComposingImage {
 public:
  ComposingImage() = default;  // nothing being made
  ComposingImage(ComposingImage&&) noexcept;
  ComposingImage& operator=(ComposingImage&& other) noexcept;
  ~ComposingImage();

  // Takes the next step: the image once it is made, placed and inserted as newComposedImage
  // places it; null while it is being made, and once it has come to something or nothing.
  std::shared_ptr<Image> step();
  // Still being made: false once step() has given its image, or nothing.
  bool active() const;

  struct Work;  // the platform's

 private:
  friend ComposingImage startComposing(Group* parent, const std::vector<DisplayObjectPtr>& layers);
  explicit ComposingImage(std::shared_ptr<Work> work);
  void letGo();
  std::shared_ptr<Work> work_;
};
// Starts making it. Throws LoadError where newComposedImage would throw for want of an image.
ComposingImage startComposing(Group* parent, const std::vector<DisplayObjectPtr>& layers);

// Whether a point, in the element's parent's coordinates, lies in the element's rectangle as
// created (before its scale), centred on its position, edges included. Controls test presses
// this way: a control drawn smaller than its image still answers over the whole image.
bool inCreatedBounds(const DisplayObject& element, float x, float y);

// Finds the first element with this name, depth first in drawing order.
DisplayObjectPtr findByName(const Group& root, const std::string& name);

}  // namespace platform
