#include "platform/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <future>
#include <set>
#include <string>
#include <system_error>

#include "platform/assets.h"
#include "platform/damage.h"
#include "platform/internal.h"

namespace platform::audio {

namespace {
bool deviceOpen_ = false;
bool audioSubsystem_ = false;
// The device mixes only while a channel plays: mixing silence costs an idle screen more than
// all its frames do. A play resumes it before it starts its channel.
SDL_AudioDeviceID device_ = 0;
bool devicePaused_ = false;
constexpr std::size_t kPlayLogLimit = 4096;
std::vector<std::string> playLog_;
std::set<SoundData*> live_;

constexpr int channelCount = 16;

void pauseDevice(bool paused) {
  if (device_ == 0 || paused == devicePaused_) return;
  SDL_PauseAudioDevice(device_, paused ? 1 : 0);
  devicePaused_ = paused;
}

// SDL_mixer does not say which device it opened; it is the one the game has open.
SDL_AudioDeviceID mixerDevice() {
  constexpr SDL_AudioDeviceID mostDevices = 16;
  for (SDL_AudioDeviceID id = 1; id <= mostDevices; ++id) {
    if (SDL_GetAudioDeviceStatus(id) != SDL_AUDIO_STOPPED) return id;
  }
  return 0;
}

void haltChunk(Mix_Chunk* chunk) {
  if (!chunk || !deviceOpen_) return;
  for (int channel = 0; channel < Mix_AllocateChannels(-1); ++channel) {
    if (Mix_GetChunk(channel) == chunk) Mix_HaltChannel(channel);
  }
}
}  // namespace

struct SoundData {
  std::string file;
  // Read and converted on a worker, so that a scene's build does not wait for its sounds;
  // the first play waits for it, if it must.
  std::future<Mix_Chunk*> decoding;
  Mix_Chunk* chunk = nullptr;

  explicit SoundData(std::string f) : file(std::move(f)) { live_.insert(this); }
  SoundData(const SoundData&) = delete;
  SoundData& operator=(const SoundData&) = delete;
  ~SoundData() {
    live_.erase(this);
    release();
  }
  Mix_Chunk* decoded() {
    if (decoding.valid()) chunk = decoding.get();
    return chunk;
  }
  void release() {
    if (!decoded()) return;
    // A channel still pointing at a freed chunk would read freed memory on the mixer thread.
    haltChunk(chunk);
    Mix_FreeChunk(chunk);
    chunk = nullptr;
  }
};

namespace {

// The sound of a file read whole; null, and the file named once on stderr, when it cannot be:
// it then plays as silence.
Mix_Chunk* decodeWhole(const std::string& path) {
  std::string bytes, why;
  if (detail::readWhole(path, bytes, why)) why = detail::damageOf(path, bytes);
  if (why.empty()) {
    SDL_RWops* from = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (Mix_Chunk* chunk = from ? Mix_LoadWAV_RW(from, 1) : nullptr) return chunk;
    why = Mix_GetError();
  }
  detail::sayUnreadable(path, why);
  return nullptr;
}

}  // namespace

Sound loadSound(const std::string& file) {
  auto sound = std::make_shared<SoundData>(file);
  if (deviceOpen_) {
    const std::string path = platform::assetPath(file).string();
    try {
      sound->decoding = std::async(std::launch::async, [path] {
        Mix_Chunk* chunk = decodeWhole(path);
        SDL_TLSCleanup();  // SDL keeps an error message per thread; it goes with the thread
        return chunk;
      });
    } catch (const std::system_error&) {
      sound->chunk = decodeWhole(path);  // no thread to be had: read here
    }
  }
  return sound;
}

int play(const Sound& sound) {
  if (!sound) return -1;
  // Only the recent plays are kept: a day of celebration must not grow the log without end.
  if (playLog_.size() >= kPlayLogLimit)
    playLog_.erase(playLog_.begin(), playLog_.begin() + kPlayLogLimit / 2);
  playLog_.push_back(sound->file);
  if (!deviceOpen_ || !sound->decoded()) return -1;
  // Its channel first: the device's next buffer then holds it from its start.
  const int channel = Mix_PlayChannel(-1, sound->chunk, 0);
  if (channel >= 0) pauseDevice(false);
  return channel;
}

void stopAll() {
  if (deviceOpen_) Mix_HaltChannel(-1);
}

void dispose(Sound& sound) {
  if (!sound) return;
  haltChunk(sound->chunk);
  sound.reset();
}

bool deviceOpen() {
  return deviceOpen_;
}
const std::vector<std::string>& playLog() {
  return playLog_;
}
void clearPlayLog() {
  playLog_.clear();
}
std::size_t loadedCount() {
  return live_.size();
}

}  // namespace platform::audio

namespace platform::detail {

namespace {

void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

// ALSA prints each step of a failure on stderr, eight lines on a machine without a sound card.
// It lets a program replace that printing; SDL loads the library itself, so the quiet handler
// goes to SDL's copy, once SDL has loaded it and only then.
void quietenAlsa() {
  void* alsa = ::dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
  if (!alsa) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  if (auto set = reinterpret_cast<int (*)(Handler)>(::dlsym(alsa, "snd_lib_error_set_handler")))
    set(quietAlsa);
  ::dlclose(alsa);
}

// The one line the game says about it, in the libraries' stead; it plays on in silence.
void reportNoSound(const char* why) {
  std::fprintf(stderr, "%s: no sound device (%s): playing without sound\n", program_invocation_short_name,
               why);
}

}  // namespace

void audioInit(bool openDevice) {
  using namespace platform::audio;
  playLog_.clear();
  if (!openDevice) return;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    reportNoSound(SDL_GetError());
    return;
  }
  audioSubsystem_ = true;
  quietenAlsa();
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    reportNoSound(Mix_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audioSubsystem_ = false;
    return;
  }
  Mix_AllocateChannels(channelCount);
  // Sounds are read on workers: what the processor can do is read here first (preload.cpp).
  SDL_HasSSE2();
  deviceOpen_ = true;
  device_ = mixerDevice();
  devicePaused_ = false;
  pauseDevice(true);
}

void audioFrame() {
  using namespace platform::audio;
  // What a channel has played is mixed already: pausing now cuts nothing short.
  if (deviceOpen_ && !devicePaused_ && Mix_Playing(-1) == 0) pauseDevice(true);
}

bool audioDevicePaused() {
  return platform::audio::devicePaused_;
}

void audioShutdown() {
  using namespace platform::audio;
  if (deviceOpen_) {
    Mix_HaltChannel(-1);
    // Handles that outlive the device keep their file name but no longer own a chunk.
    for (SoundData* sound : live_) sound->release();
    Mix_CloseAudio();
    deviceOpen_ = false;
    device_ = 0;
    devicePaused_ = false;
  }
  if (audioSubsystem_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audioSubsystem_ = false;
  }
}

}  // namespace platform::detail
