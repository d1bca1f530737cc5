// The camera of a player's view while the player is in the bunker: the view becomes a
// stage that plays a stretch of one of the two bunker scenes (the idle scene while
// the player chooses a vehicle, then the lift of the chosen kind) and draws the
// scene's objects in the player's colours, seen through the scene's camera.
#pragma once

#include <cstdint>

#include "interface/camera.h"

class Player;
struct Scene;
struct ModelInstance;

// The sequence numbers: 12 the idle sequence, 13..18 the lifts of the vehicle kinds
// (numbered like their object types: helicopter, jet, PT boat, tank, jeep, ASV).
inline constexpr int kSequenceIdle = 12;
inline constexpr int kSequenceLast = 18;
inline constexpr int kStageCameraMode = 7;

class StageCamera : public Camera {
 public:
  // With a player that has a participant and a view that becomes a stage: the
  // participant's colour and team, the view attached, mode 7, the idle sequence from
  // now. Otherwise a camera without a view that shows nothing. Never a sound listener.
  StageCamera(Player* player, View* stageView);
  ~StageCamera() override;
  // Nothing: the stage's draw callback poses the scene.
  void Update() override {}

  std::uint8_t colour = 0;
  std::uint8_t team = 0;
  std::int32_t sequence = kSequenceIdle;
  std::int32_t startMs = 0;     // scene time of the sequence's first frame
  std::int32_t clockStart = 0;  // game time at which the sequence starts to run
  std::int32_t endMs = 0;       // scene time of its last frame
  Scene* scene = nullptr;       // the bunker scene played; not owned
};

// Deletes a camera a player made (null: nothing). A stage camera's view stops drawing
// through it first: a stage's draw callback holds its camera, so no frame draws through
// a deleted one.
void DeleteCamera(Camera* made);

// Starts a sequence offsetMs from now; answers the offset from now at which it reaches
// its return frame.
int StageCameraPlaySequence(StageCamera* camera, int sequence, int offsetMs);
// True once the sequence's time has reached its last frame.
bool StageCameraSequenceDone(const StageCamera* camera);
// The stage's draw callback (user: the StageCamera): poses the scene at the
// sequence's time, held between its first and last frame, puts the scene camera into
// the view and the scene's light into the stage; the scene's instances, or null
// without a scene.
ModelInstance* StageDraw(void* user, View* view, ViewCamera* viewCamera);

// One sequence record of the settings section "bunker", in frames of its scene.
struct BunkerSequence {
  std::int16_t sceneNum;   // 0 "Bunker", else "AccBunk"
  std::int16_t startTime;  // first frame
  std::int16_t endTime;    // last frame
  std::int16_t returnTime; // the frame whose time the start reports
};
// The record of a sequence as the settings give it now; sequences outside 13..18 take
// the idle record.
BunkerSequence BunkerSequenceRecord(int sequence);
