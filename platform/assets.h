#pragma once

// Where the game's generated assets are: the folder init was given, else the one beside the
// executable (or an installed game's). Set by init; asked on the thread that runs the game.

#include <filesystem>
#include <string>

namespace platform {

// Full path of an asset file.
std::filesystem::path assetPath(const std::string& file);
bool assetExists(const std::string& file);

}  // namespace platform
