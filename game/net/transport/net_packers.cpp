/*
 * Turns floats, angles, positions, vectors and matrices into small integer fields in a message
 * buffer, and back. Writing has two stages: a pure function computes the fields through
 * NetQuantizeField or NetRangeField, then a writer stores them at the buffer's cursor. Reading
 * takes the bytes and runs the matching inverse, except that the range readers hand out the raw
 * number. The Quantize variants run that same inverse on the fields just computed, not on the
 * buffer's bytes. The packers write no tags or widths, so a reader must call the matching
 * unpackers in the order of the packers.
 */
#include "game/net/transport/net_packers.h"

#include <cmath>
#include <cstring>

#include "common/bytes.h"
#include "common/math/math3d.h"

namespace {

// Truncation toward zero to 32 bits; a value that is not a number or does not fit
// gives 0x80000000, the integer the x87 conversion answers.
std::int32_t TruncateTo32(double x) {
  // The lower bound is one below INT32_MIN because truncation goes toward zero: -2147483648.5
  // still becomes -2147483648. The test is written as a negated conjunction so that NaN, for which
  // both comparisons are false, takes this branch too; casting such a value would be undefined.
  if (!(x > -2147483649.0 && x < 2147483648.0)) return INT32_MIN;
  return std::int32_t(x);
}
// Same rule for the extended-precision path of NetRangeField.
std::int32_t TruncateTo32(long double x) {
  if (!(x > -2147483649.0L && x < 2147483648.0L)) return INT32_MIN;
  return std::int32_t(x);
}

// The full-width case is split off because shifting a 32-bit value by 32 is undefined.
std::uint32_t LowBits(std::uint32_t v, int bits) { return bits >= 32 ? v : v & ((1u << bits) - 1u); }

// Stores the low 24 bits, lowest byte first, and drops bits 24-31: 0x123456 becomes 56 34 12.
void Store24(std::uint8_t* p, std::uint32_t v) {
  StoreU16(p, std::uint16_t(v));
  p[2] = std::uint8_t(v >> 16);
}
std::uint32_t Load24(const std::uint8_t* p) { return std::uint32_t(LoadU16(p)) | (std::uint32_t(p[2]) << 16); }

// --- Quaternion ---

void QuaternionFields(const Quaternion& q, std::uint8_t out[4]) {
  // This order is the wire order, w first. 0.5 gives trunc(63.5) = 63, which reads back as about
  // 0.496.
  const float c[4] = {q.w, q.x, q.y, q.z};
  for (int i = 0; i < 4; ++i) out[i] = std::uint8_t(NetQuantizeField(c[i], kNetQuaternionScale, 8));
}
Quaternion QuaternionFromFields(const std::uint8_t f[4]) {
  // The braces fill Quaternion in its own member order, so this matches QuaternionFields only
  // while Quaternion takes w first.
  return {NetFieldValue(f[0], 8, kNetQuaternionStep), NetFieldValue(f[1], 8, kNetQuaternionStep),
          NetFieldValue(f[2], 8, kNetQuaternionStep), NetFieldValue(f[3], 8, kNetQuaternionStep)};
}

// --- Position ---

std::uint32_t PositionField(float v) { return NetQuantizeField(v, kNetPositionScale, 24); }
// The field is signed: 1.5 is stored as 384 (0x000180), -1.5 as 0xFFFE80. Coordinates must stay
// within -32768 up to just under 32768; 32768 itself gives 0x800000 and reads back as -32768.
float PositionValue(std::uint32_t f) { return NetFieldValue(f, 24, kNetPositionStep); }

// --- Vector: the 16-bit length field and, when it is not 0, the 24-bit angle word ---

struct VectorFields {
  std::uint32_t length;  // 16 bits
  std::uint32_t angles;  // pitch bits 0-11, heading bits 12-23
};
VectorFields VectorFieldsOf(const Vec3& v) {
  VectorFields f{};
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // The length is never negative, so all 16 bits count as magnitude: a length of 10 gives 1279 and
  // reads back as about 9.992. Lengths under about 0.0078 become 0, and from about 512.008 on the
  // field wraps.
  f.length = NetQuantizeField(length, kNetLengthScale, 16);
  // Angles stay 0 from the initialisation above; WriteVector does not send them for a zero length.
  if (f.length == 0) return f;
  float pitch, heading;
  NetDirectionAngles(v, &pitch, &heading);
  f.angles = NetQuantizeField(pitch, kNetAngle12Scale, 12) | (NetQuantizeField(heading, kNetAngle12Scale, 12) << 12);
  return f;
}
Vec3 VectorFromFields(const VectorFields& f) {
  const float length = float(f.length) * kNetLengthStep;
  Vec3 out{0.0f, 0.0f, 0.0f};
  if (length == 0.0f) return out;
  // The pitch call gets the whole word, since NetFieldValue discards the bits above the width it
  // is given.
  VectorFromAngles(&out, NetFieldValue(f.angles, 12, kNetAngle12Step), NetFieldValue(f.angles >> 12, 12, kNetAngle12Step),
                   length);
  return out;
}

// --- Angle words ---

std::uint32_t AnglePair12Word(float a, float b) {
  // Each field is already masked to its width, so a negative angle cannot spill into its
  // neighbour. For a = -1 and b = 1: -649 becomes 0xD77, 649 is 0x289, and the word is 0x289D77.
  return NetQuantizeField(a, kNetAngle12Scale, 12) | (NetQuantizeField(b, kNetAngle12Scale, 12) << 12);
}
void AnglePair12Values(std::uint32_t w, float* a, float* b) {
  *a = NetFieldValue(w, 12, kNetAngle12Step);
  *b = NetFieldValue(w >> 12, 12, kNetAngle12Step);
}

std::uint32_t PitchHeading16Word(float pitch, float heading) {
  // For pitch 0.5 and heading 1.0 the fields are 19 and 80, the word is 19 + (80 << 7) = 0x2813,
  // and the values read back are about 0.475 and 0.989.
  return NetQuantizeField(pitch, kNetPitch7Scale, 7) | (NetQuantizeField(heading, kNetAngle9Scale, 9) << 7);
}
void PitchHeading16Values(std::uint32_t w, float* pitch, float* heading) {
  *pitch = NetFieldValue(w, 7, kNetPitch7Step);
  *heading = NetFieldValue(w >> 7, 9, kNetAngle9Step);
}

std::uint32_t Angles24Word(float pitch, float heading, float roll) {
  // The widths 7 + 10 + 7 fill exactly 24 bits; a changed width must also change the shifts here
  // and in Angles24Values.
  return NetQuantizeField(pitch, kNetPitch7Scale, 7) | (NetQuantizeField(heading, kNetAngle10Scale, 10) << 7) |
         (NetQuantizeField(roll, kNetAngle7Scale, 7) << 17);
}
void Angles24Values(std::uint32_t w, float* pitch, float* heading, float* roll) {
  *pitch = NetFieldValue(w, 7, kNetPitch7Step);
  *heading = NetFieldValue(w >> 7, 10, kNetAngle10Step);
  *roll = NetFieldValue(w >> 17, 7, kNetAngle7Step);
}

std::uint32_t Angles32Word(float pitch, float heading, float roll) {
  // 10 + 11 + 11 bits fill the whole word, so roll's sign bit is bit 31.
  return NetQuantizeField(pitch, kNetPitch10Scale, 10) | (NetQuantizeField(heading, kNetAngle11Scale, 11) << 10) |
         (NetQuantizeField(roll, kNetAngle11Scale, 11) << 21);
}
void Angles32Values(std::uint32_t w, float* pitch, float* heading, float* roll) {
  *pitch = NetFieldValue(w, 10, kNetPitch10Step);
  *heading = NetFieldValue(w >> 10, 11, kNetAngle11Step);
  *roll = NetFieldValue(w >> 21, 11, kNetAngle11Step);
}

// --- Frames: an angle word of 3 or 4 bytes, then the translation's 9 bytes ---

struct FrameLayout {
  // Must be 3 or 4: WriteFrame and ReadFrame treat anything other than 3 as a 4-byte word.
  std::uint32_t angleBytes;
  // word and values must be inverses with the same bit layout, as the frame code pairs them
  // without checking.
  std::uint32_t (*word)(float, float, float);
  void (*values)(std::uint32_t, float*, float*, float*);
};
constexpr FrameLayout kFrame24{3, Angles24Word, Angles24Values};
constexpr FrameLayout kFrame32{4, Angles32Word, Angles32Values};

struct FrameFields {
  std::uint32_t angles;
  std::uint32_t position[3];
};
// Elements 9 to 11 of the matrix are its translation. Scale is not sent, since only angles are
// taken from the rotation part.
FrameFields FrameFieldsOf(const Mat34& m, const FrameLayout& layout) {
  float pitch, heading, roll;
  NetMatrixAngles(m, &pitch, &heading, &roll);
  return {layout.word(pitch, heading, roll), {PositionField(m[9]), PositionField(m[10]), PositionField(m[11])}};
}
// Everything needed is in the fields, so out may be the very matrix they were computed from, as in
// the Quantize variants.
void FrameFromFields(const FrameFields& f, const FrameLayout& layout, Mat34* out) {
  float pitch, heading, roll;
  layout.values(f.angles, &pitch, &heading, &roll);
  MatrixFromAngles(out, pitch, heading, roll);
  out->SetTranslation({PositionValue(f.position[0]), PositionValue(f.position[1]), PositionValue(f.position[2])});
}
void WriteFrame(NetMessageBuffer* buffer, const FrameFields& f, const FrameLayout& layout) {
  // Room for angles and translation is claimed in one call, so a frame is written whole (12 or 13
  // bytes) or not at all.
  std::uint8_t* p = NetBufferWriteAt(buffer, layout.angleBytes + 9);
  if (!p) return;
  if (layout.angleBytes == 3)
    Store24(p, f.angles);
  else
    StoreU32(p, f.angles);
  // With the 4-byte layout x, y and z land at offsets 4, 7 and 10.
  for (int i = 0; i < 3; ++i) Store24(p + layout.angleBytes + 3 * i, f.position[i]);
}
void ReadFrame(NetMessageBuffer* buffer, const FrameLayout& layout, Mat34* out) {
  const std::uint8_t* p = NetBufferReadAt(buffer, layout.angleBytes + 9);
  if (!p) {
    // The whole matrix becomes zero, rotation included, not an identity; callers must check
    // NetBufferFailed before using it as a placement.
    std::memset(out->m, 0, sizeof out->m);
    return;
  }
  FrameFields f;
  f.angles = layout.angleBytes == 3 ? Load24(p) : LoadU32(p);
  for (int i = 0; i < 3; ++i) f.position[i] = Load24(p + layout.angleBytes + 3 * i);
  FrameFromFields(f, layout, out);
}

// --- Direction: pitch and heading as 16-bit fields, read back unsigned ---

std::uint32_t Direction16Word(const Vec3& v) {
  float pitch, heading;
  NetDirectionAngles(v, &pitch, &heading);
  return NetQuantizeField(pitch, kNetAngle16Scale, 16) | (NetQuantizeField(heading, kNetAngle16Scale, 16) << 16);
}
Vec3 Direction16Value(std::uint32_t w) {
  Vec3 out;
  // Reading without sign turns a negative angle into the same angle plus about one full turn,
  // which points the same way. A pitch of -0.5 is written as -5215, read as 60321 and becomes
  // about 5.783, close to 2 pi - 0.5.
  VectorFromAngles(&out, float(w & 0xFFFFu) * kNetAngle16Step, float(w >> 16) * kNetAngle16Step, 1.0f);
  return out;
}

}  // namespace

std::uint32_t NetQuantizeField(float value, float scale, int bits) {
  // The product of two floats needs at most 48 significant bits: a double holds it
  // exactly, so it truncates as the extended-precision product does.
  const double product = double(value) * double(scale);
  // Negative numbers keep their two's complement low bits. A quaternion component of 1.1 gives 139
  // (0x8B) and reads back as -117, about -0.92. The 0x80000000 of a NaN or oversized product has
  // no low bits set, so at fewer than 32 bits its field is 0.
  return LowBits(std::uint32_t(TruncateTo32(product)), bits);
}

// bits must be 1 to 32, as 0 would shift by 32.
float NetFieldValue(std::uint32_t field, int bits, float step) {
  const int shift = 32 - bits;
  // The left shift pushes out any bits above the field and brings its sign bit to bit 31; the
  // arithmetic right shift then copies that sign down. The 12-bit 0xD77 becomes 0xD7700000 and
  // then -649. This is why callers may pass a shifted word without masking it.
  const std::int32_t signedField = std::int32_t(field << shift) >> shift;
  return float(signedField) * step;
}

// The square root is never negative, so pitch stays within -pi/2 to pi/2. An upward vector has a
// negative pitch, and a zero vector gives zero angles.
void NetDirectionAngles(const Vec3& v, float* pitch, float* heading) {
  *heading = std::atan2(v.x, v.z);
  *pitch = -std::atan2(v.y, std::sqrt(v.x * v.x + v.z * v.z));
}

// Elements 6 to 8 are the forward row. Pitch again stays within a quarter turn either way, which
// the half-range pitch fields of both frame layouts rely on. A uniform positive scale cancels out
// in each atan2.
void NetMatrixAngles(const Mat34& m, float* pitch, float* heading, float* roll) {
  *pitch = -std::atan2(m[7], std::sqrt(m[6] * m[6] + m[8] * m[8]));
  *heading = std::atan2(m[6], m[8]);
  *roll = std::atan2(m[1], m[4]);
}

// --- Quaternion ---

void PackQuaternion(NetMessageBuffer* buffer, const Quaternion& q) {
  std::uint8_t f[4];
  QuaternionFields(q, f);
  NetWriteBytes(buffer, f, 4);
}
void PackQuaternionQuantize(NetMessageBuffer* buffer, Quaternion* q) {
  std::uint8_t f[4];
  QuaternionFields(*q, f);
  NetWriteBytes(buffer, f, 4);
  *q = QuaternionFromFields(f);
}
void UnpackQuaternion(NetMessageBuffer* buffer, Quaternion* out) {
  std::uint8_t f[4];
  const std::uint8_t* p = NetBufferReadAt(buffer, 4);
  if (!p) {
    *out = {0.0f, 0.0f, 0.0f, 0.0f};
    return;
  }
  std::memcpy(f, p, 4);
  *out = QuaternionFromFields(f);
}

// --- Positions ---

namespace {
void WritePosition(NetMessageBuffer* buffer, const Vec3& v, bool withY) {
  std::uint8_t* p = NetBufferWriteAt(buffer, withY ? 9 : 6);
  if (!p) return;
  Store24(p, PositionField(v.x));
  if (withY) {
    Store24(p + 3, PositionField(v.y));
    p += 3;
  }
  // With y written, p has moved on by 3, so z lands at offset 6; without it, at offset 3.
  Store24(p + 3, PositionField(v.z));
}
Vec3 QuantizedPosition(const Vec3& v, bool withY) {
  // Without y on the wire the sender's own y stays unrounded, since no receiver gets a value for
  // it.
  return {PositionValue(PositionField(v.x)), withY ? PositionValue(PositionField(v.y)) : v.y,
          PositionValue(PositionField(v.z))};
}
}  // namespace

void PackPosition(NetMessageBuffer* buffer, const Vec3& v) { WritePosition(buffer, v, true); }
void PackPositionQuantize(NetMessageBuffer* buffer, Vec3* v) {
  WritePosition(buffer, *v, true);
  *v = QuantizedPosition(*v, true);
}
void UnpackPosition(NetMessageBuffer* buffer, Vec3* out) {
  const std::uint8_t* p = NetBufferReadAt(buffer, 9);
  if (!p) {
    *out = {0.0f, 0.0f, 0.0f};
    return;
  }
  *out = {PositionValue(Load24(p)), PositionValue(Load24(p + 3)), PositionValue(Load24(p + 6))};
}

void PackPositionXZ(NetMessageBuffer* buffer, const Vec3& v) { WritePosition(buffer, v, false); }
void PackPositionXZQuantize(NetMessageBuffer* buffer, Vec3* v) {
  WritePosition(buffer, *v, false);
  *v = QuantizedPosition(*v, false);
}
void UnpackPositionXZ(NetMessageBuffer* buffer, Vec3* inOut) {
  const std::uint8_t* p = NetBufferReadAt(buffer, 6);
  if (!p) {
    inOut->x = inOut->z = 0.0f;
    return;
  }
  inOut->x = PositionValue(Load24(p));
  inOut->z = PositionValue(Load24(p + 3));
}

// --- Vector ---

namespace {
void WriteVector(NetMessageBuffer* buffer, const VectorFields& f) {
  // The reader stops after the length when the length field is 0, so the writer
  // stops on the field as written: a length that wraps to 0 sends no angles either.
  std::uint8_t* p = NetBufferWriteAt(buffer, f.length ? 5 : 2);
  if (!p) return;
  StoreU16(p, std::uint16_t(f.length));
  if (f.length) Store24(p + 2, f.angles);
}
}  // namespace

void PackVector(NetMessageBuffer* buffer, const Vec3& v) { WriteVector(buffer, VectorFieldsOf(v)); }
void PackVectorQuantize(NetMessageBuffer* buffer, Vec3* v) {
  // The fields are computed once and used for both the message and the caller's copy, so the two
  // cannot differ.
  const VectorFields f = VectorFieldsOf(*v);
  WriteVector(buffer, f);
  *v = VectorFromFields(f);
}
void UnpackVector(NetMessageBuffer* buffer, Vec3* out) {
  *out = {0.0f, 0.0f, 0.0f};
  // The vector is read in two steps, so the start is kept to undo the first if the second fails.
  std::uint8_t* start = buffer->cursor;
  const std::uint8_t* p = NetBufferReadAt(buffer, 2);
  if (!p) return;
  VectorFields f{LoadU16(p), 0};
  // Must agree with WriteVector's choice of 2 or 5 bytes, or every later field would be read 3
  // bytes off. The smallest non-zero field gives about 0.0078, so the product is 0 only for a
  // field of 0.
  if (float(f.length) * kNetLengthStep == 0.0f) return;
  const std::uint8_t* q = NetBufferReadAt(buffer, 3);
  if (!q) {
    // Gives back the 2 length bytes, so a failed vector consumes nothing; the buffer stays marked
    // failed.
    buffer->cursor = start;
    return;
  }
  f.angles = Load24(q);
  *out = VectorFromFields(f);
}

// --- Ranges ---

std::uint32_t NetRangeField(float value, float min, float max, float steps) {
  // NaN passes both comparisons unclamped and ends as 0x80000000 below. An empty range (min equal
  // to max) ends there too, through 0 times infinity. The low 8, 16 or 24 bits of that pattern are
  // 0, so the packers write 0.
  if (value < min)
    value = min;
  else if (value > max)
    value = max;
  // The field is trunc((value - min) * (steps / (max - min))) in extended precision.
  // In double the result lies within a few units of its last place of that one, so
  // when no integer is that close the truncation is the same; only a value that comes
  // out on or next to a step (the ends of the range, exact fractions) is computed again
  // in extended precision.
  const double scaledD = (double(value) - min) * (double(steps) / (double(max) - min));
  // The upper bound keeps the casts below within 32 bits; NaN fails the test and goes on to the
  // extended path.
  if (scaledD >= 0.0 && scaledD < 0x1p30) {
    // The margin is about 32 times a double's relative rounding error, plus a tiny constant that
    // keeps it above 0 when scaledD is 0.
    const double margin = scaledD * 0x1p-48 + 0x1p-1000;
    const std::int32_t below = std::int32_t(scaledD - margin), above = std::int32_t(scaledD + margin);
    // With 255 steps over 0..1, 0.25 gives 63.75, and both sides truncate to 63. The value 1.0
    // gives exactly 255, the sides are 254 and 255, and the extended computation decides on 255.
    if (below == above) return std::uint32_t(below);
  }
  const long double scaled = (static_cast<long double>(value) - min) * (static_cast<long double>(steps) / (static_cast<long double>(max) - min));
  return std::uint32_t(TruncateTo32(scaled));
}
void PackRange8(NetMessageBuffer* buffer, float value, float min, float max) {
  NetWriteU8(buffer, std::uint8_t(NetRangeField(value, min, max, kNetRange8Steps)));
}
void PackRange16(NetMessageBuffer* buffer, float value, float min, float max) {
  NetWriteU16(buffer, std::uint16_t(NetRangeField(value, min, max, kNetRange16Steps)));
}
void PackRange24(NetMessageBuffer* buffer, float value, float min, float max) {
  NetWriteU24(buffer, NetRangeField(value, min, max, kNetRange24Steps));
}
// A failed read gives 0, which is also the field of the range's minimum, so only NetBufferFailed
// tells them apart.
std::uint32_t UnpackRange8(NetMessageBuffer* buffer) { return NetReadU8(buffer); }
std::uint32_t UnpackRange16(NetMessageBuffer* buffer) { return NetReadU16(buffer); }
std::uint32_t UnpackRange24(NetMessageBuffer* buffer) { return NetReadU24(buffer); }

// --- Angle groups ---

void PackAnglePair12(NetMessageBuffer* buffer, float a, float b) { NetWriteU24(buffer, AnglePair12Word(a, b)); }
void PackAnglePair12Quantize(NetMessageBuffer* buffer, float* a, float* b) {
  // The word is built before AnglePair12Values overwrites both inputs.
  const std::uint32_t w = AnglePair12Word(*a, *b);
  NetWriteU24(buffer, w);
  AnglePair12Values(w, a, b);
}
void UnpackAnglePair12(NetMessageBuffer* buffer, float* a, float* b) {
  const std::uint8_t* p = NetBufferReadAt(buffer, 3);
  if (!p) {
    *a = *b = 0.0f;
    return;
  }
  AnglePair12Values(Load24(p), a, b);
}

void PackPitchHeading16(NetMessageBuffer* buffer, float pitch, float heading) {
  // 7 + 9 bits fit the 16-bit field, so the cast loses nothing.
  NetWriteU16(buffer, std::uint16_t(PitchHeading16Word(pitch, heading)));
}
void PackPitchHeading16Quantize(NetMessageBuffer* buffer, float* pitch, float* heading) {
  const std::uint32_t w = PitchHeading16Word(*pitch, *heading);
  NetWriteU16(buffer, std::uint16_t(w));
  PitchHeading16Values(w, pitch, heading);
}
void UnpackPitchHeading16(NetMessageBuffer* buffer, float* pitch, float* heading) {
  const std::uint8_t* p = NetBufferReadAt(buffer, 2);
  if (!p) {
    *pitch = *heading = 0.0f;
    return;
  }
  PitchHeading16Values(LoadU16(p), pitch, heading);
}

void PackAngles24Quantize(NetMessageBuffer* buffer, float* pitch, float* heading, float* roll) {
  const std::uint32_t w = Angles24Word(*pitch, *heading, *roll);
  NetWriteU24(buffer, w);
  Angles24Values(w, pitch, heading, roll);
}
void UnpackAngles24(NetMessageBuffer* buffer, float* pitch, float* heading, float* roll) {
  const std::uint8_t* p = NetBufferReadAt(buffer, 3);
  if (!p) {
    *pitch = *heading = *roll = 0.0f;
    return;
  }
  Angles24Values(Load24(p), pitch, heading, roll);
}

void PackAngles32(NetMessageBuffer* buffer, float pitch, float heading, float roll) {
  NetWriteU32(buffer, Angles32Word(pitch, heading, roll));
}
void PackAngles32Quantize(NetMessageBuffer* buffer, float* pitch, float* heading, float* roll) {
  const std::uint32_t w = Angles32Word(*pitch, *heading, *roll);
  NetWriteU32(buffer, w);
  Angles32Values(w, pitch, heading, roll);
}
void UnpackAngles32(NetMessageBuffer* buffer, float* pitch, float* heading, float* roll) {
  const std::uint8_t* p = NetBufferReadAt(buffer, 4);
  if (!p) {
    *pitch = *heading = *roll = 0.0f;
    return;
  }
  Angles32Values(LoadU32(p), pitch, heading, roll);
}

// --- Frames ---

void PackFrame24(NetMessageBuffer* buffer, const Mat34& m) { WriteFrame(buffer, FrameFieldsOf(m, kFrame24), kFrame24); }
void PackFrame24Quantize(NetMessageBuffer* buffer, Mat34* m) {
  // m is both source and target, so all fields are taken before FrameFromFields overwrites it.
  const FrameFields f = FrameFieldsOf(*m, kFrame24);
  WriteFrame(buffer, f, kFrame24);
  FrameFromFields(f, kFrame24, m);
}
void UnpackFrame24(NetMessageBuffer* buffer, Mat34* out) { ReadFrame(buffer, kFrame24, out); }

void PackFrame32(NetMessageBuffer* buffer, const Mat34& m) { WriteFrame(buffer, FrameFieldsOf(m, kFrame32), kFrame32); }
void PackFrame32Quantize(NetMessageBuffer* buffer, Mat34* m) {
  const FrameFields f = FrameFieldsOf(*m, kFrame32);
  WriteFrame(buffer, f, kFrame32);
  FrameFromFields(f, kFrame32, m);
}
void UnpackFrame32(NetMessageBuffer* buffer, Mat34* out) { ReadFrame(buffer, kFrame32, out); }

// --- Direction ---

void PackDirection16(NetMessageBuffer* buffer, const Vec3& v) { NetWriteU32(buffer, Direction16Word(v)); }
void PackDirection16Quantize(NetMessageBuffer* buffer, Vec3* v) {
  const std::uint32_t w = Direction16Word(*v);
  // The caller's vector is rebuilt from w as the reader does it, so it comes back with length 1
  // whatever its length was.
  NetWriteU32(buffer, w);
  *v = Direction16Value(w);
}
void UnpackDirection16(NetMessageBuffer* buffer, Vec3* out) {
  const std::uint8_t* p = NetBufferReadAt(buffer, 4);
  // A failed read gives a zero vector, not a unit one, so check NetBufferFailed before relying on
  // its length.
  if (!p) {
    *out = {0.0f, 0.0f, 0.0f};
    return;
  }
  *out = Direction16Value(LoadU32(p));
}
