/*
 * Keeps the tree of display elements, tests points against it and draws it. Ownership runs down
 * through each group's list of shared handles, while the bare parent_ pointer leads back up;
 * insert, detach, removeAll and the group's destructor change the two together. Drawing follows
 * the same path: a group combines its own transform and alpha with those it is given and passes
 * them on, until an image, sprite or rectangle makes a renderer call. A masked image draws from a
 * second texture, built on demand and remembered. Sprites work out their current frame from the
 * time elapsed since play().
 */
#include "platform/display.h"

#include <algorithm>
#include <cmath>

#include "platform/internal.h"
#include "platform/loader.h"
#include "platform/render.h"

namespace platform {

namespace {

std::shared_ptr<Group>& stageHolder() {
  static std::shared_ptr<Group> stage;
  return stage;
}

}  // namespace

Group& stage() {
  auto& holder = stageHolder();
  if (!holder) holder = std::make_shared<Group>();
  return *holder;
}

void detail::resetStage() {
  // A destructor that calls stage() while the old tree goes down gets a new root, and that root
  // stays in the holder afterwards.
  auto& holder = stageHolder();
  if (!holder) return;
  // Take the tree out first so that destructors that look at the stage see it empty.
  auto old = std::move(holder);
  holder.reset();
  old->removeAll();
}

// --- DisplayObject ------------------------------------------------------------------------

DisplayObject::~DisplayObject() = default;

void DisplayObject::removeSelf() {
  // The parent may hold the last handle, so the element can be destroyed inside detach; nothing
  // here may touch a member after this call.
  if (parent_) parent_->detach(this);
}

void DisplayObject::toFront() {
  if (!parent_) return;
  Group* p = parent_;
  auto index = p->indexOf(this);
  if (!index) return;
  // This copy keeps the element alive across the erase, since the list may be its only owner. With
  // children A, B, C, raising A gives B, C, A.
  auto self = p->children_[*index];
  p->children_.erase(p->children_.begin() + static_cast<std::ptrdiff_t>(*index));
  p->children_.push_back(std::move(self));
}

void DisplayObject::setMask(std::shared_ptr<const Mask> mask, float maskX, float maskY) {
  mask_ = std::move(mask);
  maskX_ = maskX;
  maskY_ = maskY;
}

Affine DisplayObject::localTransform() const {
  // The rightmost factor applies first: scale, then rotation, then position. With xScale 2,
  // rotation 90 and position (100, 0), local (10, 0) becomes (20, 0), then (0, 20), then (100,
  // 20).
  return Affine::translate(x, y) * Affine::rotate(rotation) * Affine::scale(xScale, yScale);
}

Affine DisplayObject::contentTransform() const {
  Affine m = localTransform();
  // Each ancestor goes on the left, so the nearest parent's transform applies first and the root's
  // last.
  for (const Group* p = parent_; p; p = p->parent_) m = p->localTransform() * m;
  return m;
}

Point DisplayObject::contentToLocal(Point content) const {
  return contentTransform().inverse().apply(content);
}

bool DisplayObject::isDrawn() const {
  for (const DisplayObject* e = this; e; e = e->parent_) {
    if (!e->isVisible || e->alpha <= 0) return false;
  }
  return true;
}

bool DisplayObject::containsLocal(Point local) const {
  const Point o = localOrigin();
  const float w = width(), h = height();
  if (local.x < o.x || local.y < o.y || local.x > o.x + w || local.y > o.y + h) return false;
  if (isHitTestMasked && mask_) {
    // Moves the point from the element's coordinates to the mask's, which count from the mask's
    // top-left corner. For an element 100 wide with a centred anchor, a mask 40 wide and maskX 10,
    // local x 10 gives 10 - (-50 + 50 + 10) + 20 = 20, the middle of the mask.
    const float mx = local.x - (o.x + w / 2 + maskX_) + mask_->width() / 2.0f;
    const float my = local.y - (o.y + h / 2 + maskY_) + mask_->height() / 2.0f;
    return mask_->at(mx, my) > 0;
  }
  return true;
}

// --- Group ---------------------------------------------------------------------------------

Group::~Group() {
  // Children held elsewhere outlive the group, and their parent_ would otherwise point at freed
  // memory.
  for (auto& c : children_) c->parent_ = nullptr;
}

void Group::insert(DisplayObjectPtr child) {
  // For a child already in this group the index is one too large once the child is taken out; the
  // clamp in the other overload brings it back to the end.
  insert(children_.size(), std::move(child));
}

void Group::insert(std::size_t index, DisplayObjectPtr child) {
  if (!child || child.get() == this) return;
  // A group inside one of its own descendants would own itself.
  for (const Group* p = this; p; p = p->parent_) {
    if (p == child.get()) return;
  }
  // The index counts positions after the child has left the list: with A, B, C, inserting A at 1
  // gives B, A, C. The child parameter keeps the element alive between leaving its old place and
  // taking the new one.
  if (child->parent_ == this) {
    auto at = indexOf(child.get());
    children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(*at));
  } else if (child->parent_) {
    child->parent_->detach(child.get());
  }
  index = std::min(index, children_.size());
  child->parent_ = this;
  children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), std::move(child));
}

void Group::removeAll() {
  // The list is moved aside and every parent_ cleared before any child is released, so a child's
  // destructor finds this group already empty and no sibling still pointing at it.
  auto old = std::move(children_);
  children_.clear();
  for (auto& c : old) c->parent_ = nullptr;
  old.clear();
}

std::optional<std::size_t> Group::indexOf(const DisplayObject* child) const {
  for (std::size_t i = 0; i < children_.size(); ++i) {
    if (children_[i].get() == child) return i;
  }
  return std::nullopt;
}

void Group::detach(DisplayObject* child) {
  auto index = indexOf(child);
  if (!index) return;
  // The child may die here; keep it until the group's state is consistent again.
  auto held = std::move(children_[*index]);
  // The slot holds a null handle by now, so erasing it destroys no element.
  children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(*index));
  held->parent_ = nullptr;
}

void Group::render(Renderer& r, const Affine& toDevice, float inheritedAlpha) const {
  if (!isVisible) return;
  // Alphas multiply on the way down: 0.5 inside 0.5 draws at 0.25. A product of 0 ends the walk
  // for the whole subtree.
  const float a = inheritedAlpha * alpha;
  if (a <= 0) return;
  const Affine m = drawTransform(toDevice);
  // A child drawing may change the tree (it should not, but a group must not crash on it).
  for (std::size_t i = 0; i < children_.size(); ++i) {
    const DisplayObject& c = *children_[i];
    if (!c.isVisible || c.alpha <= 0) continue;
    c.render(r, m, a);
  }
}

std::shared_ptr<Group> newGroup(Group* parent) {
  auto g = std::make_shared<Group>();
  (parent ? *parent : stage()).insert(g);
  return g;
}

namespace {

// An element is compared before its own children are searched, and the group passed in is not
// compared itself. With duplicate names the first in drawing order wins.
DisplayObjectPtr findIn(const Group& g, const std::string& name) {
  for (const auto& c : g.children()) {
    if (c->name == name) return c;
    if (auto sub = std::dynamic_pointer_cast<Group>(c)) {
      if (auto found = findIn(*sub, name)) return found;
    }
  }
  return nullptr;
}

}  // namespace

bool inCreatedBounds(const DisplayObject& element, float x, float y) {
  // Takes the position as the centre whatever the anchor, and ignores rotation too. At x 100 and
  // width 60 it answers from 70 to 130, even with xScale 0.5.
  const float left = element.x - element.width() / 2, top = element.y - element.height() / 2;
  return left <= x && x <= left + element.width() && top <= y && y <= top + element.height();
}

DisplayObjectPtr findByName(const Group& root, const std::string& name) {
  return findIn(root, name);
}

// --- Rect ----------------------------------------------------------------------------------

void Rect::render(Renderer& r, const Affine& toDevice, float inheritedAlpha) const {
  if (!isVisible) return;
  const Point o = localOrigin();
  // Tint and fill multiply channel by channel, their alphas included; the element's and ancestors'
  // alpha goes to the renderer separately.
  const Color c{fill_.r * tint.r, fill_.g * tint.g, fill_.b * tint.b, fill_.a * tint.a};
  r.fillRect(drawTransform(toDevice), {o.x, o.y, width_, height_}, {c, inheritedAlpha * alpha, blendMode});
}

std::shared_ptr<Rect> newRect(Group* parent, float x, float y, float width, float height) {
  auto rect = std::make_shared<Rect>(width, height);
  rect->x = x;
  rect->y = y;
  (parent ? *parent : stage()).insert(rect);
  return rect;
}

// --- Image ---------------------------------------------------------------------------------

Image::Image(std::shared_ptr<Texture> texture, float srcX, float srcY, float srcW, float srcH, float width,
             float height)
    : texture_(std::move(texture)),
      srcX_(srcX),
      srcY_(srcY),
      srcW_(srcW),
      srcH_(srcH),
      width_(width),
      height_(height) {}

const std::string& Image::file() const {
  // The function returns a reference, so the empty result needs an object that outlives the call.
  static const std::string none;
  return texture_ ? texture_->file() : none;
}

bool Image::containsLocal(Point local) const {
  return DisplayObject::containsLocal(local);
}

// Call only while a mask is set, as render does: the mask is dereferenced below. The remembered
// texture is matched by mask and offsets alone, because the source rectangle and size are fixed at
// construction. Code that makes those changeable must add them to the match.
Texture* Image::maskedTexture() const {
  const std::shared_ptr<const Mask>& m = mask();
  if (masked_ && maskedFor_ == m && maskedX_ == maskX() && maskedY_ == maskY()) return masked_.get();
  // Cleared before building, so if nothing comes of it the next draw tries again instead of
  // showing the former mask's pixels.
  masked_.reset();
  maskedFor_ = m;
  maskedX_ = maskX();
  maskedY_ = maskY();
  if (!texture_ || width_ <= 0 || height_ <= 0) return nullptr;
  masked_ = loadMasked(*texture_,
                       {.picture = texture_->file(),
                        .srcX = srcX_,
                        .srcY = srcY_,
                        .srcW = srcW_,
                        .srcH = srcH_,
                        .width = width_,
                        .height = height_,
                        .mask = m->file(),
                        .maskX = maskX(),
                        .maskY = maskY()},
                       *m);
  return masked_.get();
}

void Image::unload() {
  masked_.reset();
  // Also lets go of the mask the pixels were made for, which this image may have been the last to
  // hold.
  maskedFor_.reset();
  // The texture may be shared, as it is by all images of one sheet, so this reaches them too.
  if (texture_) texture_->unload();
}

void Image::render(Renderer& r, const Affine& toDevice, float inheritedAlpha) const {
  if (!isVisible || !texture_) return;
  const Point o = localOrigin();
  const Affine m = drawTransform(toDevice);
  const float a = inheritedAlpha * alpha;
  if (mask()) {
    Texture* t = maskedTexture();
    // Without masked pixels nothing is drawn, rather than the whole unmasked picture.
    if (!t) return;
    // The source starts at 0, 0 because the image's place in its own texture was already used in
    // building the masked one.
    r.drawTexture(*t, {0, 0, srcW_, srcH_}, m, {o.x, o.y, width_, height_}, {tint, a, blendMode});
    return;
  }
  r.drawTexture(*texture_, {srcX_, srcY_, srcW_, srcH_}, m, {o.x, o.y, width_, height_},
                {tint, a, blendMode});
}

std::shared_ptr<Image> newImageRect(Group* parent, const std::string& file, float width, float height,
                                    PixelsRead pixels) {
  auto texture = pixels == PixelsRead::whenWanted ? loadTextureWhenWanted(file, FileChoice::byDensity)
                                                  : loadTexture(file, FileChoice::byDensity);
  // The size must be read before the handle is moved into the image. It is in the chosen file's
  // pixels, so a 200 x 100 variant drawn at 100 x 50 still shows the whole picture.
  const auto tw = static_cast<float>(texture->width()), th = static_cast<float>(texture->height());
  auto image = std::make_shared<Image>(std::move(texture), 0.0f, 0.0f, tw, th, width, height);
  (parent ? *parent : stage()).insert(image);
  return image;
}

// --- Image sheets --------------------------------------------------------------------------

std::shared_ptr<ImageSheet> ImageSheet::load(const std::string& file, SheetOptions options,
                                             FileChoice choice) {
  auto sheet = std::make_shared<ImageSheet>();
  sheet->texture_ = loadTexture(file, choice);
  // The width decides when both sizes are given. A sheetContentWidth of 512 with a texture 1024
  // wide gives a scale of 2, so a frame at x 30 is read from pixel 60.
  if (options.sheetContentWidth > 0) {
    sheet->pixelScale_ =
        static_cast<float>(sheet->texture_->width()) / static_cast<float>(options.sheetContentWidth);
  } else if (options.sheetContentHeight > 0) {
    sheet->pixelScale_ =
        static_cast<float>(sheet->texture_->height()) / static_cast<float>(options.sheetContentHeight);
  }
  // A texture with no extent would give 0, which would shrink every source rectangle to nothing.
  if (!(sheet->pixelScale_ > 0)) sheet->pixelScale_ = 1;
  sheet->options_ = std::move(options);
  return sheet;
}

void ImageSheet::unload() {
  if (texture_) texture_->unload();
}

std::shared_ptr<Image> newImageFromSheet(Group* parent, const std::shared_ptr<ImageSheet>& sheet, int frame) {
  if (!sheet || frame < 1 || static_cast<std::size_t>(frame) > sheet->frameCount()) {
    throw LoadError("no frame " + std::to_string(frame) + " in sheet");
  }
  const SheetFrame& f = sheet->options().frames[static_cast<std::size_t>(frame - 1)];
  const float ps = sheet->pixelScale();
  // The source is in texture pixels, the drawn size in sheet units: at scale 2, a 30 x 40 frame at
  // (10, 20) reads 60 x 80 pixels from (20, 40) and draws at 30 x 40. The trimming offsets are not
  // applied here, unlike in Sprite.
  auto image = std::make_shared<Image>(sheet->texture(), f.x * ps, f.y * ps, f.width * ps, f.height * ps,
                                       static_cast<float>(f.width), static_cast<float>(f.height));
  (parent ? *parent : stage()).insert(image);
  return image;
}

// --- Sprites -------------------------------------------------------------------------------

Sprite::Sprite(std::shared_ptr<ImageSheet> sheet, std::vector<SpriteSequence> sequences)
    : sheet_(std::move(sheet)), sequences_(std::move(sequences)) {
  // Without sequences the sprite gets a nameless one holding every frame. Its timeMs stays 0, so
  // advance leaves it on the first frame.
  if (sequences_.empty() && sheet_) {
    SpriteSequence all;
    for (std::size_t i = 1; i <= sheet_->frameCount(); ++i) all.frames.push_back(static_cast<int>(i));
    sequences_.push_back(std::move(all));
  }
}

const std::string& Sprite::sequence() const {
  static const std::string none;
  return sequences_.empty() ? none : sequences_[current_].name;
}

int Sprite::sheetFrame() const {
  // Sheet frames count from 1, so 0 stands for no frame, and currentFrame turns it into null.
  if (sequences_.empty()) return 0;
  const auto& frames = sequences_[current_].frames;
  if (frames.empty()) return 0;
  const auto i =
      std::clamp<std::size_t>(static_cast<std::size_t>(frameInSequence_ - 1), 0, frames.size() - 1);
  return frames[i];
}

// Null for a frame number outside the sheet; the sprite then measures 0, draws nothing and takes
// no touches. The pointer leads into the sheet's own table and is good only while the sheet lives.
const SheetFrame* Sprite::currentFrame() const {
  const int f = sheetFrame();
  if (!sheet_ || f < 1 || static_cast<std::size_t>(f) > sheet_->frameCount()) return nullptr;
  return &sheet_->options().frames[static_cast<std::size_t>(f - 1)];
}

float Sprite::width() const {
  const SheetFrame* f = currentFrame();
  if (!f) return 0;
  // A trimmed frame reports its canvas size, so the anchor stays put as frames of different trim
  // follow each other.
  return static_cast<float>(f->sourceWidth.value_or(f->width));
}

float Sprite::height() const {
  const SheetFrame* f = currentFrame();
  if (!f) return 0;
  return static_cast<float>(f->sourceHeight.value_or(f->height));
}

void Sprite::setSequence(const std::string& sequenceName) {
  for (std::size_t i = 0; i < sequences_.size(); ++i) {
    // The first match wins, and choosing the current sequence again rewinds it. An unknown name
    // changes nothing, so whatever is playing goes on.
    if (sequences_[i].name == sequenceName) {
      current_ = i;
      frameInSequence_ = 1;
      playing_ = false;
      elapsedMs_ = 0;
      passes_ = 0;
      return;
    }
  }
}

void Sprite::play() {
  if (sequences_.empty()) return;
  // Rewinds even when paused or already playing, so play() does not resume after pause().
  frameInSequence_ = 1;
  elapsedMs_ = 0;
  passes_ = 0;
  playing_ = true;
  // shared_from_this needs the sprite to be owned by a shared_ptr already, as newSprite arranges;
  // on any other sprite it throws.
  detail::registerPlayingSprite(std::static_pointer_cast<Sprite>(shared_from_this()));
}

void Sprite::pause() {
  playing_ = false;
}

void Sprite::advance(double ms) {
  if (!playing_ || sequences_.empty()) return;
  const SpriteSequence& s = sequences_[current_];
  const auto n = static_cast<double>(s.frames.size());
  if (n <= 0 || s.timeMs <= 0) return;  // a still sequence has nothing to play
  // The frame comes from the total time since play(), so a late call skips frames instead of
  // slowing down. With 4 frames, timeMs 400 and loopCount 2: 250 ms is step 2, frame 3; 450 ms is
  // step 4, second pass, frame 1; 800 ms is step 8, where two passes are done and it stops on
  // frame 4.
  elapsedMs_ += ms;
  const double perFrame = s.timeMs / n;
  // A small tolerance keeps exact frame boundaries from falling a step short.
  const auto step = static_cast<long long>(std::floor(elapsedMs_ / perFrame + 1e-9));
  const long long pass = step / static_cast<long long>(n);
  if (s.loopCount > 0 && pass >= s.loopCount) {
    frameInSequence_ = static_cast<int>(n);
    passes_ = s.loopCount;
    playing_ = false;
    return;
  }
  passes_ = static_cast<int>(pass);
  frameInSequence_ = static_cast<int>(step % static_cast<long long>(n)) + 1;
}

bool Sprite::containsLocal(Point local) const {
  const SheetFrame* f = currentFrame();
  if (!f) return false;
  // The canvas rectangle and any mask are tested first, then the trimmed part. On a canvas 64 wide
  // with a centred anchor, sourceX 10 and frame width 20, only x from -22 to -2 counts.
  if (!DisplayObject::containsLocal(local)) return false;
  const Point o = localOrigin();
  const float fx = o.x + static_cast<float>(f->sourceX.value_or(0));
  const float fy = o.y + static_cast<float>(f->sourceY.value_or(0));
  return local.x >= fx && local.y >= fy && local.x <= fx + f->width && local.y <= fy + f->height;
}

void Sprite::render(Renderer& r, const Affine& toDevice, float inheritedAlpha) const {
  if (!isVisible) return;
  const SheetFrame* f = currentFrame();
  if (!f) return;
  const Point o = localOrigin();
  const float ps = sheet_->pixelScale();
  // Only the source is scaled to texture pixels; the target stays in sheet units, so a denser
  // sheet draws at the same size.
  const Area source{f->x * ps, f->y * ps, f->width * ps, f->height * ps};
  const Area to{o.x + static_cast<float>(f->sourceX.value_or(0)),
                o.y + static_cast<float>(f->sourceY.value_or(0)), static_cast<float>(f->width),
                static_cast<float>(f->height)};
  r.drawTexture(*sheet_->texture(), source, drawTransform(toDevice), to,
                {tint, inheritedAlpha * alpha, blendMode});
}

std::shared_ptr<Sprite> newSprite(Group* parent, std::shared_ptr<ImageSheet> sheet,
                                  std::vector<SpriteSequence> sequences) {
  if (!sheet) throw LoadError("sprite without a sheet");
  auto sprite = std::make_shared<Sprite>(std::move(sheet), std::move(sequences));
  (parent ? *parent : stage()).insert(sprite);
  return sprite;
}

}  // namespace platform
