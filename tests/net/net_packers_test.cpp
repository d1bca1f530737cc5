// The wire forms of the value packers, bit for bit, and the quantize members' promise:
// the sender is left holding exactly what a receiver reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/math/math3d.h"
#include "game/net/transport/net_buffer.h"
#include "game/net/transport/net_packers.h"

namespace {

// Tests the packers from three sides. Fixed tables pin the exact bytes for known values and the
// values for known bytes; seeded random draws check that a quantized value equals, bit for bit,
// what its reader returns; and a long double reference checks the field arithmetic at its edges.
// Data goes one way: a packer fills a NetMessageBuffer, Written copies the bytes from begin up to
// cursor, Received attaches a second buffer to that copy, and an unpacker reads from there. The
// reader therefore sees nothing but the message's bytes.
std::vector<std::uint8_t> Written(const NetMessageBuffer& b) { return {b.begin, b.cursor}; }

// A buffer over a copy of `bytes`, as a receiver holds a message.
struct Received {
  // Holds the bytes that buffer reads, so it must not be resized or replaced while reading goes
  // on.
  std::vector<std::uint8_t> data;
  NetMessageBuffer buffer;
  explicit Received(std::vector<std::uint8_t> bytes) : data(std::move(bytes)) {
    // Attaches to the member, not to the parameter, which the initializer has already moved from.
    NetBufferAttach(&buffer, data.data(), std::uint32_t(data.size()));
  }
};

TEST(NetPackers, WriteTheTabledBytes) {
  struct Case {
    const char* name;
    std::function<void(NetMessageBuffer*)> write;
    std::vector<std::uint8_t> bytes;
  };
  // Multi-byte fields go low byte first. A position coordinate is 24 bits in steps of 1/256: 1.5
  // gives 384 = 0x000180, written 80 01 00, and -2.25 gives -576 = 0xFFFDC0, written C0 FD FF.
  // Values truncate, so the middle of a 0..255 range, 127.5, becomes 0x7F. Single bits fill their
  // byte from the top: 5 in three bits is 101, hence 0xA0.
  const std::vector<Case> cases = {
      {"position", [](NetMessageBuffer* b) { PackPosition(b, {1.5f, -2.25f, 100.0f}); },
       {0x80, 0x01, 0x00, 0xC0, 0xFD, 0xFF, 0x00, 0x64, 0x00}},
      {"position xz", [](NetMessageBuffer* b) { PackPositionXZ(b, {1.5f, 7.0f, 100.0f}); },
       {0x80, 0x01, 0x00, 0x00, 0x64, 0x00}},
      {"quaternion", [](NetMessageBuffer* b) { PackQuaternion(b, {1.0f, 0.0f, 0.0f, -1.0f}); }, {0x7F, 0x00, 0x00, 0x81}},
      {"unit vector", [](NetMessageBuffer* b) { PackVector(b, {0.0f, 0.0f, 1.0f}); }, {0x7F, 0x00, 0x00, 0x00, 0x00}},
      {"zero vector", [](NetMessageBuffer* b) { PackVector(b, {0.0f, 0.0f, 0.0f}); }, {0x00, 0x00}},
      {"vector shorter than one length step", [](NetMessageBuffer* b) { PackVector(b, {0.0f, 0.0078f, 0.0f}); },
       {0x00, 0x00}},
      {"range8 above max", [](NetMessageBuffer* b) { PackRange8(b, 12.0f, 0.0f, 10.0f); }, {0xFF}},
      {"range8 below min", [](NetMessageBuffer* b) { PackRange8(b, -1.0f, 0.0f, 10.0f); }, {0x00}},
      {"range8 middle", [](NetMessageBuffer* b) { PackRange8(b, 5.0f, 0.0f, 10.0f); }, {0x7F}},
      {"range16 max", [](NetMessageBuffer* b) { PackRange16(b, 3.0f, -1.0f, 3.0f); }, {0xFF, 0xFF}},
      // 16677215 = 0xFE795F: the 24-bit range tops out below 2^24 - 1.
      {"range24 max", [](NetMessageBuffer* b) { PackRange24(b, 50.0f, 0.0f, 1.0f); }, {0x5F, 0x79, 0xFE}},
      {"three bits of 5", [](NetMessageBuffer* b) { PackBits(b, 5, 3); }, {0xA0}},
      {"bits beyond the eighth are 0", [](NetMessageBuffer* b) { PackBits(b, 0xFF, 10); }, {0xFF, 0x00}},
      {"nine bits around a position",
       [](NetMessageBuffer* b) {
         // Opens a bit byte at offset 0; the position's nine bytes then follow it whole, not
         // shifted by one bit.
         PackBit(b, 1);
         PackPosition(b, {1.5f, -2.25f, 100.0f});
         // The first seven of these still go into byte 0, behind the position, and make it 0xFF.
         // The eighth finds that byte full and opens a new one at the end, 0x80.
         for (int i = 0; i < 8; ++i) PackBit(b, 1);
       },
       {0xFF, 0x80, 0x01, 0x00, 0xC0, 0xFD, 0xFF, 0x00, 0x64, 0x00, 0x80}},
      // Heading pi/2 in the 12-bit field: trunc(1.5707964 * 649.5129) = 1020 = 0x3FC in bits 12-23.
      {"angle pair", [](NetMessageBuffer* b) { PackAnglePair12(b, -0.001f, kHalfPi); }, {0x00, 0xC0, 0x3F}},
      // Pitch 0.5 -> 19 (7 bits), heading -1 -> -80 (9 bits) = 0x1B0.
      {"pitch heading", [](NetMessageBuffer* b) { PackPitchHeading16(b, 0.5f, -1.0f); }, {0x13, 0xD8}},
      // 16-bit direction: pitch of (0, -1, 1) is pi/4 -> 8191 = 0x1FFF; heading 0.
      {"direction", [](NetMessageBuffer* b) { PackDirection16(b, {0.0f, -1.0f, 1.0f}); }, {0xFF, 0x1F, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NetMessageBuffer b;
    // A new buffer for each row keeps rows independent. The longest row is 11 bytes, so 64 leaves
    // room and a failed buffer points at the packer.
    ASSERT_EQ(NetBufferInit(&b, 64), kResultOk);
    c.write(&b);
    EXPECT_FALSE(NetBufferFailed(&b));
    EXPECT_EQ(Written(b), c.bytes);
  }
}

// Reads literal bytes rather than packer output, so a mistake shared by a packer and its unpacker
// cannot cancel out.
TEST(NetPackers, ReadTheTabledValuesBack) {
  Received pos({0x80, 0x01, 0x00, 0xC0, 0xFD, 0xFF, 0x00, 0x64, 0x00});
  Vec3 v;
  UnpackPosition(&pos.buffer, &v);
  EXPECT_EQ(v.x, 1.5f);
  EXPECT_EQ(v.y, -2.25f);
  EXPECT_EQ(v.z, 100.0f);

  Received quat({0x7F, 0x00, 0x00, 0x81});
  Quaternion q;
  UnpackQuaternion(&quat.buffer, &q);
  EXPECT_FLOAT_EQ(q.w, 1.0f);
  EXPECT_EQ(q.x, 0.0f);
  EXPECT_EQ(q.y, 0.0f);
  EXPECT_FLOAT_EQ(q.z, -1.0f);

  // The trailing 0xAB belongs to the next field: reading it afterwards shows that the vector took
  // exactly five bytes, two of length and three of direction.
  Received unit({0x7F, 0x00, 0x00, 0x00, 0x00, 0xAB});
  UnpackVector(&unit.buffer, &v);
  EXPECT_EQ(v.x, 0.0f);
  // Passes for either sign of zero, since 0.0f and -0.0f compare equal.
  EXPECT_EQ(v.y, -0.0f);
  // The length was cut to 127 whole steps, so a unit vector comes back slightly short.
  EXPECT_FLOAT_EQ(v.z, 0.99220264f);
  EXPECT_EQ(NetReadU8(&unit.buffer), 0xAB);

  // A zero length ends the vector after two bytes: the next byte is the next field.
  Received zero({0x00, 0x00, 0xAB});
  // Starts from nonzero values so that the zeros below must have been written by the unpacker.
  v = {5.0f, 5.0f, 5.0f};
  UnpackVector(&zero.buffer, &v);
  EXPECT_EQ(v.x, 0.0f);
  EXPECT_EQ(v.y, 0.0f);
  EXPECT_EQ(v.z, 0.0f);
  EXPECT_EQ(NetReadU8(&zero.buffer), 0xAB);

  Received bits({0xA0});
  EXPECT_EQ(UnpackBits(&bits.buffer, 3), 5u);

  Received nine({0xFF, 0x80, 0x01, 0x00, 0xC0, 0xFD, 0xFF, 0x00, 0x64, 0x00, 0x80});
  EXPECT_EQ(UnpackBit(&nine.buffer), 1u);
  UnpackPosition(&nine.buffer, &v);
  EXPECT_EQ(v.z, 100.0f);
  // Takes the seven bits left in byte 0 and then the top bit of the last byte, so the reader has
  // to remember its bit byte across the position.
  EXPECT_EQ(UnpackBits(&nine.buffer, 8), 0xFFu);
  EXPECT_FALSE(NetBufferFailed(&nine.buffer));
  EXPECT_EQ(nine.buffer.cursor, nine.buffer.end);
}

TEST(NetPackers, PositionsWrapAndXZKeepsY) {
  NetMessageBuffer b;
  ASSERT_EQ(NetBufferInit(&b, 16), kResultOk);
  // 40000 * 256 = 0x9C4000 has bit 23 set: it comes back negative.
  PackPosition(&b, {40000.0f, 0.0f, -40000.0f});
  Received r(Written(b));
  Vec3 v;
  UnpackPosition(&r.buffer, &v);
  // 0x9C4000 less 2^24 is -6537216, and divided by 256 that is -25536: a wrap by 65536 units.
  EXPECT_EQ(v.x, 40000.0f - 65536.0f);
  EXPECT_EQ(v.z, 65536.0f - 40000.0f);

  // Starts a new message in the same buffer, with one byte ahead of the fields; the reader has to
  // take that byte before the position.
  NetBufferBegin(&b, 0x20);
  PackPositionXZ(&b, {3.0f, 9.0f, -4.0f});
  Received xz(Written(b));
  NetReadU8(&xz.buffer);
  // The y of 42.5 differs from the packed 9, so finding it unchanged shows that y is neither sent
  // nor touched.
  v = {0.0f, 42.5f, 0.0f};
  UnpackPositionXZ(&xz.buffer, &v);
  EXPECT_EQ(v.x, 3.0f);
  EXPECT_EQ(v.y, 42.5f);
  EXPECT_EQ(v.z, -4.0f);
}

TEST(NetPackers, AnglesWrapInsideTheirField) {
  // The 12-bit field holds -2048..2047: 4 radians (2598 steps) wraps to 2598 - 4096.
  std::uint32_t f = NetQuantizeField(4.0f, kNetAngle12Scale, 12);
  // The field itself is the bare bit pattern, without a sign; NetFieldValue is what turns it back
  // into a negative number.
  EXPECT_EQ(f, 2598u);
  EXPECT_FLOAT_EQ(NetFieldValue(f, 12, kNetAngle12Step), -1498.0f * kNetAngle12Step);
  // Truncation goes toward zero on both sides.
  EXPECT_EQ(NetQuantizeField(-0.9f, 1.0f, 8), 0u);
  // -1.9 truncates to -1, whose low eight bits are 0xFF.
  EXPECT_EQ(NetQuantizeField(-1.9f, 1.0f, 8), 0xFFu);
  // What does not fit 32 bits, or is not a number, gives the integer-indefinite pattern.
  EXPECT_EQ(NetQuantizeField(1e30f, 256.0f, 32), 0x80000000u);
  // The pattern 0x80000000 has only its top bit set, so cutting it to 24 bits leaves 0.
  EXPECT_EQ(NetQuantizeField(std::nanf(""), 256.0f, 24), 0u);
}

// Pins the unsigned reading because it affects the result's bits: 57345 steps is nearly a full
// turn above -pi/4, so the direction is almost the same but the floats need not be. The exact
// comparisons go against VectorFromAngles with that unsigned angle; the near ones confirm that the
// vector still points the right way.
TEST(NetPackers, Direction16ReadsItsFieldsUnsigned) {
  // Pitch of (0, 1, 1) is -pi/4: field 0xE001, read as 57345 steps, not -8191.
  NetMessageBuffer b;
  ASSERT_EQ(NetBufferInit(&b, 8), kResultOk);
  PackDirection16(&b, {0.0f, 1.0f, 1.0f});
  EXPECT_EQ(Written(b), (std::vector<std::uint8_t>{0x01, 0xE0, 0x00, 0x00}));
  Received r(Written(b));
  Vec3 v;
  UnpackDirection16(&r.buffer, &v);
  Vec3 expected;
  VectorFromAngles(&expected, 57345.0f * kNetAngle16Step, 0.0f, 1.0f);
  EXPECT_EQ(v.x, expected.x);
  EXPECT_EQ(v.y, expected.y);
  EXPECT_EQ(v.z, expected.z);
  EXPECT_NEAR(v.y, std::sqrt(0.5f), 1e-3f);
  EXPECT_NEAR(v.z, std::sqrt(0.5f), 1e-3f);
}

// --- Quantize members ---

float Uniform(std::mt19937& rng, float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
// Braces evaluate from left to right, so x, y and z take their draws in a fixed order.
Vec3 RandomVector(std::mt19937& rng, float range) {
  return {Uniform(rng, -range, range), Uniform(rng, -range, range), Uniform(rng, -range, range)};
}
Mat34 RandomFrame(std::mt19937& rng) {
  Mat34 m;
  MatrixFromAngles(&m, Uniform(rng, -1.5f, 1.5f), Uniform(rng, -3.1f, 3.1f), Uniform(rng, -3.1f, 3.1f));
  // A 24-bit coordinate in steps of 1/256 holds -32768 up to just under 32768. Staying within
  // 30000 keeps translations from wrapping, which the test of rebuilt frames relies on for its
  // one-step bound.
  m.SetTranslation(RandomVector(rng, 30000.0f));
  return m;
}

// Compares representations, not values: 0.0f and -0.0f differ here, and identical NaNs match.
// Callers pass the address of a first member and n runs on through the next ones, so the floats of
// Vec3 and Quaternion must lie side by side, with w first in the quaternion.
bool SameBits(const float* a, const float* b, int n) { return std::memcmp(a, b, sizeof(float) * std::size_t(n)) == 0; }

TEST(NetPackers, EveryQuantizeMemberLeavesWhatItsReaderReturns) {
  // Each case draws a value, quantizes it into the buffer, reads the bytes back as a
  // receiver and compares all floats bit for bit. Values run beyond the fields'
  // ranges, so wrapped fields are covered too.
  struct Case {
    const char* name;
    // Answers true when the sender's value and the receiver's match.
    std::function<bool(std::mt19937&, NetMessageBuffer*)> run;
  };
  auto readBack = [](NetMessageBuffer* b) { return Received(Written(*b)); };
  const std::vector<Case> cases = {
      {"quaternion",
       [&](std::mt19937& rng, NetMessageBuffer* b) {
         // Reaches past 1 on purpose: 1.2 is about 152 steps, more than a signed byte holds, so it
         // wraps.
         Quaternion q{Uniform(rng, -1.2f, 1.2f), Uniform(rng, -1.2f, 1.2f), Uniform(rng, -1.2f, 1.2f),
                      Uniform(rng, -1.2f, 1.2f)};
         PackQuaternionQuantize(b, &q);
         Received r = readBack(b);
         Quaternion got;
         UnpackQuaternion(&r.buffer, &got);
         return SameBits(&q.w, &got.w, 4);
       }},
      {"position",
       [&](std::mt19937& rng, NetMessageBuffer* b) {
         Vec3 v = RandomVector(rng, 40000.0f);
         PackPositionQuantize(b, &v);
         Received r = readBack(b);
         Vec3 got;
         UnpackPosition(&r.buffer, &got);
         return SameBits(&v.x, &got.x, 3);
       }},
      {"position xz",
       [&](std::mt19937& rng, NetMessageBuffer* b) {
         Vec3 v = RandomVector(rng, 40000.0f);
         PackPositionXZQuantize(b, &v);
         Received r = readBack(b);
         // The message has no y, so the receiver's is preset to the sender's; the comparison then
         // really tests x and z.
         Vec3 got{0.0f, v.y, 0.0f};
         UnpackPositionXZ(&r.buffer, &got);
         return SameBits(&v.x, &got.x, 3);
       }},
      {"vector",
       [&](std::mt19937& rng, NetMessageBuffer* b) {
         // About half the draws are tiny, with lengths often below one step (about 0.0078), to
         // exercise the two-byte zero form; the others nearly always take the five-byte form.
         Vec3 v = RandomVector(rng, rng() % 2 ? 0.01f : 400.0f);
         PackVectorQuantize(b, &v);
         Received r = readBack(b);
         Vec3 got;
         UnpackVector(&r.buffer, &got);
         // The cursor check catches a reader that takes the long form where the writer used the
         // short one, or the reverse.
         return SameBits(&v.x, &got.x, 3) && r.buffer.cursor == r.buffer.end;
       }},
      {"angle pair",
       [&](std::mt19937& rng, NetMessageBuffer* b) {
         float a[2] = {Uniform(rng, -4.0f, 4.0f), Uniform(rng, -4.0f, 4.0f)}, got[2];
         PackAnglePair12Quantize(b, &a[0], &a[1]);
         Received r = readBack(b);
         UnpackAnglePair12(&r.buffer, &got[0], &got[1]);
         return SameBits(a, got, 2);
       }},
      {"pitch heading",
       [&](std::mt19937& rng, NetMessageBuffer* b) {
         float a[2] = {Uniform(rng, -2.0f, 2.0f), Uniform(rng, -4.0f, 4.0f)}, got[2];
         PackPitchHeading16Quantize(b, &a[0], &a[1]);
         Received r = readBack(b);
         UnpackPitchHeading16(&r.buffer, &got[0], &got[1]);
         return SameBits(a, got, 2);
       }},
      {"angles 24",
       [&](std::mt19937& rng, NetMessageBuffer* b) {
         float a[3] = {Uniform(rng, -2.0f, 2.0f), Uniform(rng, -4.0f, 4.0f), Uniform(rng, -4.0f, 4.0f)}, got[3];
         PackAngles24Quantize(b, &a[0], &a[1], &a[2]);
         Received r = readBack(b);
         UnpackAngles24(&r.buffer, &got[0], &got[1], &got[2]);
         return SameBits(a, got, 3);
       }},
      {"angles 32",
       [&](std::mt19937& rng, NetMessageBuffer* b) {
         float a[3] = {Uniform(rng, -2.0f, 2.0f), Uniform(rng, -4.0f, 4.0f), Uniform(rng, -4.0f, 4.0f)}, got[3];
         PackAngles32Quantize(b, &a[0], &a[1], &a[2]);
         Received r = readBack(b);
         UnpackAngles32(&r.buffer, &got[0], &got[1], &got[2]);
         return SameBits(a, got, 3);
       }},
      {"frame 24",
       [&](std::mt19937& rng, NetMessageBuffer* b) {
         Mat34 m = RandomFrame(rng), got;
         PackFrame24Quantize(b, &m);
         Received r = readBack(b);
         UnpackFrame24(&r.buffer, &got);
         return SameBits(m.m, got.m, 12) && r.buffer.cursor == r.buffer.end;
       }},
      {"frame 32",
       [&](std::mt19937& rng, NetMessageBuffer* b) {
         Mat34 m = RandomFrame(rng), got;
         PackFrame32Quantize(b, &m);
         Received r = readBack(b);
         UnpackFrame32(&r.buffer, &got);
         return SameBits(m.m, got.m, 12) && r.buffer.cursor == r.buffer.end;
       }},
      {"direction",
       [&](std::mt19937& rng, NetMessageBuffer* b) {
         Vec3 v = RandomVector(rng, 1.0f), got;
         PackDirection16Quantize(b, &v);
         Received r = readBack(b);
         UnpackDirection16(&r.buffer, &got);
         return SameBits(&v.x, &got.x, 3);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Seeded anew for each case, so adding or reordering cases leaves the other cases' draws as
    // they were.
    std::mt19937 rng(12345);
    NetMessageBuffer b;
    ASSERT_EQ(NetBufferInit(&b, 64), kResultOk);
    int mismatches = 0;
    for (int i = 0; i < 10000; ++i) {
      // Rewinds for each draw. Without this, Written would return the earlier messages too, and
      // the 64 bytes would soon run out.
      b.cursor = b.begin;
      if (!c.run(rng, &b)) ++mismatches;
    }
    EXPECT_EQ(mismatches, 0);
  }
}

TEST(NetPackers, QuantizeMembersWriteWhatThePlainPackersWrite) {
  std::mt19937 rng(7);
  for (int i = 0; i < 1000; ++i) {
    const Vec3 v = RandomVector(rng, 1000.0f);
    const Mat34 m = RandomFrame(rng);
    NetMessageBuffer plain, quantized;
    ASSERT_EQ(NetBufferInit(&plain, 64), kResultOk);
    ASSERT_EQ(NetBufferInit(&quantized, 64), kResultOk);
    // The quantize members overwrite their argument, so each gets its own copy while the plain
    // packers read the untouched originals.
    Vec3 a = v, c = v, d = v;
    Mat34 e = m, f = m;
    PackVector(&plain, v);
    PackVectorQuantize(&quantized, &a);
    PackPosition(&plain, v);
    PackPositionQuantize(&quantized, &c);
    PackDirection16(&plain, v);
    PackDirection16Quantize(&quantized, &d);
    PackFrame24(&plain, m);
    PackFrame24Quantize(&quantized, &e);
    PackFrame32(&plain, m);
    PackFrame32Quantize(&quantized, &f);
    // Compares all five messages at once. They come to at most 43 bytes (5 + 9 + 4 + 12 + 13), so
    // they fit the 64.
    ASSERT_EQ(Written(plain), Written(quantized));
  }
}

TEST(NetPackers, FramesRebuildWithinTheirFieldSteps) {
  struct Layout {
    const char* name;
    void (*pack)(NetMessageBuffer*, const Mat34&);
    void (*unpack)(NetMessageBuffer*, Mat34*);
    // Nine bytes of position plus the angles: 7 + 10 + 7 bits make three bytes, 10 + 11 + 11 bits
    // make four.
    std::uint32_t bytes;
    float pitchStep, headingStep, rollStep;
  };
  const Layout layouts[] = {
      {"24", PackFrame24, UnpackFrame24, 12, kNetPitch7Step, kNetAngle10Step, kNetAngle7Step},
      {"32", PackFrame32, UnpackFrame32, 13, kNetPitch10Step, kNetAngle11Step, kNetAngle11Step},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    std::mt19937 rng(99);
    float worst = 0.0f;
    for (int i = 0; i < 2000; ++i) {
      Mat34 m = RandomFrame(rng);
      NetMessageBuffer b;
      ASSERT_EQ(NetBufferInit(&b, 64), kResultOk);
      layout.pack(&b, m);
      ASSERT_EQ(NetBufferLength(&b), layout.bytes);
      Received r(Written(b));
      Mat34 got;
      layout.unpack(&r.buffer, &got);
      // Truncation loses less than one step per angle; no matrix element moves more
      // than the three steps together.
      for (int k = 0; k < 9; ++k) worst = std::max(worst, std::fabs(got[k] - m[k]));
      // Elements 9 to 11 are the translation, where truncation may cost each coordinate up to one
      // position step.
      for (int k = 9; k < 12; ++k) ASSERT_LE(std::fabs(got[k] - m[k]), kNetPositionStep);
    }
    EXPECT_LE(worst, layout.pitchStep + layout.headingStep + layout.rollStep);
    // Some loss must show, or the bound above would prove nothing.
    EXPECT_GT(worst, 0.0f);
  }
}

// The field rules as the peers first wrote them, in extended precision: the packers
// must give the same field, bit for bit, for every float.
std::uint32_t ExtendedField(float value, float scale, int bits) {
  // The product of two floats needs at most 48 significant bits, so long double holds it exactly
  // and the truncation below is the only loss.
  const long double x = static_cast<long double>(value) * scale;
  // The lower limit is one below the smallest int32 because truncation goes toward zero:
  // -2147483648.5 still fits. NaN fails both comparisons and so gets 0x80000000.
  const std::uint32_t t = x > -2147483649.0L && x < 2147483648.0L ? std::uint32_t(std::int32_t(x)) : 0x80000000u;
  // Shifting a 32-bit value by 32 is undefined, so a full-width field returns before the mask is
  // built.
  return bits >= 32 ? t : t & ((1u << bits) - 1u);
}
std::uint32_t ExtendedRange(float value, float min, float max, float steps) {
  // NaN fails both comparisons and passes through unclamped, to end as 0x80000000 below.
  value = value < min ? min : value > max ? max : value;
  // The steps are divided by the width first and the quotient is multiplied afterwards; another
  // order could round differently and shift a field by one. For a range of no width this is 0
  // times infinity, a NaN, which gives 0x80000000.
  const long double x = (static_cast<long double>(value) - min) * (static_cast<long double>(steps) / (static_cast<long double>(max) - min));
  return x > -2147483649.0L && x < 2147483648.0L ? std::uint32_t(std::int32_t(x)) : 0x80000000u;
}

// The floats on and around k / scale for every k near a field's edges (0, the ends of
// its signed and unsigned range, where it wraps, where 32 bits end), the specials, and
// a spread of ordinary values.
std::vector<float> EdgeValues(float scale, int bits) {
  std::vector<float> out = {0.0f, -0.0f, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                            std::nanf(""), std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::min()};
  std::vector<double> ks;
  // Five edges, seven offsets and both signs give 70 step counts, each the centre of a small group
  // of floats below.
  for (double edge : {0.0, std::ldexp(1.0, bits - 1), std::ldexp(1.0, bits), std::ldexp(1.0, 31), std::ldexp(1.0, 32)})
    for (double d = -3; d <= 3; ++d) ks.push_back(edge + d), ks.push_back(-edge + d);
  for (double k : ks) {
    float v = float(k / scale);
    // Steps back four floats so that the next loop's nine run from four below the centre to four
    // above it.
    for (int i = 0; i < 4; ++i) v = std::nextafter(v, -std::numeric_limits<float>::infinity());
    for (int i = 0; i < 9; ++i, v = std::nextafter(v, std::numeric_limits<float>::infinity())) out.push_back(v);
  }
  std::mt19937 rng(87);
  // Spans twice the signed range of the field, so many of the ordinary values wrap as well.
  std::uniform_real_distribution<float> wide(-float(std::ldexp(1.0, bits)) / scale, float(std::ldexp(1.0, bits)) / scale);
  for (int i = 0; i < 20000; ++i) out.push_back(wide(rng));
  return out;
}

TEST(NetPackers, FieldsMatchTheExtendedPrecisionRuleAtEveryEdge) {
  struct Field {
    const char* name;
    float scale;
    int bits;
  };
  // The last row borrows the position scale to reach the full 32-bit width, where nothing is
  // masked off.
  const Field fields[] = {{"angle 12", kNetAngle12Scale, 12}, {"angle 11", kNetAngle11Scale, 11},
                          {"angle 10", kNetAngle10Scale, 10}, {"angle 9", kNetAngle9Scale, 9},
                          {"angle 7", kNetAngle7Scale, 7},    {"pitch 10", kNetPitch10Scale, 10},
                          {"pitch 7", kNetPitch7Scale, 7},    {"angle 16", kNetAngle16Scale, 16},
                          {"position", kNetPositionScale, 24}, {"quaternion", kNetQuaternionScale, 8},
                          {"length", kNetLengthScale, 16},    {"32 bits", kNetPositionScale, 32}};
  for (const Field& f : fields) {
    // Counts all mismatches, though just the first three are printed, so a broken scale does not
    // flood the log with thousands of lines.
    int mismatches = 0;
    for (float v : EdgeValues(f.scale, f.bits))
      if (NetQuantizeField(v, f.scale, f.bits) != ExtendedField(v, f.scale, f.bits) && mismatches++ < 3)
        ADD_FAILURE() << f.name << ": " << v;
    EXPECT_EQ(mismatches, 0) << f.name;
  }
}

TEST(NetPackers, RangesMatchTheExtendedPrecisionRuleAtEveryStep) {
  struct Range {
    float min, max;
  };
  // Symmetric rate ranges, a gun's pitch range, unit and wide ranges, one of no width.
  const Range ranges[] = {{-1.0f, 1.0f}, {-0.7f, 0.7f}, {-2.5f, 2.5f}, {-0.2f, 0.45f}, {0.0f, 1.0f},
                          {-1000.0f, 3.0e5f}, {1e-6f, 3e-6f}, {5.0f, 5.0f}};
  std::mt19937 rng(87);
  for (float steps : {kNetRange8Steps, kNetRange16Steps, kNetRange24Steps}) {
    for (const Range& r : ranges) {
      // Besides both ends, takes the floats just outside them, which must clamp, then NaN and
      // values far beyond.
      std::vector<float> values = {r.min, r.max, std::nextafter(r.min, -1e30f), std::nextafter(r.max, 1e30f),
                                   std::nanf(""), 1e30f, -1e30f};
      // Every step's edge (all of them for 8 and 16 bits, a spread for 24) and its
      // neighbours.
      const int count = steps > 70000.0f ? 20000 : int(steps) + 1;
      for (int i = 0; i < count; ++i) {
        // Dividing by 2^32 gives a fraction below 1, so the drawn step is a whole number below
        // steps.
        const double k = steps > 70000.0f ? std::floor(double(rng()) / 4294967296.0 * steps) : i;
        float v = float(r.min + k * (double(r.max) - r.min) / steps);
        // Starts two floats below the step's edge; the next loop then covers five, up to two above
        // it. Truncation changes its answer right there, so a rounding difference between the two
        // rules would show up here first.
        for (int n = 0; n < 2; ++n) v = std::nextafter(v, -1e30f);
        for (int n = 0; n < 5; ++n, v = std::nextafter(v, 1e30f)) values.push_back(v);
      }
      int mismatches = 0;
      for (float v : values)
        if (NetRangeField(v, r.min, r.max, steps) != ExtendedRange(v, r.min, r.max, steps) && mismatches++ < 3)
          ADD_FAILURE() << steps << " steps, " << r.min << ".." << r.max << ": " << v;
      EXPECT_EQ(mismatches, 0) << steps << " steps, " << r.min << ".." << r.max;
    }
  }
}

}  // namespace
