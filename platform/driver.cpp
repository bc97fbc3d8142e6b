// The headless driver: the real platform, stepped by hand on the virtual clock.

#include <SDL.h>
#include <SDL_image.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/internal.h"
#include "platform/platform.h"
#include "platform/render.h"
#include "platform/runtime.h"
#include "platform/store.h"
#include "platform/system.h"

namespace platform::driver {

namespace {

float lastX = 0, lastY = 0;

// Walks the tree depth first, calling itself for each child of a group and keeping the order of
// children(). Keys such as "image", "text" and "children" appear only for the types that have
// them.
nlohmann::json dumpElement(const DisplayObject& e) {
  nlohmann::json j;
  j["kind"] = e.kind();
  if (const auto* image = dynamic_cast<const Image*>(&e)) j["image"] = image->file();
  if (const auto* sprite = dynamic_cast<const Sprite*>(&e)) {
    // A sprite without a sheet, or whose sheet has no texture, still gets the key, with an empty
    // string.
    j["image"] = sprite->sheet() && sprite->sheet()->texture() ? sprite->sheet()->texture()->file() : "";
    j["sequence"] = sprite->sequence();
    j["frame"] = sprite->sheetFrame();
  }
  if (const auto* text = dynamic_cast<const Text*>(&e)) j["text"] = text->text();
  j["x"] = e.x;
  j["y"] = e.y;
  j["xScale"] = e.xScale;
  j["yScale"] = e.yScale;
  j["rotation"] = e.rotation;
  j["alpha"] = e.alpha;
  j["isVisible"] = e.isVisible;
  j["name"] = e.name;
  if (const auto* group = dynamic_cast<const Group*>(&e)) {
    nlohmann::json kids = nlohmann::json::array();
    for (const auto& c : group->children()) kids.push_back(dumpElement(*c));
    j["children"] = std::move(kids);
  }
  return j;
}

// The PNG in memory: the image library writes files through buffered streams and does not
// say when their close fails, so the file is written by us, every write checked.
std::optional<std::string> encodePng(SDL_Surface* surface) {
  std::string png;
  SDL_RWops* sink = SDL_AllocRW();
  if (!sink) return std::nullopt;
  // The callbacks capture nothing, as SDL takes plain function pointers, so they reach the string
  // through this pointer; png must outlive the sink.
  sink->hidden.unknown.data1 = &png;
  sink->size = [](SDL_RWops* rw) -> Sint64 {
    return static_cast<Sint64>(static_cast<std::string*>(rw->hidden.unknown.data1)->size());
  };
  // The sink only appends: a seek moves nothing and reports the end, whatever the offset.
  sink->seek = [](SDL_RWops* rw, Sint64, int) -> Sint64 {
    return static_cast<Sint64>(static_cast<std::string*>(rw->hidden.unknown.data1)->size());
  };
  sink->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
  // SDL 2 expects the number of objects back, not bytes: size 4 and count 2 append 8 bytes and
  // return 2.
  sink->write = [](SDL_RWops* rw, const void* data, size_t size, size_t count) -> size_t {
    static_cast<std::string*>(rw->hidden.unknown.data1)->append(static_cast<const char*>(data), size * count);
    return count;
  };
  sink->close = [](SDL_RWops* rw) -> int {
    SDL_FreeRW(rw);
    return 0;
  };
  // The 1 has the library close the sink, which frees it through the close callback; freeing it
  // here as well would be a double free.
  if (IMG_SavePNG_RW(surface, sink, 1) != 0) return std::nullopt;
  return png;
}

}  // namespace

void stepFrames(int frames) {
  for (int i = 0; i < frames; ++i) stepFrame();
}

void stepMs(double ms) {
  // Whole frames only, so the clock may pass the target: with 20 ms frames, 50 ms would take
  // three. The small tolerance keeps rounding in the sum from costing an extra frame.
  const double until = runtime::now() + ms;
  while (runtime::now() + 1e-6 < until) stepFrame();
}

void touch(TouchPhase phase, float x, float y) {
  lastX = x;
  lastY = y;
  input::dispatchTouch(phase, x, y);
}

void tap(float x, float y) {
  touch(TouchPhase::began, x, y);
  touch(TouchPhase::ended, x, y);
}

void key(const std::string& name, input::KeyPhase phase) {
  input::dispatchKey({name, phase});
}

void windowFocusLost() {
  // Losing focus brings no position, so the touch is cancelled where touch() last put it.
  if (input::touchInProgress()) touch(TouchPhase::cancelled, lastX, lastY);
}

bool screenshot(const std::filesystem::path& file) {
  SDL_Renderer* r = renderer().sdl();
  if (!r) return false;
  detail::drawFrame();
  // SDL may still hold queued draws; the surface is read directly below, so they must land first.
  SDL_RenderFlush(r);
  std::optional<std::string> png;
  // This surface is borrowed and not freed here, unlike the one created below.
  if (SDL_Surface* target = detail::headlessTarget()) {
    png = encodePng(target);
  } else {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(r, &w, &h) != 0) return false;
    SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!shot) return false;
    if (SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_RGBA32, shot->pixels, shot->pitch) == 0)
      png = encodePng(shot);
    SDL_FreeSurface(shot);
  }
  // Encoding comes before the file is opened, so a failed encoding leaves an existing file
  // untouched.
  return png && files::writeFile(file, *png);
}

std::string dumpTree() {
  nlohmann::json j;
  j["stage"] = dumpElement(stage());
  nlohmann::json alerts = nlohmann::json::array();
  if (const alert::Shown* shown = alert::current()) {
    alerts.push_back({{"kind", "alert"},
                      {"title", shown->title},
                      {"message", shown->message},
                      {"buttons", shown->buttons}});
  }
  j["alerts"] = std::move(alerts);
  return j.dump(1);
}

}  // namespace platform::driver
