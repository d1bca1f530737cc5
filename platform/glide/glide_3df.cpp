// ".3df" texture files: a short text header, then the table and the texels.
//
//   "3df v1.1\n"
//   "<format name>\n"            e.g. "rgb565", "argb1555", "argb4444", "p8", "ap88", "yiq"
//   "lod range: <small> <large>\n"  texels on the longer side of the smallest and largest level
//   "aspect ratio: <w> <h>\n"     width:height, "8 1" .. "1 8"
// then, for the palette formats, 256 big-endian words 0x00RRGGBB; for the YIQ formats
// 16 Y, 12 I and 12 Q values as big-endian 16-bit numbers; then the texels of every
// level, largest first: one byte each for 8-bit formats, big-endian 16-bit words
// otherwise.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/system/files.h"
#include "platform/glide/glide_internal.h"

namespace plat::Glide {
namespace {

// Converts texture files between their byte form and an Info3df. Parsing checks the header and the
// length of the data before it touches the caller's struct; it then stops there for an information
// query, or goes on to unpack the table and copy the texels into a buffer the caller supplies.
// Writing runs the same layout in the other direction, from the struct and a separate texel
// pointer. Both directions share the format name table and turn 16-bit values between big-endian
// and the host's order.
struct FormatName {
  const char* name;
  int format;
};
constexpr FormatName kFormatNames[] = {
    {"rgb332", kTexRgb332},     {"yiq", kTexYiq422},       {"a8", kTexAlpha8},
    {"i8", kTexIntensity8},     {"ai44", kTexAlphaIntensity44}, {"p8", kTexPalette8},
    {"argb8332", kTexArgb8332}, {"ayiq8422", kTexAyiq8422}, {"rgb565", kTexRgb565},
    {"argb1555", kTexArgb1555}, {"argb4444", kTexArgb4444}, {"ai88", kTexAlphaIntensity88},
    {"ap88", kTexAlphaPalette88},
};

bool UsesPalette(int format) { return format == kTexPalette8 || format == kTexAlphaPalette88; }
bool UsesNcc(int format) { return format == kTexYiq422 || format == kTexAyiq8422; }

// Reads one header line (at most 80 characters) ending in '\n'.
bool Line(const std::uint8_t* bytes, std::size_t size, std::size_t& pos, std::string& out) {
  // Leaves pos just past the '\n', so successive calls walk the header and the last one ends at
  // the table or texels. The length cap stops binary data without a newline from being gathered as
  // text.
  out.clear();
  while (pos < size && out.size() < 80) {
    char c = char(bytes[pos++]);
    if (c == '\n') return true;
    if (c != '\r') out += c;
  }
  return false;
}

int LodOfSize(int texels) {
  for (int lod = kLod256; lod <= kLod1; ++lod)
    if ((256 >> lod) == texels) return lod;
  return -1;
}

// The index found is the aspect code, so "4 1" gives 1 and "1 1" gives 3. Pairs must match
// exactly: "2 2" is refused. Write3df indexes a table in the same order, and the two must change
// together.
int AspectOf(int w, int h) {
  static const int ratios[7][2] = {{8, 1}, {4, 1}, {2, 1}, {1, 1}, {1, 2}, {1, 4}, {1, 8}};
  for (int a = 0; a < 7; ++a)
    if (ratios[a][0] == w && ratios[a][1] == h) return a;
  return -1;
}

std::uint16_t BigU16(const std::uint8_t* p) { return std::uint16_t((p[0] << 8) | p[1]); }

}  // namespace

bool Parse3df(const std::uint8_t* bytes, std::size_t size, Info3df* info, bool withTexels) {
  if (!bytes || !info) return false;
  std::size_t pos = 0;
  std::string line;
  // Any version after "3df v" is accepted.
  if (!Line(bytes, size, pos, line) || line.rfind("3df v", 0) != 0) return false;
  if (!Line(bytes, size, pos, line)) return false;
  int format = -1;
  for (const FormatName& f : kFormatNames)
    if (line == f.name) format = f.format;
  if (format < 0) return false;
  int small = 0, large = 0, aw = 0, ah = 0;
  if (!Line(bytes, size, pos, line) || std::sscanf(line.c_str(), "lod range: %d %d", &small, &large) != 2) return false;
  if (!Line(bytes, size, pos, line) || std::sscanf(line.c_str(), "aspect ratio: %d %d", &aw, &ah) != 2) return false;
  const int smallLod = LodOfSize(small), largeLod = LodOfSize(large), aspect = AspectOf(aw, ah);
  // LOD codes grow as levels shrink: "lod range: 1 256" gives smallLod 8 and largeLod 0, so a
  // larger largeLod means the range is reversed.
  if (smallLod < 0 || largeLod < 0 || aspect < 0 || largeLod > smallLod) return false;
  int w, h;
  LevelSize(largeLod, aspect, &w, &h);
  const std::uint32_t levelBytes = TexLevelBytes(smallLod, largeLod, aspect, format);
  // 256 words of 4 bytes make 1024; 16 + 12 + 12 values of 2 bytes make 80.
  const std::size_t tableBytes = UsesPalette(format) ? 1024 : (UsesNcc(format) ? 80 : 0);
  // pos never exceeds size, and the first test must come first: it keeps the second subtraction
  // from wrapping around.
  if (tableBytes > size - pos || levelBytes > size - pos - tableBytes) return false;

  info->width = std::uint32_t(w);
  info->height = std::uint32_t(h);
  info->smallLod = smallLod;
  info->largeLod = largeLod;
  info->aspect = aspect;
  info->format = format;
  // Rounded up to a whole number of kTexMemAlign units; were that 8, 10 bytes would need 16.
  info->memRequired = (levelBytes + kTexMemAlign - 1) / kTexMemAlign * kTexMemAlign;
  if (!withTexels) return true;

  std::memset(info->table, 0, sizeof info->table);
  const std::uint8_t* t = bytes + pos;
  if (UsesPalette(format)) {
    for (int i = 0; i < 256; ++i)
      info->table[i] = (std::uint32_t(t[4 * i]) << 24 | std::uint32_t(t[4 * i + 1]) << 16 |
                        std::uint32_t(t[4 * i + 2]) << 8 | t[4 * i + 3]) & 0x00FFFFFFu;
  } else if (UsesNcc(format)) {
    NccTable ncc{};
    for (int i = 0; i < 16; ++i) ncc.y[i] = std::uint8_t(BigU16(t + 2 * i));
    for (int i = 0; i < 12; ++i) ncc.i[i / 3][i % 3] = std::int16_t(BigU16(t + 32 + 2 * i));
    for (int i = 0; i < 12; ++i) ncc.q[i / 3][i % 3] = std::int16_t(BigU16(t + 56 + 2 * i));
    std::memcpy(info->table, &ncc, sizeof ncc);
  }
  pos += tableBytes;
  // By now the header fields and the table are already filled in, even though the call fails.
  if (!info->data) return false;
  auto* out = static_cast<std::uint8_t*>(info->data);
  if (TexelBytes(format) == 1) {
    std::memcpy(out, bytes + pos, levelBytes);
  } else {
    // Texels are stored in host order, which is how the fetch loops read them.
    for (std::uint32_t i = 0; i + 1 < levelBytes; i += 2) {
      std::uint16_t v = BigU16(bytes + pos + i);
      std::memcpy(out + i, &v, 2);
    }
  }
  // The buffer must therefore hold memRequired bytes, not just levelBytes.
  std::memset(out + levelBytes, 0, info->memRequired - levelBytes);
  return true;
}

// Needs no texel buffer: a caller can take memRequired from here, allocate, set info->data and
// then call Load3df, which parses the file afresh.
bool Read3dfInfo(const char* path, Info3df* info) {
  std::vector<std::uint8_t> bytes;
  if (!path || !ReadWholeFile(path, bytes)) return false;
  return Parse3df(bytes.data(), bytes.size(), info, false);
}

bool Load3df(const char* path, Info3df* info) {
  std::vector<std::uint8_t> bytes;
  if (!path || !ReadWholeFile(path, bytes)) return false;
  return Parse3df(bytes.data(), bytes.size(), info, true);
}

// An empty result means failure: unknown format, bad level or aspect, no level bytes or null
// texels. Each of these is tested before anything is appended.
std::vector<std::uint8_t> Write3df(const Info3df& info, const void* texels) {
  std::vector<std::uint8_t> out;
  const char* name = nullptr;
  for (const FormatName& f : kFormatNames)
    if (f.format == info.format) name = f.name;
  int w, h;
  if (!name || !LevelSize(info.largeLod, info.aspect, &w, &h)) return out;
  const std::uint32_t levelBytes = TexLevelBytes(info.smallLod, info.largeLod, info.aspect, info.format);
  if (levelBytes == 0 || !texels) return out;
  static const int ratios[7][2] = {{8, 1}, {4, 1}, {2, 1}, {1, 1}, {1, 2}, {1, 4}, {1, 8}};
  char header[160];
  int n = std::snprintf(header, sizeof header, "3df v1.1\n%s\nlod range: %d %d\naspect ratio: %d %d\n", name,
                        256 >> info.smallLod, 256 >> info.largeLod, ratios[info.aspect][0], ratios[info.aspect][1]);
  // n leaves out the terminating zero, so the table or texels follow the last newline directly.
  out.assign(header, header + n);
  auto put16 = [&out](unsigned v) {
    out.push_back(std::uint8_t(v >> 8));
    out.push_back(std::uint8_t(v));
  };
  if (UsesPalette(info.format)) {
    for (int i = 0; i < 256; ++i) {
      put16(info.table[i] >> 16);
      put16(info.table[i] & 0xFFFF);
    }
  } else if (UsesNcc(info.format)) {
    NccTable ncc;
    std::memcpy(&ncc, info.table, sizeof ncc);
    for (int i = 0; i < 16; ++i) put16(ncc.y[i]);
    // The cast keeps the two's complement bits: -1 is written as FF FF and Parse3df reads it back
    // as -1.
    for (int i = 0; i < 12; ++i) put16(std::uint16_t(ncc.i[i / 3][i % 3]));
    for (int i = 0; i < 12; ++i) put16(std::uint16_t(ncc.q[i / 3][i % 3]));
  }
  const auto* t = static_cast<const std::uint8_t*>(texels);
  if (TexelBytes(info.format) == 1) {
    out.insert(out.end(), t, t + levelBytes);
  } else {
    for (std::uint32_t i = 0; i + 1 < levelBytes; i += 2) {
      std::uint16_t v;
      // Copied through memcpy because the caller's texel pointer need not be aligned for 16-bit
      // reads.
      std::memcpy(&v, t + i, 2);
      put16(v);
    }
  }
  return out;
}

}  // namespace plat::Glide
