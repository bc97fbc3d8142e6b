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

// The module of a sheet.
const SheetModule& load(Sheet sheet);
// Looks a module up by its name; nullptr for an unknown name.
const SheetModule* load(const std::string& moduleName);
// Every module, in the order of Sheet.
const std::vector<const SheetModule*>& all();

}  // namespace spacesprites
