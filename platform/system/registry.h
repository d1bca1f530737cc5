// The per-user settings store that stands in for the system registry.
//
// Keys are paths such as "Software\Quendral\TarvexII\1.0"; each holds named values
// that are either text or a 32-bit number, value names matched ignoring ASCII case.
// Everything lives in one text file, "registry.txt" in the user's configuration
// folder (plat::ConfigFolder), shared by every program of the game:
//
//   [Software\Quendral\TarvexII\1.0]
//   GfxDLL=sz:gfx_opengl
//   Lobby=dword:00000000
//
// A key is opened around each access, as the game does: opening reads the file,
// every change reads it again, applies the change and writes the file to a
// temporary name that is then renamed over it, under a lock, so that neither a
// crash nor a second program leaves a half-written or mixed file. A line the store
// cannot read gives one "Warning: " line and is kept as it is when the file is
// written again; a file that cannot be read at all gives a warning and a read-only
// key with no values, so that nothing in it is overwritten.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace plat {

enum class RegType : std::uint8_t { None, String, Dword };

struct RegValue {
  RegType type = RegType::None;
  std::string text;         // for String
  std::uint32_t dword = 0;  // for Dword
};

enum class RegAccess { Read, Full };

class RegistryKey {
 public:
  // Opens a key of the current user; with full access the key (and the store's
  // folder) is created when missing. Null when the key cannot be opened that way.
  static std::unique_ptr<RegistryKey> Open(std::string_view subkey, RegAccess access);

  bool Query(std::string_view name, RegValue& out) const;
  bool SetString(std::string_view name, std::string_view text);
  bool SetDword(std::string_view name, std::uint32_t value);
  bool DeleteValue(std::string_view name);

  bool writable() const { return access_ == RegAccess::Full; }

  struct Entry {
    std::string name;
    RegValue value;
  };

 private:
  RegistryKey(std::string subkey, RegAccess access) : subkey_(std::move(subkey)), access_(access) {}
  bool Store(std::string_view name, const RegValue* value);  // null value deletes

  std::string subkey_;
  RegAccess access_;
  std::vector<Entry> values_;
  std::unordered_map<std::string, std::size_t> index_;  // folded name -> position in values_
};

// Host path of the store file.
std::string RegistryFilePath();

// Why values cannot be read from or kept in the store ("The settings file ... cannot
// be read", "The settings folder ... cannot be written"), or "" when they can.
std::string RegistryProblem();

}  // namespace plat
