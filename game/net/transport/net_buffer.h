// The network message buffer: a byte buffer with a cursor and a bit cursor in which
// every network message is built and from which every received message is read.
//
// Byte 0 of a message is its type. Behind it come fields written at the cursor, all
// little-endian with no alignment: plain integers, strings ending in a 0 byte, single
// bits (collected in a bit byte) and the quantized values of net_packers.h.
//
// Bits: the first bit written while no bit byte is open takes the byte at the cursor
// as its bit byte; up to eight consecutive bits fill it from the most significant bit
// down. A byte field written while a bit byte is open lands behind it, at the cursor,
// so a reader must read bits and byte fields in exactly the order they were written.
//
// Every writer and reader is checked. A writer that would pass `end` writes nothing
// and marks the buffer failed; a reader that would pass the message length `size`
// reads nothing, returns 0 and marks the buffer failed. Once failed, a buffer stays
// failed until the next NetBufferBegin, NetBufferAttach, NetBufferCopy or receive:
// every writer then writes nothing and every reader answers 0. So a writer builds its
// whole message and asks NetBufferReadyToSend once before it sends, and a reader
// reads a whole record and checks NetBufferFailed once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/list.h"
#include "common/result.h"

class NetMessageBuffer {
 public:
  std::uint8_t* begin = nullptr;    // first byte of the data
  std::uint8_t* end = nullptr;      // begin + capacity
  std::uint8_t* cursor = nullptr;   // next byte to write or to read
  std::uint8_t* bitByte = nullptr;  // the byte collecting single bits; null when none is open
  std::uint8_t bitMask = 0;         // the next bit inside bitByte: 0x80, 0x40, ... 0x01
  std::uint8_t bitPosition = 0;     // bit number kept by the cursor save/restore pair
  std::uint8_t ownsData = 0;        // bit 0: the buffer allocated its data and frees it
  ListNode link;                    // links the buffer into a queue; owner = the buffer
  std::uint32_t sender = 0;         // player id a received message came from (0: system message)
  std::uint32_t receiver = 0;       // player id a received message was addressed to
  std::uint32_t size = 0;           // capacity offered / bytes received / length laid over
  std::uint8_t failed = 0;          // a writer passed `end` or a reader passed `size`
  std::uint8_t failureReported = 0;  // the "too long" line of this message was printed

  NetMessageBuffer() { link.owner = this; }
  NetMessageBuffer(const NetMessageBuffer&) = delete;
  NetMessageBuffer& operator=(const NetMessageBuffer&) = delete;
  ~NetMessageBuffer();
};

// A saved cursor: the cursor, the bit byte and the next bit's number inside it.
struct NetCursorState {
  std::uint8_t* cursor = nullptr;
  std::uint8_t* bitByte = nullptr;
  std::uint8_t bitPosition = 0;
};

// The buffer in which nearly every outgoing message is built (1024 bytes) and the one
// that receives every incoming message and holds the outgoing tick message (4096).
inline constexpr std::uint32_t kSendBufferCapacity = 1024;
inline constexpr std::uint32_t kGameBufferCapacity = 4096;
extern NetMessageBuffer g_SendBuffer;
extern NetMessageBuffer g_GameBuffer;

// Builds the two buffers at start-up, before anything else of the network. 0, or
// out of memory (nothing kept).
Result NetMessageBuffersInit();
// Frees them at exit; safe to call when they were never built.
void NetMessageBuffersFree();

// Allocates `capacity` zeroed bytes that the buffer owns: begin = cursor = the data,
// end = data + capacity, size = capacity (what a receive is offered), no bit byte,
// link unlinked. Data the buffer owned before is freed first. 0 or out of memory (the
// buffer is then empty, capacity 0).
Result NetBufferInit(NetMessageBuffer* buffer, std::uint32_t capacity);
// Lays the buffer over existing data it does not own: begin = cursor = data, end =
// data + length, size = length, no bit byte, not failed.
void NetBufferAttach(NetMessageBuffer* buffer, std::uint8_t* data, std::uint32_t length);
// Frees owned data, then unlinks `link` from any queue. The buffer is empty after it.
void NetBufferFree(NetMessageBuffer* buffer);
// Starts a message: cursor = begin, the type byte written, the bit byte closed, the
// failed mark cleared (a buffer without room for the type byte is failed at once).
void NetBufferBegin(NetMessageBuffer* buffer, std::uint8_t type);
// Copies min(count, source capacity) bytes of `source` to this buffer's begin, puts
// the cursor at begin, closes the bit byte and takes the source's sender, receiver
// and size. The size is cut to the bytes copied, so nothing behind them is read as
// part of the message; when the bytes do not fit this buffer, nothing is copied, the
// size is 0 and the buffer is failed.
void NetBufferCopy(NetMessageBuffer* buffer, const NetMessageBuffer* source, std::uint32_t count);
// Marks the buffer as holding a received message of `length` bytes at its begin:
// cursor = begin, no bit byte, not failed. A length beyond the capacity is cut to it
// and the buffer is failed.
void NetBufferReceived(NetMessageBuffer* buffer, std::uint32_t length, std::uint32_t sender,
                       std::uint32_t receiver);

void NetBufferSaveCursor(NetMessageBuffer* buffer, NetCursorState* state);
// Puts a saved cursor back; a non-null bit byte takes its bit position back too. A
// state that does not lie inside this buffer fails it and moves nothing; a failed
// buffer stays where it is (a spoilt message is begun anew, not rolled back).
void NetBufferRestoreCursor(NetMessageBuffer* buffer, const NetCursorState& state);

inline std::uint32_t NetBufferCapacity(const NetMessageBuffer* buffer) {
  return std::uint32_t(buffer->end - buffer->begin);
}
// Bytes written so far: the length of the message being built.
inline std::uint32_t NetBufferLength(const NetMessageBuffer* buffer) {
  return std::uint32_t(buffer->cursor - buffer->begin);
}
inline bool NetBufferFailed(const NetMessageBuffer* buffer) { return buffer->failed != 0; }
// Marks the buffer failed: the rest of its message is not to be read (a record found
// bad by its reader) or not to be sent.
inline void NetBufferFail(NetMessageBuffer* buffer) { buffer->failed = 1; }
// The type byte of the message (0 for a buffer without data).
inline std::uint8_t NetBufferType(const NetMessageBuffer* buffer) {
  return buffer->begin != buffer->end ? buffer->begin[0] : 0;
}

// For the sender, before a built message goes out: true when it may be sent. A
// failed message (a writer ran out of room) is not sent; the first check of it
// prints "ERROR: Net: message 0x%02x too long" with its type byte.
bool NetBufferReadyToSend(NetMessageBuffer* buffer);

// Plain fields at the cursor, little-endian.
void NetWriteU8(NetMessageBuffer* buffer, std::uint8_t value);
void NetWriteU16(NetMessageBuffer* buffer, std::uint16_t value);
void NetWriteU24(NetMessageBuffer* buffer, std::uint32_t value);  // the low 24 bits
void NetWriteU32(NetMessageBuffer* buffer, std::uint32_t value);
void NetWriteF32(NetMessageBuffer* buffer, float value);
void NetWriteBytes(NetMessageBuffer* buffer, const void* data, std::uint32_t count);
// The text's bytes and its terminating 0 byte (all or nothing).
void PackString(NetMessageBuffer* buffer, const char* text);

std::uint8_t NetReadU8(NetMessageBuffer* buffer);
std::uint16_t NetReadU16(NetMessageBuffer* buffer);
std::uint32_t NetReadU24(NetMessageBuffer* buffer);
std::uint32_t NetReadU32(NetMessageBuffer* buffer);
float NetReadF32(NetMessageBuffer* buffer);
// Copies `count` bytes out; on failure `out` is zeroed.
void NetReadBytes(NetMessageBuffer* buffer, void* out, std::uint32_t count);
// The text at the cursor, inside the buffer, and the cursor moved behind its 0 byte.
// A text whose 0 byte is not inside the message is refused: "" and the buffer failed.
const char* UnpackString(NetMessageBuffer* buffer);

// Single bits: see the file comment. PackBits writes `count` bits of the byte
// `value`, least significant first (bits beyond the eighth are 0); UnpackBits reads
// them back into bits 0, 1, ... of its result (bits beyond the 32nd are read and
// dropped).
void PackBit(NetMessageBuffer* buffer, std::uint32_t bit);
std::uint32_t UnpackBit(NetMessageBuffer* buffer);
void PackBits(NetMessageBuffer* buffer, std::uint8_t value, std::uint8_t count);
std::uint32_t UnpackBits(NetMessageBuffer* buffer, std::uint8_t count);

// The checked building blocks the packers are made of. NetBufferWriteAt gives room
// for `count` bytes at the cursor (advanced past them) or null, failing the buffer;
// NetBufferReadAt gives `count` bytes at the cursor inside the message or null,
// failing the buffer. Neither moves anything once the buffer is failed.
std::uint8_t* NetBufferWriteAt(NetMessageBuffer* buffer, std::uint32_t count);
const std::uint8_t* NetBufferReadAt(NetMessageBuffer* buffer, std::uint32_t count);
// The end of the readable message: begin + size, never beyond end.
inline const std::uint8_t* NetBufferReadLimit(const NetMessageBuffer* buffer) {
  const std::uint32_t capacity = NetBufferCapacity(buffer);
  return buffer->begin + (buffer->size < capacity ? buffer->size : capacity);
}
