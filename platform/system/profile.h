// Private-profile files: text files of "[section]" headers and "key=value" lines, in
// which sections and keys are matched without regard to ASCII case. Every read opens
// and parses the file; every write reads it, changes the one value and writes the
// whole file again through WriteFileAtomic, so an interrupted write leaves the old
// file. Files are written with CR LF line ends; either line end is read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace plat {

// The longest string value a read gives (longer values are cut).
inline constexpr std::size_t kProfileStringMax = 255;

// The value of `key` in `section`, or `fallback` when the file, the section or the key
// is missing. Blanks around the value are dropped, and one pair of matching quotes
// around it too. At most kProfileStringMax characters.
std::string ProfileGetString(std::string_view file, std::string_view section, std::string_view key,
                             std::string_view fallback);
// Stores `value` as the value of `key` in `section` (both made when missing; the file
// too). False when the file cannot be written or a name or value is unfit for a
// profile line (empty names, line ends, ']' or '=' in a key, '[' to start it).
bool ProfileWriteString(std::string_view file, std::string_view section, std::string_view key,
                        std::string_view value);

// The value read as a decimal integer (an optional '-' and the digits at its start);
// `fallback` when the key is missing or its value does not start with a number.
long ProfileGetInt(std::string_view file, std::string_view section, std::string_view key, long fallback);
// Stores the integer as decimal text ("%ld").
bool ProfileWriteInt(std::string_view file, std::string_view section, std::string_view key, long value);

// A structure of `size` bytes stored as two upper-case hexadecimal digits per byte
// followed by a checksum byte (the low 8 bits of the sum of the bytes) in the same
// form. A read fills `out` only when the value has exactly the right length, only hex
// digits and the right checksum; otherwise false and `out` is left as it was.
bool ProfileGetStruct(std::string_view file, std::string_view section, std::string_view key, void* out,
                      std::size_t size);
bool ProfileWriteStruct(std::string_view file, std::string_view section, std::string_view key, const void* data,
                        std::size_t size);

}  // namespace plat
