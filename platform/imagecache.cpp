// An entry is one file: a header (what it is, how long the rest is, digests of the key and of
// the image), the key it was made for, then the prepared image: its size and parts, and each
// part's pixels as they are held, compressed on their own (images of flat colours and empty
// space take a seventh of their pixels' bytes). Entries are written whole under a temporary name and then
// renamed, so that a reader sees an old entry or a new one, never half of one; anything else found there
// fails a check and is made again.

#include "platform/imagecache.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>
#include <zstd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <system_error>
#include <vector>

namespace platform::detail {

namespace {

// Changed whenever the layout of an entry changes.
constexpr std::uint32_t entryVersion = 2;
constexpr char entryMagic[8] = {'V', 'L', 'M', 'P', 'I', 'X', '\r', '\n'};
// More parts than any image is cut into: a count beyond it is damage.
constexpr std::uint32_t maxParts = 4096;
// Quick to write on a worker, and quicker still to read back.
constexpr int compressionLevel = 1;

struct Header {
  char magic[8];
  std::uint32_t version;
  std::uint32_t keyLength;
  std::uint64_t keyDigest;
  std::uint64_t payloadLength;  // the bytes after the key
  std::uint64_t payloadDigest;  // of the records and the pixels, as they are held
};

struct PartRecord {
  std::int32_t area[4], held[4], opaque[4];
  std::int32_t width, height;
  std::uint32_t stored;  // bytes of its compressed pixels
};

struct ImageRecord {
  std::int32_t width, height;
  float density;
  std::uint32_t parts;
};

std::mutex folderLock;
std::filesystem::path folder_;
// What the folder may hold: every image of the game at one density takes about 70 MiB, and a
// window resized through many sizes makes entries for each; those read longest ago go first.
std::atomic<std::uintmax_t> budget_{256ull << 20};

// A 64-bit digest, four lanes of eight bytes a step, chained from a seed: a flipped bit or a
// moved byte anywhere changes it.
std::uint64_t digest(const void* data, std::size_t length, std::uint64_t seed = 0) {
  constexpr std::uint64_t k1 = 0x9E3779B185EBCA87ULL, k2 = 0xC2B2AE3D27D4EB4FULL, k3 = 0x165667B19E3779F9ULL;
  const auto* p = static_cast<const unsigned char*>(data);
  std::uint64_t lanes[4] = {seed + k1 + k2, seed + k2, seed, seed - k1};
  std::size_t left = length;
  for (; left >= 32; left -= 32, p += 32) {
    for (int i = 0; i < 4; ++i) {
      std::uint64_t word = 0;
      std::memcpy(&word, p + 8 * i, 8);
      lanes[i] = std::rotl(lanes[i] + word * k2, 31) * k1;
    }
  }
  std::uint64_t h = std::rotl(lanes[0], 1) + std::rotl(lanes[1], 7) + std::rotl(lanes[2], 12) +
                    std::rotl(lanes[3], 18) + length;
  for (; left > 0; --left, ++p) h = std::rotl(h ^ (*p * k3), 11) * k1;
  h ^= h >> 33;
  h *= k2;
  h ^= h >> 29;
  h *= k3;
  h ^= h >> 32;
  return h;
}

std::uint32_t bitsOf(float value) {
  return std::bit_cast<std::uint32_t>(value);
}

// What the game's own pixel code makes of a small image with every feature it handles (partly
// transparent edges, a hole that splits it), at the density: an entry made by another build
// whose resampling or cutting differs is thereby another key.
std::uint64_t pixelCodePrint(float density) {
  static std::mutex lock;
  static std::map<std::uint32_t, std::uint64_t> prints;
  std::lock_guard hold(lock);
  if (auto it = prints.find(bitsOf(density)); it != prints.end()) return it->second;
  constexpr int side = 160;
  Surface probe(SDL_CreateRGBSurfaceWithFormat(0, side, side, 32, SDL_PIXELFORMAT_RGBA32));
  std::uint64_t print = 0;
  if (probe) {
    for (int y = 0; y < side; ++y) {
      auto* row = static_cast<unsigned char*>(probe->pixels) + static_cast<std::ptrdiff_t>(y) * probe->pitch;
      for (int x = 0; x < side; ++x) {
        const bool hole = x >= 40 && x < 120 && y >= 40 && y < 120;
        const int edge = std::min({x, y, side - 1 - x, side - 1 - y});
        row[4 * x + 0] = static_cast<unsigned char>(x * 7 + y);
        row[4 * x + 1] = static_cast<unsigned char>(y * 5 + x * 3);
        row[4 * x + 2] = static_cast<unsigned char>((x ^ y) * 3);
        row[4 * x + 3] = hole ? 0 : static_cast<unsigned char>(edge < 8 ? edge * 30 : 255);
      }
    }
    const PreparedImage made = prepare(*probe, density);
    print = digest(&made.width, sizeof made.width, made.parts.size());
    for (const PreparedPart& part : made.parts) {
      const SDL_Rect rects[3] = {part.area, part.held, part.opaque};
      print = digest(rects, sizeof rects, print);
      if (part.pixels)
        print =
            digest(part.pixels->pixels, static_cast<std::size_t>(part.pixels->pitch) * part.pixels->h, print);
    }
  }
  prints[bitsOf(density)] = print;
  return print;
}

// What an entry must have been made from: the file as it is now, the density, the pixel code.
std::optional<std::string> keyFor(const std::string& path, float density) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error) return std::nullopt;
  const auto modified = std::filesystem::last_write_time(path, error);
  if (error) return std::nullopt;
  char numbers[128];
  std::snprintf(numbers, sizeof numbers, "\n%ju\n%lld\n%08x\n%016llx", static_cast<std::uintmax_t>(size),
                static_cast<long long>(modified.time_since_epoch().count()), bitsOf(density),
                static_cast<unsigned long long>(pixelCodePrint(density)));
  return std::filesystem::absolute(path, error).lexically_normal().string() + numbers;
}

std::vector<unsigned char> serialise(const PreparedImage& image,
                                     const std::vector<std::vector<char>>& stored) {
  std::vector<unsigned char> meta(sizeof(ImageRecord) + image.parts.size() * sizeof(PartRecord));
  const ImageRecord whole{image.width, image.height, image.density,
                          static_cast<std::uint32_t>(image.parts.size())};
  std::memcpy(meta.data(), &whole, sizeof whole);
  unsigned char* at = meta.data() + sizeof whole;
  for (std::size_t i = 0; i < image.parts.size(); ++i) {
    const PreparedPart& part = image.parts[i];
    PartRecord r{{part.area.x, part.area.y, part.area.w, part.area.h},
                 {part.held.x, part.held.y, part.held.w, part.held.h},
                 {part.opaque.x, part.opaque.y, part.opaque.w, part.opaque.h},
                 part.pixels->w,
                 part.pixels->h,
                 static_cast<std::uint32_t>(stored[i].size())};
    std::memcpy(at, &r, sizeof r);
    at += sizeof r;
  }
  return meta;
}

std::size_t pixelBytes(const SDL_Surface& s) {
  return static_cast<std::size_t>(s.w) * 4 * static_cast<std::size_t>(s.h);
}

// Entries beyond the budget go, those read or made longest ago first. Workers may trim at
// once: an entry one removes that another is reading is still read whole, and one not found is
// made again.
// An entry's own name, as imageCacheEntry makes it: sixteen hex digits and ".pixels". Nothing
// else in the folder is the cache's to remove.
bool isEntryName(const std::string& name) {
  constexpr std::size_t digits = 16;
  return name.size() == digits + 7 && name.compare(digits, 7, ".pixels") == 0 &&
         std::all_of(name.begin(), name.begin() + digits,
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

void keepWithinBudget(const std::filesystem::path& folder) {
  struct Entry {
    std::filesystem::file_time_type used;
    std::uintmax_t bytes;
    std::filesystem::path path;
  };
  std::vector<Entry> entries;
  std::uintmax_t total = 0;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code unread;
    if (!isEntryName(it->path().filename().string()) || !it->is_regular_file(unread) ||
        it->is_symlink(unread))
      continue;
    Entry e{it->last_write_time(unread), it->file_size(unread), it->path()};
    if (unread) continue;
    total += e.bytes;
    entries.push_back(std::move(e));
  }
  if (total <= budget_) return;
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.used < b.used; });
  for (const Entry& e : entries) {
    if (total <= budget_) break;
    std::filesystem::remove(e.path, error);
    total -= e.bytes;
  }
}

// Failing to keep an image costs the next run its time, nothing else: nothing is said.
void writeEntry(const std::filesystem::path& entry, const std::string& key, const PreparedImage& image) {
  for (const PreparedPart& part : image.parts) {
    // Parts are held tightly packed, four bytes a pixel, as SDL makes RGBA32 surfaces.
    if (!part.pixels || part.pixels->pitch != part.pixels->w * 4) return;
  }
  std::vector<std::vector<char>> stored;
  for (const PreparedPart& part : image.parts) {
    const std::size_t bytes = pixelBytes(*part.pixels);
    std::vector<char> packed(ZSTD_compressBound(bytes));
    const std::size_t length =
        ZSTD_compress(packed.data(), packed.size(), part.pixels->pixels, bytes, compressionLevel);
    if (ZSTD_isError(length)) return;
    packed.resize(length);
    stored.push_back(std::move(packed));
  }
  const std::vector<unsigned char> meta = serialise(image, stored);
  Header header{};
  std::memcpy(header.magic, entryMagic, sizeof entryMagic);
  header.version = entryVersion;
  header.keyLength = static_cast<std::uint32_t>(key.size());
  header.keyDigest = digest(key.data(), key.size());
  header.payloadLength = meta.size();
  // As a reader takes them: the image's record, its parts' records, each part's pixels.
  header.payloadDigest = digest(meta.data(), sizeof(ImageRecord));
  header.payloadDigest =
      digest(meta.data() + sizeof(ImageRecord), meta.size() - sizeof(ImageRecord), header.payloadDigest);
  for (std::size_t i = 0; i < image.parts.size(); ++i) {
    header.payloadLength += stored[i].size();
    header.payloadDigest =
        digest(image.parts[i].pixels->pixels, pixelBytes(*image.parts[i].pixels), header.payloadDigest);
  }
  std::error_code error;
  std::filesystem::create_directories(entry.parent_path(), error);
  std::string temporary = entry.string() + ".made-XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return;
  std::FILE* out = ::fdopen(fd, "wb");
  if (!out) {
    ::close(fd);
    ::unlink(temporary.c_str());
    return;
  }
  const auto put = [out](const void* data, std::size_t length) {
    return std::fwrite(data, 1, length, out) == length;
  };
  bool ok = put(&header, sizeof header) && put(key.data(), key.size()) && put(meta.data(), meta.size());
  for (const auto& packed : stored) ok = ok && put(packed.data(), packed.size());
  ok = std::fclose(out) == 0 && ok;
  if (!ok || std::rename(temporary.c_str(), entry.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return;
  }
  keepWithinBudget(entry.parent_path());
}

bool within(const std::int32_t (&r)[4], const ImageRecord& image, bool mayBeEmpty) {
  if (mayBeEmpty && r[2] == 0) return true;
  return r[0] >= 0 && r[1] >= 0 && r[2] > 0 && r[3] > 0 && r[0] <= image.width - r[2] &&
         r[1] <= image.height - r[3];
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// The image an entry holds, when it is whole and was made for the key.
std::optional<PreparedImage> readEntry(const std::filesystem::path& entry, const std::string& key,
                                       float density) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(entry.c_str(), "rb"));
  if (!file) return std::nullopt;
  std::error_code error;
  const auto size = std::filesystem::file_size(entry, error);
  Header header{};
  if (error || std::fread(&header, sizeof header, 1, file.get()) != 1) return std::nullopt;
  if (std::memcmp(header.magic, entryMagic, sizeof entryMagic) != 0 || header.version != entryVersion ||
      header.keyLength != key.size() || header.keyDigest != digest(key.data(), key.size()) ||
      size != sizeof header + header.keyLength + header.payloadLength)
    return std::nullopt;
  std::string stored(header.keyLength, '\0');
  if (std::fread(stored.data(), 1, stored.size(), file.get()) != stored.size() || stored != key)
    return std::nullopt;

  ImageRecord whole{};
  if (header.payloadLength < sizeof whole || std::fread(&whole, sizeof whole, 1, file.get()) != 1)
    return std::nullopt;
  if (whole.width <= 0 || whole.height <= 0 || whole.parts > maxParts ||
      bitsOf(whole.density) != bitsOf(density))
    return std::nullopt;
  std::vector<PartRecord> records(whole.parts);
  std::uint64_t expected = sizeof whole + records.size() * sizeof(PartRecord);
  if (expected > header.payloadLength ||
      std::fread(records.data(), sizeof(PartRecord), records.size(), file.get()) != records.size())
    return std::nullopt;
  std::uint64_t payloadDigest = digest(&whole, sizeof whole);
  payloadDigest = digest(records.data(), records.size() * sizeof(PartRecord), payloadDigest);
  for (const PartRecord& r : records) {
    if (!within(r.area, whole, false) || !within(r.held, whole, false) || !within(r.opaque, whole, true) ||
        r.width <= 0 || r.height <= 0 || r.width > r.held[2] || r.height > r.held[3])
      return std::nullopt;
    expected += r.stored;
  }
  if (expected != header.payloadLength) return std::nullopt;

  PreparedImage image;
  image.width = whole.width;
  image.height = whole.height;
  image.density = whole.density;
  std::vector<char> packed;
  for (const PartRecord& r : records) {
    PreparedPart part;
    part.area = {r.area[0], r.area[1], r.area[2], r.area[3]};
    part.held = {r.held[0], r.held[1], r.held[2], r.held[3]};
    part.opaque = {r.opaque[0], r.opaque[1], r.opaque[2], r.opaque[3]};
    part.pixels.reset(SDL_CreateRGBSurfaceWithFormat(0, r.width, r.height, 32, SDL_PIXELFORMAT_RGBA32));
    if (!part.pixels || part.pixels->pitch != r.width * 4) return std::nullopt;
    const std::size_t bytes = pixelBytes(*part.pixels);
    packed.resize(r.stored);
    if (std::fread(packed.data(), 1, packed.size(), file.get()) != packed.size() ||
        ZSTD_decompress(part.pixels->pixels, bytes, packed.data(), packed.size()) != bytes)
      return std::nullopt;
    payloadDigest = digest(part.pixels->pixels, bytes, payloadDigest);
    image.parts.push_back(std::move(part));
  }
  if (payloadDigest != header.payloadDigest) return std::nullopt;
  // Where the pixels show is found again, as preparing finds it.
  for (PreparedPart& part : image.parts) {
    if (!SDL_RectEquals(&part.opaque, &part.held))
      part.showing = findShowing(static_cast<const unsigned char*>(part.pixels->pixels), part.pixels->pitch,
                                 part.pixels->w, part.pixels->h);
  }
  return image;
}

}  // namespace

void setImageCacheFolder(std::filesystem::path folder) {
  std::lock_guard hold(folderLock);
  folder_ = std::move(folder);
}

std::filesystem::path imageCacheFolder() {
  std::lock_guard hold(folderLock);
  return folder_;
}

void setImageCacheBudget(std::uintmax_t bytes) {
  budget_ = bytes;
}

std::filesystem::path imageCacheEntry(const std::string& path, float density) {
  std::error_code error;
  const std::string file = std::filesystem::absolute(path, error).lexically_normal().string();
  const std::uint32_t bits = bitsOf(density);
  char name[40];
  std::snprintf(name, sizeof name, "%016llx.pixels",
                static_cast<unsigned long long>(digest(file.data(), file.size(), bits)));
  return imageCacheFolder() / name;
}

std::optional<PreparedImage> prepareFileKept(const std::string& path, float density,
                                             std::shared_ptr<SDL_Surface>* decoded) {
  density = std::clamp(density, 0.01f, 1.0f);  // as preparing holds it
  // Held at its own pixels, an image is only decoded: there is nothing to keep.
  if (!(density < 1) || imageCacheFolder().empty()) return prepareFile(path, density, decoded);
  const auto key = keyFor(path, density);
  if (!key) return prepareFile(path, density, decoded);
  const std::filesystem::path entry = imageCacheEntry(path, density);
  if (auto kept = readEntry(entry, *key, density)) {
    // Read now: the last of the folder to go when it is trimmed.
    std::error_code untouched;
    std::filesystem::last_write_time(entry, std::filesystem::file_time_type::clock::now(), untouched);
    if (!decoded) return kept;
    // Its pixels as the file has them are wanted too: it must still be readable.
    Surface pixels = decodeFile(path);
    if (!pixels) return std::nullopt;
    *decoded = std::shared_ptr<SDL_Surface>(pixels.release(), SDL_FreeSurface);
    return kept;
  }
  std::error_code error;
  std::filesystem::remove(entry, error);
  auto made = prepareFile(path, density, decoded);
  if (made) writeEntry(entry, *key, *made);
  return made;
}

}  // namespace platform::detail
