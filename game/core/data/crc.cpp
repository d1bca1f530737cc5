/*
 * Computes two table-driven checksums, each table being built once on first use. The 32-bit one
 * can be carried on over several pieces of data, the 16-bit one starts from 0 on each call.
 */
#include "game/core/data/crc.h"

namespace {

struct Crc16Table {
  std::uint16_t entry[256];
  Crc16Table() {
    for (unsigned i = 0; i < 256; ++i) {
      unsigned v = i << 8;
      // Bits shifted above bit 15 stay in v until the cast drops them: entry 1 ends as 0x11021 and
      // is stored as 0x1021.
      for (int k = 0; k < 8; ++k) v = (v & 0x8000) ? ((v << 1) ^ 0x1021) : (v << 1);
      entry[i] = std::uint16_t(v);
    }
  }
};

struct Crc32Table {
  std::uint32_t entry[256];
  Crc32Table() {
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t v = i;
      for (int k = 0; k < 8; ++k) v = (v & 1) ? ((v >> 1) ^ 0xEDB88320u) : (v >> 1);
      entry[i] = v;
    }
  }
};

const Crc16Table& Table16() {
  static const Crc16Table table;
  return table;
}

const Crc32Table& Table32() {
  static const Crc32Table table;
  return table;
}

}  // namespace

void Crc16Init() { (void)Table16(); }

std::uint16_t Crc16Update(const void* data, int length) {
  const auto& t = Table16().entry;
  const auto* p = static_cast<const std::uint8_t*>(data);
  std::uint16_t crc = 0;
  for (int i = 0; i < length; ++i) {
    // A byte from 0x80 up also changes the high half: 0x80 is XORed in as 0xFF80.
    const std::uint16_t s = std::uint16_t(std::int16_t(std::int8_t(p[i])));
    crc = std::uint16_t(t[crc >> 8] ^ ((crc & 0xFF) << 8) ^ s);
  }
  return crc;
}

// Passing the Crc32 of one piece as crc gives the checksum of both pieces joined.
std::uint32_t Crc32Update(std::uint32_t crc, const void* data, std::uint32_t length) {
  const auto& t = Table32().entry;
  const auto* p = static_cast<const std::uint8_t*>(data);
  for (std::uint32_t i = 0; i < length; ++i) crc = (crc >> 8) ^ t[(crc ^ p[i]) & 0xFF];
  return crc;
}

std::uint32_t Crc32(const void* data, std::uint32_t length) { return Crc32Update(0xFFFFFFFFu, data, length); }
