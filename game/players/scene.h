// Scenes: LightWave scene texts kept in memory for playback (the bunker lifts, the
// torpedo tubes, effects).
//
// A scene is a list of nodes (objects, lights and one camera) with keyframed motion
// and parent links, and the model instances through which the screen module draws the
// objects. Playback sets the scene time, which poses every node by linear
// interpolation between its keys; the users then read the poses they need.
//
// The caller owns the Scene object; SceneCreate fills it from the scene text and
// SceneDestroy frees what it holds.
#pragma once

#include <cstdint>

#include "common/list.h"
#include "common/result.h"
#include "common/math/math_types.h"
#include "interface/model.h"

struct Scene;
struct SceneReader;
struct ViewCamera;

// One motion key. Angles are radians, stored pitch, heading, bank (the file gives
// heading first).
struct SceneKey {
  ListNode link;
  std::int32_t time = 0;  // ms
  float x = 0, y = 0, z = 0;
  float pitch = 0, heading = 0, bank = 0;
  float sx = 1, sy = 1, sz = 1;
};

// An object node; lights and the camera extend it. A node's index is its 1-based
// position in the scene's node list.
class SceneNode {
 public:
  SceneNode();
  SceneNode(const SceneNode&) = delete;
  SceneNode& operator=(const SceneNode&) = delete;
  // Frees every key and unlinks the node from the scene.
  virtual ~SceneNode();

  // Reads the rest of an object block whose opening line the reader holds (isNull:
  // "AddNullObject", which loads no model). False fails the scene.
  virtual bool Read(SceneReader* reader, bool isNull);
  // Finds the parent from parentIndex; false when the index names no node.
  virtual bool Resolve(Scene* scene);
  // The keys around time t (below 0 counts as 0): k0 the key at or before t (the
  // first key before the first), k1 the key after it to interpolate towards, or null
  // to hold k0. Both null for a node without keys.
  virtual void FindKeys(int t, const SceneKey** k0, const SceneKey** k1) const;
  // Gives the node its instance part (the node's model goes into it) and poses it at 0.
  virtual void AttachPart(ModelPart* part);
  // Poses the node's part at time t (ms); nothing when it has no part.
  virtual void Evaluate(int t);
  virtual ModelPart* Part();

  ListNode link;  // in Scene::nodes
  ModelHandle model = 0;
  ListHead keys;                 // SceneKey, in file order
  std::int32_t parentIndex = 0;  // 1-based, 0 none
  std::uint8_t keyCount = 0;     // the count the file announced
  std::uint8_t excluded = 0;     // 1 for lights and cameras: no model instance
  std::int32_t flagged = 0;      // 1 for a node read from "^LoadObject"
  ModelPart* part = nullptr;     // where the pose is written; null when none
  SceneNode* parent = nullptr;
  // How many ancestors the parent chain holds before it repeats (parent links may
  // form a cycle); the world matrix multiplies through at most that many.
  std::int32_t ancestorCount = 0;

 protected:
  // The pose of time t from the keys: position, the three angles and the scale.
  // False for a node without keys.
  bool Interpolate(int t, SceneKey* pose) const;
  void WritePose(const SceneKey& pose, bool scaled);
};

// A node that reads a block of its own (lights and the camera).
class SceneBlockNode : public SceneNode {
 public:
  // Reads the block whose opening line the reader holds. False fails the scene.
  virtual bool ReadBlock(SceneReader* reader) = 0;
};

class SceneLight : public SceneBlockNode {
 public:
  SceneLight();
  ~SceneLight() override;
  bool ReadBlock(SceneReader* reader) override;

  SceneLight* nextLight = nullptr;
  std::uint32_t colour = 0;  // 0xRRGGBB, 0 when not given
  float intensity = 0.0f;    // 0 when not given
  ModelPart ownPart{};
};

class SceneCamera : public SceneBlockNode {
 public:
  SceneCamera();
  ~SceneCamera() override;
  bool ReadBlock(SceneReader* reader) override;
  // Finds the aim target from targetIndex, then the parent.
  bool Resolve(Scene* scene) override;
  // Without a target as any node; with one, position and bank from the keys and the
  // camera turned towards the target's part, unscaled.
  void Evaluate(int t) override;

  ModelPart ownPart{};
  float angleOfView = kHalfPi;  // radians; the file does not change it
  SceneNode* target = nullptr;
  std::int32_t targetIndex = 0;  // 1-based, 0 none
};

// Defaults for a scene whose file gives no ambient light: LightWave's own.
inline constexpr std::uint32_t kSceneDefaultAmbientColour = 0xFFFFFF;
inline constexpr float kSceneDefaultAmbientIntensity = 0.25f;

struct Scene {
  Scene() = default;
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  SceneReader* reader = nullptr;  // only while SceneCreate runs
  std::int32_t status = 0;        // 1 valid, 0 failed
  std::int32_t time = 0;          // the last time set, ms
  std::int32_t firstFrame = 1;
  std::int32_t lastFrame = 30;
  std::int32_t frameStep = 1;
  float framesPerSecond = 30.0f;  // converts frames to ms; always above 0
  ModelInstance* firstInstance = nullptr;
  ModelInstance** lastLink = &firstInstance;  // the next field of the last instance
  ListHead nodes;                             // SceneNode, file order
  std::int32_t nodeCount = 0;
  std::uint32_t ambientColour = kSceneDefaultAmbientColour;  // 0xRRGGBB
  float ambientIntensity = kSceneDefaultAmbientIntensity;
  SceneLight* firstLight = nullptr;  // the lights chain through nextLight
  SceneLight* lastLight = nullptr;
  SceneCamera* camera = nullptr;  // the "ShowCamera" node
};

// Parses a zero-terminated scene text into an empty scene; the text may be freed
// after. The scene's status tells whether it succeeded; problems are console lines.
void SceneCreate(Scene* scene, const char* text);
// 1 when the scene was read, else 0.
int SceneIsValid(const Scene* scene);
// Frees the nodes and the instances; the scene is empty and failed afterwards. A
// chain appended behind the instances by SceneDrawChain is not touched.
void SceneDestroy(Scene* scene);

// Poses every node at ms.
void SceneSetTime(Scene* scene, int ms);
// The i-th node (1-based), or null when there is none.
SceneNode* SceneNodeByIndex(const Scene* scene, int i);
// out = the node's part matrix multiplied through its parent chain (own part first);
// a node or parent without a part counts as the identity. Returns out.
Mat34* SceneNodeWorldMatrix(const SceneNode* node, Mat34* out);
// Puts the scene camera into the view camera: angle of view, matrix, inverse.
void SceneApplyCamera(const Scene* scene, ViewCamera* vc);
// The scene's instances followed by `append`: with instances the last one's next is
// set to append and the first is answered; without, append itself.
ModelInstance* SceneDrawChain(Scene* scene, ModelInstance* append);
// Gives every instance of the scene that colour and team.
void SceneSetInstanceColours(Scene* scene, std::uint8_t team, std::uint8_t colour);
// The first light's direction (its part's forward row), or (0, 1, 0) without a light.
const float* SceneLightDirection(const Scene* scene);
// 0xRRGGBB of the first light, 0xFFFFFF without one.
std::uint32_t SceneLightColour(const Scene* scene);
// The first light's intensity, 1.0 without one.
float SceneLightIntensity(const Scene* scene);
std::uint32_t SceneAmbientColour(const Scene* scene);
float SceneAmbientIntensity(const Scene* scene);

// Loads "Scenes\<name>.lws" and parses it; null (and a message) when either fails.
Scene* LoadScene(const char* name);

// Loads the scenes "Bunker" and "AccBunk". 0; kResultFail when either is missing.
Result LoadBunkerScenes();
// Destroys both scenes.
void FreeBunkerScenes();
// The loaded scenes: 0 "Bunker", 1 "AccBunk"; null when not loaded.
Scene* BunkerScene(int which);
