// The message buffer: its life cycle, the bit byte, saved cursors, and the checks that
// keep a writer inside the buffer and a reader inside the message.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "common/list.h"
#include "game/net/transport/net_buffer.h"
#include "game/net/transport/net_packers.h"
#include "tests/support/program/console_capture.h"

namespace {

std::vector<std::uint8_t> Written(const NetMessageBuffer& b) { return {b.begin, b.cursor}; }

TEST(NetBuffer, ProgramBuffersHaveTheirCapacitiesAndAreFreed) {
  ASSERT_EQ(NetMessageBuffersInit(), kResultOk);
  EXPECT_EQ(NetBufferCapacity(&g_SendBuffer), 1024u);
  EXPECT_EQ(NetBufferCapacity(&g_GameBuffer), 4096u);
  EXPECT_EQ(g_GameBuffer.size, 4096u);
  EXPECT_EQ(g_SendBuffer.ownsData, 1);
  EXPECT_EQ(g_SendBuffer.link.owner, &g_SendBuffer);
  NetMessageBuffersFree();
  EXPECT_EQ(g_SendBuffer.begin, nullptr);
  EXPECT_EQ(g_GameBuffer.begin, nullptr);
  NetMessageBuffersFree();  // twice is harmless
}

TEST(NetBuffer, FreeUnlinksFromItsQueueAndLeavesAttachedDataAlone) {
  ListHead queue;
  NetMessageBuffer owned, attached;
  std::uint8_t data[4] = {1, 2, 3, 4};
  ASSERT_EQ(NetBufferInit(&owned, 8), kResultOk);
  NetBufferAttach(&attached, data, 4);
  queue.AddTail(&owned.link);
  queue.AddTail(&attached.link);
  EXPECT_EQ(queue.FirstOwner<NetMessageBuffer>(), &owned);
  NetBufferFree(&owned);
  EXPECT_EQ(queue.FirstOwner<NetMessageBuffer>(), &attached);
  NetBufferFree(&attached);
  EXPECT_TRUE(queue.empty());
  EXPECT_EQ(data[3], 4);
}

TEST(NetBuffer, BeginWritesTheTypeAndClosesTheBitByte) {
  NetMessageBuffer b;
  ASSERT_EQ(NetBufferInit(&b, 16), kResultOk);
  NetBufferBegin(&b, 0x0E);
  PackBit(&b, 1);
  ASSERT_NE(b.bitByte, nullptr);
  NetBufferBegin(&b, 0x0F);
  EXPECT_EQ(b.bitByte, nullptr);
  PackBit(&b, 1);
  NetWriteU16(&b, 0x1234);
  EXPECT_EQ(Written(b), (std::vector<std::uint8_t>{0x0F, 0x80, 0x34, 0x12}));
}

TEST(NetBuffer, PlainFieldsAreLittleEndianAndStringsEndInZero) {
  NetMessageBuffer b;
  ASSERT_EQ(NetBufferInit(&b, 32), kResultOk);
  NetBufferBegin(&b, 0x05);
  NetWriteU16(&b, 0xBEEF);
  NetWriteU24(&b, 0xFF123456);
  NetWriteU32(&b, 0x01020304);
  NetWriteF32(&b, 1.0f);
  PackString(&b, "ABCD");
  PackString(&b, "");
  EXPECT_EQ(Written(b), (std::vector<std::uint8_t>{0x05, 0xEF, 0xBE, 0x56, 0x34, 0x12, 0x04, 0x03, 0x02, 0x01,
                                                   0x00, 0x00, 0x80, 0x3F, 'A', 'B', 'C', 'D', 0x00, 0x00}));
  std::vector<std::uint8_t> bytes = Written(b);
  NetMessageBuffer r;
  NetBufferAttach(&r, bytes.data(), std::uint32_t(bytes.size()));
  EXPECT_EQ(NetReadU8(&r), 0x05);
  EXPECT_EQ(NetReadU16(&r), 0xBEEF);
  EXPECT_EQ(NetReadU24(&r), 0x123456u);
  EXPECT_EQ(NetReadU32(&r), 0x01020304u);
  EXPECT_EQ(NetReadF32(&r), 1.0f);
  EXPECT_STREQ(UnpackString(&r), "ABCD");
  EXPECT_STREQ(UnpackString(&r), "");
  EXPECT_FALSE(NetBufferFailed(&r));
}

TEST(NetBuffer, RestoredCursorGoesOnFillingTheSameBitByte) {
  NetMessageBuffer b;
  ASSERT_EQ(NetBufferInit(&b, 16), kResultOk);
  NetBufferBegin(&b, 0x20);
  PackBits(&b, 0b101, 3);  // bit byte 1010 0000, next bit 0x10
  NetCursorState saved;
  NetBufferSaveCursor(&b, &saved);
  EXPECT_EQ(saved.bitPosition, 4);
  NetWriteU8(&b, 0x77);
  PackBits(&b, 0xFF, 5);  // closes the first bit byte
  NetBufferRestoreCursor(&b, saved);
  EXPECT_EQ(b.bitMask, 0x10);
  PackBit(&b, 1);
  NetWriteU8(&b, 0x99);
  // The bits written before the restore stay in the bit byte; the cursor is back
  // behind it.
  EXPECT_EQ(Written(b), (std::vector<std::uint8_t>{0x20, 0xBF, 0x99}));

  // A state from another buffer moves nothing and fails this one.
  NetMessageBuffer other;
  ASSERT_EQ(NetBufferInit(&other, 4), kResultOk);
  NetCursorState foreign;
  NetBufferSaveCursor(&other, &foreign);
  std::uint8_t* before = b.cursor;
  NetBufferRestoreCursor(&b, foreign);
  EXPECT_EQ(b.cursor, before);
  EXPECT_TRUE(NetBufferFailed(&b));
}

TEST(NetBuffer, CopyTakesTheMessageAndItsAddresses) {
  NetMessageBuffer source, copy;
  ASSERT_EQ(NetBufferInit(&source, 8), kResultOk);
  ASSERT_EQ(NetBufferInit(&copy, 8), kResultOk);
  NetBufferBegin(&source, 0x1F);
  NetWriteU32(&source, 0xAABBCCDD);
  NetBufferReceived(&source, 5, 0x111, 0x222);
  PackBit(&copy, 1);
  NetBufferCopy(&copy, &source, 100);  // at most the source's capacity
  EXPECT_EQ(copy.sender, 0x111u);
  EXPECT_EQ(copy.receiver, 0x222u);
  EXPECT_EQ(copy.size, 5u);
  EXPECT_EQ(copy.bitByte, nullptr);
  EXPECT_EQ(copy.cursor, copy.begin);
  EXPECT_EQ(NetReadU8(&copy), 0x1F);
  EXPECT_EQ(NetReadU32(&copy), 0xAABBCCDDu);

  // A partial copy holds only what was copied.
  NetBufferCopy(&copy, &source, 3);
  EXPECT_EQ(copy.size, 3u);
  NetReadU32(&copy);
  EXPECT_TRUE(NetBufferFailed(&copy));

  // A destination too small takes nothing.
  NetMessageBuffer small;
  ASSERT_EQ(NetBufferInit(&small, 4), kResultOk);
  NetBufferCopy(&small, &source, 8);
  EXPECT_TRUE(NetBufferFailed(&small));
  EXPECT_EQ(small.size, 0u);
  EXPECT_EQ(small.begin[0], 0);
}

TEST(NetBuffer, WriterThatWouldPassTheEndWritesNothingAndTheMessageIsNotSent) {
  testsupport::CaptureConsole();
  NetMessageBuffer b;
  ASSERT_EQ(NetBufferInit(&b, 8), kResultOk);
  NetBufferBegin(&b, 0x2A);
  NetWriteU32(&b, 0x01010101);
  PackPosition(&b, {1.0f, 2.0f, 3.0f});  // 9 bytes do not fit in the 3 left
  EXPECT_TRUE(NetBufferFailed(&b));
  EXPECT_EQ(NetBufferLength(&b), 5u);
  NetWriteU8(&b, 0xEE);  // fits, but the message is already spoilt
  PackBit(&b, 1);
  EXPECT_EQ(NetBufferLength(&b), 5u);
  EXPECT_EQ(b.begin[5], 0);
  EXPECT_FALSE(NetBufferReadyToSend(&b));
  EXPECT_FALSE(NetBufferReadyToSend(&b));
  EXPECT_EQ(testsupport::CountConsoleLines("ERROR: Net: message 0x2a too long"), 1) << testsupport::ConsoleText();

  // The next message starts clean, and its failure is reported again.
  NetBufferBegin(&b, 0x2B);
  EXPECT_TRUE(NetBufferReadyToSend(&b));
  NetWriteBytes(&b, "12345678", 8);
  EXPECT_FALSE(NetBufferReadyToSend(&b));
  EXPECT_EQ(testsupport::CountConsoleLines("ERROR: Net: message 0x2b too long"), 1);

  // Bits need a byte only when a new bit byte opens.
  NetBufferBegin(&b, 0x01);
  NetWriteBytes(&b, "123456", 6);
  PackBits(&b, 0xFF, 8);
  EXPECT_FALSE(NetBufferFailed(&b));
  PackBits(&b, 0x03, 2);  // would open a ninth byte
  EXPECT_TRUE(NetBufferFailed(&b));
  EXPECT_EQ(NetBufferLength(&b), 8u);
  EXPECT_EQ(b.bitByte, nullptr);
  testsupport::StopCapturingConsole();
}

// Every reader, for the checks that hold for all of them.
struct Reader {
  const char* name;
  std::uint32_t bytes;  // what it takes at least
  std::function<bool(NetMessageBuffer*)> readIsZero;
};
std::vector<Reader> AllReaders() {
  auto zero3 = [](const Vec3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; };
  return {
      {"u8", 1, [](NetMessageBuffer* b) { return NetReadU8(b) == 0; }},
      {"u16", 2, [](NetMessageBuffer* b) { return NetReadU16(b) == 0; }},
      {"u24", 3, [](NetMessageBuffer* b) { return NetReadU24(b) == 0; }},
      {"u32", 4, [](NetMessageBuffer* b) { return NetReadU32(b) == 0; }},
      {"bit", 1, [](NetMessageBuffer* b) { return UnpackBit(b) == 0; }},
      {"bits", 1, [](NetMessageBuffer* b) { return UnpackBits(b, 7) == 0; }},
      {"string", 1, [](NetMessageBuffer* b) { return *UnpackString(b) == 0; }},
      {"quaternion", 4,
       [](NetMessageBuffer* b) {
         Quaternion q{1, 1, 1, 1};
         UnpackQuaternion(b, &q);
         return q.w == 0 && q.x == 0 && q.y == 0 && q.z == 0;
       }},
      {"position", 9,
       [=](NetMessageBuffer* b) {
         Vec3 v{1, 1, 1};
         UnpackPosition(b, &v);
         return zero3(v);
       }},
      {"position xz", 6,
       [](NetMessageBuffer* b) {
         Vec3 v{1, 1, 1};
         UnpackPositionXZ(b, &v);
         return v.x == 0 && v.y == 1 && v.z == 0;
       }},
      {"vector", 2,
       [=](NetMessageBuffer* b) {
         Vec3 v{1, 1, 1};
         UnpackVector(b, &v);
         return zero3(v);
       }},
      {"range24", 3, [](NetMessageBuffer* b) { return UnpackRange24(b) == 0; }},
      {"angles 32", 4,
       [](NetMessageBuffer* b) {
         float p = 1, h = 1, r = 1;
         UnpackAngles32(b, &p, &h, &r);
         return p == 0 && h == 0 && r == 0;
       }},
      {"frame 24", 12,
       [](NetMessageBuffer* b) {
         Mat34 m = kMat34Identity;
         UnpackFrame24(b, &m);
         for (float f : m.m)
           if (f != 0.0f) return false;
         return true;
       }},
      {"direction", 4,
       [=](NetMessageBuffer* b) {
         Vec3 v{1, 1, 1};
         UnpackDirection16(b, &v);
         return zero3(v);
       }},
  };
}

TEST(NetBuffer, ReaderThatWouldPassTheMessageReadsNothingAndGivesZero) {
  for (const Reader& reader : AllReaders()) {
    SCOPED_TRACE(reader.name);
    // The bytes after the message length are there but are not part of it.
    std::vector<std::uint8_t> data(16, 0xFF);
    NetMessageBuffer b;
    NetBufferAttach(&b, data.data(), 16);
    b.size = reader.bytes - 1;
    EXPECT_TRUE(reader.readIsZero(&b));
    EXPECT_TRUE(NetBufferFailed(&b));
    EXPECT_EQ(b.cursor, b.begin);
    // Once failed, every read answers 0, even where the message has bytes.
    b.size = 16;
    for (const Reader& other : AllReaders()) EXPECT_TRUE(other.readIsZero(&b)) << other.name;
    EXPECT_EQ(b.cursor, b.begin);
    // A new receive clears the mark.
    NetBufferReceived(&b, 16, 7, 8);
    EXPECT_FALSE(NetBufferFailed(&b));
    EXPECT_EQ(NetReadU8(&b), 0xFF);
  }
}

TEST(NetBuffer, TruncatedVectorAndBitRunsReadNothing) {
  // A non-zero length promises three angle bytes; only two are there.
  std::vector<std::uint8_t> data = {0x10, 0x00, 0x01, 0x02};
  NetMessageBuffer b;
  NetBufferAttach(&b, data.data(), 4);
  Vec3 v{1, 1, 1};
  UnpackVector(&b, &v);
  EXPECT_TRUE(NetBufferFailed(&b));
  EXPECT_EQ(b.cursor, b.begin);
  EXPECT_EQ(v.x, 0.0f);

  // Twelve bits need a second bit byte that is not in the message.
  std::vector<std::uint8_t> one = {0xF0};
  NetBufferAttach(&b, one.data(), 1);
  EXPECT_EQ(UnpackBits(&b, 12), 0u);
  EXPECT_TRUE(NetBufferFailed(&b));
  EXPECT_EQ(b.cursor, b.begin);
  EXPECT_EQ(b.bitByte, nullptr);

  // More than 32 bits: the result keeps the first 32.
  std::vector<std::uint8_t> five = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  NetBufferAttach(&b, five.data(), 5);
  EXPECT_EQ(UnpackBits(&b, 40), 0xFFFFFFFFu);
  EXPECT_FALSE(NetBufferFailed(&b));
}

TEST(NetBuffer, StringWithoutItsZeroInsideTheMessageIsRefused) {
  std::vector<std::uint8_t> data = {'H', 'I', 'Y', 'A', 0x00};
  NetMessageBuffer b;
  NetBufferAttach(&b, data.data(), 5);
  b.size = 4;  // the 0 byte lies just behind the message
  EXPECT_STREQ(UnpackString(&b), "");
  EXPECT_TRUE(NetBufferFailed(&b));
  EXPECT_EQ(b.cursor, b.begin);

  NetBufferReceived(&b, 5, 0, 0);
  EXPECT_STREQ(UnpackString(&b), "HIYA");
  EXPECT_EQ(b.cursor, b.end);
  EXPECT_STREQ(UnpackString(&b), "");  // nothing left
  EXPECT_TRUE(NetBufferFailed(&b));
}

TEST(NetBuffer, ReceivedLengthBeyondTheCapacityIsCut) {
  NetMessageBuffer b;
  ASSERT_EQ(NetBufferInit(&b, 4), kResultOk);
  NetBufferReceived(&b, 100, 1, 2);
  EXPECT_EQ(b.size, 4u);
  EXPECT_TRUE(NetBufferFailed(&b));
}

}  // namespace
