#include "game/frontend/profile_file.h"

#include "game/core/data/data_files.h"
#include "platform/system/profile.h"

void ProfileFile::Open(const char* fileName, bool forWriting) {
  path_ = forWriting ? std::string(GetConfigFolder()) + fileName : FindConfigFile(fileName);
  section_.clear();
}

bool ProfileFile::WriteString(const char* key, const char* value) const {
  return plat::ProfileWriteString(path_, section_, key, value ? value : "");
}

std::string ProfileFile::ReadString(const char* key) const { return plat::ProfileGetString(path_, section_, key, ""); }

bool ProfileFile::WriteInt(const char* key, long value) const {
  return plat::ProfileWriteInt(path_, section_, key, value);
}

long ProfileFile::ReadInt(const char* key, long fallback) const {
  return plat::ProfileGetInt(path_, section_, key, fallback);
}

bool ProfileFile::WriteStruct(const char* key, const void* data, std::size_t size) const {
  return plat::ProfileWriteStruct(path_, section_, key, data, size);
}

bool ProfileFile::ReadStruct(const char* key, void* out, std::size_t size) const {
  return plat::ProfileGetStruct(path_, section_, key, out, size);
}
