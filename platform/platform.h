#pragma once

// Starting and stopping the platform, the desktop loop, and the headless driver that runs
// the real platform on an offscreen target with the virtual clock.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/display.h"
#include "platform/input.h"

namespace platform {

// A font name that is not an installed family: the family drawn for it, and how much narrower
// than that family the name's own font is (the places of its labels were made for it).
struct FontAlias {
  std::string family;
  bool bold = false;
  float widthFactor = 1;
};

// What the platform is told of the game it runs: nothing of it is built in.
struct Options {
  bool headless = false;  // offscreen software target, virtual clock, no window shown
  int windowWidth = 960;  // device pixels; sets the density tier
  int windowHeight = 640;
  std::filesystem::path assetDir;  // where generated assets live; default: next to the executable,
                                   // or prefix/share/<installName>/assets for an installed game
  std::filesystem::path prefsDir;  // settings and documents; default: SDL's preferences folder
                                   // of maker and app
  bool audio = true;               // false: no audio device is opened (every sound call is a no-op)
  std::string title;               // of the window
  std::string maker, app;
  std::string installName;
  std::map<std::string, FontAlias> fontAliases;  // by the font name texts are drawn with
  std::string alertFont = "system";              // the alerts' titles, messages and buttons
  // The files the game keeps in its folder, by name ("settings.json"): a start removes the
  // unfinished saves of these and of nothing else.
  std::vector<std::string> ownFiles;
  // Images the first frame shows: decoded while the window and renderer are made, and taken
  // by their loads until that frame is presented.
  ImageFiles firstImages;
};

// Starts every facility. Throws std::runtime_error when SDL cannot start.
void init(const Options& options);
// Ends every facility and frees the whole display tree; init may be called again.
void shutdown();
bool initialized();
const Options& options();

// Runs the desktop loop until the app asks to end or the window closes. Returns the exit code.
int run();

// Runs one display frame: clock, timers, transitions, sprites, listeners, uploads of
// preloaded images, then draws and presents it on the desktop when anything that shows has
// changed since the frame presented last (headless, a frame is drawn only when a screenshot
// asks).
void stepFrame();
// Frames presented since init (the desktop's; benchmarks).
std::uint64_t framesPresented();

// Full path of an asset file.
std::filesystem::path assetPath(const std::string& file);
bool assetExists(const std::string& file);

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
  // What a scene opened from this one loads: decoded after all the rest, and kept, alive
  // textures too, for its build while the handle lasts. Its loads wait for what is not ready.
  ImageFiles forNext;
};

// Starts decoding and returns at once. Names resolve as their loads will resolve them. A file
// that is missing or cannot be read is left out: its own load reports it. Files whose texture
// is alive are skipped.
[[nodiscard]] PreloadedImages startPreloading(ImageRequests requests);
// The same for images alone, returning once all are decoded. A file asked for here may be
// loaded as a Mask as well.
[[nodiscard]] PreloadedImages preloadImages(const std::vector<std::string>& files, FileChoice choice);
[[nodiscard]] PreloadedImages preloadImages(const ImageFiles& files);

}  // namespace platform

namespace platform::driver {

void stepFrames(int frames);
// Steps until the virtual clock has advanced by at least ms.
void stepMs(double ms);
void touch(TouchPhase phase, float x, float y);
// A whole tap: began and ended at one point, no frame between them.
void tap(float x, float y);
// Down and up of a key, as a keyboard would send them.
void key(const std::string& name, input::KeyPhase phase);
void windowFocusLost();
// Draws the current frame and writes it as PNG.
bool screenshot(const std::filesystem::path& file);
// The whole display tree as JSON in drawing order (stage, then the alert overlay).
std::string dumpTree();

}  // namespace platform::driver
