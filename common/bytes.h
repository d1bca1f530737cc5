// Little-endian byte readers and writers for file and wire formats.
//
// A ByteReader never reads past its view: a read that does not fit marks the reader
// failed, returns zero and leaves the position where it was; once failed, it stays
// failed, so a parser can read a whole record and check ok() once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class ByteReader {
 public:
  ByteReader() = default;
  ByteReader(const void* data, std::size_t size) : data_(static_cast<const std::uint8_t*>(data)), size_(size) {}
  explicit ByteReader(std::span<const std::uint8_t> bytes) : ByteReader(bytes.data(), bytes.size()) {}

  bool ok() const { return ok_; }
  std::size_t size() const { return size_; }
  std::size_t position() const { return pos_; }
  std::size_t remaining() const { return size_ - pos_; }
  const std::uint8_t* data() const { return data_; }
  const std::uint8_t* cursor() const { return data_ + pos_; }

  // True when n more bytes are there; marks the reader failed otherwise.
  bool Need(std::size_t n) {
    if (!ok_ || n > remaining()) {
      ok_ = false;
      return false;
    }
    return true;
  }

  bool Seek(std::size_t offset) {
    if (!ok_ || offset > size_) return ok_ = false;
    pos_ = offset;
    return true;
  }
  bool Skip(std::size_t n) {
    if (!Need(n)) return false;
    pos_ += n;
    return true;
  }

  std::uint8_t U8() { return Need(1) ? data_[pos_++] : 0; }
  std::int8_t I8() { return std::int8_t(U8()); }
  std::uint16_t U16() {
    if (!Need(2)) return 0;
    std::uint16_t v = std::uint16_t(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  std::int16_t I16() { return std::int16_t(U16()); }
  std::uint32_t U32() {
    if (!Need(4)) return 0;
    std::uint32_t v = std::uint32_t(data_[pos_]) | (std::uint32_t(data_[pos_ + 1]) << 8) |
                      (std::uint32_t(data_[pos_ + 2]) << 16) | (std::uint32_t(data_[pos_ + 3]) << 24);
    pos_ += 4;
    return v;
  }
  std::int32_t I32() { return std::int32_t(U32()); }
  std::uint64_t U64() {
    if (!Need(8)) return 0;
    std::uint64_t lo = U32(), hi = U32();
    return lo | (hi << 32);
  }
  float F32() {
    std::uint32_t bits = U32();
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }
  double F64() {
    std::uint64_t lo = U32(), hi = U32();
    std::uint64_t bits = lo | (hi << 32);
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
  }
  // Copies n bytes out; false (and `out` untouched) when they are not there.
  bool Bytes(void* out, std::size_t n) {
    if (!Need(n)) return false;
    if (n) std::memcpy(out, data_ + pos_, n);
    pos_ += n;
    return true;
  }
  // A view of the next n bytes, advancing past them; empty on failure.
  std::span<const std::uint8_t> Span(std::size_t n) {
    if (!Need(n)) return {};
    std::span<const std::uint8_t> s(data_ + pos_, n);
    pos_ += n;
    return s;
  }
  // A fixed-size text field: the characters up to the first zero inside n bytes.
  std::string FixedText(std::size_t n) {
    auto s = Span(n);
    std::size_t len = 0;
    while (len < s.size() && s[len] != 0) ++len;
    return std::string(reinterpret_cast<const char*>(s.data()), len);
  }

 private:
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

// Little-endian reads at a checked offset of a buffer, for formats that are walked
// by offset rather than read in order. Zero and false when out of range.
inline bool InRange(std::size_t size, std::size_t offset, std::size_t n) { return offset <= size && n <= size - offset; }
inline std::uint32_t LoadU32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
inline std::uint16_t LoadU16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
inline void StoreU32(std::uint8_t* p, std::uint32_t v) {
  p[0] = std::uint8_t(v);
  p[1] = std::uint8_t(v >> 8);
  p[2] = std::uint8_t(v >> 16);
  p[3] = std::uint8_t(v >> 24);
}
inline void StoreU16(std::uint8_t* p, std::uint16_t v) {
  p[0] = std::uint8_t(v);
  p[1] = std::uint8_t(v >> 8);
}

// Appends little-endian values to a growing buffer.
class ByteWriter {
 public:
  std::vector<std::uint8_t>& bytes() { return bytes_; }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::size_t size() const { return bytes_.size(); }

  void U8(std::uint8_t v) { bytes_.push_back(v); }
  void I8(std::int8_t v) { U8(std::uint8_t(v)); }
  void U16(std::uint16_t v) {
    U8(std::uint8_t(v));
    U8(std::uint8_t(v >> 8));
  }
  void I16(std::int16_t v) { U16(std::uint16_t(v)); }
  void U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) U8(std::uint8_t(v >> (8 * i)));
  }
  void I32(std::int32_t v) { U32(std::uint32_t(v)); }
  void F32(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    U32(bits);
  }
  void F64(double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, 8);
    U32(std::uint32_t(bits));
    U32(std::uint32_t(bits >> 32));
  }
  void Bytes(const void* data, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + n);
  }
  void Text(std::string_view s) { Bytes(s.data(), s.size()); }
  // A text in a fixed-size field, cut to fit and padded with zeros.
  void FixedText(std::string_view s, std::size_t n) {
    std::size_t len = s.size() < n ? s.size() : n;
    Bytes(s.data(), len);
    bytes_.insert(bytes_.end(), n - len, 0);
  }
  void Zeros(std::size_t n) { bytes_.insert(bytes_.end(), n, 0); }
  // Overwrites a word written earlier (a size or offset known only later).
  void PatchU32(std::size_t offset, std::uint32_t v) {
    if (InRange(bytes_.size(), offset, 4)) StoreU32(bytes_.data() + offset, v);
  }

 private:
  std::vector<std::uint8_t> bytes_;
};
