/*
 * Holds copies of received messages until the simulation reaches the game time they carry, and
 * repeats chosen outgoing messages at intervals of game time. TickQueueInsert copies a message
 * into an entry sorted by time; TickQueueApply takes due entries from the head and hands them by
 * type byte to TickStreamApply or WorldRecordsApply. The resend list works apart from this:
 * NetQueueResend fills it and ResendQueueStep sends from it. An entry owns its byte array, so
 * unlinking, freeing the bytes and deleting the entry belong together.
 */
#include "game/net/game/tick_queue.h"

#include <cstring>
#include <new>

#include "game/core/data/db_schema.h"
#include "game/net/game/net_game_session.h"
#include "game/net/game/net_trace.h"
#include "game/net/game/tick_records.h"
#include "game/net/transport/net_buffer.h"
#include "game/net/transport/net_transport.h"

namespace {
constexpr std::int16_t kReadOffset = 5;  // behind the type byte and the u32 game time
// Entries waiting at the most: a machine that sends messages for times far ahead must
// not grow the queue without end.
constexpr std::size_t kMaxQueued = 4096;
}

bool TickQueueInsert(NetGameSession* s, const NetMessageBuffer* m, std::int32_t time) {
  // The stated size is cut to the buffer's capacity so that the copy stays inside it. 0xFFFE is
  // the largest size whose size + 1 still fits the 16-bit length.
  const std::uint32_t size = m->size < NetBufferCapacity(m) ? m->size : NetBufferCapacity(m);
  if (size < std::uint32_t(kReadOffset) || size > 0xFFFE) return false;
  if (s->tickQueue.Count() >= kMaxQueued) {
    NetBadRecord("tick queue full", m->begin[0], m->sender);
    return false;
  }
  auto* e = new (std::nothrow) TickQueueEntry;
  if (!e) return false;
  e->data = new (std::nothrow) std::uint8_t[size + 1];
  if (!e->data) {
    delete e;
    return false;
  }
  std::memcpy(e->data, m->begin, size);
  // Both record readers take type 0 as the end of the stream, so this byte ends a message that has
  // no end mark.
  e->data[size] = 0;
  e->length = std::uint16_t(size + 1);
  e->readOffset = kReadOffset;
  e->time = time;
  e->sender = m->sender;
  // By time, then by type; the newest of equal time and type first.
  s->tickQueue.InsertOrdered(&e->link, [](ListNode* existing, ListNode* node) {
    const TickQueueEntry* q = existing->Owner<TickQueueEntry>();
    const TickQueueEntry* n = node->Owner<TickQueueEntry>();
    // Types compare as signed bytes: at equal time 0x80 and above sort before the small types.
    return q->time > n->time || (q->time == n->time && std::int8_t(q->data[0]) >= std::int8_t(n->data[0]));
  });
  return true;
}

void TickQueueApply(NetGameSession* s, std::int32_t tickTime) {
  while (TickQueueEntry* e = s->tickQueue.FirstOwner<TickQueueEntry>()) {
    // The list is sorted by time, so the first later entry ends the pass; an entry whose time is
    // already past is still applied.
    if (e->time > tickTime) break;
    ListNodeUnlink(&e->link);
    NetMessageBuffer b;
    NetBufferAttach(&b, e->data, e->length);
    b.sender = e->sender;
    b.cursor = b.begin + e->readOffset;
    const std::uint8_t type = e->data[0];
    if (type == kNetMsgClientTick || type == kNetMsgHostTick || type == kNetMsgHostTickPaced) {
      // The trace hashes just the bytes before the point where the stream stopped, not a refused
      // rest.
      const std::size_t accepted = TickStreamApply(s, &b, e->time);
      NetTraceAcceptedTick(e->sender, std::uint32_t(e->time), e->data + e->readOffset, accepted);
    } else {
      WorldRecordsApply(s, &b, type, e->time);
    }
    delete[] e->data;
    delete e;
  }
}

void TickQueueClear(NetGameSession* s) {
  while (TickQueueEntry* e = s->tickQueue.FirstOwner<TickQueueEntry>()) {
    ListNodeUnlink(&e->link);
    delete[] e->data;
    delete e;
  }
}

bool NetQueueResend(NetGameSession* s, const NetMessageBuffer* buffer, std::uint32_t target, int count,
                    std::uint32_t interval) {
  const std::uint32_t size = NetBufferLength(buffer);
  if (size == 0 || count < 1) return false;
  auto* e = new (std::nothrow) ResendEntry;
  if (!e) return false;
  e->data = new (std::nothrow) std::uint8_t[size + 4];
  if (!e->data) {
    delete e;
    return false;
  }
  std::memcpy(e->data, buffer->begin, size);
  e->size = size;
  e->receiver = target;
  e->retriesLeft = count;
  // Due at the next step. With count 3 and interval 500, a first step at 1000 sends at 1000, 1500
  // and 2000, and the last send frees the entry.
  e->nextSendTime = 0;
  e->interval = interval;
  s->resendQueue.AddTail(&e->link);
  return true;
}

void ResendQueueStep(NetGameSession* s) {
  const std::uint32_t now = g_worldSettings.gameTimeMs;
  for (ListNode* n = s->resendQueue.first(); n->next;) {
    ListNode* next = n->next;
    ResendEntry* e = n->Owner<ResendEntry>();
    if (std::int32_t(now - e->nextSendTime) >= 0) {
      if (e->retriesLeft > 0) {
        NetMessageBuffer b;
        NetBufferAttach(&b, e->data, e->size + 4);
        b.cursor = b.begin + e->size;
        NetSend(&b, e->receiver, 0);
        e->nextSendTime = now + e->interval;
        e->retriesLeft -= 1;
      }
      if (e->retriesLeft < 1) {
        ListNodeUnlink(&e->link);
        delete[] e->data;
        delete e;
      }
    }
    n = next;
  }
}

void ResendQueueClear(NetGameSession* s) {
  while (ResendEntry* e = s->resendQueue.FirstOwner<ResendEntry>()) {
    ListNodeUnlink(&e->link);
    delete[] e->data;
    delete e;
  }
}
