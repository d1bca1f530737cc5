// The small object through which the front end stores and reads its private-profile
// files: a path in the configuration folder and the current section. It holds no
// file handle; each operation goes to the profile functions with the path.
#pragma once

#include <cstddef>
#include <string>

class ProfileFile {
 public:
  // Builds the path of `fileName` in the configuration folder, with no section: for
  // writing the user's configuration folder, for reading the first folder that holds
  // the file (the user's, the program's, the CD's).
  void Open(const char* fileName, bool forWriting);
  void SetSection(const char* section) { section_ = section ? section : ""; }
  const std::string& Section() const { return section_; }
  const std::string& Path() const { return path_; }

  bool WriteString(const char* key, const char* value) const;
  // The value, "" when it is missing (at most 255 characters).
  std::string ReadString(const char* key) const;
  bool WriteInt(const char* key, long value) const;
  long ReadInt(const char* key, long fallback) const;
  bool WriteStruct(const char* key, const void* data, std::size_t size) const;
  bool ReadStruct(const char* key, void* out, std::size_t size) const;
  void Close() { section_.clear(); }

 private:
  std::string path_;
  std::string section_;
};
