/*
 * Holds at most one batch of images being decoded ahead of a scene change. Scenes register
 * functions that list what they load; start runs them and parks the batch, and take moves it out
 * to the caller. The registries and the parked batch are shared by the whole program.
 */
#include "services/ahead.h"

#include <map>
#include <utility>

namespace velmora::ahead {

namespace {

struct Started {
  std::string scene;
  platform::PreloadedImages batch;
};

// Built on first use, so registering works even during another file's static initialisation.
std::map<std::string, Requests>& registered() {
  static std::map<std::string, Requests> all;
  return all;
}

std::map<std::string, Requests>& following() {
  static std::map<std::string, Requests> all;
  return all;
}

// Never destroyed: a handle freed at exit would look for batches that have gone before it.
Started& started() {
  static auto* one = new Started;
  return *one;
}

platform::PreloadedImages startFor(const std::string& scene) {
  const auto it = registered().find(scene);
  if (it == registered().end()) return {};
  // Asked afresh for each batch, so the list reflects the state at that moment.
  platform::ImageRequests requests = it->second();
  if (const auto next = following().find(scene); next != following().end()) {
    platform::ImageRequests more = next->second();
    for (auto& image : more.images) requests.forNext.push_back(std::move(image));
    for (auto& mask : more.masks) requests.masks.push_back(std::move(mask));
  }
  return platform::startPreloading(std::move(requests));
}

}  // namespace

void registerImages(const std::string& scene, Requests requests) {
  registered()[scene] = std::move(requests);
}

void registerFollowing(const std::string& scene, Requests following) {
  ahead::following()[scene] = std::move(following);
}

void start(const std::string& scene) {
  Started& s = started();
  if (s.scene == scene && s.batch.active()) return;
  // Lets go of the old batch before the new one starts, so the two are never held together.
  s.batch = {};
  s.batch = startFor(scene);
  s.scene = scene;
}

platform::PreloadedImages take(const std::string& scene) {
  Started& s = started();
  if (s.scene == scene && s.batch.active()) {
    s.scene.clear();
    return std::move(s.batch);
  }
  // A batch parked for another scene stays parked.
  return startFor(scene);
}

}  // namespace velmora::ahead
