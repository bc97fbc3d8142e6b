#include "platform/audio.h"

#include "platform/internal.h"

namespace platform::audio {

struct SoundData {
  std::string file;
};

namespace {
std::vector<std::string> playLog_;
}

Sound loadSound(const std::string& file) { return std::make_shared<SoundData>(SoundData{file}); }
int play(const Sound& sound) {
  if (sound) playLog_.push_back(sound->file);
  return -1;
}
void stopAll() {}
void dispose(Sound& sound) { sound.reset(); }
bool deviceOpen() { return false; }
const std::vector<std::string>& playLog() { return playLog_; }
void clearPlayLog() { playLog_.clear(); }
std::size_t loadedCount() { return 0; }

}  // namespace platform::audio

namespace platform::detail {
void audioInit(bool) {}
void audioShutdown() {}
}  // namespace platform::detail
