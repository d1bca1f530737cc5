// The tick queue (received tick and world-record messages waiting for the game time
// they carry) and the resend queue (messages repeated a fixed number of times).
#pragma once

#include <cstdint>

class NetGameSession;
class NetMessageBuffer;

// Copies the received message (its `size` bytes) into a new entry, ordered by time,
// then type; among equal time and type the newest comes first. False when out of
// memory or the message is too short to carry a time.
bool TickQueueInsert(NetGameSession* session, const NetMessageBuffer* message, std::int32_t time);
// Applies and frees every entry whose time is at most `tickTime`.
void TickQueueApply(NetGameSession* session, std::int32_t tickTime);
// Frees every entry.
void TickQueueClear(NetGameSession* session);

// Queues a copy of the built bytes (begin to cursor) for `count` sends to `target`,
// `interval` ms of game time apart, the first at the next frame.
bool NetQueueResend(NetGameSession* session, const NetMessageBuffer* buffer, std::uint32_t target, int count,
                    std::uint32_t interval);
// One step of the resend queue, once per frame.
void ResendQueueStep(NetGameSession* session);
void ResendQueueClear(NetGameSession* session);
