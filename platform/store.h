#pragma once

// Named boxes of typed values (numbers and booleans), one JSON file per box in the
// preferences folder, written atomically (temporary file, flush, rename). A box that is
// missing opens empty, and one damaged keeps the keys it can still read; a value of the
// wrong type, or one no JSON reader takes, reads as absent; a failed
// write leaves the file as it was. Each start of the platform removes the temporary files
// of saves that never finished, and only those. Where no folder can be had, the boxes and
// documents live in memory for the run and nothing is written to the device.

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace platform::store {

using Value = std::variant<double, bool>;

class Box {
 public:
  explicit Box(std::string name);
  const std::string& name() const { return name_; }

  std::optional<Value> retrieve(const std::string& key) const;
  std::optional<double> number(const std::string& key) const;
  std::optional<bool> boolean(const std::string& key) const;

  void store(const std::string& key, Value value);
  void storeIfAbsent(const std::string& key, Value value);
  // Writes the whole box to the device. False when it could not (the file is unchanged).
  bool save() const;

  const std::map<std::string, Value>& values() const { return values_; }
  // Reads a box file's text key by key: a value that is not a number or a boolean leaves out
  // its own key, not the others.
  static std::map<std::string, Value> parse(const std::string& text);

 private:
  std::string name_;
  std::map<std::string, Value> values_;
};

// Reads the box from the device each time it is opened.
Box open(const std::string& name);
// The box's file; empty when there is no folder.
std::filesystem::path pathOf(const std::string& name);
// The name of the box's file in the folder ("settings.json").
std::string fileName(const std::string& name);

}  // namespace platform::store

namespace platform::files {

// The preferences folder, where boxes and documents live (set for tests). Empty when the game
// has none: then documents are kept in memory, and a new folder starts them afresh.
void setFolder(const std::filesystem::path& folder);
std::filesystem::path folder();

// The largest file the game reads. Its own are far smaller and never grow: the settings box
// is six keys in 131 bytes and "rating.data" a number of two digits. 16 KiB is over a hundred
// times the box, and a box that large still opens in about a millisecond.
inline constexpr std::size_t maxFileSize = 16 * 1024;

// A whole regular file of at most maxFileSize bytes. Anything else (a folder, a pipe, a
// device, a file too large) reads as nothing, at once: it is never waited on or read on.
std::optional<std::string> readFile(const std::filesystem::path& path);

// Documents folder files (in memory without a folder).
std::optional<std::string> readDocument(const std::string& name);
// Whether the document is a regular file too large to read: it is there all the same, and
// not the game's to replace.
bool documentTooLarge(const std::string& name);
// Creates or overwrites, atomically. False when it could not.
bool writeDocument(const std::string& name, const std::string& content);
// Writes a file atomically: temporary file in the same folder, flushed, then renamed.
bool writeAtomically(const std::filesystem::path& path, const std::string& content);
// Creates or replaces a file that needs no durability (screenshots, dumps), checking every
// write and the close. False when one failed; the file, if it is a plain one, is then gone.
bool writeFile(const std::filesystem::path& path, const std::string& content);
// Tests: every write stops just before the rename, as if the app died there.
void setInterruptBeforeRename(bool interrupt);
// Tests: runs in every write just before the rename, as if the app paused there.
void setBeforeRename(std::function<void()> hook);

}  // namespace platform::files
