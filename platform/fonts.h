#pragma once

// Font files found through fontconfig, by the game's font names and the script of the text.
// Internal to the platform (and its tests).
//
// Ownership: the faces opened are the module's, kept until shutdown; callers never close them.
// The font files are looked up on a thread of their own at init; everything here is called on
// the thread that runs the game, which waits for that look-up where it needs it.

#include <SDL_ttf.h>

#include <string>

namespace platform::detail::fonts {

void init();
void shutdown();
// An open face for the text at a pixel size: the named font when it covers the text, else a
// font made for the text's script, else any installed font; null when none can be opened.
TTF_Font* fontFor(const std::string& font, const std::string& text, int pixels);
bool isRightToLeft(const std::string& text);

// For tests: the file and the face chosen.
std::string fileFor(const std::string& font, const std::string& text);
std::string faceFor(const std::string& font, const std::string& text);

}  // namespace platform::detail::fonts
