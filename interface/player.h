// The players' records as both the game and the screen modules read them: the
// participant of a colour, the team record, the player object with its split-screen
// view. The screen module reads these fields directly (the HUD, the map screen and
// the tally); the game derives its player classes from these and keeps the fields in
// this order. Virtual operations of the players are called only by the game.
#pragma once

#include <cstdint>

struct View;
class Player;
struct TeamList;
class Camera;

inline constexpr int kMaxParticipants = 16;
inline constexpr int kMaxTeams = 16;

// Counts of vehicles left, one byte per kind in this order.
enum VehicleCountIndex : int {
  kCountHeli = 0,
  kCountJet = 1,
  kCountPtBoat = 2,
  kCountTank = 3,
  kCountJeep = 4,
  kCountAsv = 5,
  kVehicleCountKinds = 6,
};

// The record of one colour of the game, with the per-participant switches that the
// console commands set and the vehicles read.
struct Participant {
  char name[4] = {'?', '?', '?', '?'};  // not zero-terminated; "????" marks a free record
  std::uint8_t colour = 16;        // 16: none
  std::uint8_t vehiclesLeft[kVehicleCountKinds] = {};  // heli, jet, PT boat, tank, jeep, ASV
  std::uint8_t chosenKind = 0;     // the vehicle kind (13..18) the player has highlighted
  TeamList* team = nullptr;        // its team record, null when none
  Player* controller = nullptr;    // null when nobody at this machine controls it
  std::uint8_t godMode = 0;        // nonzero: no damage, no fuel use, no drowning
  std::uint8_t jetControl = 0;     // 0 pro, 1 easy
  std::uint8_t heliControl = 1;    // 1 classic, 3 airplane
  std::uint8_t turretCentring = 0; // 0 on, 1 off
};

// True when the participant record is free (its name is the placeholder "????").
inline bool ParticipantIsFree(const Participant& p) {
  return p.name[0] == '?' && p.name[1] == '?' && p.name[2] == '?' && p.name[3] == '?';
}

// A team of the game: its number (also its team colour index), its members in list
// order and the teams whose flags it has captured, in capture order.
struct TeamList {
  std::uint8_t team = 16;
  std::uint8_t memberCount = 0;               // members[0 .. memberCount - 1]
  std::uint8_t capturedCount = 0;             // captured[0 .. capturedCount - 1]
  std::uint8_t captured[kMaxTeams] = {16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16};
  Participant* members[kMaxParticipants] = {};
};

// A player object: a human at this machine or the computer opponent.
class Player {
 public:
  virtual ~Player() = default;
  // Takes the player into the current game; its state afterwards tells how it went
  // (9 and above: it failed). Without a game nothing changes.
  virtual void JoinGame();
  // Nonzero for a human player, 0 for the computer player.
  virtual int IsHuman() const { return 1; }

  Participant* participant = nullptr;
  std::int32_t state = 0;          // 0..9; 3 is choosing a vehicle
  std::uint32_t vehicle = 0;       // ObjectHandle of its current vehicle, 0 none
  std::int32_t vehicleKind = 0;    // the current vehicle's object type 13..18
  Camera* camera = nullptr;        // may be null
  std::int32_t cameraMode = 2;     // 1 sky, 2 chase, 3 inside
  std::uint8_t hud = 1;            // the HUD is drawn while nonzero
  std::uint8_t colour = 255;       // asked for at creation: 0..19, 255 none
  std::uint8_t team = 16;          // asked for at creation: 0..3, 16 none
};

// A human player at this machine in one split-screen slot; it keeps the handle of its
// view. Deleting it frees its slot.
class LocalPlayer : public Player {
 public:
  LocalPlayer() = default;
  explicit LocalPlayer(int slotIndex) : slot(slotIndex) {}
  ~LocalPlayer() override;

  // Camera mode 1 sky, 2 chase, 3 inside.
  virtual void LocalPlayerSetCameraMode(int mode) { cameraMode = mode; }
  // A fire button pressed or released; weapon 0..3, -1 the selected weapon.
  virtual void LocalPlayerSetFire(int pressed, int weapon) {
    (void)pressed;
    (void)weapon;
  }
  // Chooses a vehicle kind 13..18 while the player chooses one (state 3).
  virtual void LocalPlayerChooseVehicle(int kind) { (void)kind; }

  View* view = nullptr;
  std::int32_t slot = -1;
};
