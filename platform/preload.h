#pragma once

// Decoding ahead, on worker threads: image files decoded, resampled and cut as their textures
// will hold them, masks read and masked images composed, before the loads that will ask for
// them; what is made is uploaded between frames or taken by the load that comes first.
//
// Ownership: a PreloadedImages handle owns its batch: its workers and whatever no load has
// taken (a texture taken is the load's). A worker touches only its own batch's jobs, under the
// batch's lock; everything declared here is for the thread that draws, handles included.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/basics.h"
#include "platform/pixels.h"

struct SDL_Surface;

namespace platform {

class Mask;
class Texture;

// Images decoded ahead of the loads that will ask for them, on worker threads: decoded,
// resampled and cut as their textures will hold them, masks read, masked images composed
// from their picture (each file decoded once). Each display frame uploads what is ready, a
// few ms of it at a time. Until the handle goes, a load of one of them (Texture, sheet,
// image, Mask, a masked image's first draw) takes what was made instead of reading the file;
// a load that comes first makes its file itself, or waits for the worker already on it.
// Whatever no load has taken is freed with the handle.
class PreloadedImages {
 public:
  PreloadedImages() = default;
  explicit PreloadedImages(std::uint64_t batch) : batch_(batch) {}
  ~PreloadedImages();
  PreloadedImages(PreloadedImages&& other) noexcept : batch_(std::exchange(other.batch_, 0)) {}
  PreloadedImages& operator=(PreloadedImages&& other) noexcept;
  PreloadedImages(const PreloadedImages&) = delete;
  PreloadedImages& operator=(const PreloadedImages&) = delete;

  // Whether every file has been decoded (or found unreadable), and waits until it has.
  bool decoded() const;
  void wait() const;
  // Whether every texture of it has been uploaded as well.
  bool uploaded() const;
  // Whether it holds a batch still: one goes with its handle, or when the platform stops.
  bool active() const;

 private:
  std::uint64_t batch_ = 0;
};

// A picture's rectangle shown through a mask, as an Image of it with that mask draws it: the
// image pixels of the rectangle, the units it is drawn at, and the mask file and its offset.
struct MaskedImageRequest {
  std::string picture;
  FileChoice choice = FileChoice::exact;
  float srcX = 0, srcY = 0, srcW = 0, srcH = 0;
  float width = 0, height = 0;
  std::string mask;
  float maskX = 0, maskY = 0;
  // Device pixels per image pixel where it is first drawn, when that is small (a tray): its
  // version of that size is made ahead too. 0 when not known.
  float drawnAt = 0;
};

struct ImageRequests {
  ImageFiles images;
  std::vector<std::string> masks;  // named exactly
  std::vector<MaskedImageRequest> masked;
  // Decoded after all the rest, for images not shown for a while: a load of one neither waits
  // for it nor uploads it. Its texture stands in at its size and gets its pixels between
  // frames, or at the latest when it is first drawn.
  ImageFiles later;
  // The same, its pixels held until its load rather than uploaded between frames: the frame it
  // is loaded in, or the next, uploads it (an image shown only from some moment on).
  ImageFiles untilLoaded;
  // What a scene opened from this one loads: decoded after all the rest, and kept, alive
  // textures too, for its build while the handle lasts. Its loads wait for what is not ready.
  ImageFiles forNext;
};

// Started by the loader, which resolves their names first (loader.cpp).
//
// Starts decoding and returns at once. Names resolve as their loads will resolve them. A file
// that is missing or cannot be read is left out: its own load reports it. Files whose texture
// is alive are skipped.
[[nodiscard]] PreloadedImages startPreloading(ImageRequests requests);
// The same for images alone, returning once all are decoded. A file asked for here may be
// loaded as a Mask as well.
[[nodiscard]] PreloadedImages preloadImages(const std::vector<std::string>& files, FileChoice choice);
[[nodiscard]] PreloadedImages preloadImages(const ImageFiles& files);

namespace detail {

class TextureSource;

// The texture alive for a resolved file, pending or not, as the loader knows it; null when
// there is none.
using AliveTexture = std::function<std::shared_ptr<Texture>(const std::string& resolved)>;
struct Decoding {
  bool keepDecoded = false;     // keep every image's decoded pixels too (they may be read as masks)
  bool helpHere = false;        // this thread works too: one worker fewer
  bool beforeRenderer = false;  // at init, before there is a renderer to make textures on
};
// Starts decoding requests whose names are resolved (every choice exact). What it makes
// textures of takes its pixels, later, from the source.
PreloadedImages startDecoding(ImageRequests resolved, const AliveTexture& alive,
                              std::shared_ptr<const TextureSource> source, Decoding how);

// An image alive, held less sharp than the window now wants: a texture of a file, or a masked
// image with what it was made of.
struct Remake {
  std::shared_ptr<Texture> texture;
  std::optional<MaskedImageRequest> masked;  // names resolved
};
// Makes them again on worker threads, at the window's density, and returns at once; what is
// made is uploaded into the same textures between frames (uploadDecoded), within its budget.
PreloadedImages startRemaking(const std::vector<Remake>& stale, std::shared_ptr<const TextureSource> source);

// What a batch made, for the load that asks. Each is taken once; a job not yet done is done
// first (here when no worker has started it, else waited for).
std::optional<PreparedImage> takePrepared(const std::string& resolved);
std::shared_ptr<Texture> takeTexture(const std::string& resolved);
std::shared_ptr<const Mask> takeMask(const std::string& file);
std::shared_ptr<Texture> takeMasked(const MaskedImageRequest& resolved);
// Whether some batch has the image file in hand and no load has taken it yet.
bool hasPreloaded(const std::string& resolved);
// A file's decoded pixels, shared and left in place; null when no batch kept them.
std::shared_ptr<SDL_Surface> decodedPixels(const std::string& resolved);
// A texture that waits, at its size, for an image asked for later whose decoding is not done
// yet; null when the load should take it as any other.
std::shared_ptr<Texture> waitingTexture(const std::string& resolved,
                                        std::shared_ptr<const TextureSource> source);
// The prepared parts a batch has for a waiting texture (its job waited for); nullopt when no
// batch has them at its size.
std::optional<PreparedImage> preparedFor(const Texture& waiting);
// Uploads what the workers have made, for at most this long as far as the uploads so far
// tell (and at least one image): the textures it made of image files, for the loader to know
// them, and why each texture that a load took as it waited got nothing (its file could not be
// read), naming the file.
struct Uploaded {
  std::vector<std::shared_ptr<Texture>> made;
  std::vector<std::string> unshown;
  bool any = false;  // anything was uploaded
};
Uploaded uploadDecoded(double budgetMs);
// What an upload is taken to cost a byte from now on, until uploads tell otherwise (tests).
void setUploadCost(double msPerByte);
// Frees every batch (the renderer is going away).
void dropDecoded();
// What batches made and no load has taken yet (tests).
std::size_t preloadedCount();
// Pixels held per image pixel for a resolved file on this window.
float densityOnWindow(const std::string& resolved);

}  // namespace detail

}  // namespace platform
