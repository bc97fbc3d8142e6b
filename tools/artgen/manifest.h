#pragma once

// The list of plain images: each drawn from one SVG document at a given size.

#include <string>
#include <vector>

namespace artgen {

struct ManifestEntry {
  std::string group;              // images of one group are made by one build step
  std::string output;             // asset name, "spacesprites/comet.png"
  std::string source;             // SVG path under the art folder
  std::vector<std::string> over;  // documents drawn over it, in order ("a.svg+b.svg" in the list)
  int width = 0, height = 0;      // plain size in pixels
};

// Lines "group output source width height"; '#' starts a comment. Throws std::runtime_error.
std::vector<ManifestEntry> readManifest(const std::string& path);
// nullptr when no entry makes that output.
const ManifestEntry* findOutput(const std::vector<ManifestEntry>& manifest, const std::string& output);

}  // namespace artgen
