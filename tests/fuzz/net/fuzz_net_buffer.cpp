// Every reader of the message buffer over arbitrary bytes in an arbitrary order. The
// first input byte says how many of the following bytes choose the reads; the rest
// is the message. Nothing may be read outside the message (the private copy has
// exactly its length, so an over-read is caught), the cursor stays inside it, and
// after the first failure every read answers 0 and moves nothing.
#include <cstdint>
#include <cstring>
#include <vector>

#include "game/net/transport/net_buffer.h"
#include "game/net/transport/net_packers.h"

namespace {

bool Zero3(const Vec3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

// Runs the reader `op` names; true when it answered 0.
bool Read(NetMessageBuffer* b, std::uint8_t op, NetCursorState* saved) {
  const std::uint8_t arg = std::uint8_t(op >> 5);
  switch (op % 26) {
    case 0: return NetReadU8(b) == 0;
    case 1: return NetReadU16(b) == 0;
    case 2: return NetReadU24(b) == 0;
    case 3: return NetReadU32(b) == 0;
    case 4: return NetReadF32(b) == 0.0f;
    case 5: {
      std::uint8_t out[8];
      std::memset(out, 0xAA, sizeof out);
      NetReadBytes(b, out, arg + 1u);
      for (unsigned i = 0; i <= arg; ++i)
        if (out[i]) return false;
      return true;
    }
    case 6: {
      const std::uint8_t* before = b->cursor;
      const char* text = UnpackString(b);
      if (!NetBufferFailed(b)) {
        // A text handed out starts at the cursor and ends inside the message.
        const auto* p = reinterpret_cast<const std::uint8_t*>(text);
        if (p != before || b->cursor != p + std::strlen(text) + 1) __builtin_trap();
      }
      return *text == 0;
    }
    case 7: return UnpackBit(b) == 0;
    case 8: return UnpackBits(b, std::uint8_t(arg * 5)) == 0;
    case 9: {
      Quaternion q{1, 1, 1, 1};
      UnpackQuaternion(b, &q);
      return q.w == 0.0f && q.x == 0.0f && q.y == 0.0f && q.z == 0.0f;
    }
    case 10: {
      Vec3 v{1, 1, 1};
      UnpackPosition(b, &v);
      return Zero3(v);
    }
    case 11: {
      Vec3 v{1, 1, 1};
      UnpackPositionXZ(b, &v);
      if (v.y != 1.0f) __builtin_trap();
      return v.x == 0.0f && v.z == 0.0f;
    }
    case 12: {
      Vec3 v{1, 1, 1};
      UnpackVector(b, &v);
      return Zero3(v);
    }
    case 13: return UnpackRange8(b) == 0;
    case 14: return UnpackRange16(b) == 0;
    case 15: return UnpackRange24(b) == 0;
    case 16: {
      float x = 1, y = 1;
      UnpackAnglePair12(b, &x, &y);
      return x == 0.0f && y == 0.0f;
    }
    case 17: {
      float x = 1, y = 1;
      UnpackPitchHeading16(b, &x, &y);
      return x == 0.0f && y == 0.0f;
    }
    case 18: {
      float x = 1, y = 1, z = 1;
      UnpackAngles24(b, &x, &y, &z);
      return x == 0.0f && y == 0.0f && z == 0.0f;
    }
    case 19: {
      float x = 1, y = 1, z = 1;
      UnpackAngles32(b, &x, &y, &z);
      return x == 0.0f && y == 0.0f && z == 0.0f;
    }
    case 20:
    case 21: {
      Mat34 m = kMat34Identity;
      if (op % 26 == 20)
        UnpackFrame24(b, &m);
      else
        UnpackFrame32(b, &m);
      for (float f : m.m)
        if (f != 0.0f) return false;
      return true;
    }
    case 22: {
      Vec3 v{1, 1, 1};
      UnpackDirection16(b, &v);
      return Zero3(v);
    }
    case 23: NetBufferSaveCursor(b, saved); return true;
    case 24: NetBufferRestoreCursor(b, *saved); return true;
    default: {
      // A run of single bits, as the flag blocks of a record read them.
      bool zero = true;
      for (unsigned i = 0; i <= arg; ++i) zero = UnpackBit(b) == 0 && zero;
      return zero;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::size_t opCount = data[0];
  if (opCount > size - 1) opCount = size - 1;
  const std::uint8_t* ops = data + 1;
  std::vector<std::uint8_t> message(data + 1 + opCount, data + size);

  NetMessageBuffer b;
  NetBufferAttach(&b, message.data(), std::uint32_t(message.size()));
  NetCursorState saved;
  NetBufferSaveCursor(&b, &saved);
  for (std::size_t i = 0; i < opCount; ++i) {
    const bool failedBefore = NetBufferFailed(&b);
    std::uint8_t* cursorBefore = b.cursor;
    const bool zero = Read(&b, ops[i], &saved);
    if (b.cursor < b.begin || b.cursor > NetBufferReadLimit(&b)) __builtin_trap();
    if (failedBefore && (!zero || b.cursor != cursorBefore || !NetBufferFailed(&b))) __builtin_trap();
  }
  return 0;
}
