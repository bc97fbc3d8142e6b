/*
 * Holds the frame tables of the decor characters and turns them into sheet modules that can be
 * found by enum value or by name. The first request builds the whole list through makeModule, and
 * later ones share it. Both load functions and all hand out references or pointers into that one
 * list, so callers own nothing and must not delete what they get.
 */
#include "spacesprites/spacesprites.h"

#include <initializer_list>

namespace spacesprites {

namespace {

// One trimmed frame: its rectangle in the sheet image, then where that rectangle's top left corner
// sits on the untrimmed canvas.
struct Row {
  const char* name;
  int x, y, width, height, sourceX, sourceY;
};

// The character's name makes both the module name and the image path, so it must match the
// picture's file name.
SheetModule makeModule(const char* character, int sheetWidth, int sheetHeight, int canvasWidth,
                       int canvasHeight, std::initializer_list<Row> rows) {
  SheetModule m;
  m.name = std::string("spacesprites.") + character;
  m.image = std::string("spacesprites/") + character + ".png";
  m.sheet.sheetContentWidth = sheetWidth;
  m.sheet.sheetContentHeight = sheetHeight;
  // Frame numbers count from 1 in row order, while the vector counts from 0: number 3 is
  // frames[2]. Reordering rows therefore renumbers the frames.
  int number = 1;
  for (const Row& r : rows) {
    platform::SheetFrame f;
    f.x = r.x;
    f.y = r.y;
    f.width = r.width;
    f.height = r.height;
    f.sourceX = r.sourceX;
    f.sourceY = r.sourceY;
    // Every frame of a sheet gets the same canvas, so frames of different trimmed sizes keep their
    // places when swapped. In the martian sheet, the blink spans 169 to 209 across and 112 to 117
    // down, within the eyes' 167 to 211 and 108 to 120.
    f.sourceWidth = canvasWidth;
    f.sourceHeight = canvasHeight;
    m.sheet.frames.push_back(f);
    // emplace keeps the first entry if a name comes twice, yet the number still advances, so later
    // names stay in step with their frames.
    m.frameIndex.emplace(r.name, number++);
  }
  return m;
}

// Built on first use, so that other modules' static initialisers may ask for a sheet.
const std::vector<SheetModule>& modules() {
  // The entries must stand in the order of the Sheet enum, because load uses the enum value as the
  // index: Sheet::martian is 4, the fifth entry. The list is const once built, so its elements
  // never move and pointers to them stay valid.
  static const std::vector<SheetModule> list = {
      makeModule("martiansaucer", 512, 256, 385, 320,
                 {
                     {"martianship", 2, 2, 269, 227, 54, 42},
                     {"martianship2", 273, 2, 168, 129, 108, 105},
                     {"martianship3", 2, 231, 44, 12, 170, 152},
                     {"martianship4", 2, 245, 40, 5, 172, 156},
                 }),

      makeModule("flyingsaucer", 512, 512, 385, 320,
                 {
                     {"flying saucer blue lights", 2, 244, 266, 53, 56, 180},
                     {"flying saucer green lights", 2, 299, 253, 51, 58, 182},
                     {"flying saucer yellow pink lights", 2, 189, 266, 53, 56, 180},
                     {"flying saucer", 2, 2, 269, 185, 54, 67},
                 }),

      makeModule("blueastronaut", 512, 512, 308, 256,
                 {
                     {"blue astronaut 1sm", 182, 2, 170, 205, 15, 32},
                     {"blue astronaut 2sm", 2, 218, 177, 210, 25, 33},
                     {"blue astronaut 3sm", 2, 2, 178, 214, 8, 32},
                     {"blue astronaut 4sm", 181, 218, 185, 208, 15, 28},
                 }),

      makeModule("redastronaut", 512, 512, 308, 256,
                 {
                     {"red astronaut 1sm", 182, 212, 171, 205, 122, 32},
                     {"red astronaut 2sm", 2, 218, 178, 210, 105, 33},
                     {"red astronaut 3sm", 2, 2, 177, 214, 122, 32},
                     {"red astronaut 4sm", 181, 2, 185, 208, 109, 35},
                 }),

      makeModule("martian", 256, 512, 385, 320,
                 {
                     {"martian arms 1", 2, 111, 168, 26, 105, 137},
                     {"martian arms 2", 2, 2, 170, 49, 103, 125},
                     {"martian arms 3", 2, 53, 169, 56, 104, 120},
                     {"martian arms 4", 2, 139, 164, 53, 109, 112},
                     {"martian blink", 174, 16, 40, 5, 169, 112},
                     {"martian ears 1", 109, 300, 99, 28, 139, 93},
                     {"martian ears 2", 109, 234, 99, 32, 139, 91},
                     {"martian ears 3", 109, 194, 99, 38, 139, 88},
                     {"martian ears 4", 109, 268, 99, 30, 139, 92},
                     {"martian eyes", 174, 2, 44, 12, 167, 108},
                     {"martian without", 2, 194, 105, 167, 135, 61},
                 }),

      makeModule("alien", 512, 256, 290, 291,
                 {
                     {"arms 1", 322, 70, 173, 80, 50, 106},
                     {"arms 2", 150, 2, 170, 98, 49, 96},
                     {"arms 3", 188, 152, 194, 67, 50, 80},
                     {"arms 4", 322, 2, 186, 66, 52, 86},
                     {"blink", 143, 221, 41, 5, 123, 76},
                     {"eyes", 143, 208, 43, 11, 122, 72},
                     {"orangebody", 2, 2, 146, 204, 70, 26},
                     {"wheel1", 96, 208, 45, 45, 72, 209},
                     {"wheel2", 49, 208, 45, 45, 121, 209},
                     {"wheel3", 2, 208, 45, 45, 168, 209},
                 }),
  };
  return list;
}

}  // namespace

// The name must match exactly, spaces included: "martian eyes" in the martian sheet gives 10, its
// tenth row.
std::optional<int> SheetModule::getFrameIndex(const std::string& frameName) const {
  auto it = frameIndex.find(frameName);
  if (it == frameIndex.end()) return std::nullopt;
  return it->second;
}

// Collects the addresses once; the modules themselves are not copied.
const std::vector<const SheetModule*>& all() {
  static const std::vector<const SheetModule*> pointers = [] {
    std::vector<const SheetModule*> v;
    for (const SheetModule& m : modules()) v.push_back(&m);
    return v;
  }();
  return pointers;
}

// at throws std::out_of_range if a value cast to Sheet lies beyond the list.
const SheetModule& load(Sheet sheet) {
  return modules().at(static_cast<std::size_t>(sheet));
}

// Compares the full module name, so "spacesprites.alien" is found and "alien" alone gives nullptr.
const SheetModule* load(const std::string& moduleName) {
  for (const SheetModule* m : all()) {
    if (m->name == moduleName) return m;
  }
  return nullptr;
}

}  // namespace spacesprites
