#pragma once

// What the display tree shares with the drawing and loading below it: colours and blend
// modes, how an image file is chosen, and the error a load throws. Plain values, for any
// thread.

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// Thrown by every loader when a file the game asks for cannot be read.
class LoadError : public std::runtime_error {
 public:
  explicit LoadError(const std::string& what, bool named = false) : std::runtime_error(what), named_(named) {}
  // Whether the file it is about has already been named on stderr, as every file that cannot be
  // read is, once.
  bool named() const { return named_; }

 private:
  bool named_;
};

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
};

enum class BlendMode { normal, add, subtract };

enum class FileChoice {
  exact,      // load the file as named
  byDensity,  // "@4x" from 3 device pixels per unit, "@2x" from 1.5, falling back to the plain file
};

// An image file a screen will load, named as its load names it.
struct ImageFile {
  ImageFile(std::string file, FileChoice how = FileChoice::exact) : name(std::move(file)), choice(how) {}
  std::string name;
  FileChoice choice;
  bool operator==(const ImageFile&) const = default;
};
using ImageFiles = std::vector<ImageFile>;

}  // namespace platform
