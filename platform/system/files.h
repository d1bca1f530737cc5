// Files, folders and read-only mappings, with the game's "A\B\c.ext" names.
//
// A game name uses '\' or '/' between components and its case does not matter:
// every component is matched against the folder's entries ignoring ASCII case, so
// "DATA\CONFIG\AutoExec.cfg" finds "Data/config/autoexec.cfg". Relative names are
// taken from the current folder; absolute host paths ("/...") are matched the same
// way. Components that do not exist yet are kept as written, so a name can also be
// resolved for a file or folder that is about to be created.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// The host path a game name stands for.
std::string ResolvePath(std::string_view name);

// What a name stands for, found with one resolution and at most one look-up on disk
// (none when the kept folder listings already show that it is not there).
enum class PathKind { kNone, kFile, kFolder, kOther };
struct PathInfo {
  std::string path;  // the host path, as ResolvePath gives it
  PathKind kind = PathKind::kNone;
  std::uint64_t size = 0;  // of a regular file
};
PathInfo Examine(std::string_view name);

bool FileExists(std::string_view name);    // a regular file
bool FolderExists(std::string_view name);  // a folder
std::optional<std::uint64_t> FileSize(std::string_view name);

// Reads a whole regular file. False (and `out` empty) when it cannot be read.
bool ReadWholeFile(std::string_view name, std::vector<std::uint8_t>& out);

// A read-only mapping of a whole file. A zero-length file maps to an empty view.
class MappedFile {
 public:
  static std::unique_ptr<MappedFile> Open(std::string_view name);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  MappedFile(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  const std::uint8_t* data_;
  std::size_t size_;
};

// Writes a whole file: to a temporary file beside it, flushed, then renamed over the
// old one, so that a crash never leaves a half-written file. False on any failure
// (the old file then stays as it was).
bool WriteFileAtomic(std::string_view name, const void* data, std::size_t size);

bool CreateFolder(std::string_view name);  // one level; true when it exists afterwards
bool CreateFolderPath(std::string_view name);  // with every missing parent; true when it exists afterwards
bool RenameFile(std::string_view from, std::string_view to);
bool DeleteFile(std::string_view name);

// Names of the regular files in a folder that match a wildcard pattern ('*' and '?',
// ASCII case ignored), sorted by name.
std::vector<std::string> ListFolder(std::string_view folder, std::string_view pattern);

// True when `name` matches the wildcard `pattern` ('*', '?'), ignoring ASCII case.
bool WildcardMatch(std::string_view pattern, std::string_view name);

std::string CurrentFolder();
bool SetCurrentFolder(std::string_view name);

}  // namespace plat
