#include "platform/platform.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "platform/content.h"
#include "platform/damage.h"
#include "platform/imagecache.h"
#include "platform/internal.h"
#include "platform/loader.h"
#include "platform/render.h"
#include "platform/runtime.h"
#include "platform/scenes.h"
#include "platform/system.h"
#include "platform/transition.h"

namespace platform {

namespace {

struct PlatformState {
  bool up = false;
  Options options;
  SDL_Window* window = nullptr;
  SDL_Renderer* sdlRenderer = nullptr;
  SDL_Surface* target = nullptr;  // headless: what the software renderer draws into
  bool imgUp = false;
  // What the window shows: a frame that would look the same is not drawn again. Of the last
  // frame collected, its quads before culling, and of the last drawn, those that showed.
  std::uint64_t collected = 0, shown = 0;
  bool mustPresent = true;
  std::uint64_t presented = 0;
  PreloadedImages firstImages;  // until the first frame is presented
  std::function<void(const LoopFrame&)> loopObserver;
};

// Built on the first call, so assetPath and initialized find plain defaults even before init.
PlatformState& ps() {
  static PlatformState s;
  return s;
}

// Beside the executable, or where an installed game keeps them (prefix/bin/NAME reads
// prefix/share/NAME/assets), so that the game runs from any folder.
std::filesystem::path defaultAssetDir(const std::string& installName) {
  char* base = SDL_GetBasePath();
  // Without a base path the result is relative, so it depends on the working directory.
  if (!base) return "assets";
  std::filesystem::path dir(base);
  SDL_free(base);
  // "/usr/bin/" becomes "/usr/bin". Left as it was, parent_path below would strip only the slash
  // and look in /usr/bin/share instead of /usr/share.
  if (!dir.has_filename()) dir = dir.parent_path();  // SDL ends the folder with a slash
  const std::filesystem::path beside = dir / "assets";
  std::vector<std::filesystem::path> candidates{beside};
  if (!installName.empty()) candidates.push_back(dir.parent_path() / "share" / installName / "assets");
  for (const auto& candidate : candidates) {
    // With an error code, a folder that cannot be examined counts as absent instead of throwing.
    std::error_code error;
    if (std::filesystem::is_directory(candidate, error)) return candidate;
  }
  return beside;
}

// Where no display can be opened, SDL falls back to a video driver that shows nothing, and
// a game would run unseen for ever. Such a driver counts only when it was asked for by name.
bool showsWindows() {
  const char* current = SDL_GetCurrentVideoDriver();
  if (!current) return false;
  const std::string driver = current;
  if (driver != "offscreen" && driver != "dummy" && driver != "evdev") return true;
  std::string asked = SDL_GetHint(SDL_HINT_VIDEODRIVER) ? SDL_GetHint(SDL_HINT_VIDEODRIVER) : "";
  std::transform(asked.begin(), asked.end(), asked.begin(), [](unsigned char c) { return std::tolower(c); });
  return asked.find(driver) != std::string::npos;
}

// Passes on the renderer's output in pixels, falling back to the size in the options when there is
// no renderer or the query fails.
void updateWindowSize() {
  int w = ps().options.windowWidth, h = ps().options.windowHeight;
  if (ps().sdlRenderer && SDL_GetRendererOutputSize(ps().sdlRenderer, &w, &h) != 0) {
    w = ps().options.windowWidth;
    h = ps().options.windowHeight;
  }
  detail::setWindowSize(w, h);
}

}  // namespace

namespace {

// Upload time a display frame gives to images decoded ahead while one scene shows alone (at
// least one is uploaded). A change of scene draws two of them: its frames upload only what
// they draw, as they draw it.
constexpr double uploadBudgetMs = 12;

// What a display frame may do, decided once for everything that draws and uploads in it.
struct FramePolicy {
  bool sceneChanging = false;
  double uploadMs = 0;  // for what decoding ahead has made; 0: nothing is uploaded ahead
};

FramePolicy policyNow() {
  const bool changing = scenes::isChanging();
  return {changing, changing ? 0 : uploadBudgetMs};
}

// The renderer's output in device pixels.
SDL_Point outputSize() {
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(ps().sdlRenderer, &w, &h) != 0) {
    w = content::windowWidth();
    h = content::windowHeight();
  }
  return {w, h};
}

// Collects the frame's quads, not yet culled; false without a renderer.
bool collectQuads(const FramePolicy& policy) {
  if (!ps().sdlRenderer) return false;
  Renderer& out = renderer();
  out.beginFrame(policy.sceneChanging);
  const Affine toDevice = content::toDevice();
  Group& root = stage();
  if (root.isVisible && root.alpha > 0) root.render(out, toDevice, 1.0f);
  detail::alertsRender(out, toDevice);
  return true;
}

bool collectFrame(const FramePolicy& policy) {
  if (!collectQuads(policy)) return false;
  const SDL_Point size = outputSize();
  renderer().endFrame(size.x, size.y);
  return true;
}

// Needs a renderer and the quads a successful collectFrame has just left in it.
void drawCollected() {
  SDL_Renderer* r = ps().sdlRenderer;
  SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
  SDL_RenderClear(r);
  renderer().submit();
}

bool drawChanged(const FramePolicy& policy) {
  if (!collectQuads(policy)) return false;
  // Nothing that shows has changed: the window keeps the frame it has. The same quads as the
  // frame before need no culling to say so.
  const SDL_Point size = outputSize();
  const std::uint64_t collected = renderer().collectedFingerprint(size.x, size.y);
  if (collected == ps().collected && !ps().mustPresent) return false;
  ps().collected = collected;
  renderer().endFrame(size.x, size.y);
  const std::uint64_t look = renderer().fingerprint();
  if (look == ps().shown && !ps().mustPresent) return false;
  drawCollected();
  ps().shown = look;
  ps().mustPresent = false;
  return true;
}

}  // namespace

void detail::drawFrame() {
  if (collectFrame(policyNow())) drawCollected();
  scenesSayUnshown();
}

void detail::windowSizeChanged() {
  updateWindowSize();
  ps().mustPresent = true;
}

bool detail::drawChangedFrame() {
  return drawChanged(policyNow());
}

void init(const Options& options) {
  if (ps().up) shutdown();
  Options o = options;
  if (o.assetDir.empty()) o.assetDir = defaultAssetDir(o.installName);
  if (o.windowWidth <= 0) o.windowWidth = 960;
  if (o.windowHeight <= 0) o.windowHeight = 640;

  const Uint32 systems = SDL_INIT_EVENTS | SDL_INIT_TIMER | (o.headless ? 0u : SDL_INIT_VIDEO);
  if (SDL_InitSubSystem(systems) != 0)
    throw std::runtime_error(std::string("SDL cannot start: ") + SDL_GetError());
  if (!o.headless && !showsWindows()) {
    SDL_QuitSubSystem(systems);
    throw std::runtime_error("no display can be opened, so the game cannot be seen: start it on a desktop");
  }
  detail::forgetUnreadable();
  ps().imgUp = (IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG) & IMG_INIT_PNG) != 0;
  detail::setImageCacheFolder(detail::imageCacheFolderFor(o));
  if (!o.firstImages.empty()) {
    // The window's size as asked picks the files; the workers decode them meanwhile.
    ps().options.assetDir = o.assetDir;
    detail::setWindowSize(o.windowWidth, o.windowHeight);
    ps().firstImages = detail::preloadBeforeRenderer(o.firstImages);
  }

  if (o.headless) {
    // A window's own format: SDL's software renderer blends into it along its fast paths, as
    // into a desktop window, where into RGBA32 every faded or scaled quad takes its slow one.
    ps().target =
        SDL_CreateRGBSurfaceWithFormat(0, o.windowWidth, o.windowHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    if (ps().target) ps().sdlRenderer = SDL_CreateSoftwareRenderer(ps().target);
  } else {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    ps().window =
        SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.windowWidth,
                         o.windowHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (ps().window) {
      ps().sdlRenderer =
          SDL_CreateRenderer(ps().window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
      if (!ps().sdlRenderer) ps().sdlRenderer = SDL_CreateRenderer(ps().window, -1, SDL_RENDERER_SOFTWARE);
    }
  }
  if (!ps().sdlRenderer) {
    const std::string why = SDL_GetError();
    if (ps().window) SDL_DestroyWindow(ps().window);
    if (ps().target) SDL_FreeSurface(ps().target);
    ps().window = nullptr;
    ps().target = nullptr;
    ps().firstImages = {};
    if (ps().imgUp) IMG_Quit();
    SDL_QuitSubSystem(systems);
    throw std::runtime_error("SDL cannot draw: " + why);
  }
  ps().options = o;
  ps().up = true;
  ps().collected = ps().shown = 0;
  ps().mustPresent = true;
  ps().presented = 0;
  detail::setRenderer(ps().sdlRenderer);
  updateWindowSize();
  detail::resetRuntime();
  detail::resetTransitions();
  detail::resetInput();
  detail::resetStage();

  detail::audioInit(o.audio);
  detail::filesInit(o);
  detail::systemInit(!o.headless);
  detail::textInit();
  detail::scenesInit();
}

void shutdown() {
  if (!ps().up) return;
  ps().firstImages = {};
  ps().loopObserver = {};
  // Scenes and overlays first: their groups and callbacks may hold sounds and textures.
  detail::scenesShutdown();
  detail::alertsShutdown();
  detail::particlesShutdown();
  detail::resetTransitions();
  detail::resetRuntime();
  detail::resetInput();
  detail::resetStage();
  detail::textShutdown();
  detail::systemShutdown();
  detail::audioShutdown();
  detail::composingShutdown();

  detail::dropLoaded();
  detail::setRenderer(nullptr);
  if (ps().sdlRenderer) SDL_DestroyRenderer(ps().sdlRenderer);
  if (ps().window) SDL_DestroyWindow(ps().window);
  if (ps().target) SDL_FreeSurface(ps().target);
  ps().sdlRenderer = nullptr;
  ps().window = nullptr;
  ps().target = nullptr;
  if (ps().imgUp) IMG_Quit();
  ps().imgUp = false;
  SDL_Quit();
  ps().up = false;
}

bool initialized() {
  return ps().up;
}

SDL_Surface* detail::headlessTarget() {
  return ps().target;
}
SDL_Window* detail::window() {
  return ps().window;
}

const Options& options() {
  return ps().options;
}

namespace {

// A frame's step in which an image first loaded there (by a timer, a transition's end or a
// frame's work) cannot be read: the frame goes on, and its scene is said not to be shown.
void loadingSafely(void (*step)()) {
  try {
    step();
  } catch (const LoadError& error) {
    detail::noteUnshown(error.what());
  }
}

// A frame's steps before its drawing; whether it was busy (a scene changing, or images
// decoded ahead uploaded), which keeps the desktop loop from resting after it. A frame nobody
// will see (inside a rest) uploads nothing ahead: the frame drawn uploads what waits, within
// one frame's budget.
bool stepUndrawn(FramePolicy& policy, bool seen) {
  detail::advanceClock();
  loadingSafely(detail::fireDueTimers);
  loadingSafely(detail::stepTransitions);
  loadingSafely(detail::stepSprites);
  loadingSafely(detail::runFrameListeners);
  detail::audioFrame();
  policy = policyNow();
  const bool uploaded = seen && policy.uploadMs > 0 && detail::uploadAhead(policy.uploadMs);
  detail::scenesSayUnshown();
  return policy.sceneChanging || uploaded;
}

// The same, then the frame drawn and presented if anything that shows has changed.
bool stepAndDraw() {
  FramePolicy policy;
  const bool busy = stepUndrawn(policy, true);
  // Headless, nobody sees a frame until a screenshot asks for it, and tests and the monkey
  // run millions of frames.
  if (ps().options.headless) return busy;
  const bool drawn = drawChanged(policy);
  detail::scenesSayUnshown();  // what the frame found it could not draw
  if (!drawn) return busy;
  SDL_RenderPresent(ps().sdlRenderer);
  ++ps().presented;
  ps().firstImages = {};
  return busy;
}

}  // namespace

void stepFrame() {
  stepAndDraw();
}

std::uint64_t framesPresented() {
  return ps().presented;
}

// Works before init too, by searching for the default folder on each call. An absolute file
// replaces the folder altogether.
std::filesystem::path assetPath(const std::string& file) {
  const auto& dir = ps().options.assetDir;
  return (dir.empty() ? defaultAssetDir(ps().options.installName) : dir) / file;
}

bool assetExists(const std::string& file) {
  std::error_code ec;
  return std::filesystem::is_regular_file(assetPath(file), ec);
}

// --- The desktop loop ----------------------------------------------------------------------

namespace {

std::string keyName(SDL_Keycode code) {
  if (code == SDLK_ESCAPE || code == SDLK_AC_BACK) return "back";
  std::string name = SDL_GetKeyName(code);
  // The unsigned char matters: tolower is undefined for negative values, which bytes of non-ASCII
  // key names can be.
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return name;
}

// At most one of the two flags is set, since a press is refused while either is held; the game
// thus sees a single pointer.
struct Pointer {
  bool mouseDown = false;
  bool fingerDown = false;
  SDL_FingerID finger = 0;
  float lastX = 0, lastY = 0;  // content units
};

Point windowToContent(float wx, float wy) {
  // Window coordinates are in points; the renderer's output may have more pixels (high DPI).
  int ww = 1, wh = 1;
  if (ps().window) SDL_GetWindowSize(ps().window, &ww, &wh);
  // With a window 960 points wide and 1920 pixels of output, sx is 2 and a click at x = 100 lands
  // on pixel 200. The max keeps a zero-sized window from dividing by zero.
  const float sx = static_cast<float>(content::windowWidth()) / static_cast<float>(std::max(ww, 1));
  const float sy = static_cast<float>(content::windowHeight()) / static_cast<float>(std::max(wh, 1));
  return content::deviceToContent(wx * sx, wy * sy);
}

void send(Pointer& p, TouchPhase phase, Point c) {
  p.lastX = c.x;
  p.lastY = c.y;
  input::dispatchTouch(phase, c.x, c.y);
}

void handleEvent(const SDL_Event& e, Pointer& p, bool& quit) {
  switch (e.type) {
    case SDL_QUIT: quit = true; break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) {
        detail::windowSizeChanged();
      } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
                 e.window.event == SDL_WINDOWEVENT_RESTORED) {
        ps().mustPresent = true;  // the system may have lost what the window showed
      } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && (p.mouseDown || p.fingerDown)) {
        p.mouseDown = p.fingerDown = false;
        send(p, TouchPhase::cancelled, {p.lastX, p.lastY});
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      if (p.mouseDown || p.fingerDown) break;
      p.mouseDown = true;
      send(p, TouchPhase::began,
           windowToContent(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID || !p.mouseDown) break;
      send(p, TouchPhase::moved,
           windowToContent(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !p.mouseDown) break;
      p.mouseDown = false;
      send(p, TouchPhase::ended,
           windowToContent(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      int ww = 1, wh = 1;
      if (ps().window) SDL_GetWindowSize(ps().window, &ww, &wh);
      const Point c =
          windowToContent(e.tfinger.x * static_cast<float>(ww), e.tfinger.y * static_cast<float>(wh));
      if (e.type == SDL_FINGERDOWN) {
        if (p.mouseDown || p.fingerDown) break;  // a second finger is ignored
        p.fingerDown = true;
        p.finger = e.tfinger.fingerId;
        send(p, TouchPhase::began, c);
      } else if (p.fingerDown && e.tfinger.fingerId == p.finger) {
        if (e.type == SDL_FINGERUP) p.fingerDown = false;
        send(p, e.type == SDL_FINGERUP ? TouchPhase::ended : TouchPhase::moved, c);
      }
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (e.key.repeat) break;
      const bool down = e.type == SDL_KEYDOWN;
      const bool handled =
          input::dispatchKey({keyName(e.key.keysym.sym), down ? input::KeyPhase::down : input::KeyPhase::up});
      if (!handled && down && e.key.keysym.sym == SDLK_F11 && ps().window) {
        const bool full = (SDL_GetWindowFlags(ps().window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        SDL_SetWindowFullscreen(ps().window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        updateWindowSize();
        ps().mustPresent = true;
      }
      break;
    }
    default: break;
  }
}

// A screen that has shown nothing new for half a second rests: the loop sleeps through a few
// frames, then steps them at once and draws the last. Waking costs an idle screen more than
// its frames' work. Nothing it sleeps through would have shown: a frame that fires a timer,
// and every frame while a transition runs or a sprite plays, is drawn on time, and an event
// ends a rest at once where the window system can wake the loop.
constexpr int quietFramesBeforeRest = 15;
constexpr int mostFramesInARest = 6;

enum class Waking { never, byTheClock, byEvents };

// Where the window system can wake a wait, an event ends a rest (elsewhere SDL's wait polls
// every ms). A window nobody can touch rests by the clock alone; any other does not rest, so
// that a touch never waits.
Waking howTheLoopRests() {
  const char* current = SDL_GetCurrentVideoDriver();
  const std::string_view driver = current ? current : "";
  if (driver == "x11" || driver == "wayland" || driver == "windows" || driver == "cocoa")
    return Waking::byEvents;
  return driver == "offscreen" ? Waking::byTheClock : Waking::never;
}

// The frames of the coming rest, the drawn one at its end counted: 1 when the loop does not
// rest.
int framesToRest(int quietFrames, const Pointer& p, Waking waking) {
  if (waking == Waking::never || quietFrames < quietFramesBeforeRest || p.mouseDown || p.fingerDown ||
      transition::runningCount() > 0)
    return 1;
  return detail::framesUntilTimerOrSprite(mostFramesInARest);
}

// Sleeps until the time (s of SDL's counter) or, when events may wake it, until one comes,
// which it hands back.
template <typename Now>
std::optional<SDL_Event> sleepUntil(double until, bool forEvents, const Now& now) {
  if (forEvents) {
    if (const int ms = static_cast<int>((until - now()) * 1000); ms > 0) {
      SDL_Event e;
      if (SDL_WaitEventTimeout(&e, ms)) return e;
    }
  }
  if (const double wait = until - now(); wait > 0)
    std::this_thread::sleep_for(std::chrono::duration<double>(wait));
  return std::nullopt;
}

}  // namespace

void observeLoop(std::function<void(const LoopFrame&)> observer) {
  ps().loopObserver = std::move(observer);
}

int run() {
  if (!ps().up) return 1;
  Pointer pointer;
  bool quit = false;
  const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
  const auto now = [freq] { return static_cast<double>(SDL_GetPerformanceCounter()) / freq; };
  const auto report = [&now](double due, double began, bool presented, bool rested) {
    if (ps().loopObserver) ps().loopObserver({due * 1000, began * 1000, now() * 1000, presented, rested});
  };
  double next = now();
  const double step = content::frameMs / 1000.0;
  const Waking waking = howTheLoopRests();
  int quiet = 0;  // frames in a row that showed nothing new, read no event and were not busy
  while (!quit) {
    // Asleep until the frame is due, or through a rest: what comes meanwhile waits in the
    // queue for the frame it can change, read once, right before it.
    const int rest = framesToRest(quiet, pointer, waking);
    const std::optional<SDL_Event> woken =
        sleepUntil(next + (rest - 1) * step, rest > 1 && waking == Waking::byEvents, now);
    if (woken) sleepUntil(next, false, now);
    const double began = now();
    // The frames of a rest that came due meanwhile, unseen, before the one due now.
    const int due = std::clamp(static_cast<int>((began - next) / step) + 1, 1, rest);
    for (int i = 1; i < due; ++i) {
      const double at = i == 1 ? began : now();
      FramePolicy policy;
      stepUndrawn(policy, false);
      report(next, at, false, true);
      next += step;
      if (system::exitRequested()) return 0;
    }
    const double taken = due > 1 ? now() : began;
    bool events = woken.has_value();
    if (woken) handleEvent(*woken, pointer, quit);
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      handleEvent(e, pointer, quit);
      events = true;
    }
    if (quit) break;
    const std::uint64_t presented = ps().presented;
    const bool busy = stepAndDraw();
    const bool shown = ps().presented != presented;
    report(next, taken, shown, false);
    quiet = events || shown || busy ? 0 : quiet + 1;
    next += step;
    // After a stall (a dragged window, a debugger) the clock resumes rather than racing.
    if (began - next > 5 * step) next = began + step;
    if (system::exitRequested()) quit = true;
  }
  return 0;
}

}  // namespace platform
