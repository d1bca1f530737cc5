// The network buffer's readers: little-endian fields at the cursor, and a read past
// the message length that answers 0, reads nothing and leaves the buffer failed.
#include <gtest/gtest.h>

#include <vector>

#include "game/net/transport/net_buffer.h"

namespace {

TEST(NetBufferReaders, FieldsAreLittleEndianAndAReadPastTheLengthFails) {
  std::vector<std::uint8_t> bytes = {0x01, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0x80, 0x3F, 0xAA, 0xBB};
  NetMessageBuffer b;
  // Only the first 12 bytes are the message.
  NetBufferAttach(&b, bytes.data(), 12);
  EXPECT_EQ(NetReadU8(&b), 0x01);
  EXPECT_EQ(NetReadU16(&b), 0x1234);
  EXPECT_EQ(NetReadU32(&b), 0x12345678u);
  EXPECT_EQ(NetReadF32(&b), 1.0f);
  EXPECT_FALSE(NetBufferFailed(&b));
  EXPECT_EQ(NetReadU16(&b), 0) << "one byte left of the message";
  EXPECT_TRUE(NetBufferFailed(&b));
  EXPECT_EQ(b.cursor - b.begin, 11) << "nothing read";
  EXPECT_EQ(NetReadU8(&b), 0) << "a failed buffer stays failed";
  EXPECT_EQ(b.cursor - b.begin, 11);
}

TEST(NetBufferReaders, AnOwnedBufferReadsUpToItsMessageLength) {
  NetMessageBuffer b;
  ASSERT_EQ(NetBufferInit(&b, 8), kResultOk);
  b.begin[0] = 7;
  b.size = 100;  // more than the capacity: the capacity bounds it
  EXPECT_EQ(NetReadU32(&b), 7u);
  EXPECT_EQ(NetReadU32(&b), 0u);
  EXPECT_EQ(NetReadU8(&b), 0);
  EXPECT_TRUE(NetBufferFailed(&b));
  NetBufferFree(&b);
  EXPECT_EQ(b.begin, nullptr);
}

}  // namespace
