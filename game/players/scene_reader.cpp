// Reading LightWave scene texts (version 1) into a Scene.
//
// The text is read line by line; blocks are separated by empty lines. In order: the
// magic "LWSC", the version "1" (and whatever follows it up to the next empty line),
// the frame settings, the object blocks, the light blocks and the camera block.
// Anything after the camera block is not read.

#include <algorithm>
#include <cstddef>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "common/math/math3d.h"
#include "common/tokens.h"
#include "game/core/console/console_print.h"
#include "game/core/screen/screen_binding.h"
#include "game/players/scene.h"
#include "game/players/scene_reader.h"
#include "game/world/model_instance.h"

namespace {

// Pi divided by 180; a file angle of 90 becomes about 1.5708.
constexpr double kDegreesToRadians = 0.017453292519943295;

// Folds just A to Z, so the locale plays no part. The loop stops where either word ends, and the
// last comparison then holds only when both end there: "Load" against "LoadObject" compares the
// terminator with 'O' and fails.
bool SameWord(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return *a == *b;
}

// A double as a float; finite values beyond the float range become the largest float
// of their sign rather than an undefined conversion.
float ToFloat(double v) {
  // Infinity passes through, and a NaN fails both comparisons and stays a NaN, so a caller that
  // needs a finite number must test for it, as ReadHeader does.
  if (v > FLT_MAX) return std::isinf(v) ? float(v) : FLT_MAX;
  if (v < -FLT_MAX) return std::isinf(v) ? float(v) : -FLT_MAX;
  return float(v);
}

}  // namespace

// --- The line reader ------------------------------------------------------------------

bool SceneReader::NextLine() {
  // Cleared before the end test, so that at the end of the text Empty() holds and Token() answers
  // null. The block loops therefore end there just as they do at an empty line.
  tokenCount = 0;
  tokens[0] = nullptr;
  if (!cursor || !*cursor) return false;
  ++lineNumber;
  int n = 0;
  const char* p = cursor;
  while (*p && *p != '\n' && n < kSceneLineMax) line[n++] = *p++;
  // The copy stopped for lack of room. A line of exactly 255 characters already stands at its
  // newline or the end of the text here and gives no warning.
  if (*p && *p != '\n') {
    while (*p && *p != '\n') ++p;
    ConsolePrintf("Warning: scene line %d is longer than %d characters; the rest is ignored\n", lineNumber,
                  kSceneLineMax);
  }
  if (*p == '\n') ++p;
  cursor = p;
  line[n] = '\0';
  // The next call overwrites the line buffer and the token array, so whatever is needed from a
  // line must be taken before reading on.
  tokenCount = SplitTokens(line, kSceneTokenMax + 1, tokens);
  return true;
}

bool SceneReader::NextNonEmptyLine(const char* expected) {
  // The line found stays current; callers test its tokens before they ask for another.
  while (NextLine())
    if (!Empty()) return true;
  ConsolePrintf("ERROR: scene text ends where %s should follow\n", expected);
  return false;
}

bool SceneReader::Is(int i, const char* keyword) const {
  const char* token = Token(i);
  return token && SameWord(token, keyword);
}

long SceneReader::Integer(int i) const {
  const char* token = Token(i);
  if (!token) return 0;
  const long v = std::strtol(token, nullptr, 10);
  // Where long is wider than 32 bits, this keeps the callers' casts to int32 from changing the
  // value: 3000000000 becomes 2147483647.
  return std::clamp<long>(v, INT_MIN, INT_MAX);
}

double SceneReader::Real(int i) const {
  const char* token = Token(i);
  return token ? std::strtod(token, nullptr) : 0.0;
}

bool SceneReader::Fail(const char* what) const {
  ConsolePrintf("ERROR: scene line %d: %s\n", lineNumber, what);
  return false;
}

// --- Motions --------------------------------------------------------------------------

bool SceneReadMotion(SceneReader* reader, SceneNode* node) {
  // A motion is read with NextLine, so empty lines are not skipped: one standing where the channel
  // count or a key is due fails the scene.
  if (!reader->NextLine()) return reader->Fail("the text ends inside a motion");
  if (!reader->Token(0) || std::strcmp(reader->Token(0), "9") != 0)
    return reader->Fail("a motion must have 9 channels");
  if (!reader->NextLine()) return reader->Fail("the text ends inside a motion");
  const long announced = reader->Integer(0);
  // The count is kept in one byte: an announced 300 gives 300 & 0xFF = 44 keys. The lines of the
  // other keys are left to the calling block loop, which passes over lines that start with no
  // keyword it knows.
  node->keyCount = std::uint8_t(announced & 0xFF);
  if (announced != node->keyCount)
    ConsolePrintf("Warning: scene line %d: a motion of %ld keys reads %d of them\n", reader->lineNumber, announced,
                  node->keyCount);
  const double fps = reader->scene->framesPerSecond;
  for (int k = 0; k < node->keyCount; ++k) {
    if (!reader->NextLine() || reader->tokenCount < 9) return reader->Fail("a key needs 9 values");
    auto* key = new (std::nothrow) SceneKey;
    if (!key) return reader->Fail("out of memory for a key");
    key->link.owner = key;
    key->x = ToFloat(reader->Real(0));
    key->y = ToFloat(reader->Real(1));
    key->z = ToFloat(reader->Real(2));
    key->heading = ToFloat(reader->Real(3) * kDegreesToRadians);
    key->pitch = ToFloat(reader->Real(4) * kDegreesToRadians);
    key->bank = ToFloat(reader->Real(5) * kDegreesToRadians);
    key->sx = ToFloat(reader->Real(6));
    key->sy = ToFloat(reader->Real(7));
    key->sz = ToFloat(reader->Real(8));
    // Linked before the spline line is read, so that a failure there leaves the key with the node,
    // whose destructor frees it.
    node->keys.AddTail(&key->link);
    if (!reader->NextLine() || reader->tokenCount < 5) return reader->Fail("a key's spline line needs 5 values");
    const long frame = reader->Integer(0);
    if (frame > 0) {
      // The frames per second are above 0; a time beyond the clock's range is held
      // at its end.
      const double ms = std::trunc(1000.0 / fps * double(frame));
      // At 30 frames per second, frame 10 gives 333.33, cut to 333 ms. The test comes before the
      // cast because converting a double beyond the int32 range is undefined.
      key->time = ms >= double(INT32_MAX) ? INT32_MAX : std::int32_t(ms);
    } else {
      // Zero and negative frames are stored as they are, without conversion to milliseconds.
      key->time = std::int32_t(frame);
    }
  }
  return true;
}

// --- Blocks ---------------------------------------------------------------------------

bool SceneNode::Read(SceneReader* reader, bool isNull) {
  // Taken first, since the opening line's tokens are gone once the loop below reads on.
  flagged = reader->Is(0, "^LoadObject") ? 1 : 0;
  if (!isNull && reader->Token(1)) {
    // The model name is the path's last component without its extension.
    std::string name = reader->Token(1);
    // The directories go before the extension, so a dot in a directory name does no harm:
    // "Set1.2\door.lwo" becomes "door.lwo", then "door".
    const std::size_t slash = name.find_last_of('\\');
    if (slash != std::string::npos) name.erase(0, slash + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos) name.erase(dot);
    ModelHandle handle = 0;
    // A model that can't be loaded is no failure of the scene. The node stays with model 0 and
    // keeps its place in the list, so the 1-based indices in the file still name the right nodes.
    const Result result =
        g_screenApi.RModelAdd ? g_screenApi.RModelAdd(name.c_str(), &handle) : kResultNotImplemented;
    if (result == kResultOk) {
      model = handle;
    } else {
      ConsolePrintf("W scene: Can't load model \"%s\"\n", name.c_str());
    }
  }
  while (reader->NextLine() && !reader->Empty()) {
    if (reader->Is(0, "ObjectMotion")) {
      if (!SceneReadMotion(reader, this)) return false;
    } else if (reader->Is(0, "ParentObject")) {
      parentIndex = std::int32_t(reader->Integer(1));
    }
  }
  return true;
}

// Reads "r g b" from tokens 1 to 3 as 0xRRGGBB.
static std::uint32_t ReadColour(const SceneReader* reader) {
  // "255 128 0" becomes 0xFF8000. A missing token would read as 0, which is why the callers check
  // for four tokens first.
  return (std::uint32_t(reader->Integer(1)) << 16) | (std::uint32_t(reader->Integer(2)) << 8) |
         std::uint32_t(reader->Integer(3));
}

bool SceneLight::ReadBlock(SceneReader* reader) {
  while (reader->NextLine() && !reader->Empty()) {
    if (reader->Is(0, "LightMotion")) {
      if (!SceneReadMotion(reader, this)) return false;
    } else if (reader->Is(0, "LightColor")) {
      if (reader->tokenCount < 4) return reader->Fail("LightColor needs three values");
      colour = ReadColour(reader);
    } else if (reader->Is(0, "LgtIntensity")) {
      intensity = ToFloat(reader->Real(1));
    } else if (reader->Is(0, "ParentObject")) {
      parentIndex = std::int32_t(reader->Integer(1));
    }
  }
  return true;
}

bool SceneCamera::ReadBlock(SceneReader* reader) {
  // Parent and target are kept as indices here; Resolve turns them into pointers once the whole
  // node list exists.
  while (reader->NextLine() && !reader->Empty()) {
    if (reader->Is(0, "CameraMotion")) {
      if (!SceneReadMotion(reader, this)) return false;
    } else if (reader->Is(0, "ParentObject")) {
      parentIndex = std::int32_t(reader->Integer(1));
    } else if (reader->Is(0, "TargetObject")) {
      targetIndex = std::int32_t(reader->Integer(1));
    }
  }
  return true;
}

// --- Construction ---------------------------------------------------------------------

namespace {

void AppendNode(Scene* scene, SceneNode* node) {
  // The order of these calls fixes the node indices: objects first, then lights, then the camera,
  // each in file order.
  scene->nodes.AddTail(&node->link);
  ++scene->nodeCount;
}

bool ReadHeader(SceneReader* r) {
  Scene* scene = r->scene;
  if (!r->NextLine() || !r->Is(0, "LWSC")) return r->Fail("not a LightWave scene (no \"LWSC\")");
  if (!r->NextLine() || !r->Token(0) || std::strcmp(r->Token(0), "1") != 0)
    return r->Fail("only scene version 1 is read");
  // Passes over whatever follows the version, up to the empty line that ends the block.
  while (r->NextLine() && !r->Empty()) {
  }
  if (!r->NextNonEmptyLine("the frame settings")) return false;
  // The first settings line is already current, so it must be examined before another is read.
  do {
    if (r->Is(0, "FirstFrame")) {
      scene->firstFrame = std::int32_t(r->Integer(1));
    } else if (r->Is(0, "LastFrame")) {
      scene->lastFrame = std::int32_t(r->Integer(1));
    } else if (r->Is(0, "FrameStep")) {
      scene->frameStep = std::int32_t(r->Integer(1));
    } else if (r->Is(0, "FramesPerSecond")) {
      // Frames become milliseconds by dividing by this rate.
      const float fps = ToFloat(r->Real(1));
      // Written as a negated comparison so that a NaN is refused too. SceneReadMotion divides by
      // this rate, so the header has to be read before any motion.
      if (!(fps > 0.0f) || !std::isfinite(fps)) return r->Fail("FramesPerSecond must be a number above 0");
      scene->framesPerSecond = fps;
    }
  } while (r->NextLine() && !r->Empty());
  return true;
}

bool ReadObjects(SceneReader* r) {
  Scene* scene = r->scene;
  for (;;) {
    if (!r->NextNonEmptyLine("the objects, lights or camera")) return false;
    // The line that is no object stays current, and ReadLights starts on it without reading
    // another.
    if (!r->Is(0, "LoadObject") && !r->Is(0, "^LoadObject") && !r->Is(0, "AddNullObject")) return true;
    auto* node = new (std::nothrow) SceneNode;
    if (!node) return r->Fail("out of memory for a node");
    // The three keywords differ in their first character, so an 'A' of either case means
    // "AddNullObject".
    const char first = r->Token(0)[0];
    if (!node->Read(r, first == 'A' || first == 'a')) {
      // The node is not in the scene's list yet, so SceneDestroy would not find it; it has to be
      // deleted here.
      delete node;
      return false;
    }
    AppendNode(scene, node);
  }
}

// Reads the light blocks from the current line on; true with the line that follows
// them current.
bool ReadLights(SceneReader* r) {
  Scene* scene = r->scene;
  for (;;) {
    if (r->Is(0, "AmbientColor")) {
      if (r->tokenCount < 4) return r->Fail("AmbientColor needs three values");
      scene->ambientColour = ReadColour(r);
      while (r->NextLine() && !r->Empty())
        if (r->Is(0, "AmbIntensity")) scene->ambientIntensity = ToFloat(r->Real(1));
    } else if (r->Is(0, "AddLight")) {
      auto* light = new (std::nothrow) SceneLight;
      if (!light) return r->Fail("out of memory for a light");
      if (!light->ReadBlock(r)) {
        delete light;
        return false;
      }
      AppendNode(scene, light);
      // Lights stand in the node list and also in a chain of their own in file order, whose head
      // is the scene's first light.
      if (scene->lastLight) {
        scene->lastLight->nextLight = light;
      } else {
        scene->firstLight = light;
      }
      scene->lastLight = light;
    } else {
      return true;
    }
    // A camera block must follow, so the text ending here is a failure. Otherwise the line found
    // is tested at the top of the loop, and one that starts no light block is left current for
    // ReadCamera.
    if (!r->NextNonEmptyLine("the camera")) return false;
  }
}

bool ReadCamera(SceneReader* r) {
  if (!r->Is(0, "ShowCamera")) return r->Fail("the camera block (\"ShowCamera\") is missing");
  auto* camera = new (std::nothrow) SceneCamera;
  if (!camera) return r->Fail("out of memory for the camera");
  if (!camera->ReadBlock(r)) {
    delete camera;
    return false;
  }
  AppendNode(r->scene, camera);
  r->scene->camera = camera;
  return true;
}

// One model instance per root object, its descendants following depth first.
bool BuildInstances(Scene* scene) {
  std::vector<SceneNode*> nodes;
  nodes.reserve(std::size_t(scene->nodeCount));
  for (ListNode* n = scene->nodes.first(); n->next; n = n->next) nodes.push_back(n->Owner<SceneNode>());
  // The drawn children of every node, in list order.
  std::vector<std::vector<int>> children(nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const std::int32_t p = nodes[i]->parentIndex;
    // Index p names the node at position p - 1. Indices outside the list are left out here, and
    // Resolve reports them later in ReadScene.
    if (!nodes[i]->excluded && p > 0 && std::size_t(p) <= nodes.size()) children[std::size_t(p - 1)].push_back(int(i));
  }
  struct Level {
    int node;
    std::size_t next;
  };
  std::vector<Level> stack;
  std::vector<int> order;
  std::string layout;
  for (std::size_t root = 0; root < nodes.size(); ++root) {
    // Objects whose parent links lead into a cycle, or to a light or the camera, are reached from
    // no root and get no instance part.
    if (nodes[root]->parentIndex != 0 || nodes[root]->excluded) continue;
    order.assign(1, int(root));
    // The layout text runs parallel to the order list. For root A with children B and C, where B
    // has a child D, it becomes "*t(t)t" and the order is A, B, D, C. The root's own children
    // stand without parentheses.
    layout = nodes[root]->flagged ? "^*v" : "*";
    // Every node hangs from one parent, so the walk from a root meets each node once
    // and never enters a cycle of parent links.
    stack.assign(1, Level{int(root), 0});
    while (!stack.empty()) {
      Level& top = stack.back();
      const std::vector<int>& kids = children[std::size_t(top.node)];
      if (top.next < kids.size()) {
        // The position moves on before the push below, which may reallocate the stack and leave
        // the reference "top" dangling. "kids" refers into the children table and stays good.
        const int child = kids[top.next++];
        order.push_back(child);
        layout += nodes[std::size_t(child)]->flagged ? "^tv" : "t";
        if (!children[std::size_t(child)].empty()) {
          layout += '(';
          stack.push_back(Level{child, 0});
        }
      } else {
        stack.pop_back();
        // The root's level opened no parenthesis, so emptying the stack closes none.
        if (!stack.empty()) layout += ')';
      }
    }
    // The parts lie at the end of the instance, so its size follows from the number of nodes in
    // this tree.
    const std::size_t bytes = offsetof(ModelInstance, parts) + order.size() * sizeof(ModelPart);
    auto* instance = static_cast<ModelInstance*>(ZeroAlloc(bytes));
    auto* text = static_cast<char*>(std::malloc(layout.size() + 1));
    if (!instance || !text) {
      // Either allocation may have succeeded alone; free accepts null. Instances linked earlier
      // stay with the scene.
      std::free(instance);
      std::free(text);
      ConsolePrintf("ERROR: out of memory for the scene's model instances\n");
      return false;
    }
    std::memcpy(text, layout.c_str(), layout.size() + 1);
    instance->layout = text;
    // Part i belongs to the i-th node of the walk, which keeps the parts in step with the layout
    // text.
    for (std::size_t i = 0; i < order.size(); ++i) nodes[std::size_t(order[i])]->AttachPart(instance->part(int(i)));
    // Has to follow AttachPart, which puts the models into the parts.
    instance->radius = ModelInstanceRadius(instance);
    instance->flags = 0;
    *scene->lastLink = instance;
    // lastLink holds the address of the next pointer to fill, at first that of firstInstance, so
    // appending needs no special case for an empty chain.
    scene->lastLink = &instance->next;
  }
  return true;
}

// Counts each node's distinct ancestors, so that the world matrix walk stops where
// the parent links start to repeat.
void CountAncestors(Scene* scene) {
  std::vector<SceneNode*> nodes;
  for (ListNode* n = scene->nodes.first(); n->next; n = n->next) nodes.push_back(n->Owner<SceneNode>());
  // Both marks are negative so that they can't be mistaken for a finished count, which is 0 or
  // more.
  enum : std::int32_t { kUnseen = -1, kOnPath = -2 };
  for (SceneNode* node : nodes) node->ancestorCount = kUnseen;
  std::vector<SceneNode*> path;
  bool cycle = false;
  for (SceneNode* start : nodes) {
    if (start->ancestorCount != kUnseen) continue;
    path.clear();
    SceneNode* n = start;
    // Climbs until the chain ends, meets a node already counted or returns to a node of this same
    // path. Just the last case is a cycle.
    while (n && n->ancestorCount == kUnseen) {
      n->ancestorCount = kOnPath;
      path.push_back(n);
      n = n->parent;
    }
    std::size_t rest = path.size();
    if (n && n->ancestorCount == kOnPath) {
      // The path runs into itself: the nodes from n on form a ring, and each sees
      // the others of the ring as its ancestors.
      cycle = true;
      const std::size_t at = std::size_t(std::find(path.begin(), path.end(), n) - path.begin());
      // For D with parent E, where E and F are each other's parent, the path is D, E, F and the
      // ring starts at 1: E and F get 3 - 1 - 1 = 1, and D gets 2 below.
      for (std::size_t i = at; i < path.size(); ++i) path[i]->ancestorCount = std::int32_t(path.size() - at - 1);
      rest = at;
    }
    // Runs from the far end back to the start, so the parent's count is ready when a node needs
    // it. For C under B under A the counts are set as A 0, B 1, C 2.
    for (std::size_t i = rest; i-- > 0;) {
      SceneNode* parent = path[i]->parent;
      path[i]->ancestorCount = parent ? parent->ancestorCount + 1 : 0;
    }
  }
  if (cycle) ConsolePrintf("Warning: the scene's parent links form a cycle\n");
}

bool ReadScene(SceneReader* r) {
  Scene* scene = r->scene;
  // The order is binding: each reader starts on the line its predecessor left current.
  if (!ReadHeader(r) || !ReadObjects(r) || !ReadLights(r) || !ReadCamera(r)) return false;
  if (!BuildInstances(scene)) return false;
  int index = 1;
  // Resolving waits until all nodes are read, because a parent or target index may name a node
  // further on in the file.
  for (ListNode* n = scene->nodes.first(); n->next; n = n->next, ++index) {
    if (!n->Owner<SceneNode>()->Resolve(scene)) {
      ConsolePrintf("ERROR: scene node %d refers to a node the scene does not have\n", index);
      return false;
    }
  }
  // Follows the parent pointers, which Resolve has just set.
  CountAncestors(scene);
  return true;
}

}  // namespace

void SceneCreate(Scene* scene, const char* text) {
  if (!scene) return;
  // Stays 0 on every early return. A failed scene may already hold nodes and instances, so the
  // caller still has to call SceneDestroy, as LoadScene does.
  scene->status = 0;
  if (!text) return;
  scene->reader = new (std::nothrow) SceneReader;
  if (!scene->reader) return;
  scene->reader->scene = scene;
  scene->reader->cursor = text;
  const bool ok = ReadScene(scene->reader);
  delete scene->reader;
  scene->reader = nullptr;
  if (!ok) return;
  scene->status = 1;
  // Gives the finished scene a pose for time 0 before anyone reads from it.
  SceneSetTime(scene, 0);
}
