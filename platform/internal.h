#pragma once

// Hooks between the parts of the platform, called by init, shutdown and the frame loop.
// Not for game code. Each hook is for the thread that runs the game.

#include <filesystem>
#include <memory>

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Window;

namespace platform {
struct Affine;
class Group;
struct Options;
class Renderer;
class Sprite;
enum class TouchPhase;
}  // namespace platform

namespace platform::detail {

// Services (audio.cpp, store.cpp, system.cpp, scenes.cpp, text.cpp).
void audioInit(bool openDevice);
void audioShutdown();
// Once a frame: the device pauses once no channel plays.
void audioFrame();
// Whether the device is paused now (tests); false without one.
bool audioDevicePaused();
void filesInit(const Options& options);
// Core (files.cpp): where a run keeps resampled images: the options' folder, else on the
// desktop the user's cache folder for the maker and app (XDG_CACHE_HOME, else ~/.cache), else
// none.
std::filesystem::path imageCacheFolderFor(const Options& options);
void systemInit(bool opensURLs);  // false: addresses are recorded, not opened (headless)
void systemShutdown();
void textInit();
void textShutdown();
void scenesInit();      // creates the view and registers nothing
void scenesShutdown();  // drops every scene and its group
// Between frames: an image the shown scene could not be given after its build (loader.h)
// ends it as a build that failed would, with the alert that says why.
void scenesSayUnshown();

// The alert overlay, drawn above the stage, first to see touches and the back key.
void alertsRender(Renderer& renderer, const Affine& toDevice);
bool alertsTakeTouch(TouchPhase phase, float x, float y);  // true while an alert shows
bool alertsTakeBackKey();                                  // true when it closed an alert
void alertsShutdown();
// The top alert as it is drawn for the current window, null when none shows (tests).
std::shared_ptr<Group> alertOverlay();

// Particles (particles.cpp): everything is removed.
void particlesShutdown();

// Core (runtime.cpp): per-frame advance of sprites that play.
void registerPlayingSprite(const std::shared_ptr<Sprite>& sprite);

// Core: the steps of one display frame, in the order stepFrame runs them.
void advanceClock();
void fireDueTimers();
void stepTransitions();
void stepSprites();
void runFrameListeners();
// Core: how many frames from the next on, counting it, until one fires a timer, at most
// `most`; 1 while a sprite plays, as each frame then changes what shows.
int framesUntilTimerOrSprite(int most);
// Core: forget every listener, timer, transition, playing sprite, focus and key handler, and
// reset the clock (init and shutdown).
void resetRuntime();
void resetTransitions();
void resetInput();
// Core (content.cpp): the output's size in device pixels.
void setWindowSize(int width, int height);
// Core (render.cpp): the SDL renderer that draws everything; null detaches it and releases
// every texture.
void setRenderer(SDL_Renderer* renderer);
// Core (platform.cpp): draws the current frame without presenting it; the offscreen target
// (headless) and the window (desktop), either null.
void drawFrame();
// The same, as the desktop loop draws: not at all when it would look as the last frame this
// drew; whether it drew.
bool drawChangedFrame();
SDL_Surface* headlessTarget();
SDL_Window* window();
// The window changed size (SDL's event on the desktop): the figures it is drawn by follow it.
void windowSizeChanged();
// Core (display.cpp): frees the stage and everything on it.
void resetStage();
// Core (compose.cpp): waits for every image still being composed that nobody wants any more.
void composingShutdown();
// Core (compose.cpp): whether layers whose texels can be read are drawn by a worker; off, they
// are drawn on a frame and read on the next, as on a renderer whose texels cannot be (tests).
void setComposingOnWorkers(bool on);

}  // namespace platform::detail
