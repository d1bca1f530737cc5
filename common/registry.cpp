/*
 * Reads and writes the program's settings and keeps the machine identity among them. Each accessor
 * opens the key through OpenProgramKey and lets it close on return. Text passes through one static
 * buffer, which GetMachineId also uses both to read and to format the identity, so any string
 * result must be copied before the next such call.
 */
#include "common/registry.h"

#include <cstdio>
#include <cstring>

#include "common/version.h"
#include "platform/system/system.h"

namespace {

char g_regString[kRegStringBufferSize];
Guid g_machineId;

std::string ProgramKeyPath() {
  char path[64];
  // The major version is part of the path, so each major version has its own settings.
  std::snprintf(path, sizeof path, "Software\\Quendral\\TarvexII\\%d.0", int(kVersionMajor));
  return path;
}

int DigitValue(char c) {
  if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

// Reads `digits` hex digits, most significant first, never past the end of the text.
std::uint32_t ReadDigits(const char*& p, int digits) {
  std::uint32_t v = 0;
  for (int i = 0; i < digits; ++i) {
    // The loop runs its full count even at the end of the text, so missing digits shift in zeros:
    // "1" read as two digits gives 0x10.
    v = v * 16 + std::uint32_t(DigitValue(*p));
    if (*p) ++p;
  }
  return v;
}

}  // namespace

std::unique_ptr<plat::RegistryKey> OpenProgramKey() {
  const std::string path = ProgramKeyPath();
  // Falls back to reading alone, so stored values stay available where full access is refused.
  if (auto key = plat::RegistryKey::Open(path, plat::RegAccess::Full)) return key;
  return plat::RegistryKey::Open(path, plat::RegAccess::Read);
}

bool RegSetString(const char* name, const char* text) {
  auto key = OpenProgramKey();
  // Null text is stored as an empty string, which RegGetString later treats as missing.
  return key && key->SetString(name, text ? text : "");
}

void RegSetDword(const char* name, std::uint32_t value) {
  if (auto key = OpenProgramKey()) key->SetDword(name, value);
}

const char* RegGetString(const char* name, const char* defaultText) {
  auto key = OpenProgramKey();
  // The buffer is emptied before the default is used, so defaultText must not point into it.
  g_regString[0] = '\0';
  plat::RegValue value;
  // Without a key the value counts as missing: the default (not written) or null,
  // never the text some earlier read left in the buffer.
  if (key && key->Query(name, value) && value.type == plat::RegType::String && !value.text.empty() &&
      value.text.size() < kRegStringBufferSize && value.text.find('\0') == std::string::npos) {
    // The size test above leaves room for the terminator: 255 characters is the longest text
    // accepted.
    std::memcpy(g_regString, value.text.c_str(), value.text.size() + 1);
    return g_regString;
  }
  if (!defaultText) return nullptr;
  // A default longer than 255 characters is cut here, and the cut text is what gets stored.
  std::snprintf(g_regString, sizeof g_regString, "%s", defaultText);
  if (key) key->SetString(name, g_regString);
  return g_regString;
}

std::uint32_t RegGetDword(const char* name, std::uint32_t defaultValue) {
  auto key = OpenProgramKey();
  if (!key) return defaultValue;
  plat::RegValue value;
  if (key->Query(name, value) && value.type == plat::RegType::Dword) return value.dword;
  // Also reached when the value exists with another type; the default is then written under its
  // name.
  key->SetDword(name, defaultValue);
  return defaultValue;
}

const char* ParseHexBytes(const char* text, std::uint8_t* out, int n) {
  // Filling from the last byte down makes the text read as one big number stored low byte first:
  // "1234" with n = 2 gives out[1] = 0x12, out[0] = 0x34.
  for (int i = n - 1; i >= 0; --i) out[i] = std::uint8_t(ReadDigits(text, 2));
  return text;
}

void FormatGuid(const Guid& g, char out[39]) {
  std::snprintf(out, 39, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(g.data1), unsigned(g.data2),
                unsigned(g.data3), g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6],
                g.data4[7]);
}

void GuidToBytes(const Guid& g, std::uint8_t out[16]) {
  // Shifts fix the byte order whatever the host's: 0x11223344 becomes 44 33 22 11.
  for (int i = 0; i < 4; ++i) out[i] = std::uint8_t(g.data1 >> (8 * i));
  out[4] = std::uint8_t(g.data2);
  out[5] = std::uint8_t(g.data2 >> 8);
  out[6] = std::uint8_t(g.data3);
  out[7] = std::uint8_t(g.data3 >> 8);
  std::memcpy(out + 8, g.data4, 8);
}

namespace {

// Parses the stored identity text; false when it is malformed. The text must hold
// every digit and separator ("{" + 36 characters); the closing brace is not checked.
bool ParseMachineId(const char* text, Guid& out) {
  // The length test keeps every later separator read inside the text. Bad hex digits do not fail
  // the parse; they count as 0.
  if (std::strlen(text) < 37 || text[0] != '{') return false;
  const char* p = text + 1;
  Guid g{};
  g.data1 = ReadDigits(p, 8);
  if (*p++ != '-') return false;
  g.data2 = std::uint16_t(ReadDigits(p, 4));
  if (*p++ != '-') return false;
  g.data3 = std::uint16_t(ReadDigits(p, 4));
  if (*p++ != '-') return false;
  g.data4[0] = std::uint8_t(ReadDigits(p, 2));
  g.data4[1] = std::uint8_t(ReadDigits(p, 2));
  if (*p++ != '-') return false;
  for (int i = 2; i < 8; ++i) g.data4[i] = std::uint8_t(ReadDigits(p, 2));
  // Assigned only after the whole text has passed, so a failed parse leaves the caller's identity
  // untouched.
  out = g;
  return true;
}

}  // namespace

const Guid* GetMachineId() {
  // The null default keeps a missing "ID" from being written back before a real identity exists.
  const char* text = RegGetString("ID", nullptr);
  if (text && ParseMachineId(text, g_machineId)) return &g_machineId;

  Guid fresh;
  // Without random bytes the identity held so far is answered and nothing is stored; the result is
  // never null.
  if (!plat::SystemRandomBytes(&fresh, sizeof fresh)) return &g_machineId;
  // A random (version 4, variant 1) identity, as the system's GUID maker gives.
  fresh.data3 = std::uint16_t((fresh.data3 & 0x0FFF) | 0x4000);
  // Fixes the top two bits at binary 10 and keeps the other six random: 0xFF becomes 0xBF.
  fresh.data4[0] = std::uint8_t((fresh.data4[0] & 0x3F) | 0x80);
  g_machineId = fresh;
  FormatGuid(g_machineId, g_regString);
  if (auto key = OpenProgramKey()) key->SetString("ID", g_regString);
  return &g_machineId;
}
