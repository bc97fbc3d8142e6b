/*
 * Turns a text list into entries in file order, giving up at the first malformed line, and finds
 * an entry by output name with a linear scan.
 */
#include "tools/artgen/manifest.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace artgen {

std::vector<ManifestEntry> readManifest(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error(path + ": cannot read");
  std::vector<ManifestEntry> entries;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream fields(line);
    ManifestEntry entry;
    // Blank and comment-only lines are skipped but still counted, so the error below names the
    // real line.
    if (!(fields >> entry.group)) continue;
    if (!(fields >> entry.output >> entry.source >> entry.width >> entry.height) || entry.width <= 0 ||
        entry.height <= 0)
      throw std::runtime_error(path + ":" + std::to_string(number) +
                               ": expected group output source width height");
    // Peeling from the right and inserting in front keeps the drawing order: "a+b+c" gives {c},
    // then {b, c}, and leaves "a" as the source.
    for (auto plus = entry.source.rfind('+'); plus != std::string::npos; plus = entry.source.rfind('+')) {
      entry.over.insert(entry.over.begin(), entry.source.substr(plus + 1));
      entry.source.erase(plus);
    }
    entries.push_back(entry);
  }
  return entries;
}

// The first match wins; the pointer is valid only while the vector stays unchanged.
const ManifestEntry* findOutput(const std::vector<ManifestEntry>& manifest, const std::string& output) {
  for (const auto& entry : manifest)
    if (entry.output == output) return &entry;
  return nullptr;
}

}  // namespace artgen
