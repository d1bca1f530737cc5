// The value packers: the wire forms of the angles, positions, vectors, quaternions,
// frames and ranged values that objects put into their network state.
//
// A float becomes a field of n bits by multiplying it by the field's scale exactly (the
// product of two floats fits a double), truncating toward zero to a 32-bit integer and keeping the low n bits:
// there is no clamping, a value outside the field's range wraps inside it (a value
// that is not a number or does not fit 32 bits gives the pattern 0x80000000, as the
// x87 conversion does). A field is read back by sign-extending its n bits and
// multiplying by the reciprocal scale in single precision. Only the range packers
// clamp. Multi-bit fields are packed into little-endian words, bit 0 being the least
// significant bit of the word.
//
// Every "Quantize" member writes the value that its reader will return back into the
// caller's variables, so that the sender goes on simulating with exactly the values
// the receivers see. It does so even when the buffer has no room left (the message is
// then not sent).
//
// All writers and readers are checked as in net_buffer.h: a reader that fails gives
// zeros (UnpackPositionXZ leaves y alone) and reads nothing.
#pragma once

#include <cstdint>

#include "common/math/math_types.h"
#include "game/net/transport/net_buffer.h"

// Field scales and their reciprocals, as the peers use them.
inline constexpr float kNetAngle12Scale = 649.5129f;  // 2047 / (pi + 0.01)
inline constexpr float kNetAngle12Step = 0.0015396154f;
inline constexpr float kNetAngle11Scale = 324.59778f;  // 1023 / (pi + 0.01)
inline constexpr float kNetAngle11Step = 0.0030807359f;
inline constexpr float kNetAngle10Scale = 162.14024f;  // 511 / (pi + 0.01)
inline constexpr float kNetAngle10Step = 0.0061675003f;
inline constexpr float kNetAngle9Scale = 80.91147f;  // 255 / (pi + 0.01)
inline constexpr float kNetAngle9Step = 0.012359187f;
inline constexpr float kNetAngle7Scale = 19.989893f;  // 63 / (pi + 0.01)
inline constexpr float kNetAngle7Step = 0.05002528f;
inline constexpr float kNetPitch10Scale = 324.28049f;  // 511 / (pi/2 + 0.005)
inline constexpr float kNetPitch10Step = 0.0030837501f;
inline constexpr float kNetPitch7Scale = 39.979786f;  // 63 / (pi/2 + 0.005)
inline constexpr float kNetPitch7Step = 0.02501264f;
inline constexpr float kNetAngle16Scale = 10430.06f;  // 32767 / pi
inline constexpr float kNetAngle16Step = 0.000095876727f;
inline constexpr float kNetPositionScale = 256.0f;  // 16.8 fixed point
inline constexpr float kNetPositionStep = 0.00390625f;
inline constexpr float kNetQuaternionScale = 127.0f;
inline constexpr float kNetQuaternionStep = 0.007874016f;
inline constexpr float kNetLengthScale = 127.998046875f;
inline constexpr float kNetLengthStep = 0.0078126192f;
// Steps of the range packers. The 24-bit one is 16677215, not 16777215: peers and
// saved states depend on it.
inline constexpr float kNetRange8Steps = 255.0f;
inline constexpr float kNetRange16Steps = 65535.0f;
inline constexpr float kNetRange24Steps = 16677215.0f;

// The float-to-field rule: the low `bits` bits of trunc(value * scale).
std::uint32_t NetQuantizeField(float value, float scale, int bits);
// The read rule: the `bits`-bit field sign-extended, times `step`.
float NetFieldValue(std::uint32_t field, int bits, float step);

// Angles of a direction vector (heading = atan2(x, z), pitch = -atan2(y, horizontal
// length)) and of a rotation matrix (pitch from the forward row, heading from its x
// and z, roll from the up components of the right and up rows).
void NetDirectionAngles(const Vec3& v, float* pitch, float* heading);
void NetMatrixAngles(const Mat34& m, float* pitch, float* heading, float* roll);

// w, x, y, z: one signed byte each, trunc(c * 127).
void PackQuaternion(NetMessageBuffer* buffer, const Quaternion& q);
void PackQuaternionQuantize(NetMessageBuffer* buffer, Quaternion* q);
void UnpackQuaternion(NetMessageBuffer* buffer, Quaternion* out);

// x, y, z: 24-bit 16.8 fixed point each, 9 bytes.
void PackPosition(NetMessageBuffer* buffer, const Vec3& v);
void PackPositionQuantize(NetMessageBuffer* buffer, Vec3* v);
void UnpackPosition(NetMessageBuffer* buffer, Vec3* out);
// x and z only, 6 bytes; the reader leaves the y of its target as it was.
void PackPositionXZ(NetMessageBuffer* buffer, const Vec3& v);
void PackPositionXZQuantize(NetMessageBuffer* buffer, Vec3* v);
void UnpackPositionXZ(NetMessageBuffer* buffer, Vec3* inOut);

// A 16-bit length (unsigned, times 0.0078126192) and, unless that field is 0, pitch
// and heading as two 12-bit angles in 3 bytes: 2 or 5 bytes.
void PackVector(NetMessageBuffer* buffer, const Vec3& v);
void PackVectorQuantize(NetMessageBuffer* buffer, Vec3* v);
void UnpackVector(NetMessageBuffer* buffer, Vec3* out);

// The value clamped to min..max and mapped onto 0..steps: 1, 2 or 3 bytes without
// sign. The readers give the raw number; the object maps it back to its own range.
void PackRange8(NetMessageBuffer* buffer, float value, float min, float max);
void PackRange16(NetMessageBuffer* buffer, float value, float min, float max);
void PackRange24(NetMessageBuffer* buffer, float value, float min, float max);
std::uint32_t UnpackRange8(NetMessageBuffer* buffer);
std::uint32_t UnpackRange16(NetMessageBuffer* buffer);
std::uint32_t UnpackRange24(NetMessageBuffer* buffer);
// The field number PackRangeN writes for a value (steps: one of kNetRange*Steps).
std::uint32_t NetRangeField(float value, float min, float max, float steps);

// Two 12-bit full-circle angles: a in bits 0-11, b in bits 12-23 (3 bytes).
void PackAnglePair12(NetMessageBuffer* buffer, float a, float b);
void PackAnglePair12Quantize(NetMessageBuffer* buffer, float* a, float* b);
void UnpackAnglePair12(NetMessageBuffer* buffer, float* a, float* b);

// 7-bit half-range pitch in bits 0-6, 9-bit full-circle heading in bits 7-15 (2 bytes).
void PackPitchHeading16(NetMessageBuffer* buffer, float pitch, float heading);
void PackPitchHeading16Quantize(NetMessageBuffer* buffer, float* pitch, float* heading);
void UnpackPitchHeading16(NetMessageBuffer* buffer, float* pitch, float* heading);

// 7-bit half-range pitch in bits 0-6, 10-bit heading in bits 7-16, 7-bit roll in
// bits 17-23 (3 bytes).
void PackAngles24Quantize(NetMessageBuffer* buffer, float* pitch, float* heading, float* roll);
void UnpackAngles24(NetMessageBuffer* buffer, float* pitch, float* heading, float* roll);

// 10-bit half-range pitch in bits 0-9, 11-bit heading in bits 10-20, 11-bit roll in
// bits 21-31 (4 bytes).
void PackAngles32(NetMessageBuffer* buffer, float pitch, float heading, float roll);
void PackAngles32Quantize(NetMessageBuffer* buffer, float* pitch, float* heading, float* roll);
void UnpackAngles32(NetMessageBuffer* buffer, float* pitch, float* heading, float* roll);

// A placement: the matrix's three angles in the 24-bit (12 bytes in all) or 32-bit
// (13 bytes) layout, then its translation as a position. The reader rebuilds the
// rotation with MatrixFromAngles.
void PackFrame24(NetMessageBuffer* buffer, const Mat34& m);
void PackFrame24Quantize(NetMessageBuffer* buffer, Mat34* m);
void UnpackFrame24(NetMessageBuffer* buffer, Mat34* out);
void PackFrame32(NetMessageBuffer* buffer, const Mat34& m);
void PackFrame32Quantize(NetMessageBuffer* buffer, Mat34* m);
void UnpackFrame32(NetMessageBuffer* buffer, Mat34* out);

// A unit direction: pitch then heading, each trunc(angle * 10430.06) in 16 bits (4
// bytes). The reader takes both fields as unsigned numbers and rebuilds a vector of
// length 1 with VectorFromAngles.
void PackDirection16(NetMessageBuffer* buffer, const Vec3& v);
void PackDirection16Quantize(NetMessageBuffer* buffer, Vec3* v);
void UnpackDirection16(NetMessageBuffer* buffer, Vec3* out);
