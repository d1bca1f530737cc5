// The players' records as both the game and the screen modules read them: the
// participant of a colour, the team record, the player object with its split-screen
// view. The screen module reads these fields directly (the HUD, the map screen and
// the tally); the game derives its player classes from these and keeps the fields in
// this order. Virtual operations of the players are called only by the game.
#pragma once

#include <cstdint>

#include "common/list.h"

struct View;
class Player;
struct TeamList;
class Camera;
class GameObject;
class Vehicle;
struct Joystick;

inline constexpr int kMaxParticipants = 16;
inline constexpr int kMaxTeams = 16;
inline constexpr std::uint8_t kNoTeam = 16;
inline constexpr std::uint8_t kNoMemberByte = 0xFF;

// Counts of vehicles left, one byte per kind in this order (the kind's object type
// less 13).
enum VehicleCountIndex : int {
  kCountHeli = 0,
  kCountJet = 1,
  kCountPtBoat = 2,
  kCountTank = 3,
  kCountJeep = 4,
  kCountAsv = 5,
  kVehicleCountKinds = 6,
};

// The input of one participant as its controller hands it over: the fire buttons
// (two bits per button: bit 2n pressed, bit 2n + 1 changed since the last tick) and
// the four analogue axes.
struct ParticipantInput {
  std::uint32_t fireBits = 0;
  float x = 0.0f;         // steer, roll
  float y = 0.0f;         // pitch, turret
  float throttle = 0.0f;
  float rudder = 0.0f;
};

// Participant flag bits.
inline constexpr std::uint32_t kParticipantNoJeep = 0x01;
inline constexpr std::uint32_t kParticipantNoVehicles = 0x02;

// The record of one colour of the game: who plays it, its input, what it has left,
// its bunker, carrier and vehicles. The game's 16 records never move.
struct Participant {
  // Both list nodes and the team link start unlinked with the record as their owner;
  // destruction takes the record out of every list it is in.
  Participant() { sessionLink.owner = machineLink.owner = teamLink.owner = this; }
  ~Participant() {
    ListNodeUnlink(&teamLink);
    ListNodeUnlink(&machineLink);
    ListNodeUnlink(&sessionLink);
  }
  Participant(const Participant&) = delete;
  Participant& operator=(const Participant&) = delete;

  ListNode sessionLink;                 // free or joined list of the game; owner = this
  char name[5] = {'?', '?', '?', '?', 0};  // 4 letters; "????" until a player joins
  std::uint8_t colour = 16;              // 16: none
  std::uint8_t team = kNoTeam;
  std::uint8_t memberByte = kNoMemberByte;  // local slot of its player at its machine
  std::uint8_t colourEntry = 0;          // palette entry shown for this colour
  Player* player = nullptr;              // its controller at this machine, or null
  std::uint32_t flags = 0;               // kParticipantNoJeep, kParticipantNoVehicles
  std::uint32_t group = 0;               // network group of this colour, 0 without network
  std::uint8_t memberData[16] = {};      // the member machine's identity
  std::uint32_t memberId = 0;            // network id of the member bound now (0 none)
  void* machine = nullptr;               // that member's machine record
  ListNode machineLink;                  // in that machine's participant list; owner = this
  std::int32_t resendTime = 0;           // game ms before which no no-jeep message repeats
  std::uint32_t lastMemberId = 0;        // the last member bound (kept after it leaves)
  std::int32_t inputExpiry = 0;          // game ms after which the input is cleared; 0 none
  ParticipantInput input;
  TeamList* teamRecord = nullptr;
  ListNode teamLink;                     // in the team record's member list; owner = this
  std::uint8_t launchRequest = 0;        // 1: launch the chosen vehicle at the next tick
  std::int32_t chosenKind = 0;           // vehicle kind 13..18 chosen, not launched; 0 none
  float bunkerBox[6] = {};               // the bunker lift's box: minimum x, y, z, maximum x, y, z
  std::uint8_t vehiclesLeft[kVehicleCountKinds] = {};  // heli, jet, PT boat, tank, jeep, ASV
  std::uint8_t bombs = 0;
  std::uint8_t mines = 0;
  std::uint8_t torpedoes = 0;
  std::int32_t highlightedKind = 16;     // kind highlighted in the bunker's vehicle choice
  GameObject* bunker = nullptr;          // null: the colour is not in play
  GameObject* carrier = nullptr;
  Vehicle* currentVehicle = nullptr;     // null while in the bunker
  Vehicle* vehicles[kVehicleCountKinds] = {};
  std::int32_t countsChangeTime = 0;     // game ms of the last change of vehiclesLeft
  std::uint8_t gunMode = 1;              // turret centring: 0 on, 1 off
  std::uint8_t jetEasy = 0;              // 1: the easy jet controls
  std::uint8_t heliScheme = 3;           // 1 classic, 3 airplane-like
  std::uint8_t godMode = 0;              // 1: the side takes no damage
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
  std::uint16_t capturedSet = 0;              // bit n: the flag of team n is captured
  Participant* members[kMaxParticipants] = {};
  ListNode link;                              // in the game's team list; owner = this
  TeamList() { link.owner = this; }
};

// Player state of a controller that is to be deleted by the next update.
inline constexpr std::int32_t kPlayerStateDelete = 8;

// The controller of one participant at this machine: a human (LocalPlayer) or the
// computer opponent. Every player is in the global player list from its construction
// to its destruction.
class Player {
 public:
  Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // The operations in their slot order.
  virtual void SetViewRect(int x0, int y0, int x1, int y1);
  virtual ~Player();
  virtual void JoinGame() = 0;
  virtual void SetParticipant(Participant* participant);
  virtual void JoinFailed(int code);
  virtual void EnterBunker();
  virtual void PlayBunkerSequence(int kind);
  virtual void OnEnterVehicle(std::uint32_t vehicleHandle, int vehicleType) = 0;
  virtual void Update() = 0;
  virtual void TickControl() = 0;
  virtual int Reserved10();
  virtual Joystick* InputDevice();
  virtual int IsPlayedHere() const;
  virtual int IsHuman() const;

  std::int32_t localSlot = -1;                 // local player slot 0..3; -1 none
  char name[5] = {'?', '?', '?', '?', 0};
  std::uint8_t memberByte = 0;                 // its slot as handed to the game on joining
  ListNode listLink;                           // in g_playerList; owner = this
  std::uint32_t id = 0;
  std::int32_t state = 0;                      // controller state; 8 = to be deleted
  std::uint8_t requestedTeam = kNoTeam;        // 16: any
  std::uint8_t requestedColourEntry = 25;      // above 20: any
  Participant* participant = nullptr;
};

// Local player states (Player::state).
enum LocalPlayerState : std::int32_t {
  kLocalIdle = 0,
  kLocalWaitingForGame = 1,   // "Waiting for game to start." in its view
  kLocalJoining = 2,          // the join asked, the answer pending
  kLocalInBunker = 3,         // choosing a vehicle
  kLocalRequesting = 4,       // a kind chosen, asking the game for it
  kLocalLaunching = 5,        // the lift sequence, then the launch
  kLocalDriving = 6,
  kLocalGameOver = 7,         // the result shown, the views released after a delay
  kLocalDelete = kPlayerStateDelete,
  kLocalJoinFailed = 9,       // the reason shown, then deleted
  kLocalNoSlot = 10,          // construction failed: no free slot
  kLocalConstructing = 11,    // construction unfinished (no view)
};

// A human player at this machine in one split-screen slot: its view, its camera, its
// joystick and input record, the vehicle it drives. The screen module reads `camera`
// (no HUD or aiming mark while the camera's state is 2 or its mode 4 or 5),
// `hudShown`, `vehicle` (the object the HUD reads) and `vehicleType` (the aiming mark
// of that kind while the camera's mode is 3 or 6) when it draws the player's view.
// The operations are the game's (game/players/local/).
class LocalPlayer : public Player {
 public:
  // A bare record in a slot: nothing registered, no view (tests and derived stand-ins).
  LocalPlayer() = default;
  explicit LocalPlayer(int slotIndex) { localSlot = slotIndex; }
  // The construction of a player of this machine: slot (negative: the first free
  // one), the colour entry and team asked for, the computer player's flag. It ends in
  // state 10 without a free slot, 11 without a view, else 1 with its view laid out.
  LocalPlayer(int slot, int colourEntry, int team, bool isComputer);
  ~LocalPlayer() override;

  void SetViewRect(int x0, int y0, int x1, int y1) override;
  void JoinGame() override;
  void SetParticipant(Participant* p) override;
  void JoinFailed(int code) override;
  void EnterBunker() override;
  void PlayBunkerSequence(int kind) override;
  void OnEnterVehicle(std::uint32_t vehicleHandle, int vehicleType) override;
  void Update() override;
  void TickControl() override;
  Joystick* InputDevice() override;
  int IsPlayedHere() const override { return 1; }
  int IsHuman() const override { return 1; }

  // Camera mode 1 sky, 2 chase, 3 inside; taken only while the driven vehicle exists.
  virtual void LocalPlayerSetCameraMode(int mode);
  // A fire button 0..3 pressed (1) or released (0); -1 the selected weapon.
  virtual void LocalPlayerSetFire(int pressed, int button);
  // Chooses a vehicle kind 13..18 in the bunker (state 3): 1 when taken.
  virtual int LocalPlayerChooseVehicle(int kind);

  View* view = nullptr;               // its split-screen view; null for the computer player
  Camera* camera = nullptr;           // a stage camera in the bunker, a chase camera driving
  Joystick* joystick = nullptr;       // the joystick record of its slot
  std::uint8_t weapon = 0;            // selected weapon, 0 the first
  ParticipantInput input;             // its own input record, the joystick's axes bound to it
  // Fire buttons (bit n: button n) pressed since the last tick, and those of them let go
  // again before it: a tap shorter than a tick is held until a tick has seen it.
  std::uint8_t firePressedSinceTick = 0;
  std::uint8_t fireReleaseAtTick = 0;
  std::uint32_t vehicle = 0;          // ObjectHandle of the vehicle it drives, 0 none
  std::int32_t vehicleType = 0;       // that vehicle's kind 13..18, 0 none
  std::int32_t cameraMode = 1;        // chase-camera mode: 1 or 2 outside, 3 inside
  std::int32_t bunkerSequence = 12;   // 12 idle, 13..18 the kind chosen
  std::int32_t timer = 0;             // retry time (real ms), launch delay or countdown (game ms)
  View* resultView = nullptr;         // the end-of-game result text
  std::uint8_t hudShown = 1;          // the head-up display is drawn in its view

  // What the player made itself and therefore releases: its view (made by the
  // construction of a player of this machine) and its last camera. A bare record holds
  // only what it is lent.
  std::uint8_t ownsView = 0;
  Camera* madeCamera = nullptr;
};
