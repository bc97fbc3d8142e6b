#pragma once

// Loading images by name. A name resolves to the file the window's density picks; a texture
// alive for that file is shared, one decoded ahead is taken, anything else is read here. Every
// texture loaded from a file has the loader as its source: one that waits for its pixels, or
// reads its file's pixels again, gets them from decoding ahead or else from the file. Internal
// to the platform.
//
// Ownership: the cache holds textures weakly, by resolved file; whoever loads one shares it.
// Everything here is for the thread that draws.

#include <memory>
#include <string>
#include <vector>

#include "platform/basics.h"
#include "platform/preload.h"

namespace platform {

class Mask;
class Texture;

// An asset image, cached by resolved file name. Throws LoadError.
std::shared_ptr<Texture> loadTexture(const std::string& file, FileChoice choice);
// The same, its pixels read only once they are wanted: it stands in at the size its file
// declares until a decoding ahead of the file, or its first draw, gives them. Throws LoadError
// when the file is missing or declares no size.
std::shared_ptr<Texture> loadTextureWhenWanted(const std::string& file, FileChoice choice);
// The picture's rectangle shown through the mask, as an Image with that mask draws it: made
// ahead from the decoded picture, else here from its pixels; null when it has none.
std::shared_ptr<Texture> loadMasked(Texture& picture, const MaskedImageRequest& area, const Mask& mask);

namespace detail {

// The file a load of this name reads, by the window's density when asked.
std::string resolveImage(const std::string& file, FileChoice choice);
// The texture alive for a resolved file, pending or not; null when there is none.
std::shared_ptr<Texture> cachedTexture(const std::string& resolved);
// Starts decoding images before the renderer exists (init), for the window's size as asked.
PreloadedImages preloadBeforeRenderer(ImageFiles images);
// Uploads what decoding ahead has made, for about this long (each display frame that may);
// whether it uploaded anything.
bool uploadAhead(double budgetMs);
// Forgets every texture and frees every batch (the renderer is going away).
void dropLoaded();
// Images whose load went well but that could not be given their pixels afterwards (between
// frames, or where they were first drawn), and loads that failed outside a scene's build:
// why, naming the file, for the scene manager, which says that its scene cannot be shown.
void noteUnshown(std::string reason);
// What was noted since the last look, in order.
std::vector<std::string> takeUnshown();
// What is being made again for the window's new density (tests wait for it).
const PreloadedImages& remaking();
// Files read on the thread that draws because no preload had them, the first few in order
// (tests): a screen's list of what to decode ahead misses each of them.
std::vector<std::string>& readWhileDrawing();
void noteReadWhileDrawing(const std::string& file);

}  // namespace detail

}  // namespace platform
