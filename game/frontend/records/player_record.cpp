#include "game/frontend/records/player_record.h"

#include <cstring>
#include <vector>

#include "game/core/console/console_output.h"
#include "game/core/data/data_files.h"
#include "platform/system/files.h"

namespace {

bool NameIsLettersAndDigits(const char* name) {
  if (!name) return false;
  const std::size_t length = std::strlen(name);
  if (length < 1 || length > 4) return false;
  for (std::size_t i = 0; i < length; ++i) {
    const char c = name[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

}  // namespace

void RecordToBytes(const PlayerRecord& record, std::uint8_t (&bytes)[kRecordBytes]) {
  for (int i = 0; i < kRecordWords; ++i)
    for (int b = 0; b < 4; ++b) bytes[4 * i + b] = std::uint8_t(record[std::size_t(i)] >> (8 * b));
}

PlayerRecord RecordFromBytes(const std::uint8_t* bytes) {
  PlayerRecord record{};
  for (int i = 0; i < kRecordWords; ++i)
    for (int b = 0; b < 4; ++b) record[std::size_t(i)] |= std::uint32_t(bytes[4 * i + b]) << (8 * b);
  return record;
}

std::string PlayerRecordFileName(const char* name, bool multiplayer) {
  if (!NameIsLettersAndDigits(name)) return {};
  return std::string(name) + (multiplayer ? "_MW.DAT" : "_SW.DAT");
}

int PlayerRecordRead(const char* name, bool multiplayer, void* buffer, std::size_t size) {
  const std::string file = PlayerRecordFileName(name, multiplayer);
  if (file.empty() || !buffer) return 0;
  const std::string path = FindConfigFile(file.c_str());
  std::vector<std::uint8_t> bytes;
  if (!plat::FileExists(path) || !plat::ReadWholeFile(path, bytes)) return 0;
  if (bytes.size() != size) {
    ConsolePrintf("ERROR: player record \"%s\" is damaged; a new career starts.", file.c_str());
    // Only the user's own copy is moved aside; the program's and the CD's stay.
    if (path == std::string(GetConfigFolder()) + file) {
      plat::DeleteFile(path + ".bad");
      plat::RenameFile(path, path + ".bad");
    }
    return 0;
  }
  std::memcpy(buffer, bytes.data(), size);
  return 1;
}

int PlayerRecordWrite(const char* name, bool multiplayer, const void* buffer, std::size_t size) {
  const std::string file = PlayerRecordFileName(name, multiplayer);
  if (file.empty() || !buffer) return 0;
  const std::string folder = GetConfigFolder();
  if (folder.empty() || !plat::CreateFolderPath(folder)) return 0;
  return plat::WriteFileAtomic(folder + file, buffer, size) ? 1 : 0;
}

PlayerRecord ReadPlayerRecord(const char* name, bool multiplayer, bool* found) {
  std::uint8_t bytes[kRecordBytes];
  const bool ok = PlayerRecordRead(name, multiplayer, bytes, sizeof bytes) == 1;
  if (found) *found = ok;
  return ok ? RecordFromBytes(bytes) : PlayerRecord{};
}

bool WritePlayerRecord(const char* name, bool multiplayer, const PlayerRecord& record) {
  std::uint8_t bytes[kRecordBytes];
  RecordToBytes(record, bytes);
  return PlayerRecordWrite(name, multiplayer, bytes, sizeof bytes) == 1;
}
