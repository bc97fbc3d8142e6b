#pragma once

// Images as SDL textures, in parts, with the smaller and fitted versions drawing makes of
// them. Internal to the platform.
//
// Ownership: a Texture owns every SDL texture of its parts and versions; whoever loaded it
// shares it (the loader's cache holds it weakly). Its pixels come from a prepared image given
// when it is made or filled, and what it reads later (smaller versions, a waiting texture's
// pixels) it asks of the source its maker gave it. Textures are made, drawn, filled and freed
// on the thread that draws only: drawing changes a texture (it makes versions of the sizes it
// is drawn at, and fills one still waiting), which is why the renderer takes it non-const.

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/pixels.h"

namespace platform {

class Texture;

namespace detail {

// A fade a level's alpha carries (software renderer): the runs of its texels that show (those
// transparent stay so), known from where it was prepared or found at its first fade, and while
// it is faded the alpha its partly opaque ones had, in order.
struct BakedFade {
  ShowingRuns runs;
  std::vector<Uint8> alpha;
  Uint8 fade = 255;
  // Gives the texture's alpha this fade (255: its own alpha), as SDL's blitters fade:
  // a * fade / 255 cut down. False when its pixels cannot be reached; they are then as they were.
  bool to(Uint8 wanted, SDL_Texture* texture, int width, int height);
};

// Where the pixels of a texture with a file come from after it is made: set by the loader.
class TextureSource {
 public:
  virtual ~TextureSource() = default;
  // The prepared parts of a texture still waiting for them, at its size; nullopt when there
  // are none to be had (it then draws nothing).
  virtual std::optional<PreparedImage> fill(const Texture& texture) const = 0;
  // The image's pixels as its file has them (RGBA32); null when they cannot be read.
  virtual std::shared_ptr<SDL_Surface> pixels(const Texture& texture) const = 0;
};

// The renderer textures are made on, and the formats they are held in there: on the software
// renderer, images without a transparent pixel in `solid` (the target's channels without
// alpha) and those with one in `fade` (RGBA32); unknown formats leave the choice to SDL.
struct TextureTarget {
  SDL_Renderer* sdl = nullptr;
  Uint32 solid = SDL_PIXELFORMAT_UNKNOWN;
  Uint32 fade = SDL_PIXELFORMAT_UNKNOWN;
};
// Textures are made on this target from now on; a null renderer first releases every
// texture alive (it is going away).
void setTextureTarget(const TextureTarget& target);
// Whether there is a renderer to make textures on.
bool hasTextureTarget();

}  // namespace detail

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
    // Where its alpha can carry a fade, rewritten in place: what it carries now.
    std::unique_ptr<detail::BakedFade> baked;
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

  // One SDL texture holding the whole image at its own pixels; the texture takes it.
  Texture(SDL_Texture* texture, int width, int height, std::string file, bool opaque = false);
  // Uploads the prepared parts; keepPixels keeps them for smaller versions (images made in
  // memory). Needs the renderer. Throws LoadError.
  Texture(detail::PreparedImage image, std::string file, bool keepPixels,
          std::shared_ptr<const detail::TextureSource> source = nullptr);
  // An image still being decoded: it has its size and holds nothing until fill() gives it its
  // parts, between frames from its preload or, at the latest, when it is first drawn.
  Texture(int width, int height, std::string file, std::shared_ptr<const detail::TextureSource> source);
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;
  // Detaches from SDL (the renderer is going away); the texture draws nothing afterwards.
  void release();

  bool alive() const { return alive_; }
  bool pending() const { return pending_; }
  // Lets go of its pixels and keeps its size: it then waits for them as an image still being
  // decoded does, and gets them back from its source, held as before (or as sharp as a window
  // grown meanwhile wants, when decoding ahead gives them back).
  void unload();
  // Uploads the prepared parts of a pending texture (of its size). Throws LoadError; the
  // texture then holds nothing and draws nothing.
  void fill(detail::PreparedImage image);
  // A pending texture takes what its source has for it; one without a source, or whose
  // source has nothing, draws nothing.
  void fill();
  // Its pixels made again, of the same image but held otherwise (at a window's new density),
  // in place of those it holds: whoever shares it draws them from the next frame on. Throws
  // LoadError; it then holds what it held.
  void refill(detail::PreparedImage image);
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
  Texture* subtractVariant();

  static std::shared_ptr<Texture> fromSurface(SDL_Surface* surface, std::string name);
  // Whether the texture at this address is alive (not yet destroyed).
  static bool exists(const Texture* texture);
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
  std::shared_ptr<const detail::TextureSource> source_;
  std::shared_ptr<SDL_Surface> pixels_;
  std::unique_ptr<Texture> subtract_;
  bool subtractTried_ = false;
};

}  // namespace platform
