#pragma once

// Short sounds over SDL2_mixer. Without an audio device every call is a silent no-op and
// the game runs on; the play log still records what would have played, for tests. The device
// rests (paused) from the frame no channel plays until the next play, which it mixes into its
// very next buffer.
//
// Ownership: a Sound is shared by whoever loaded it; the mixer plays it on its own thread, and
// disposing of a sound stops its channels before its samples are freed. Its file is decoded on
// a worker; every function here is called on the thread that runs the game.

#include <memory>
#include <string>
#include <vector>

namespace platform::audio {

struct SoundData;
using Sound = std::shared_ptr<SoundData>;

// Loads a sound file from the assets, on a worker thread: its first play waits for it. A
// missing file gives a sound that plays nothing.
Sound loadSound(const std::string& file);
// Plays on any free channel, once; plays overlap. Returns the channel, or -1.
int play(const Sound& sound);
void stopAll();
// Stops the sound where it plays and frees it; the handle is reset. Safe while playing.
void dispose(Sound& sound);

bool deviceOpen();
// The plays since the last clear, by file name, in order (the most recent few thousand).
const std::vector<std::string>& playLog();
void clearPlayLog();
std::size_t loadedCount();

}  // namespace platform::audio
