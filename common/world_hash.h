// The hash of the simulated world that scripted runs write once per tick: 64-bit
// FNV-1a over the state's bytes in a fixed order. Two machines (or two runs) that
// simulate the same ticks produce the same sequence of hashes, so a run trace shows
// the first tick at which they part.
#pragma once

#include <cstdint>
#include <cstring>

class WorldHash {
 public:
  void Bytes(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < size; ++i) {
      value_ ^= p[i];
      value_ *= 0x100000001B3ull;
    }
  }
  // Integers go in little-endian, floats by their bit patterns (so -0 and 0 differ,
  // as they may in the simulation).
  void U8(std::uint8_t v) { Bytes(&v, 1); }
  void U32(std::uint32_t v) {
    const std::uint8_t b[4] = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
    Bytes(b, 4);
  }
  void I32(std::int32_t v) { U32(std::uint32_t(v)); }
  void F32(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    U32(bits);
  }
  std::uint64_t Value() const { return value_; }

 private:
  std::uint64_t value_ = 0xCBF29CE484222325ull;
};
