// The network message buffer as far as the world objects read tick records from it:
// a byte buffer with its cursor, laid over received data or owning its own, and the
// little-endian readers of plain fields. Every read is checked against `size`: one
// that would pass it reads nothing, answers 0 and marks the buffer failed, and a
// failed buffer stays failed, so a caller reads a whole record and checks once.
// The packers and the full set of buffer operations come with the network code.
#pragma once

#include <cstdint>

#include "common/list.h"
#include "common/result.h"

class NetMessageBuffer {
 public:
  NetMessageBuffer() { link.owner = this; }

  std::uint8_t* begin = nullptr;    // first byte of the data
  std::uint8_t* end = nullptr;      // begin + capacity
  std::uint8_t* cursor = nullptr;   // next byte to write or to read
  std::uint8_t* bitByte = nullptr;  // the open bit byte, or null
  std::uint8_t bitMask = 0;
  std::uint8_t bitPosition = 0;
  std::uint8_t ownsData = 0;  // bit 0: the buffer allocated its data and frees it
  ListNode link;              // a queue's link
  std::uint32_t sender = 0;
  std::uint32_t receiver = 0;
  std::uint32_t size = 0;  // length of the data a reader may read
  std::uint8_t failed = 0;  // a read went past `size`
};

// Allocates `capacity` bytes for the buffer; out of memory answers 0x8007000E.
Result NetBufferInit(NetMessageBuffer* buffer, std::uint32_t capacity);
// Lays the buffer over existing data of `length` bytes (not owned).
void NetBufferAttach(NetMessageBuffer* buffer, std::uint8_t* data, std::uint32_t length);
// Frees owned data and leaves any queue.
void NetBufferFree(NetMessageBuffer* buffer);

// Readers at the cursor; 0 and the buffer failed when the field is not all there.
std::uint8_t NetReadU8(NetMessageBuffer* buffer);
std::uint16_t NetReadU16(NetMessageBuffer* buffer);
std::uint32_t NetReadU32(NetMessageBuffer* buffer);
float NetReadF32(NetMessageBuffer* buffer);

// Marks the buffer failed: the rest of its message is not to be read.
inline void NetBufferFail(NetMessageBuffer* buffer) { buffer->failed = 1; }
inline bool NetBufferFailed(const NetMessageBuffer* buffer) { return buffer->failed != 0; }
