// A private scratch folder for fuzz targets that read their input from a file: on the
// memory file system when there is one (the store's writes are flushed to disk), made
// once per process and emptied by the system's temporary-file clean-up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace fuzzsupport {

inline const std::filesystem::path& ScratchFolder(const char* name) {
  static const std::filesystem::path folder = [name] {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                     ? std::filesystem::path("/dev/shm")
                                     : std::filesystem::temp_directory_path();
    std::filesystem::path made;
    for (int n = 0;; ++n) {
      made = base / (std::string("tarvex_fuzz_") + name + "_" + std::to_string(n));
      if (std::filesystem::create_directory(made, ec)) break;
    }
    return made;
  }();
  return folder;
}

inline void WriteInput(const std::filesystem::path& file, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

}  // namespace fuzzsupport
