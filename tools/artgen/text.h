#pragma once

// Lettering drawn with the game's fonts (found through fontconfig, shaped by SDL_ttf).

#include <string>

#include "tools/artgen/render.h"

namespace artgen {

struct TextStyle {
  std::string family = "Quicksand";  // fontconfig family
  bool bold = true;
  std::string lang = "en";  // fontconfig language, picks a font that covers it
  int size = 32;            // pixels
  unsigned rgb = 0xffffff;
  int outline = 0;  // pixels of dark outline around the letters
  unsigned outlineRgb = 0x1b1438;
  bool rightToLeft = false;
};

// One line of text as an image just large enough for it. Throws std::runtime_error.
Image renderText(const std::string& utf8, const TextStyle& style);

// The font file fontconfig picks for a family, weight and language.
std::string findFont(const std::string& family, bool bold, const std::string& lang, int& index);

}  // namespace artgen
