#include "platform/loader.h"

#include <SDL_image.h>

#include <map>
#include <utility>

#include "platform/assets.h"
#include "platform/content.h"
#include "platform/imagecache.h"
#include "platform/mask.h"
#include "platform/pixels.h"
#include "platform/texture.h"

namespace platform {

namespace {

std::map<std::string, std::weak_ptr<Texture>>& textureCache() {
  static std::map<std::string, std::weak_ptr<Texture>> cache;
  return cache;
}

void remember(const std::string& resolved, const std::shared_ptr<Texture>& texture) {
  auto& cache = textureCache();
  cache[resolved] = texture;
  // Drop dead entries now and then so the cache does not grow with every file ever seen.
  if (cache.size() > 256) std::erase_if(cache, [](const auto& kv) { return kv.second.expired(); });
}

// A texture loaded from a file gets its pixels again from the batch that decoded them, else
// from the file, read on this thread where they are needed, held as before.
class FileSource final : public detail::TextureSource {
 public:
  std::optional<detail::PreparedImage> fill(const Texture& texture) const override {
    if (auto prepared = detail::preparedFor(texture)) return prepared;
    detail::noteReadWhileDrawing(texture.file());
    auto prepared = detail::prepareFileKept(assetPath(texture.file()).string(), texture.density());
    if (!prepared) unshown(texture);
    return prepared;
  }
  std::shared_ptr<SDL_Surface> pixels(const Texture& texture) const override {
    if (auto decoded = detail::decodedPixels(texture.file())) return decoded;
    std::shared_ptr<SDL_Surface> read(detail::decodeFile(assetPath(texture.file()).string()).release(),
                                      SDL_FreeSurface);
    if (!read) unshown(texture);
    return read;
  }

 private:
  // Its load went well, so a scene shows it: the scene cannot be shown as it was built.
  static void unshown(const Texture& texture) {
    detail::noteUnshown("cannot read image " + texture.file() + ": " + SDL_GetError());
  }
};

// Masked images made, with what they were made of, so that they can be made again.
struct MaskedMade {
  std::weak_ptr<Texture> texture;
  MaskedImageRequest request;
};
std::vector<MaskedMade>& maskedMade() {
  static std::vector<MaskedMade> made;
  return made;
}

std::shared_ptr<Texture> rememberMasked(std::shared_ptr<Texture> texture, const MaskedImageRequest& request) {
  if (!texture) return texture;
  auto& made = maskedMade();
  if (made.size() > 256) std::erase_if(made, [](const MaskedMade& m) { return m.texture.expired(); });
  made.push_back({texture, request});
  return texture;
}

std::vector<std::string>& unshownImages() {
  static std::vector<std::string> reasons;
  return reasons;
}

const std::shared_ptr<const detail::TextureSource>& fileSource() {
  static const std::shared_ptr<const detail::TextureSource> source = std::make_shared<FileSource>();
  return source;
}

// When the window shows more pixels a unit than it did, what it shows that is held at fewer is
// made again for it; held sharper than it needs, an image stays as it is.
struct Densities {
  float pixelsPerUnit = 0;  // the window's when last looked at; 0: not yet
  PreloadedImages remaking;
};
Densities& densities() {
  static Densities d;
  return d;
}

bool heldLessSharp(const Texture& texture, const std::string& file) {
  return texture.alive() && !texture.pending() && texture.density() < detail::densityOnWindow(file) - 1e-3f;
}

void remakeWhenDenser() {
  Densities& d = densities();
  const float now = content::pixelsPerUnit(content::windowWidth(), content::windowHeight());
  const bool denser = d.pixelsPerUnit > 0 && now > d.pixelsPerUnit;
  d.pixelsPerUnit = now;
  if (d.remaking.active() && d.remaking.uploaded()) d.remaking = {};
  if (!denser) return;
  std::vector<detail::Remake> stale;
  for (const auto& [file, weak] : textureCache()) {
    if (auto texture = weak.lock(); texture && heldLessSharp(*texture, file)) stale.push_back({texture, {}});
  }
  for (const MaskedMade& m : maskedMade()) {
    if (auto texture = m.texture.lock(); texture && heldLessSharp(*texture, m.request.picture))
      stale.push_back({texture, m.request});
  }
  d.remaking = detail::startRemaking(stale, fileSource());
}

// The requests with every name resolved as its load will resolve it.
ImageRequests resolved(ImageRequests requests) {
  for (auto* files : {&requests.images, &requests.later, &requests.untilLoaded, &requests.forNext}) {
    for (ImageFile& file : *files) file = {detail::resolveImage(file.name, file.choice), FileChoice::exact};
  }
  for (MaskedImageRequest& piece : requests.masked) {
    piece.picture = detail::resolveImage(piece.picture, piece.choice);
    piece.choice = FileChoice::exact;
  }
  return requests;
}

PreloadedImages decode(ImageRequests requests, detail::Decoding how) {
  return detail::startDecoding(resolved(std::move(requests)), detail::cachedTexture, fileSource(), how);
}

}  // namespace

std::string detail::resolveImage(const std::string& file, FileChoice choice) {
  if (choice != FileChoice::byDensity) return file;
  const std::string suffix = content::imageSuffix();
  std::vector<std::string> candidates;
  if (suffix == "@4x") candidates.push_back(content::withSuffix(file, "@4x"));
  if (suffix == "@4x" || suffix == "@2x") candidates.push_back(content::withSuffix(file, "@2x"));
  for (const auto& c : candidates) {
    if (assetExists(c)) return c;
  }
  return file;
}

std::shared_ptr<Texture> detail::cachedTexture(const std::string& resolved) {
  auto& cache = textureCache();
  auto it = cache.find(resolved);
  if (it == cache.end()) return nullptr;
  auto alive = it->second.lock();
  return alive && alive->alive() ? alive : nullptr;
}

std::shared_ptr<Texture> loadTexture(const std::string& file, FileChoice choice) {
  const std::string resolved = detail::resolveImage(file, choice);
  // Uploaded ahead: taken, so that its batch knows.
  if (auto made = detail::takeTexture(resolved)) return made;
  if (auto alive = detail::cachedTexture(resolved)) return alive;
  if (!detail::hasTextureTarget())
    throw LoadError("cannot load " + resolved + ": the platform is not running");
  if (auto waiting = detail::waitingTexture(resolved, fileSource())) {
    textureCache()[resolved] = waiting;
    return waiting;
  }
  // Resampled to the window's pixels when decoded ahead; read here, on the thread that draws,
  // it keeps the file's pixels rather than stall the frame.
  auto prepared = detail::takePrepared(resolved);
  if (!prepared) {
    detail::noteReadWhileDrawing(resolved);
    prepared = detail::prepareFile(assetPath(resolved).string(), 1);
  }
  if (!prepared) throw LoadError("cannot read image " + resolved + ": " + IMG_GetError(), true);
  auto texture = std::make_shared<Texture>(std::move(*prepared), resolved, false, fileSource());
  remember(resolved, texture);
  return texture;
}

std::shared_ptr<Texture> loadTextureWhenWanted(const std::string& file, FileChoice choice) {
  const std::string resolved = detail::resolveImage(file, choice);
  // Made already, or on its way: as any load takes it.
  if (detail::cachedTexture(resolved) || detail::hasPreloaded(resolved)) return loadTexture(file, choice);
  if (!detail::hasTextureTarget())
    throw LoadError("cannot load " + resolved + ": the platform is not running");
  const auto size = assetExists(resolved) ? detail::declaredSize(assetPath(resolved).string()) : std::nullopt;
  if (!size) throw LoadError("cannot read image " + resolved + ": no image of a known size");
  auto texture =
      std::make_shared<Texture>(size->x, size->y, resolved, fileSource(), detail::densityOnWindow(resolved));
  remember(resolved, texture);
  return texture;
}

std::shared_ptr<const Mask> Mask::load(const std::string& file) {
  if (auto ahead = detail::takeMask(file)) return ahead;
  detail::noteReadWhileDrawing(file);
  auto mask = detail::decodeMask(assetPath(file).string(), file);
  if (!mask) throw LoadError("cannot read mask " + file + ": " + SDL_GetError(), true);
  return mask;
}

std::shared_ptr<Texture> loadMasked(Texture& picture, const MaskedImageRequest& area, const Mask& mask) {
  if (!area.mask.empty()) {
    if (auto ahead = detail::takeMasked(area)) return rememberMasked(std::move(ahead), area);
  }
  const SDL_Surface* src = picture.ensurePixels();
  if (!src) return nullptr;
  detail::noteReadWhileDrawing(picture.file() + "#masked");
  auto made = std::make_shared<Texture>(
      detail::prepareMasked(*src, area.srcX, area.srcY, area.srcW, area.srcH, area.width, area.height, mask,
                            area.maskX, area.maskY, picture.density()),
      picture.file() + "#masked", true);
  return area.mask.empty() ? made : rememberMasked(std::move(made), area);
}

PreloadedImages startPreloading(ImageRequests requests) {
  return decode(std::move(requests), {});
}

PreloadedImages preloadImages(const std::vector<std::string>& files, FileChoice choice) {
  ImageFiles requests;
  requests.reserve(files.size());
  for (const auto& f : files) requests.push_back({f, choice});
  return preloadImages(requests);
}

PreloadedImages preloadImages(const ImageFiles& files) {
  PreloadedImages batch = decode({.images = files}, {.keepDecoded = true, .helpHere = true});
  batch.wait();
  return batch;
}

PreloadedImages detail::preloadBeforeRenderer(ImageFiles images) {
  return decode({.images = std::move(images)}, {.beforeRenderer = true});
}

bool detail::uploadAhead(double budgetMs) {
  remakeWhenDenser();
  Uploaded done = uploadDecoded(budgetMs);
  for (const auto& texture : done.made) remember(texture->file(), texture);
  for (auto& reason : done.unshown) noteUnshown(std::move(reason));
  return done.any;
}

void detail::dropLoaded() {
  textureCache().clear();
  unshownImages().clear();
  maskedMade().clear();
  densities() = {};
  dropDecoded();
}

void detail::noteUnshown(std::string reason) {
  unshownImages().push_back(std::move(reason));
}

std::vector<std::string> detail::takeUnshown() {
  return std::exchange(unshownImages(), {});
}

const PreloadedImages& detail::remaking() {
  return densities().remaking;
}

std::vector<std::string>& detail::readWhileDrawing() {
  static std::vector<std::string> files;
  return files;
}

void detail::noteReadWhileDrawing(const std::string& file) {
  // A few name what a list misses; a long run must not grow with every read.
  if (auto& files = readWhileDrawing(); files.size() < 32) files.push_back(file);
}

}  // namespace platform
