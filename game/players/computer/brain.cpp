// The brain's queue, lists and its think: one event taken per tick, handed to the
// plan, the movement steps or the order completion of the strategy.
#include "game/players/computer/brain.h"

#include <new>

#include "game/players/computer/computer_player.h"
#include "game/players/computer/movement/movement.h"
#include "game/players/computer/strategy/flags.h"
#include "game/players/computer/strategy/orders.h"
#include "game/players/computer/strategy/targets.h"
#include "game/players/session/game_session.h"
#include "game/players/players.h"
#include "interface/vehicle.h"

namespace {

bool IsGroundKind(std::uint32_t type) { return type == kObjectTank || type == kObjectJeep || type == kObjectAsv; }
bool IsAircraftKind(std::uint32_t type) { return type == kObjectHeli || type == kObjectJet; }

StrategyState* StrategyOf(Brain* brain) { return brain->owner ? &brain->owner->strategy : nullptr; }

void ClearBusy(Brain* brain) {
  if (StrategyState* s = StrategyOf(brain)) s->busy = 0;
}

// gridPath may stand in the middle of its list, so freeing starts at the head; starting at the
// current node would leak the nodes before it. The current node serves only when no head is set.
void FreeGridPath(Brain* brain) {
  // The list runs from its head through `next`; a reversed path keeps that form.
  FreePath(brain->gridPathHead ? brain->gridPathHead : brain->gridPath);
  brain->gridPath = brain->gridPathHead = nullptr;
}

// Steps 3 to 5 of a move: the target scan, the retreat checks, then the movement step
// of the vehicle's class.
void MoveSteps(Brain* brain) {
  StrategyState* s = StrategyOf(brain);
  StrategyTargetScan(s);
  StrategyCheckStrength(s);
  StrategyCheckAmmo(s);
  StrategyCheckFuel(s);
  // The scan and the checks run even without a path; then there is nothing to drive, and this
  // function posts no follow-up event.
  if (!brain->gridPath && !brain->localPath) return;
  switch (brain->vehicle->type) {
    case kObjectHeli:
    case kObjectJet: CPUMoveToAir(brain); break;
    case kObjectPtBoat: CPUMoveTo(brain); break;
    case kObjectTank:
    case kObjectJeep:
    case kObjectAsv: GroundMoveDispatch(brain); break;
    default: CpDebugPrint("Invalid vehicle type"); break;
  }
}

// Works in two stages. A failure with the node limit below 1000 only raises the limit, so a later
// plan can search further while the order stays busy. A failure at 1000 gives the order up and,
// for a ground vehicle in the field, marks ground routes as failed. The owner's failure count runs
// across both stages.
void PathFailed(Brain* brain) {
  CpDebugPrint("Pathfinder failed");
  brain->launchWaitStart = 0;
  if (brain->pathfinder.open.Limit() >= kBrainRaisedNodeLimit) {
    // Failed with the raised limits: the order is given up.
    ClearBusy(brain);
    if (brain->vehicle && IsGroundKind(brain->vehicle->type)) brain->groundRouteFailed = 1;
    brain->pathfinder.jeepWaterFallback = 1;
  } else {
    PathfinderSetNodeLimit(brain, kBrainRaisedNodeLimit);
  }
  if (ComputerPlayer* cp = brain->owner) {
    // Counts 1 to 4 pass. The fifth failure restarts the count at 0, lifts groundRouteFailed even
    // if it was set just above, and frees the order whatever the node limit.
    if (++cp->pathFailures > 4) {
      cp->pathFailures = 0;
      brain->groundRouteFailed = 0;
      ClearBusy(brain);
    }
  }
}

// Busy is cleared before the flag choice and the mode's handler run, so a busy mark set by either
// of them survives. Modes without a case get the flag choice alone.
void OrderDone(Brain* brain) {
  StrategyState* s = StrategyOf(brain);
  ClearBusy(brain);
  StrategyChooseFlags(s);
  if (!s) return;
  switch (s->mode) {
    case kModeRaid: StrategyRaidOrderDone(s); break;
    case kModeFlagRun: StrategyFlagRunOrderDone(s); break;
    case kModeAttack: StrategyAttackOrderDone(s); break;
    default: break;
  }
}

}  // namespace

Brain::Brain() = default;

Brain::~Brain() {
  BrainFreePaths(this);
  BrainClearEvents(this);
  PathfinderDestroy(&pathfinder);
}

// The event is dropped silently when the brain is null or the allocation fails.
void BrainPostEvent(Brain* brain, int code) {
  if (!brain) return;
  auto* node = new (std::nothrow) BrainEventNode{code, nullptr};
  if (!node) return;
  if (brain->events.tail)
    brain->events.tail->next = node;
  else
    brain->events.head = node;
  brain->events.tail = node;
  ++brain->events.count;
}

int BrainTakeEvent(Brain* brain) {
  BrainEventNode* node = brain ? brain->events.head : nullptr;
  if (!node) return kBrainEventNone;
  brain->events.head = node->next;
  // When the last node goes the tail must go too, or the next post would link its node behind
  // freed memory and leave the head null.
  if (!brain->events.head) brain->events.tail = nullptr;
  --brain->events.count;
  const int code = node->code;
  delete node;
  return code;
}

void BrainClearEvents(Brain* brain) {
  if (!brain) return;
  while (BrainEventNode* node = brain->events.head) {
    brain->events.head = node->next;
    delete node;
  }
  // The loop moves only the head; this clears the tail and the count as well.
  brain->events = BrainEventQueue{};
}

void BrainFreePoints(PathPoint** current, PathPoint** head) {
  FreePointList(*head ? *head : *current);
  *current = *head = nullptr;
}

void BrainFreePaths(Brain* brain) {
  FreeGridPath(brain);
  BrainFreePoints(&brain->localPath, &brain->localPathHead);
  BrainFreePoints(&brain->approachPath, &brain->approachPathHead);
}

void BrainReset(Brain* brain) {
  if (!brain) return;
  BrainFreePaths(brain);
  PathfinderReset(&brain->pathfinder);
  // 0 means not waiting, so the next plan without a vehicle stamps the time anew and waits the
  // full 5000 ms.
  brain->launchWaitStart = 0;
  // Cell (0, 0) is a real cell, while -1 in X marks no target: a Plan handled before a new target
  // is set would head for the map's corner.
  brain->targetCellX = 0;
  brain->targetCellZ = 0;
  BrainClearEvents(brain);
  if (brain->owner) brain->owner->landRequest = 0;
  brain->input = ParticipantInput{};
}

// With A, B, C, D and the current node C, D is freed and the list becomes C, B, A with C as head
// and current node. Without a current node nothing is freed and the whole list is turned. The
// current node must belong to the list that starts at the head.
void BrainReverseGridPath(Brain* brain) {
  PathNode* head = brain->gridPathHead ? brain->gridPathHead : brain->gridPath;
  if (!head) return;
  PathNode* current = brain->gridPath;
  // The part not yet driven goes.
  if (current) {
    FreePath(current->next);
    current->next = nullptr;
  }
  // The rest runs from its last node back to the first.
  PathNode* previous = nullptr;
  PathNode* n = head;
  while (n) {
    PathNode* next = n->next;
    n->next = previous;
    previous = n;
    n = next;
  }
  PathNode* first = previous;
  PathNode* before = nullptr;
  for (PathNode* m = first; m; m = m->next) {
    m->prev = before;
    before = m;
  }
  brain->gridPathHead = brain->gridPath = first;
}

void PathfinderSetNodeLimit(Brain* brain, int limit) {
  if (brain) PathfinderSetLimit(&brain->pathfinder, limit);
}

void BrainSendInput(Brain* brain) {
  Participant* p = brain && brain->owner ? brain->owner->participant : nullptr;
  if (p && g_currentGame) g_currentGame->GameSessionSetInput(p, brain->input, kBrainInputMs);
}

Brain* ComputerBrain() { return g_computerPlayer ? &g_computerPlayer->brain : nullptr; }

void Brain::BrainThink() {
  StrategyState* s = StrategyOf(this);
  switch (BrainTakeEvent(this)) {
    case kBrainEventPlan:
      StrategyTargetScan(s);
      if (s && s->targetVehicle) {
        PursuitSteer(this, 2);
        FreeAttackPoints(&s->attackPoints);
        // Takes one more event and ignores its code. This has to come before BrainPlan, which
        // posts its own follow-up: taken afterwards, that follow-up could be the one lost.
        BrainTakeEvent(this);
      } else if (s && s->attackPoints) {
        PursuitSteer(this, 1);
        BrainTakeEvent(this);
      }
      BrainPlan(this);
      break;
    case kBrainEventMove:
      StrategyJeepAbort(s);
      // Driving has begun, so the bunker wait is over; a later stay in the bunker must count its 5
      // s from its own start. MoveAgain leaves both this and the jeep check out.
      launchWaitStart = 0;
      if (!vehicle) {
        ClearBusy(this);
        break;
      }
      MoveSteps(this);
      break;
    case kBrainEventPathFailed:
      PathFailed(this);
      break;
    case kBrainEventMoveAgain:
      if (!vehicle) {
        ClearBusy(this);
        break;
      }
      MoveSteps(this);
      break;
    case kBrainEventOrderDone:
      OrderDone(this);
      break;
    case kBrainEventMoveFailed:
      CpDebugPrint("MoveTo Fail, help!");
      break;
    default:
      // An empty queue answers kBrainEventNone and lands here, so a tick with nothing queued
      // releases the order.
      ClearBusy(this);
      break;
  }
  // Runs after the event is handled, so the steps above still see the evade mark of this tick.
  if (vehicle && IsAircraftKind(vehicle->type) && s) s->evade = 0;
}
