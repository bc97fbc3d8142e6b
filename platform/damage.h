#pragma once

// Asset files that cannot be read whole: what in their bytes shows it, and the one line on
// stderr that names each such file, once a run. Our files are made by the build, so a file
// that is not exactly one whole image or sound is damaged, whatever a decoder would make of
// it (a JPEG decoder fills a cut-off picture with grey and only warns). Internal to the
// platform; any thread.

#include <string>
#include <string_view>

namespace platform::detail {

// Why the bytes of a PNG, JPEG or WAV file, by its name's extension, are not one whole file
// of its kind: cut short, followed by other bytes, emptied or zeroed. Empty when they are
// whole, and for other kinds of file (their decoder judges them). Walks the file's chunks or
// markers; decodes nothing.
std::string damageOf(const std::string& file, std::string_view bytes);

// The whole file, read; false when it cannot be read (why says so).
bool readWhole(const std::string& path, std::string& bytes, std::string& why);

// Names the file on stderr, with why, the first time it is said since the platform started.
void sayUnreadable(const std::string& path, const std::string& why);
// Forgets what was said (the platform starts again).
void forgetUnreadable();

}  // namespace platform::detail
