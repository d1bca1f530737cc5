// Building effect strings: the short scripts that play a building's damage out over
// time (bursts of effects on its surfaces, sounds, waits, men running out, state
// changes of the building and its neighbours, points, the complex's fall), and the
// object strings of "objfxstr.dat" that play on the parts of a destroyed PT boat or
// carrier. Every started string is one run in the one queue, ordered by wake time;
// the game session runs the due runs once per advance of its clock.
//
// Messages about faulty strings are printed only while the effect-string debug class
// (0x400) is on, each after a header line naming the building or "Object Effect:".
#pragma once

#include <cstdint>
#include <memory>

#include "common/list.h"
#include "common/result.h"
#include "game/world/effects/strings/effect_text.h"
#include "interface/game_object.h"

struct Complex;
struct ModelPart;

inline constexpr std::uint32_t kDebugEffectStrings = 0x400;

enum EffectRunKind : std::uint8_t { kBuildingRun = 0, kPartRun = 1 };

struct BuildingEffectRun {
  ListNode link;                // in the queue
  EffectTextCursor cursor;
  void* subject = nullptr;      // the Complex of a building run, the GameObject of a part run
  ModelPart* part = nullptr;    // a part run's part of the object's model instance
  ObjectHandle handle = 0;      // a part run's object, checked at every step
  std::uint8_t damageNumber = 0;
  std::uint8_t targetState = 3;
  std::uint8_t changed = 0;     // the state change has been applied
  std::uint8_t building = 0;    // 0-based within the complex
  std::uint8_t kind = kBuildingRun;
  std::uint8_t colour = kNoColour;  // whoever caused the damage (from the network: 16 none)
  BuildingEffectRun* follower = nullptr;  // the next run for the same building
  BuildingEffectRun* held = nullptr;      // the run that waits for this one to release it
  std::int32_t wakeTime = 0;    // game-clock ms
  std::unique_ptr<std::uint8_t[]> ownText;  // an object string's copy, which the cursor reads

  Complex* complex() const { return kind == kBuildingRun ? static_cast<Complex*>(subject) : nullptr; }
};

// The queue: latest wake time at the head, the next due run at the tail.
extern ListHead g_effectRunList;

// The damage numbers' names in messages ("AB", "AC", "AD", "BD", "CD", "**").
const char* EffectDamageName(int damageNumber);
// The state a damage number leads to (1 B, 2 C, 3 D; 3 for any other number).
int EffectTargetState(int damageNumber);

// Starts the string of building `building` (0-based) of the complex for the damage
// number (0 A to B, 1 A to C, 2 A to D, 3 B to D, 4 C to D), charged to the colour
// (16 none); `held` is the run that waits for it (a state word with '*'), else null.
void BuildingEffectStart(Complex* complex, int building, int damageNumber, int colour, BuildingEffectRun* held);

// Loads "objfxstr.dat" into the database section "ObjectEffectStrings" (made when
// missing, emptied when present): 0 or the database's failure.
Result ObjectEffectStringsLoad(const char* fileName);
// Starts the set's strings on the object's model parts, child i on part i (a child
// without a value skips its part): nonzero when started, 0 when the section, the set
// or its first string is missing.
int ObjectEffectStringsBind(GameObject* object, const char* setName);
// Starts one part run (a leading '*' is dropped; an empty text starts nothing). The
// text must outlive the run; the second form hands the run its own copy.
void ObjectEffectRunStart(GameObject* object, ModelPart* part, const std::uint8_t* text);
void ObjectEffectRunStart(GameObject* object, ModelPart* part, std::unique_ptr<std::uint8_t[]> text);

// The due runs, once per advance of the game clock after the objects' frames.
void EffectRunsUpdate();
// Finishes every run (pending state changes are applied), when the game ends.
void EffectRunsFreeAll();

// One step of a run: its wake time while text remains, 0 when it has ended, -1 when
// it has been taken out of the queue to be held.
std::int32_t EffectRunStep(BuildingEffectRun* run);
// The run's state change on its building, applied once.
void EffectRunApplyState(BuildingEffectRun* run);
// The end of a run: its follower and held run back into the queue, a pending state
// change applied; the run leaves the queue and is freed.
void EffectRunFinish(BuildingEffectRun* run);
