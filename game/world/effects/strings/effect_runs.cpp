// The queue of effect runs and the commands of the effect-string language.
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <new>
#include <utility>

#include "common/terrain.h"
#include "game/core/console/console_output.h"
#include "game/core/sound/sound_manager.h"
#include "game/players/session/game_session.h"
#include "game/world/bases/men.h"
#include "game/world/complexes/complex_kinds.h"
#include "game/world/effects/bursts/effect_bursts.h"
#include "game/world/effects/strings/effect_strings.h"
#include "game/world/map/complex.h"
#include "game/world/objects/object_table.h"
#include "game/core/data/db_schema.h"

// Holds the runs waiting for their wake time, the soonest at the tail, where EffectRunsUpdate
// takes them. A run that follows or is held by another is not in this list; the other run's
// follower or held pointer is then what keeps it reachable, and it must come back through Requeue
// or it would be lost.
ListHead g_effectRunList;

namespace {

constexpr float kDegrees = 3.14159265f / 180.0f;

std::int32_t Now() { return std::int32_t(g_worldSettings.gameTimeMs); }

// The message of a run after its header line, only with the debug class on.
void RunMessage(const BuildingEffectRun* run, const char* format, ...) __attribute__((format(printf, 2, 3)));
void RunMessage(const BuildingEffectRun* run, const char* format, ...) {
  if (!(g_debugClassMask & kDebugEffectStrings)) return;
  if (run->kind == kBuildingRun)
    ConsolePrintf("Complex \"%s\", Building %d-%s", ComplexName(run->complex()), int(run->building) + 1,
                  EffectDamageName(run->damageNumber));
  else
    ConsolePrintf("Object Effect:");
  va_list args;
  va_start(args, format);
  ConsoleVPrintf(format, args);
  va_end(args);
}

// A run back at the tail of the queue, due now.
void Requeue(BuildingEffectRun* run) {
  // Unlinks first so that a run still in the queue is moved, not inserted twice. The tail is the
  // end that is served first.
  ListNodeUnlink(&run->link);
  run->wakeTime = Now();
  g_effectRunList.AddTail(&run->link);
}

// The queue place of a run by its wake time: in front of the first run, from the head,
// that wakes earlier.
void Reinsert(BuildingEffectRun* run) {
  ListNodeUnlink(&run->link);
  // Keeps later wake times nearer the head. Inserting 600 into 900, 700, 500 puts it between 700
  // and 500; a run with an equal time lands on the tail side of its equals and so is served before
  // them.
  g_effectRunList.InsertOrdered(&run->link, [](const ListNode* existing, const ListNode* node) {
    return existing->Owner<BuildingEffectRun>()->wakeTime < node->Owner<BuildingEffectRun>()->wakeTime;
  });
}

// The sounds of '!' by number 1..23; null outside.
Sound* EffectSound(int n) {
  auto& s = g_worldSettings.sfx;
  Sound* const table[] = {s.explosion_small,    s.explosion_medium,  s.explosion_medium2, s.explosion_large,
                          s.explosion_long,     s.explosion_big,     s.impact_concrete,   s.impact_dirt,
                          s.impact_metal,       s.impact_metal_hi,   s.bubbles,           s.splash_short,
                          s.rocket_std_fire,    s.rocket_asv_fire,   s.rocket_heli_fire,  s.rocket_shell_fire,
                          s.rocket_ptboat_fire, s.gernade_fire,      s.missile_jet_fire,  s.missile_std_fire,
                          s.bush_crush,         s.plastic_hit,       s.gate_move};
  // Keeps the table in step with the bounds check below; a sound added or removed must change both
  // numbers.
  static_assert(sizeof table / sizeof table[0] == 23);
  return n >= 1 && n <= 23 ? table[n - 1] : nullptr;
}

// Where a run's sounds play: the complex's position, or the object's.
Vec3 SubjectPosition(const BuildingEffectRun* run) {
  Vec3 at{0, 0, 0};
  if (Complex* c = run->complex()) {
    MapObjectPosition(&c->object, &at);
  } else if (GameObject* o = ObjectByHandle(run->handle)) {
    at = o->GetMatrix()->Translation();
  }
  return at;
}

GameObject* PartObject(const BuildingEffectRun* run) { return ObjectByHandle(run->handle); }

void AddWait(BuildingEffectRun* run, int ms) {
  // Adds to the planned wake time and not to the present clock, so a late frame does not stretch
  // the string: a run due at 1000 but stepped at 1040 with a wait of 500 wakes at 1500. The sum is
  // held to the 32-bit range instead of wrapping.
  const std::int64_t t = std::int64_t(run->wakeTime) + ms;
  run->wakeTime = std::int32_t(t > std::numeric_limits<std::int32_t>::max()   ? std::numeric_limits<std::int32_t>::max()
                               : t < std::numeric_limits<std::int32_t>::min() ? std::numeric_limits<std::int32_t>::min()
                                                                              : t);
}

// A burst letter of the run.
void Burst(BuildingEffectRun* run, char letter, const EffectArgs& a) {
  if (Complex* c = run->complex()) {
    Building* b = ComplexBuilding(c, run->building);
    ModelPart* parts = MapObjectGetLink(&c->object);
    if (!b || !parts) return;
    // For a building the time argument is passed on for F and P only, the other letters get 0; a
    // part run passes it for each letter.
    const bool timed = letter == 'F' || letter == 'P';
    EffectBurstA(letter, a.lead, *MapObjectMatrix(&c->object), parts + run->building, a.scale, timed ? a.time : 0,
                 &b->model, a.d, a.count);
  } else if (GameObject* o = PartObject(run)) {
    EffectBurstB(letter, a.lead, a.scale, a.time, o, run->part, a.d, a.count);
  }
}

// The word after a digit: a state word of a building run. -1 when the run has been
// taken out of the queue to be held; else 0.
int StateWord(BuildingEffectRun* run) {
  // The number is the 1-based building within the complex. Naming the run's own building changes
  // its state now, while another number starts that building's own effect string. Whatever is left
  // of the word is skipped by EffectRunStep.
  EffectTextCursor& cur = run->cursor;
  Complex* complex = run->complex();
  int number = 0;
  EffectReadInteger(&cur, &number);
  if (number < 1 || number > ComplexBuildingCount(complex)) return 0;
  int ch = EffectTextPeek(cur);
  if (ch == ':') {
    // A colon after a valid number ends the whole string, so the run finishes.
    cur.mode = kCursorEnded;
    return 0;
  }
  if (number == int(run->building) + 1) {
    EffectRunApplyState(run);
    return 0;
  }
  int letter;
  switch (ch) {
    case 'B': case 'b': letter = 1; break;
    case 'C': case 'c': letter = 2; break;
    case 'D': case 'd': letter = 3; break;
    case 'E': case 'e': letter = 4; break;
    default:
      RunMessage(run, "         State '%c' out of range.", ch ? ch : ' ');
      letter = 3;
      break;
  }
  if (ch != 0 && ch != ' ') EffectTextNext(&cur);
  const bool hold = EffectTextPeek(cur) == '*';
  Building* target = ComplexBuilding(complex, number - 1);
  if (!target) return 0;
  int damage = -1;
  // Turns the wanted state into a damage number that fits the target's present state. From state
  // 0, B, C and D give 0, 1 and 2. A building in state 1 asked for B, or in state 2 asked for C,
  // is already there and is left alone; other letters take it on to state 3 with 3 or 4. One in
  // state 3 starts nothing.
  switch (target->state) {
    case 0: damage = letter - 1; break;
    case 1: damage = letter == 1 ? -1 : 3; break;
    case 2: damage = letter == 2 ? -1 : 4; break;
    default: break;
  }
  if (damage < 0 || damage > 4) return 0;
  // Cleared before the string starts, because EffectRunApplyState refills the hit points only when
  // they are 0, and a leading '*' in the new string may refill them earlier.
  target->hitPoints = 0;
  BuildingEffectStart(complex, number - 1, damage, run->colour, hold ? run : nullptr);
  // Being asked to hold is not enough to stop this run. If the new string was dropped, the run was
  // not unlinked, and if it was empty, finishing it has already put this run back in the queue; in
  // both cases the run carries on.
  return hold && !run->link.linked() ? -1 : 0;
}

// One command word, its letter at the cursor.
void Command(BuildingEffectRun* run) {
  EffectTextCursor& cur = run->cursor;
  const int ch = EffectTextPeek(cur);
  EffectTextNext(&cur);
  // Folded to upper case, so commands may be written in either case.
  const char letter = char(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
  Complex* complex = run->complex();
  EffectArgs a{0, 0, 1, 1000, 1.0f};
  switch (letter) {
    case 'E': case 'F': case 'N': case 'P': case 'S': a.lead = 1; break;
    // The men command reads d and time as angles in degrees, hence a default of 360 in place of a
    // duration.
    case 'M': a.lead = int(run->building) + 1; a.time = 360; break;
    default: break;
  }
  const bool takesArgs = letter == '!' || letter == 'A' || letter == 'T' || letter == 'W' || letter == 'M' ||
                         letter == 'E' || letter == 'F' || letter == 'N' || letter == 'P' || letter == 'S';
  if (takesArgs) {
    if (const int unknown = EffectReadArgs(&cur, &a)) RunMessage(run, "         Unknown argument '%c'", unknown);
  }
  switch (letter) {
    case '!':
      if (Sound* s = EffectSound(a.lead))
        if (SoundManager* sm = SoundManager::Current()) {
          const Vec3 at = SubjectPosition(run);
          const float p[3] = {at.x, at.y, at.z};
          sm->PlaySoundAtPoint(s, p);
        }
      break;
    case '>':
      if (BuildingEffectRun* held = run->held) {
        // Cleared before requeueing, so that EffectRunFinish does not release the same run a
        // second time. The held string thus resumes while this one is still playing.
        run->held = nullptr;
        Requeue(held);
      }
      break;
    case 'A':
      if (g_currentGame) g_currentGame->GameSessionAddTeamStat(run->colour, a.lead);
      break;
    case 'E': case 'F': case 'N': case 'P': case 'S':
      Burst(run, letter, a);
      break;
    case 'M':
      // The first spawn that fails ends the loop, and the remaining men are not tried.
      if (complex)
        for (int i = 0; i < a.count; ++i)
          if (!ManSpawnFromBuilding(complex, a.lead, float(a.d) * kDegrees, float(a.time) * kDegrees)) break;
      break;
    case 'T':
      if (complex && complex->kind) complex->kind->ComplexDestroyed(complex, a.lead, run->colour);
      break;
    case 'W':
      AddWait(run, a.lead);
      break;
    case 0:
      break;
    default:
      RunMessage(run, "         Invalid Message '%c'", ch);
      break;
  }
}

BuildingEffectRun* NewRun() {
  auto* run = new (std::nothrow) BuildingEffectRun;
  // The owner pointer is how Owner() gets from a list node back to its run, so it must be set
  // before the run is queued.
  if (run) run->link.owner = run;
  return run;
}

}  // namespace

void ObjectEffectRunStart(GameObject* object, ModelPart* part, std::unique_ptr<std::uint8_t[]> owned,
                          const std::uint8_t* text);

const char* EffectDamageName(int damageNumber) {
  static const char* const kNames[5] = {"AB", "AC", "AD", "BD", "CD"};
  return damageNumber >= 0 && damageNumber <= 4 ? kNames[damageNumber] : "**";
}

// The order matches the names in EffectDamageName, with states 0 to 3 written as A to D: number 1
// is "AC" and leads to state 2. A number out of range leads to state 3.
int EffectTargetState(int damageNumber) {
  static constexpr int kTarget[5] = {1, 2, 3, 3, 3};
  return damageNumber >= 0 && damageNumber <= 4 ? kTarget[damageNumber] : 3;
}

// Runs words until the string ends or a wait moves the wake time past the clock. Returns 0 when
// the run is to be finished, which includes a part run whose object has gone, -1 when another run
// now holds it, and otherwise the wake time at which to continue.
std::int32_t EffectRunStep(BuildingEffectRun* run) {
  if (run->kind == kPartRun && !PartObject(run)) return 0;
  EffectTextCursor& cur = run->cursor;
  while (run->wakeTime <= Now() && !EffectTextEnded(cur)) {
    EffectTextSkipBlanks(&cur);
    const int ch = EffectTextPeek(cur);
    if (ch == 0) break;
    if (ch >= '0' && ch <= '9') {
      if (run->kind == kBuildingRun && StateWord(run) < 0) {
        // Steps past the state word before leaving, so the run resumes at the next word and does
        // not start the other building again.
        EffectTextSkipWord(&cur);
        return -1;
      }
    } else {
      // A part run has no buildings, so a word beginning with a digit is passed over and only the
      // others reach this call.
      Command(run);
    }
    EffectTextSkipWord(&cur);
  }
  return EffectTextEnded(cur) ? 0 : run->wakeTime;
}

void EffectRunApplyState(BuildingEffectRun* run) {
  // Takes effect once per run, so a state word followed by the end of the string does not apply
  // the state twice.
  if (run->changed) return;
  run->changed = 1;
  if (Building* b = run->kind == kBuildingRun ? ComplexBuilding(run->complex(), run->building) : nullptr) {
    int state = run->targetState;
    const int shown = ModelPartOf(b->model);
    // BuildingEffectStart sets b->state at once, but the model keeps showing the old state until
    // this point. A building drawn in state 2 and then sent to state 1 therefore arrives here with
    // the two differing and goes to 3, as does the reverse. State 3 is final: a late run aiming at
    // 1 or 2 cannot undo it.
    if (b->state == 3 || (b->state == 1 && shown == 2) || (b->state == 2 && shown == 1)) state = 3;
    b->state = std::uint8_t(state);
    // The shown state lives in the model word from bit 16 up, so the old value is masked out
    // before the new one is put in.
    b->model = (b->model & ~kModelPartMask) | (std::uint32_t(state) << 16);
    if (state == 3) {
      // State 3 has no hit points left. Otherwise they are refilled only from 0, which keeps any
      // damage taken since a leading '*' restored them.
      b->hitPoints = 0;
    } else if (b->hitPoints == 0) {
      const BuildingInfo* info = BuildingInfoOf(b);
      b->hitPoints = info ? info->damagedHitPoints : 0;
    }
  }
  // The follower may start as soon as the state has changed, even if this string still has words
  // to play.
  if (BuildingEffectRun* f = run->follower) {
    run->follower = nullptr;
    Requeue(f);
  }
}

// Ends a run and deletes it, so the caller must not touch it afterwards. The follower and held
// runs go back to the queue first, since this run has the pointers to them. A building string that
// did not change the state itself has the change applied here, so the target state does not depend
// on the text.
void EffectRunFinish(BuildingEffectRun* run) {
  if (BuildingEffectRun* f = run->follower) {
    run->follower = nullptr;
    Requeue(f);
  }
  if (BuildingEffectRun* h = run->held) {
    run->held = nullptr;
    Requeue(h);
  }
  if (run->kind == kBuildingRun && !run->changed) {
    RunMessage(run, "         String did not change building.");
    EffectRunApplyState(run);
  }
  ListNodeUnlink(&run->link);
  delete run;
}

void BuildingEffectStart(Complex* complex, int building, int damageNumber, int colour, BuildingEffectRun* held) {
  Building* b = ComplexBuilding(complex, building);
  if (!b) return;
  // 1. A run of the building still to change its state is followed; one that already
  // has a follower drops the new string.
  BuildingEffectRun* ahead = nullptr;
  // The queue ends in a node whose next is null, which is not a run and must not be read as one.
  for (ListNode* n = g_effectRunList.first(); n->next; n = n->next) {
    BuildingEffectRun* r = n->Owner<BuildingEffectRun>();
    if (r->kind != kBuildingRun || r->subject != complex || r->building != building) continue;
    // Leaves before anything is changed, so a run passed as held stays in the queue.
    if (r->follower) return;
    if (!r->changed && !ahead) ahead = r;
  }
  // 2. The run.
  BuildingEffectRun* run = NewRun();
  if (!run) return;
  run->subject = complex;
  run->building = std::uint8_t(building);
  run->colour = std::uint8_t(colour < 0 || colour > 255 ? kNoColour : colour);
  run->wakeTime = Now();
  run->damageNumber = std::uint8_t(damageNumber >= 0 && damageNumber <= 255 ? damageNumber : 255);
  run->targetState = std::uint8_t(EffectTargetState(damageNumber));
  if (held) {
    // From here the new run is responsible for the held one, which waits outside the queue until
    // '>' or the end of this string.
    ListNodeUnlink(&held->link);
    run->held = held;
  }
  const BuildingInfo* info = BuildingInfoOf(b);
  const std::uint8_t* text = nullptr;
  if (damageNumber >= 0 && damageNumber <= 4) {
    // Set before the string plays, so that a later hit or state word already sees the coming
    // state; the model changes only in EffectRunApplyState.
    b->state = run->targetState;
    text = info ? info->effects[damageNumber] : nullptr;
  } else {
    RunMessage(run, "        DamageNum %d is out of range.", damageNumber);
  }
  EffectTextStart(&run->cursor, text, nullptr, EffectMapSharedStrings());
  // 3. A leading '*': the building can be hit again while the string plays.
  if (EffectTextPeek(run->cursor) == '*') {
    EffectTextNext(&run->cursor);
    b->hitPoints = info ? info->damagedHitPoints : 0;
  }
  // 4. An empty text changes the state at once.
  if (EffectTextEnded(run->cursor)) {
    // Deletes the run, and comes before it is linked to the run ahead, so no follower pointer can
    // be left dangling. A held run goes straight back to the queue.
    EffectRunFinish(run);
    return;
  }
  // 5. Due now, or behind the run ahead.
  if (ahead)
    ahead->follower = run;
  else
    g_effectRunList.AddTail(&run->link);
}

// The text is not copied or owned here, so the caller must keep it alive until the run ends.
void ObjectEffectRunStart(GameObject* object, ModelPart* part, const std::uint8_t* text) {
  ObjectEffectRunStart(object, part, std::unique_ptr<std::uint8_t[]>(), text);
}

void ObjectEffectRunStart(GameObject* object, ModelPart* part, std::unique_ptr<std::uint8_t[]> text) {
  // Taken before the move, which empties the pointer.
  const std::uint8_t* bytes = text.get();
  ObjectEffectRunStart(object, part, std::move(text), bytes);
}

void ObjectEffectRunStart(GameObject* object, ModelPart* part, std::unique_ptr<std::uint8_t[]> owned,
                          const std::uint8_t* text) {
  if (!object || !text) return;
  BuildingEffectRun* run = NewRun();
  if (!run) return;
  // Keeps the bytes alive as long as the run whose cursor reads them.
  run->ownText = std::move(owned);
  run->kind = kPartRun;
  run->subject = object;
  run->part = part;
  run->handle = object->handle;
  run->wakeTime = Now();
  EffectTextStart(&run->cursor, text, nullptr, EffectMapSharedStrings());
  // A part run has no building hit points to restore, so the mark is only stepped over.
  if (EffectTextPeek(run->cursor) == '*') EffectTextNext(&run->cursor);
  if (EffectTextEnded(run->cursor)) {
    // Deleted directly, as it was not queued and has no follower or held run to release.
    delete run;
    return;
  }
  g_effectRunList.AddTail(&run->link);
}

void EffectRunsUpdate() {
  // The tail wakes soonest, so the first run not yet due ends the pass. Runs requeued by a step
  // land at the tail and are played in the same pass.
  while (!g_effectRunList.empty()) {
    BuildingEffectRun* run = g_effectRunList.last()->Owner<BuildingEffectRun>();
    if (run->wakeTime > Now()) break;
    const std::int32_t r = EffectRunStep(run);
    if (r == 0)
      EffectRunFinish(run);
    else if (r > 0 || run->link.linked())
      Reinsert(run);
  }
}

// Finishing a run can put its follower or held run back in the queue, so the loop repeats until
// the queue is empty and reaches those too. It also applies outstanding state changes, so the
// complexes must still exist when this is called.
void EffectRunsFreeAll() {
  while (!g_effectRunList.empty()) EffectRunFinish(g_effectRunList.first()->Owner<BuildingEffectRun>());
}
