// Pyro effects: short-lived visual effects (explosion sprites, smoke, sparks, debris,
// shock rings and invisible emitters) that live in the game's one pyro list. They are
// not game objects: no handle, no network state, no influence on play.
//
// The base holds what every effect shares; effects that draw a model derive from
// ModelPyro<N>, which embeds the model instance right behind the base fields and
// offers the steps the effect classes have in common (placing, ground lift, the world
// position of an attached effect, the frame index, billboards and directional
// visibility).
#pragma once

#include <cstdint>

#include "common/math/math_types.h"
#include "common/math/view_camera.h"
#include "interface/game_object.h"
#include "interface/model.h"

enum PyroFlags : std::uint8_t {
  kPyroUpdated = 0x01,      // Update ran at least once without ending it: it may be drawn
  kPyroPrepared = 0x02,     // PrepareDraw accepted it in some draw pass
  kPyroInView = 0x04,       // it was once inside a view's area box and draw distance
  kPyroDirectional = 0x08,  // drawn along a stored direction, not facing the camera
  kPyroRemove = 0x10,       // displaced: freed at the next update without its Update
  kPyroKeep = 0x20,         // never chosen for displacement
};

class Pyro {
 public:
  Pyro();
  virtual ~Pyro() = default;
  Pyro(const Pyro&) = delete;
  Pyro& operator=(const Pyro&) = delete;

  // Advances the effect; nonzero when it has ended and must be freed.
  virtual int Update() { return 0; }
  // The effect's model instance, or null for an effect that draws nothing.
  virtual ModelInstance* GetInstance() = 0;
  // Stores the draw-chain link behind this effect's instance.
  virtual void SetNext(ModelInstance* next) { (void)next; }
  // Builds the part matrices for the camera; 0 when not drawn in this view.
  virtual int PrepareDraw(const ViewCamera* camera) {
    (void)camera;
    return 1;
  }

  std::int32_t startTime = 0;  // game clock (ms) at construction; some kinds restart it
  std::int32_t endTime = 0;    // game clock at which the effect ends
  ObjectHandle attachedHandle = 0;  // the object it rides on, 0 placed in the world
  Vec3 position{};             // world position, or in the attached object's frame
  Pyro* next = nullptr;        // towards older entries
  Pyro* prev = nullptr;        // towards the head
  float scale = 1.0f;
  std::int16_t frameCount = 0;  // frames of the current model sequence
  std::uint8_t flags = 0;

  // The effect's position in the world now: for an attached effect its object's
  // matrix applied to `position`; false (out unchanged) when that object is gone.
  bool WorldPosition(Vec3* out) const;
  // Attaches to `object` (the point in its frame), or places at the point.
  void Place(const Vec3& point, GameObject* object);
  // Frame i of the current sequence at game time `now`; -1 once it has ended.
  int FrameIndex(std::int32_t now) const;
};

// The game clock the effects run on (ms).
std::int32_t PyroNow();

// Billboard angles of the camera matrix: heading turns a sprite to face the camera,
// pitch tilts it up to it.
void PyroBillboardAngles(const Mat34& camera, float* heading, float* pitch);
// A directional effect is seen only from within 45 degrees of its direction.
bool PyroDirectionVisible(const Mat34& camera, const Vec3& position, const Vec3& direction);
// The part's rotation: the matrix's rotation times `scale`.
void PyroSetRotation(ModelPart* part, const Mat34& m, float scale);
// A flat water effect (eddy, whirlpool): laid on the water, turned by `turnAngle`
// about the vertical and grown from `startSize` at `startTime` to `endSize` at `endTime`.
void PyroSetFlatSpin(ModelPart* part, std::int32_t startTime, std::int32_t endTime, float startSize, float endSize,
                     float turnAngle);
// A model's bounding radius as the screen module reports it (0 without a module).
float PyroModelRadius(ModelHandle model);

// An effect that draws an N-part model ("*" or "*t": the second part is a child of the
// first and inherits its matrix and scale).
template <int N>
class ModelPyro : public Pyro {
 public:
  ModelPyro() {
    model_.next = nullptr;
    model_.layout = N == 1 ? "*" : "*t";
    model_.radius = 1.0f;
    model_.colour = 16;
    model_.team = 16;
    model_.flags = 0;
    model_.reserved = 0;
    for (ModelPart& part : model_.parts) {
      part.model = 0;
      for (int i = 0; i < 9; ++i) part.rot[i] = (i % 4 == 0) ? 1.0f : 0.0f;
      part.pos[0] = part.pos[1] = part.pos[2] = 0.0f;
    }
  }
  ModelInstance* GetInstance() override { return model_.instance(); }
  void SetNext(ModelInstance* next) override { model_.next = next; }

  ModelInstance* instance() { return model_.instance(); }
  ModelPart* part(int i) { return &model_.parts[i]; }

 protected:
  // Ground lift of a world-placed effect: when the model's box, scaled, reaches below
  // the terrain the effect is lifted onto it.
  void LiftOntoGround(ModelHandle model, float factor);
  // Part 0 placed at the effect's world position; false when its object is gone.
  bool PlacePart0() {
    Vec3 p;
    if (!WorldPosition(&p)) return false;
    model_.parts[0].pos[0] = p.x;
    model_.parts[0].pos[1] = p.y;
    model_.parts[0].pos[2] = p.z;
    return true;
  }

  ModelInstanceOf<N> model_;
};

// The ground lift shared by every model pyro (out of line, for all N).
void PyroLiftOntoGround(Pyro* pyro, ModelHandle model, float factor);

template <int N>
void ModelPyro<N>::LiftOntoGround(ModelHandle model, float factor) {
  PyroLiftOntoGround(this, model, factor);
}
