#pragma once

// The drawing backend over SDL's renderer: textured quads with full affine transforms,
// alpha, tint and blend modes. Internal to the platform.

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/geometry.h"
#include "platform/pixels.h"
#include "platform/platform.h"

namespace platform {

// An image as the renderer holds it. Sizes, source rectangles and sheet frames are in the
// image's own pixels (its file's); what is held may be fewer: the parts that show (a trimmed
// canvas, the bands of a frame around its window), each resampled at load to the pixels the
// window shows. Each part knows its fully opaque rectangle, and makes smaller versions of
// itself the first time it is drawn at less than half its pixels.
class Texture {
 public:
  struct Level {
    SDL_Texture* sdl = nullptr;
    int width = 0, height = 0;
    bool solid = false;  // held without alpha: every pixel opaque
    bool bakes = false;  // its alpha can carry a fade, rewritten in place
  };
  struct Part {
    SDL_Rect area{};             // image pixels it draws
    SDL_Rect held{};             // image pixels its SDL texture holds (the area and a margin)
    SDL_Rect opaque{};           // image pixels of the area that are fully opaque (w 0: none)
    Level pixels;                // the SDL texture
    std::vector<Level> smaller;  // halved once, twice, ... (made when first needed)
    // Made to the very size it is drawn at, between frames, after a frame that drew it at
    // one small size only; so no frame changes how it is drawn while it is drawn.
    Level fitted;
    float fittedX = 0, fittedY = 0, askedX = 0, askedY = 0;
    std::uint64_t askedFrame = 0;
    bool askedMixed = false;
    std::uint32_t fittings = 0;
    // Drawn a little larger than it holds, upright: its area made once, in the same way but
    // only after a frame that drew one scene alone, to the whole device pixels it is copied
    // onto, which the software renderer would otherwise scale it to in every frame.
    Level enlarged;
    float enlargedX = 0, enlargedY = 0;
    detail::Surface kept;  // the held pixels, for the smaller versions, when there is no file
  };

  // One SDL texture holding the whole image at its own pixels.
  Texture(SDL_Texture* texture, int width, int height, std::string file, bool opaque = false);
  // Uploads the prepared parts; keepPixels keeps them for smaller versions (images made in
  // memory). Needs the renderer. Throws LoadError.
  Texture(detail::PreparedImage image, std::string file, bool keepPixels);
  // An image still being decoded ahead: it has its size and holds nothing until fill() gives
  // it its parts, between frames from its preload or, at the latest, when it is first drawn.
  Texture(int width, int height, std::string file);
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;
  // Detaches from SDL (the renderer is going away); the texture draws nothing afterwards.
  void release();

  bool alive() const { return alive_; }
  bool pending() const { return pending_; }
  // Lets go of its pixels and keeps its size: it then waits for them as an image still being
  // decoded ahead does, and gets them back, held as before, from a preload of its file or,
  // at the latest when it is next drawn, from the file.
  void unload();
  // Uploads the prepared parts of a pending texture (of its size). Throws LoadError; the
  // texture then holds nothing and draws nothing.
  void fill(detail::PreparedImage image);
  // The first part's SDL texture; null once released or when nothing of the image shows.
  SDL_Texture* sdl() const { return alive_ && !parts_.empty() ? parts_.front().pixels.sdl : nullptr; }
  int width() const { return width_; }
  int height() const { return height_; }
  // Pixels held per image pixel.
  float density() const { return density_; }
  const std::vector<Part>& parts() const { return parts_; }
  // Unique among all textures ever made, unlike the address.
  std::uint64_t id() const { return id_; }
  const std::string& file() const { return file_; }
  // The image's pixels as its file has them (RGBA32), for masks; kept once read. Null when
  // there is no file and none were kept.
  const SDL_Surface* ensurePixels();
  // Takes ownership of the surface as the image's pixels (converted to RGBA32 when it is not).
  void keepPixels(SDL_Surface* surface);
  // A part's version halved k times (k >= 1), made once; the part's own pixels when it cannot be made.
  const Level& level(std::size_t part, int k);
  // A part made to be drawn at these device pixels per held pixel (each below a half); null
  // when there is none of that size.
  const Level* fitted(std::size_t part, float perX, float perY) const;
  // Its area made to be copied onto w x h device pixels at these device pixels per held pixel
  // (see enlarges); null when there is none of that size.
  const Level* enlarged(std::size_t part, float perX, float perY, int w, int h) const;
  // Drawn at these device pixels per held pixel, a part is drawn a little larger than it holds:
  // neither less than its pixels nor more than half as many again, and more than a rounding.
  static bool enlarges(float perX, float perY) {
    return std::max(perX, perY) > 1.001f && std::min(perX, perY) >= 0.999f && std::max(perX, perY) <= 1.5f;
  }
  // The part is drawn at this size in this frame; makeFitted, between frames, makes its
  // version of that size (small or enlarged) when the frame drew it at no other.
  // True for its first note in the frame.
  bool noteSize(std::size_t part, float perX, float perY, std::uint64_t frame);
  void makeFitted(std::size_t part, std::uint64_t frame);
  // For renderers without a subtract mode: the pixels as a * (1 - colour) with alpha a,
  // which a multiply blend turns into a darkening close to subtraction. Built once; null
  // without pixels.
  const Texture* subtractVariant();

  // Loads an asset image, cached by resolved file name. Throws LoadError.
  static std::shared_ptr<Texture> load(const std::string& file, FileChoice choice);
  static std::shared_ptr<Texture> fromSurface(SDL_Surface* surface, std::string name);
  // Bytes of texture memory alive now (every part and smaller version, 4 bytes a pixel).
  static std::size_t liveBytes();
  // Textures alive now.
  static std::size_t liveCount();
  // The files of the textures alive now, as loaded (density suffix included), sorted.
  static std::vector<std::string> liveFiles();
  // What each texture alive now holds, largest first (benchmarks).
  struct Use {
    std::string file;
    int width = 0, height = 0;  // image pixels
    std::size_t bytes = 0;
  };
  static std::vector<Use> liveUse();

 private:
  void adopt(detail::PreparedImage image, bool keepPixels);
  void makeEnlarged(Part& part);
  // The sharpest pixels there are of a part, and where it is held in them: the kept part,
  // else the image itself (read for this alone when nothing kept it: `read` holds them).
  const SDL_Surface* sharpestPixels(const Part& part, SDL_Rect& held, std::shared_ptr<SDL_Surface>& read);
  std::size_t bytes() const;
  std::vector<Part> parts_;
  int width_, height_;
  float density_ = 1;
  std::string file_;
  std::uint64_t id_;
  bool alive_ = true;
  bool pending_ = false;
  std::shared_ptr<SDL_Surface> pixels_;
  std::unique_ptr<Texture> subtract_;
  bool subtractTried_ = false;
};

// A frame is drawn in two steps: the display tree hands over its quads, then they are
// drawn, all but those nothing of which would show: outside the target, or wholly under a
// fully opaque quad drawn later in the same frame. What is left out never changes a pixel.
class Renderer {
 public:
  SDL_Renderer* sdl() const;
  // Starts collecting a frame's quads.
  void beginFrame();
  // Adds the texture rectangle (sx, sy, sw, sh in image pixels) drawn onto the local
  // rectangle (x, y, w, h) mapped to device pixels by toDevice.
  void drawTexture(const Texture& texture, float sx, float sy, float sw, float sh, const Affine& toDevice,
                   float x, float y, float w, float h, Color tint, float alpha, BlendMode blend);
  void fillRect(const Affine& toDevice, float x, float y, float w, float h, Color color, float alpha,
                BlendMode blend);
  // Ends collecting: finds the quads that show on a target of this size, and a fingerprint
  // of them that changes whenever what they draw does.
  void endFrame(int targetWidth, int targetHeight);
  std::uint64_t fingerprint() const;
  // Draws the quads that show onto the current target.
  void submit();
  // Quads of the last frame drawn, and those left out (benchmarks and tests).
  std::size_t quadsThisFrame() const;
  std::size_t quadsHiddenThisFrame() const;
};

Renderer& renderer();

namespace detail {
// Whether hidden quads are left out and the rest drawn the cheapest way that gives the same
// pixels (on unless a test compares with drawing every quad as it came).
void setHiddenQuadsSkipped(bool skipped);

// The file a load of this name reads, by the window's density when asked.
std::string resolveImage(const std::string& file, FileChoice choice);
// The texture alive for a resolved file, pending or not; null when there is none.
std::shared_ptr<Texture> cachedTexture(const std::string& resolved);
void cacheTexture(const std::string& resolved, const std::shared_ptr<Texture>& texture);
// Pixels held per image pixel for a resolved file on this window.
float densityOf(const std::string& resolved);

// What a preload made, for the load that asks (preload.cpp). Each is taken once; a job not
// yet done is done first.
std::optional<PreparedImage> takePreloaded(const std::string& resolved);
std::shared_ptr<Texture> takePreloadedTexture(const std::string& resolved);
std::shared_ptr<const Mask> takePreloadedMask(const std::string& file);
std::shared_ptr<Texture> takePreloadedMasked(const std::string& picture, float srcX, float srcY, float srcW,
                                             float srcH, float width, float height, const std::string& mask,
                                             float maskX, float maskY);
// A preloaded file's decoded pixels, shared and left in place; null when there are none.
std::shared_ptr<SDL_Surface> preloadedPixels(const std::string& resolved);
// A pending texture for an image asked for later whose decoding is not done yet; null when
// the load should take it as any other.
std::shared_ptr<Texture> pendingPreloaded(const std::string& resolved);
// Gives a pending texture its pixels: those of its preload (waited for), else read here.
void completePending(Texture& texture);
// Starts decoding images before the renderer exists (init), for the window's size as asked.
PreloadedImages preloadBeforeRenderer(ImageFiles images);
// Uploads what the workers have made, for a few ms (each display frame).
void uploadPreloaded();
// Frees every batch (the renderer is going away).
void dropPreloaded();
// What preloads made and no load has taken yet (tests).
std::size_t preloadedCount();
// Files read on the thread that draws because no preload had them, the first few in order
// (tests): a screen's list of what to decode ahead misses each of them.
std::vector<std::string>& readWhileDrawing();
void noteReadWhileDrawing(const std::string& file);
}  // namespace detail

}  // namespace platform
