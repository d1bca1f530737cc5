// The station kinds: fuel, ammunition, power and radar complexes. Each kind sorts its
// complexes into three subtypes by name (0 the plant, 1 the depot, 2 the pad), links
// every complex to the nearest complex of the subtype below it of the same owner colour
// (its supplier) and brings a complex's dependants down with it. Fuel and ammunition
// pads carry a trigger zone in which vehicles refuel or rearm with a ding; the radar
// kind turns one shared dish per subtype and gives its team radar cover; the fall of a
// power station releases the gates it fed (gate_kind.h).
#pragma once

#include <cstdint>

#include "common/math/math_types.h"
#include "common/result.h"
#include "game/world/complexes/complex_kinds.h"
#include "interface/complex_head.h"
#include "interface/world_settings.h"

class GameObject;
struct TriggerZone;

// Trigger-zone flags a pad asks of a vehicle: tested every time and standing still.
inline constexpr std::uint8_t kStationZoneRequired = 0x24;
// State flag of a destroyed radar: it shows its first complex's parts, which do not turn.
inline constexpr std::uint8_t kRadarDishStopped = 0x02;
// The state flag bits that hold a station's subtype.
inline constexpr std::uint8_t kStationSubtypeMask = 0xC0;

// The subtype a station stored at game start (state flag bits 6 and 7).
inline int StationStoredSubtype(const Complex* complex) { return ComplexLevel(complex->flags); }
// The trigger zone of a station (null: none).
inline TriggerZone* StationZone(const Complex* complex) { return static_cast<TriggerZone*>(complex->zone); }

class StationKind : public ComplexKind {
 public:
  // The score key of section "score" for subtypes 0 ("_t"), 1 ("_s") and 2 ("_p").
  using ScoreKey = std::uint8_t WorldFields_score::*;
  StationKind(int id, ScoreKey t, ScoreKey s, ScoreKey p) : id_(id), keys_{t, s, p} {}

  int KindId() const override { return id_; }
  // Removes the trigger zone of every complex of both lists, then the base reset.
  void KindClear() override;
  // Cover radius; subtypes (an unknown name stops the start with "ERROR: Internal program
  // error" and 0x80004005); suppliers and pad zones (0x8007000E without memory); then
  // the complexes into the grid.
  Result KindStart() override;
  // Scores the destroyer once, brings down every complex this one supplies (code 2),
  // and at the outermost call moves the fallen to the second list; the power kind then
  // tells the gates.
  void ComplexDestroyed(Complex* complex, int code, int destroyerColour) override;
  bool KindRemovedWithoutOwner() const override { return true; }
  int ComplexScoreValue(const Complex* complex) const override;

  // 0, 1 or 2 by the complex's name, -1 for a name the kind does not know.
  virtual int StationSubtype(const Complex* complex) const = 0;
  // An object stands in the complex's trigger zone: 1.
  virtual int StationZoneEnter(Complex* complex, GameObject* object, std::uint8_t flags);
  // The world box of the complex's trigger zone: true and *box, or false for none.
  virtual bool StationZoneBox(Complex* complex, ModelBox* box) const;
  // The nearest other complex of the kind with the complex's owner colour and subtype
  // s - 1 (none for s below 1), by 3D distance between positions.
  virtual Complex* StationSupplier(const Complex* complex, int subtype) const;

  std::uint16_t zoneCount = 0;  // trigger zones the kind made
  std::int32_t nesting = 0;     // depth of ComplexDestroyed calls

 protected:
  // The pad box of the kind (in the complex's frame) turned into a world box by the
  // complex's matrix: the box spanned by four of its corners.
  static ModelBox PadWorldBox(Complex* complex, const float min[3], const float max[3]);
  // Removes and forgets the complex's trigger zone.
  static void DropZone(Complex* complex);

 private:
  int id_;
  ScoreKey keys_[3];
};

class FuelKind : public StationKind {
 public:
  FuelKind();
  // A "fustaSC1" shows its third building destroyed (when it has one).
  Result KindAttach(Complex* complex) override;
  int StationSubtype(const Complex* complex) const override;
  // Refuels a vehicle; a ding when it was not full, at most every fuel.ding_time.
  int StationZoneEnter(Complex* complex, GameObject* object, std::uint8_t flags) override;
  bool StationZoneBox(Complex* complex, ModelBox* box) const override;
};

class AmmoKind : public StationKind {
 public:
  AmmoKind();
  // An "amstaSC" shows its eighth building destroyed (when it has one).
  Result KindAttach(Complex* complex) override;
  int StationSubtype(const Complex* complex) const override;
  // Rearms a vehicle every ammo.box_time, and hands out its share of the map's extra
  // mines when there is nothing else to give.
  int StationZoneEnter(Complex* complex, GameObject* object, std::uint8_t flags) override;
  bool StationZoneBox(Complex* complex, ModelBox* box) const override;
};

class PowerKind : public StationKind {
 public:
  PowerKind();
  int StationSubtype(const Complex* complex) const override;
};

class RadarKind : public StationKind {
 public:
  RadarKind();
  int StationSubtype(const Complex* complex) const override;
  // Frees the part copies and forgets the dishes, then the station clear.
  void KindClear() override;
  // The station start, then one part copy per subtype that every radar of the subtype
  // shows (0x8007000E without memory).
  Result KindStart() override;
  // Turns the dishes by the step; at each full turn the destroyed radars of the group
  // go back to the still parts.
  void DishesUpdate();

  struct Group {
    ModelPart* copy = nullptr;     // the parts every radar of the group shows
    ModelPart* kept = nullptr;     // the first complex's own parts, which do not turn
    ModelPart* dish = nullptr;     // the copy's last part
    int parts = 0;                 // records in the copy
    float angle = 0.0f;            // radians
    const Complex* handled = nullptr;  // the second list once all of it is stopped
  };
  Group groups[3];

 private:
  void FreeGroups();
};

// The station kind of the id (13..16), else null.
StationKind* StationKindById(int id);

// The complex's kind as a station kind, else null.
StationKind* StationKindOf(const Complex* complex);

// The radar dishes turn, once per game step (the game session).
void RadarDishesUpdate();
// The radar cover radius: the loaded map's while its stations have started, else the
// database's map.radar_radius; and its square.
float RadarCoverRadius();
float RadarCoverRadiusSq();
