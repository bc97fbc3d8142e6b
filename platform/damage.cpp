#include "platform/damage.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>

namespace platform::detail {

namespace {

constexpr const char* cutShort = "it is cut short";
constexpr const char* tail = "other bytes follow its end";

std::uint32_t be32(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3]));
}
std::uint32_t le32(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
unsigned char at(std::string_view b, std::size_t i) {
  return static_cast<unsigned char>(b[i]);
}

// What bytes that are not of their kind at all look like.
std::string notOfKind(std::string_view bytes, const char* kind) {
  if (bytes.empty()) return "it is empty";
  if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == 0; }))
    return "it holds only zero bytes";
  return std::string("it is not a ") + kind + " file";
}

// The signature, then chunks (length, type, data, check) from the header to the end chunk,
// which must be the file's last bytes.
std::string pngDamage(std::string_view b) {
  static constexpr char signature[] = "\x89PNG\r\n\x1a\n";
  if (b.size() < 8 || b.substr(0, 8) != std::string_view(signature, 8)) return "its signature is broken";
  for (std::size_t pos = 8;;) {
    if (pos + 12 > b.size()) return cutShort;
    const std::uint64_t length = be32(b, pos);
    const std::string_view type = b.substr(pos + 4, 4);
    if (pos + 12 + length > b.size()) return cutShort;
    pos += 12 + length;
    if (type == "IEND") return pos == b.size() ? "" : tail;
  }
}

// Start of image, then marker segments; after each start of scan its entropy-coded data runs
// to the next marker that is neither a restart nor a stuffed byte. The end-of-image marker
// must be the file's last bytes.
std::string jpegDamage(std::string_view b) {
  std::size_t pos = 2;
  while (true) {
    if (pos >= b.size()) return cutShort;
    if (at(b, pos) != 0xff) return "its markers are broken";
    while (pos < b.size() && at(b, pos) == 0xff) ++pos;  // fill bytes
    if (pos >= b.size()) return cutShort;
    const unsigned char marker = at(b, pos++);
    if (marker == 0xd9) return pos == b.size() ? "" : tail;
    if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8)) continue;  // no length
    if (pos + 2 > b.size()) return cutShort;
    const std::size_t length = static_cast<std::size_t>(at(b, pos)) << 8 | at(b, pos + 1);
    if (length < 2 || pos + length > b.size()) return cutShort;
    pos += length;
    if (marker != 0xda) continue;
    while (true) {
      const void* found = std::memchr(b.data() + pos, 0xff, b.size() - pos);
      if (!found) return cutShort;
      const auto q = static_cast<std::size_t>(static_cast<const char*>(found) - b.data());
      if (q + 1 >= b.size()) return cutShort;
      const unsigned char next = at(b, q + 1);
      if (next == 0x00 || (next >= 0xd0 && next <= 0xd7)) {
        pos = q + 2;
      } else if (next == 0xff) {
        pos = q + 1;
      } else {
        pos = q;
        break;
      }
    }
  }
}

// "RIFF", the size of what follows, "WAVE", then chunks (id, size, data padded to even) to the
// end the size gives, which must be the file's end; a format and a data chunk among them.
std::string wavDamage(std::string_view b) {
  if (b.size() < 12 || b.substr(8, 4) != "WAVE") return b.size() < 12 ? cutShort : "it is not a WAV file";
  const std::uint64_t end = std::uint64_t{le32(b, 4)} + 8;
  if (end > b.size()) return cutShort;
  if (end < b.size()) return tail;
  bool format = false, data = false;
  for (std::size_t pos = 12; pos < end;) {
    if (pos + 8 > end) return cutShort;
    const std::string_view id = b.substr(pos, 4);
    const std::uint64_t size = le32(b, pos + 4);
    if (pos + 8 + size > end) return cutShort;
    format = format || id == "fmt ";
    data = data || id == "data";
    pos += 8 + size + (size & 1);
  }
  if (!format || !data) return "it holds no sound";
  return "";
}

std::string extensionOf(const std::string& file) {
  const auto dot = file.find_last_of('.');
  const auto slash = file.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = file.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

struct Said {
  std::mutex lock;
  std::set<std::string> files;
};

Said& said() {
  static Said s;
  return s;
}

}  // namespace

std::string damageOf(const std::string& file, std::string_view bytes) {
  // Decoders go by what a file holds, whatever its name: so does this, where it can tell.
  if (bytes.starts_with("\x89PNG")) return pngDamage(bytes);
  if (bytes.starts_with("\xff\xd8")) return jpegDamage(bytes);
  if (bytes.starts_with("RIFF")) return wavDamage(bytes);
  const std::string ext = extensionOf(file);
  if (ext == "png") return notOfKind(bytes, "PNG");
  if (ext == "jpg" || ext == "jpeg") return notOfKind(bytes, "JPEG");
  if (ext == "wav") return notOfKind(bytes, "WAV");
  return "";
}

bool readWhole(const std::string& path, std::string& bytes, std::string& why) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) {
    why = std::strerror(errno);
    return false;
  }
  const std::streamoff size = in.tellg();
  if (size < 0) {
    why = "its size cannot be had";
    return false;
  }
  bytes.resize(static_cast<std::size_t>(size));
  in.seekg(0);
  if (!in.read(bytes.data(), size)) {
    why = "it cannot be read";
    return false;
  }
  return true;
}

void sayUnreadable(const std::string& path, const std::string& why) {
  Said& s = said();
  std::lock_guard hold(s.lock);
  if (!s.files.insert(path).second) return;
  std::fprintf(stderr, "%s: cannot read %s: %s\n", program_invocation_short_name, path.c_str(), why.c_str());
}

void forgetUnreadable() {
  Said& s = said();
  std::lock_guard hold(s.lock);
  s.files.clear();
}

}  // namespace platform::detail
