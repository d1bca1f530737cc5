// Gates ("degatA1"): two leaves (parts 0 and 1) that slide apart when a vehicle of the
// gate's own team comes near, stay open while one is near and close again
// obj_gate.stay_open ms after the last has gone. A gate whose power station (the
// nearest "pwswbAC1" of its colour) falls opens for good. The motion is run by gate
// movers: a pool of world objects of type 6, each bound to one gate while it moves.
// A mover's drawable record is the gate complex itself, so a mover never enters the
// list of objects in play (whose draw chain would take over the complex's link word).
#pragma once

#include <cstdint>

#include "common/result.h"
#include "game/world/complexes/complex_kinds.h"
#include "game/world/game_object.h"
#include "interface/complex_head.h"

struct TriggerZone;

// State flags of a gate complex.
inline constexpr std::uint8_t kGateReleased = 0x02;  // its power was lost or it was destroyed
inline constexpr std::uint8_t kGateDestroyed = kComplexDestroyed;

inline constexpr std::uint32_t kObjectGateMover = 6;
// Trigger-zone flags a gate asks of a vehicle: every test.
inline constexpr std::uint8_t kGateZoneRequired = 0x05;

// A gate's own copy of its part records (at least four: the two leaves come first),
// the closed z of the two leaves, and its trigger zone.
struct GateRecord {
  ModelPart* parts = nullptr;
  int partCount = 0;
  float closedZ[2] = {0.0f, 0.0f};
  TriggerZone* zone = nullptr;
};
inline GateRecord* GateRecordOf(const Complex* gate) { return static_cast<GateRecord*>(gate->zone); }

class GateMover : public GameObject {
 public:
  GateMover() { type = kObjectGateMover; }
  // A mover deleted while bound lets go of its gate.
  ~GateMover() override;
  // The gate complex (a blank record while unbound).
  ModelInstance* GetInstance() override;
  // The gate's placement matrix.
  Mat34* GetMatrix() override;
  // Unbinds from the gate, then back to the idle list.
  void RemoveFromPlay() override;
  // Returns to the pool when shut and unwanted, when the gate is destroyed, or when a
  // released gate has opened fully.
  void TickUpdate() override;
  // Moves the leaves towards open while wanted, else towards shut; the move sound when
  // the leaves start from shut or open.
  void FrameUpdate() override;

  Complex* gate = nullptr;
  std::int32_t closeTime = 0;  // game ms; the gate wants to be open while the time is below it
  float opening = 0.0f;        // 0 shut .. 1 open
};

// The pool of the gate movers (object type 6).
class GateMoverManager : public ObjectManager {
 public:
  GateMoverManager() { type = kObjectGateMover; }
};
extern GateMoverManager g_gateMovers;

class GateKind : public ComplexKind {
 public:
  int KindId() const override { return kKindGate; }
  // The base reset and an empty release list.
  void KindReset() override;
  // No gate record yet; the base attach.
  Result KindAttach(Complex* complex) override;
  // Opens the released gates: each takes a mover (or keeps its own) and leaves for the
  // second list without its zone; a gate without an idle mover waits for a later tick.
  void KindTick() override;
  // Frees the gate records of all three lists, then the base reset.
  void KindClear() override;
  std::uint8_t KindCellFlags() const override { return kCellComplex | kCellGate; }
  // Per gate its record, its trigger zone and its power station (0x8007000E without
  // memory); then the grid.
  Result KindStart() override;
  // Code above 2 names the part whose walls fall; the gate is released, marked and
  // scored once, and loses its zone.
  void ComplexDestroyed(Complex* complex, int code, int destroyerColour) override;
  bool KindRemovedWithoutOwner() const override { return true; }
  int ComplexScoreValue(const Complex*) const override;

  // Every gate of the first list whose power station exists and is destroyed goes to
  // the head of the release list, released.
  void GateKindPowerLost();

  Complex* released = nullptr;  // the release list, through the gates' next-of-kind links
};

// The gate kind.
GateKind* Gates();

// A vehicle stands in the gate's zone: binds a mover (or keeps the bound one open)
// when the vehicle is of the gate's team. True when the gate is (kept) opening.
bool GateZoneEnter(Complex* gate, GameObject* object, std::uint8_t flags);

// The pool of obj_gate.max_active movers, at the end of the manager list: 0, or
// 0x8007000E with the pool empty.
Result BuildGateMoverPool();
