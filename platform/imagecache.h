#pragma once

// Images resampled for the window's density, kept between runs: an image file prepared at a
// density below its own is written once into the cache folder, and read back on later runs
// instead of being decoded and resampled again. An entry is keyed by the file (its path, size
// and modification time), the density and the pixel code that made it; one that is damaged,
// stale or another file's is never used: it is thrown away and made again from the file, so
// that what shows is what resampling at load shows. Internal to the platform.
//
// Ownership: what it returns is the caller's. Any thread may prepare through it at once; the
// folder is set by init, before any of them runs.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/pixels.h"

namespace platform::detail {

// Where this run keeps them (init sets it, from imageCacheFolderFor); none (empty) keeps nothing.
void setImageCacheFolder(std::filesystem::path folder);
std::filesystem::path imageCacheFolder();
// How many bytes of entries the folder keeps at most (256 MiB; tests ask for less).
void setImageCacheBudget(std::uintmax_t bytes);

// As prepareFile, through the cache when the density resamples. decoded, when given, still
// receives the file's decoded pixels (read from the file).
std::optional<PreparedImage> prepareFileKept(const std::string& path, float density,
                                             std::shared_ptr<SDL_Surface>* decoded = nullptr);

// The cache entry that holds a file at a density, whether or not there is one.
std::filesystem::path imageCacheEntry(const std::string& path, float density);

}  // namespace platform::detail
