#include "services/ahead.h"

#include <map>
#include <utility>

namespace velmora::ahead {

namespace {

struct Started {
  std::string scene;
  platform::PreloadedImages batch;
};

std::map<std::string, Requests>& registered() {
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
  return platform::startPreloading(it->second());
}

}  // namespace

void registerImages(const std::string& scene, Requests requests) {
  registered()[scene] = std::move(requests);
}

void start(const std::string& scene) {
  Started& s = started();
  if (s.scene == scene && s.batch.active()) return;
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
  return startFor(scene);
}

}  // namespace velmora::ahead
