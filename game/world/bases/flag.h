// Team flags (object type 20, one per team, pool slot = team number). A flag is out of
// play while hidden in one of its team's flag towers; it comes out when that tower
// falls, and a jeep or PT boat that touches it carries it on its body. Dropped, it
// falls to the ground, floats on water and drifts back toward the last dry place it
// lay on; lying inside a participant's bunker box it is captured by that team (or
// returned to its own) and goes back into hiding. In a network game the machine of
// its carrier colour simulates it (the host when the colour is 16).
#pragma once

#include <cstdint>

#include "common/math/math_types.h"
#include "common/result.h"
#include "interface/game_object.h"
#include "interface/model.h"
#include "interface/vehicle.h"

class NetMessageBuffer;

inline constexpr int kFlagWaveFrames = 3;
// The state byte a placement or a drop sets: that many ticks send a record.
inline constexpr std::uint8_t kFlagForcedSends = 4;
// Network timing (game ms): a loose flag is sent at least this often; a flag whose
// machine has sent nothing for the takeover time is simulated by the host; a flag that
// left the field is announced for the notice time.
inline constexpr std::int32_t kFlagSendIntervalMs = 5000;
inline constexpr std::int32_t kFlagTakeoverMs = 20000;
inline constexpr std::int32_t kFlagLeftPlayNoticeMs = 2000;
// A record's c byte at and above this: the flag left the field; c - 0x80 is its colour.
inline constexpr std::uint8_t kFlagLeftField = 0x80;
// Network events of the flags: exposed at a fallen tower, taken by a vehicle.
inline constexpr int kEventFlagExposed = 0;
inline constexpr int kEventFlagTaken = 1;

class Flag : public GameObject {
 public:
  Flag(int team, int poolIndex);
  ModelInstance* GetInstance() override { return instance.instance(); }
  Mat34* GetMatrix() override { return reinterpret_cast<Mat34*>(instance.parts[0].rot); }
  // Out of play; the next send time then marks the end of the left-play notice.
  void RemoveFromPlay() override;
  void TickUpdate() override;
  void FrameUpdate() override;
  // One record of the flag from the machine that simulates it: a refused c byte or a
  // truncated position changes nothing.
  // The sender must play the colour the record names (the host for 16), else the
  // message is refused; a record of a flag that a vehicle carries here comes from
  // before the pickup unless the carrier's machine sent it: it is skipped.
  void ReadState(NetMessageBuffer* buffer, int tick) override;
  int IsLocal() override;
  // The machine of the carrier colour (the host's for 16), not that of the team's.
  std::uint32_t OwnerMachine() override;

  int Team() const { return instance.team; }
  int WaveFrame() const { return ModelPartOf(instance.parts[0].model); }
  Vec3 Position() const { return {instance.parts[0].pos[0], instance.parts[0].pos[1], instance.parts[0].pos[2]}; }
  void SetPosition(const Vec3& p);
  // The ground level under the flag (plus its bottom offset), the last dry position
  // when that is above 0, and the time of the next check.
  void GroundCheck();

  ModelInstanceOf<1> instance{};
  Vec3 lastDry{};
  float groundLevel = 0.0f;
  std::int32_t nextGroundCheck = 0;
  std::int32_t nextWaveTime = 0;
  std::int32_t dropLockEnd = 0;
  std::int32_t lastHeard = 0;
  ObjectHandle dropper = 0;
  Vehicle* carrier = nullptr;
  const float* carryOffset = nullptr;  // the carrier class's flag point, body frame
  std::uint8_t carrierColour = kNoColour;
  std::int32_t nextSendTime = 0;

 private:
  void TouchTest();
  void Send();
};

// How far the flag model's lowest point lies below a flag's origin (measured by every
// flag constructor); also the height at which a flag floats on water.
float FlagBottomOffset();

class FlagManager : public ObjectManager {
 public:
  FlagManager() { type = kObjectFlag; }
  // The records of the flags by pool index; the sender is checked by each flag's
  // ReadState, since the host exposes and takes over flags another machine may
  // still simulate here, and a capturer tells of a flag the host may simulate by now.
  void ReadRecords(NetMessageBuffer* buffer, int tick) override;
  // The active flags' ticks, then (in a network game) the left-play notices of the
  // flags out of play that are simulated here.
  void TickAll() override;
};
extern FlagManager g_flags;

// Builds one flag per team of the current game (none in the jet modes): 0, or
// 0x8007000E with the pool empty when a flag cannot be made.
Result BuildFlags();
// The flag of a team number (pool slot), or null.
Flag* FlagOfTeam(int team);
// Puts a flag that is out of play on the field at the point (on the terrain there):
// 1, or 0 when it is already on the field.
int FlagPlaceInPlay(Flag* flag, const Vec3& point);
// The flag whose team byte is `team`, put on the field at the point unless it is
// there already; null when no flag has that team.
Flag* FlagPlaceForTeam(const Vec3& point, int team);
// What a vehicle's AttachFlag does to the flag it takes aboard: the carrier, its flag
// point in the body frame (null: its origin) and, unless negative, the carrier colour
// (a jeep sets its own, a PT boat keeps the flag's).
void FlagTakeAboard(Flag* flag, Vehicle* carrier, const float* carryOffset, int carrierColour);
// The carrier puts the flag down where it is, upright; the carrier colour stays.
void FlagDrop(Flag* flag);
// A loose flag over `seconds`: falls, floats, drifts toward its last dry position.
void FlagLooseMotion(Flag* flag, float seconds);
// A loose flag inside a participant's bunker box (its top below the box top) is
// captured or returned, and leaves play.
void FlagCheckCapture(Flag* flag);
