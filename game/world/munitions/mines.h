// Mines (object type 10): laid by ASVs on the ground behind them. A new mine blinks
// while it arms; armed, it sleeps in a trigger zone (still drawn, not ticked) until a
// vehicle simulated on this machine comes within its activation radius or a blow
// stronger than its armour hits it; then a short fuse burns and the blast grows ring
// by ring over several ticks, damaging everything around it, other mines included.
//
// In a network game a mine is named by its 16-bit id: the owner colour in bits 11 and
// up, this machine's running number (1..2047) below. The laying machine sends the
// mine's start entry every tick while it arms, the machine that sets it off sends the
// trigger entry every tick of the fuse, and a late joiner gets the armed mines in the
// catch-up (the snapshot records).
#pragma once

#include <cstdint>

#include "common/math/math_types.h"
#include "common/result.h"
#include "interface/game_object.h"
#include "interface/model.h"

class NetMessageBuffer;
struct TriggerZone;

inline constexpr std::uint32_t kObjectMine = 10;
inline constexpr int kMinePoolSize = 128;
// The running number has the 11 bits below the owner colour.
inline constexpr int kMineNumberBits = 11;
inline constexpr std::uint16_t kMineNumberMask = 0x07FF;
// The zone flags a mine asks for: a moving vehicle tested by its own machine.
inline constexpr std::uint8_t kMineZoneFlags = 0x55;
// Notify code sent to the layer when its mine blows.
inline constexpr int kNotifyMineBlown = 4;
// The bytes of a start entry behind its bit, as the catch-up carries them.
inline constexpr int kMineRecordBytes = 6;

// Mine states (the base's state byte); from kMineExploding on, state - 4 is the
// blast ring last applied.
enum MineState : std::uint8_t {
  kMineArming = 0,
  kMineArmed = 1,
  kMineSetOff = 2,
  kMineFuse = 3,
  kMineExploding = 4,
};

class Mine : public GameObject {
 public:
  explicit Mine(int index);
  // Takes its trigger zone along when the zone list still holds it.
  ~Mine() override;
  ModelInstance* GetInstance() override { return instance.instance(); }
  Mat34* GetMatrix() override;
  void RemoveFromPlay() override;
  void TickUpdate() override;
  void FrameUpdate() override;
  // A trigger entry: the remaining fuse, less the time the entry travelled.
  void ReadState(NetMessageBuffer* buffer, int recordTime) override;
  int TakeDamage(int amount, int extra, GameObject* attacker) override;
  // The machine of the id's colour is this one.
  int IsLocal() override;
  // Appends the start entry (bit 0, id, x, z) to the outgoing tick message.
  virtual void WriteStartEntry();

  // Into play for the owner at the point with the id (0: a new one of this machine).
  Mine* Start(GameObject* owner, const Vec3& point, std::uint16_t id);
  // Lays the mine on the ground at the point: the ground's slope, the model's bottom
  // on the ground.
  void PlaceOnGround(const Vec3& point);
  // The look: 0 or 1, the part index of the model handle.
  void SetLook(int look);
  int Look() const { return ModelPartOf(instance.parts[0].model); }
  Vec3 Position() const { return {instance.parts[0].pos[0], instance.parts[0].pos[1], instance.parts[0].pos[2]}; }
  void WriteTriggerEntry();
  void RemoveZone();

  std::uint16_t mineId = 0;
  ModelInstanceOf<1> instance{};
  std::int16_t timer = 0;       // arming countdown in state 0, the fuse in state 3 (ms)
  std::int16_t blinkTimer = 0;  // ms to the next blink in state 0
  TriggerZone* zone = nullptr;
  ObjectHandle owner = 0;
};

// The mines' manager: the pool of 128 and the tick records of type 10.
class MineManager : public ObjectManager {
 public:
  MineManager() { type = kObjectMine; }
  // u8 n entries, each a bit (0 start, 1 trigger) and its fields.
  void ReadRecords(NetMessageBuffer* buffer, int recordTime) override;
};
extern MineManager g_mines;

// The catch-up record of a mine in play.
struct MineSnapshotRecord {
  std::uint16_t id;
  float x, z;
};

// Builds the 128 mines into the manager (null: the program's own), lists it, makes it
// the manager the blasts and casts walk and sets the running number to 1. 0, or out of
// memory with the pool empty.
Result BuildMinePool(ObjectManager* manager);
// The first idle mine started for the owner at the point with a new id; null when
// none is idle.
Mine* LayMine(ObjectManager* manager, GameObject* owner, const Vec3& point);
// The mine in play with the id (active ones, then dormant ones), or null.
Mine* MineFindById(std::uint16_t id);
// A new array of a record per mine in play (the caller deletes it with delete[]);
// null with count 0 when none is in play or memory is short.
MineSnapshotRecord* MineSnapshot(ObjectManager* manager, std::uint16_t* count);
// Appends the record's id, x and z as a start entry's last 6 bytes: 6.
int MineRecordWrite(NetMessageBuffer* buffer, const MineSnapshotRecord& record);
// Reads one start entry's id, x and z and starts the mine (or moves it to the point
// when it is in play already). In a tick message the entry counts only from the
// machine that simulates the id's colour; another sender's fails the buffer.
void StartNetworkMine(ObjectManager* manager, NetMessageBuffer* buffer);

// The wire form of a coordinate: trunc(65535 / (cell size x 256) x c), held to
// 0..65535; and back. Without a map the cell size counts as 1.
std::uint16_t MineCoordinatePack(float c);
float MineCoordinateUnpack(std::uint16_t q);
// The trigger-zone callback: 1 when the object lies inside the activation sphere
// (and then an armed mine is set off by a vehicle this machine simulates), else 0.
int MineZoneCallback(void* mine, void* object, std::uint8_t flags);
// The running number the next mine laid here gets (1..2047).
std::uint16_t MineRunningNumber();
