// The program's settings under the key "Software\Quendral\TarvexII\1.0", shared by
// the game, the graphics-module chooser and the lobby plug-in, and the machine
// identity kept there.
//
// Every operation opens the key, does its one read or write and closes it again.
// Readers write their default back when the value is missing. String results live in
// one static buffer that the next string read overwrites: copy what you keep.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/system/registry.h"

inline constexpr std::size_t kRegStringBufferSize = 256;

struct Guid {
  std::uint32_t data1;
  std::uint16_t data2;
  std::uint16_t data3;
  std::uint8_t data4[8];
};
static_assert(sizeof(Guid) == 16);

// Opens the program's key: with full access (created when missing), else read-only,
// else null.
std::unique_ptr<plat::RegistryKey> OpenProgramKey();

// True when the value is stored (false: the key cannot be opened for writing or the
// store file cannot be written).
bool RegSetString(const char* name, const char* text);
// The value's text in the static buffer; when the value is missing, empty, too long
// or not text: the default (also written as the value), or null without a default.
const char* RegGetString(const char* name, const char* defaultText);
void RegSetDword(const char* name, std::uint32_t value);
std::uint32_t RegGetDword(const char* name, std::uint32_t defaultValue);

// The machine identity from the value "ID" ("{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}");
// a missing or malformed one is replaced by a new random identity, written back.
const Guid* GetMachineId();

// Reads 2n hex digits and stores the n bytes from the last to the first. Letters are
// taken upper-cased; anything but 0-9 and A-F counts as 0. Stops at the end of the
// text (the missing digits count as 0). Returns the text behind the digits read.
const char* ParseHexBytes(const char* text, std::uint8_t* out, int n);

// The identity as GUID text (38 characters) and as its 16 bytes in wire order
// (data1 to data3 little-endian, then data4).
void FormatGuid(const Guid& guid, char out[39]);
void GuidToBytes(const Guid& guid, std::uint8_t out[16]);
