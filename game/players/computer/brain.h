// The computer player's brain: it turns each wish of the strategy into a path, a
// vehicle request and a launch, and then hands the driving to the movement steps.
// The strategy and the brain talk through a small FIFO of event codes kept here: the
// strategy posts Plan, the brain plans and posts Move, the movement steps post
// MoveAgain, OrderDone or MoveFailed, and the brain takes exactly one event per tick.
//
// The brain owns its three lists (grid path, local path, approach list) and its
// queue: each list is freed whole, node by node from its head, when it is replaced,
// by BrainReset and by the destructor, and its current and head pointers are then
// both cleared.
#pragma once

#include <cstdint>

#include "game/players/computer/paths/local_path.h"
#include "game/players/computer/paths/path_search.h"
#include "interface/player.h"

class ComputerPlayer;
class Vehicle;

// The brain's event codes.
enum BrainEvent : std::int32_t {
  kBrainEventNone = 0,        // what an empty queue answers
  kBrainEventPlan = 1,        // head for the target cell: plan, and in the bunker launch
  kBrainEventMove = 2,        // a fresh path exists: start driving it
  kBrainEventPathFailed = 3,  // no path, no target, or no vehicle of the chosen kind left
  kBrainEventMoveAgain = 4,   // drive the current lists without re-planning
  kBrainEventOrderDone = 5,   // the current order has ended or must change
  kBrainEventMoveFailed = 6,  // the movement step cannot move on
};

// One queued event.
struct BrainEventNode {
  std::int32_t code;
  BrainEventNode* next;
};

// The FIFO of events: head, tail and count.
struct BrainEventQueue {
  BrainEventNode* head = nullptr;
  BrainEventNode* tail = nullptr;
  std::int32_t count = 0;
};

// Game ms the brain waits in the bunker before it launches.
inline constexpr std::uint32_t kBrainLaunchWaitMs = 5000;
// Path-finder node limits: at creation, and after a failed search.
inline constexpr int kBrainNodeLimit = 500;
inline constexpr int kBrainRaisedNodeLimit = 1000;
// Real-time budget of one slice of path search (ms).
inline constexpr std::uint32_t kBrainSearchBudgetMs = 25;
// Game ms an input record handed to the game stays valid.
inline constexpr std::int32_t kBrainInputMs = 1000;

class Brain {
 public:
  Brain();
  Brain(const Brain&) = delete;
  Brain& operator=(const Brain&) = delete;
  // Frees the lists and the queue and clears the path finder.
  virtual ~Brain();
  // Takes exactly one event from the queue (0 when it is empty) and handles it.
  virtual void BrainThink();

  ComputerPlayer* owner = nullptr;
  ParticipantInput input;          // fire bits, x, y, throttle, rudder
  Vehicle* vehicle = nullptr;      // copied from the participant every tick; null in the bunker
  std::int32_t targetCellX = 0;    // cost-grid cell the next plan heads for; -1: no target
  std::int32_t targetCellZ = 0;
  std::int32_t altCellX = 0;       // a copy of the target cell, or the PT boat's water cell
  std::int32_t altCellZ = 0;
  std::uint32_t launchWaitStart = 0;  // game ms the bunker wait began; 0 = not waiting
  PathNode* gridPath = nullptr;       // current node of the grid path
  PathNode* gridPathHead = nullptr;
  PathPoint* localPath = nullptr;     // current point of the local path (world points)
  PathPoint* localPathHead = nullptr;
  PathPoint* approachPath = nullptr;  // the movement steps' third list of world points
  PathPoint* approachPathHead = nullptr;
  Pathfinder pathfinder;
  float arrivalRadius = 0.0f;         // distance at which a path point counts as reached
  BrainEventQueue events;
  // Set after a ground vehicle's search failed with the raised node limit: the vehicle
  // choice then skips the tank and the ASV, until the fifth failure clears it.
  std::uint8_t groundRouteFailed = 0;
};

// Appends an event at the tail of the queue.
void BrainPostEvent(Brain* brain, int code);
// Frees every queued event.
void BrainClearEvents(Brain* brain);
// Takes the event at the head of the queue (0 when empty).
int BrainTakeEvent(Brain* brain);
// Frees the three lists and resets the path finder; launch wait and target cell 0;
// empties the queue; clears the owner's land request and zeroes the input record.
void BrainReset(Brain* brain);
// Frees the grid path, the local path and the approach list, each whole.
void BrainFreePaths(Brain* brain);
// Frees a list of world points from its head and clears both pointers.
void BrainFreePoints(PathPoint** current, PathPoint** head);
// Turns the grid path back: frees the part not yet driven (after the current node),
// then links the rest from the current node back to the first; that node becomes
// head and current node, and the previous links are rebuilt.
void BrainReverseGridPath(Brain* brain);
// The Plan event's handler.
void BrainPlan(Brain* brain);
// Sets both node limits of the path finder.
void PathfinderSetNodeLimit(Brain* brain, int limit);
// Hands the brain's input record to the game for the participant (1000 ms).
void BrainSendInput(Brain* brain);

// The brain of the computer player, null when there is none.
Brain* ComputerBrain();
