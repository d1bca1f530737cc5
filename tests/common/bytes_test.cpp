/*
 * Checks that the byte reader and writer agree on little-endian layout, and that reads outside the
 * data fail instead of running on. A reader stays failed after its first error, so the cases that
 * test a second kind of failure start with a new one.
 */
#include "common/bytes.h"

#include <gtest/gtest.h>

namespace {

TEST(ByteReader, ReadsLittleEndian) {
  const std::uint8_t data[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x00, 0x00, 0x80, 0x3F};
  ByteReader r(data, sizeof data);
  EXPECT_EQ(r.U8(), 0x01);
  EXPECT_EQ(r.U16(), 0x0302);
  EXPECT_EQ(r.U16(), 0x0504);
  EXPECT_EQ(r.U8(), 0x06);
  // The last four bytes form 0x3F800000, which is 1.0f.
  EXPECT_EQ(r.F32(), 1.0f);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.remaining(), 0u);
}

TEST(ByteReader, ShortReadFailsAndStaysFailed) {
  const std::uint8_t data[] = {1, 2, 3};
  ByteReader r(data, sizeof data);
  EXPECT_EQ(r.U32(), 0u);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.position(), 0u) << "a failed read does not move";
  EXPECT_EQ(r.U8(), 0u) << "once failed, every read gives zero";
  EXPECT_FALSE(r.Seek(1));
}

TEST(ByteReader, SkipSeekAndSpansAreBounded) {
  const std::uint8_t data[] = {'a', 'b', 0, 'x', 9};
  ByteReader r(data, sizeof data);
  EXPECT_EQ(r.FixedText(4), "ab");
  // Position 5 equals the size and is still valid; 6 is not.
  EXPECT_TRUE(r.Seek(5));
  EXPECT_TRUE(r.Span(0).empty());
  EXPECT_TRUE(r.ok());
  EXPECT_FALSE(r.Skip(1));
  ByteReader r2(data, sizeof data);
  EXPECT_FALSE(r2.Seek(6));
  ByteReader r3(data, sizeof data);
  EXPECT_TRUE(r3.Span(6).empty());
  EXPECT_FALSE(r3.ok());
}

TEST(ByteWriter, RoundTripsThroughReader) {
  ByteWriter w;
  w.U8(7);
  w.I16(-2);
  w.U32(0xDEADBEEF);
  w.F32(-3.5f);
  w.F64(0.25);
  w.FixedText("toolong", 4);
  // The byte and the 16-bit value take offsets 0 to 2, so the patch at 3 replaces 0xDEADBEEF.
  w.PatchU32(3, 0x01020304);
  w.PatchU32(1000, 1);  // out of range: ignored
  ByteReader r(w.bytes());
  EXPECT_EQ(r.U8(), 7);
  EXPECT_EQ(r.I16(), -2);
  EXPECT_EQ(r.U32(), 0x01020304u);
  EXPECT_EQ(r.F32(), -3.5f);
  EXPECT_EQ(r.F64(), 0.25);
  EXPECT_EQ(r.FixedText(4), "tool");
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.remaining(), 0u);
}

TEST(InRange, GuardsAgainstOverflow) {
  EXPECT_TRUE(InRange(10, 6, 4));
  EXPECT_FALSE(InRange(10, 7, 4));
  EXPECT_FALSE(InRange(10, 11, 0));
  // 4 + SIZE_MAX wraps to 3, which a plain comparison of the sum with 10 would accept.
  EXPECT_FALSE(InRange(10, 4, SIZE_MAX));
}

}  // namespace
