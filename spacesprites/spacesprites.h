#pragma once

// The decor characters' sprite sheets: trimmed frames on a common canvas, as data.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/display.h"

namespace spacesprites {

struct SheetModule {
  std::string name;   // "spacesprites.martian"
  std::string image;  // "spacesprites/martian.png"
  platform::SheetOptions sheet;
  std::map<std::string, int> frameIndex;

  const platform::SheetOptions& getSheet() const { return sheet; }
  std::optional<int> getFrameIndex(const std::string& frameName) const;
};

// The six sheets, in the order of all().
enum class Sheet { martiansaucer, flyingsaucer, blueastronaut, redastronaut, martian, alien };

// The module of a sheet, recording that it was loaded.
const SheetModule& load(Sheet sheet);
// Looks a module up by its name and records that it was loaded; nullptr for an unknown name.
const SheetModule* load(const std::string& moduleName);
// Every module by name, without recording a load (tools and tests).
const std::vector<const SheetModule*>& all();

// What load() was asked for, in order, since the last clear (tests).
const std::vector<std::string>& loadLog();
void clearLoadLog();

}  // namespace spacesprites
