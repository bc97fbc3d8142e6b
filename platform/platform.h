#pragma once

// Starting and stopping the platform, the desktop loop, and the headless driver that runs
// the real platform on an offscreen target with the virtual clock.
//
// Ownership: init makes the window, the renderer and every facility, and shutdown frees them
// with the whole display tree. All of it is for the thread that runs the game.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/assets.h"
#include "platform/display.h"
#include "platform/input.h"
#include "platform/preload.h"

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
  std::filesystem::path cacheDir;  // images resampled for the window, kept between runs; default:
                                   // the user's cache folder of maker and app on the desktop,
                                   // none headless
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

// One display frame the desktop loop stepped, in ms of SDL's performance counter: when it
// was due, when the loop took it up (its events first), when it ended, whether it presented,
// and whether it was stepped unseen, late, inside a rest of an idle screen's loop.
struct LoopFrame {
  double dueMs = 0, beganMs = 0, endedMs = 0;
  bool presented = false;
  bool rested = false;
};
// Called by run() after each frame it steps, outside the frame (benchmarks); empty: none.
void observeLoop(std::function<void(const LoopFrame&)> observer);

// Runs one display frame: clock, timers, transitions, sprites, listeners, uploads of
// preloaded images, then draws and presents it on the desktop when anything that shows has
// changed since the frame presented last (headless, a frame is drawn only when a screenshot
// asks).
void stepFrame();
// Frames presented since init (the desktop's; benchmarks).
std::uint64_t framesPresented();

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
