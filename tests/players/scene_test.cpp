// Scene texts read into scenes, and scenes posed at times.
#include "game/players/scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "common/math/math3d.h"
#include "common/math/view_camera.h"
#include "game/core/screen/screen_binding.h"
#include "platform/system/files.h"

namespace {

// A screen module that registers every model but "missing", numbering them from 1.
std::vector<std::string> g_models;
Result FakeModelAdd(const char* name, int* index) {
  if (std::strcmp(name, "missing") == 0) return kResultFail;
  g_models.push_back(name);
  *index = int(g_models.size());
  return kResultOk;
}

constexpr const char* kHeader = "LWSC\n1\n\nFirstFrame 0\nLastFrame 60\nFramesPerSecond 1000\n\n";

class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_screenApi;
    g_screenApi.RModelAdd = FakeModelAdd;
    g_models.clear();
  }
  void TearDown() override {
    SceneDestroy(&scene_);
    g_screenApi = saved_;
  }
  // Reads a text; its console lines are kept in out_.
  bool Read(const std::string& text) {
    SceneDestroy(&scene_);
    testing::internal::CaptureStdout();
    SceneCreate(&scene_, text.c_str());
    out_ = testing::internal::GetCapturedStdout();
    return SceneIsValid(&scene_);
  }
  ModelPart* PartOf(int index) { return SceneNodeByIndex(&scene_, index)->part; }

  ScreenApi saved_{};
  Scene scene_;
  std::string out_;
};

// A motion block of "frame x y z h p b sx sy sz" keys.
std::string Motion(const char* kind, const std::vector<std::string>& keys) {
  std::string s = std::string(kind) + " (unnamed)\n9\n" + std::to_string(keys.size()) + "\n";
  for (const std::string& k : keys) {
    const std::size_t blank = k.find(' ');
    s += k.substr(blank + 1) + "\n" + k.substr(0, blank) + " 0 0 0 0\n";
  }
  return s;
}

TEST_F(SceneTest, AcceptsAndRefusesTexts) {
  const std::string camera = "ShowCamera\n";
  const std::string object = "LoadObject Objects\\a.lwo\n" + Motion("ObjectMotion", {"0 0 0 0 0 0 0 1 1 1"});
  struct Case {
    const char* what;
    std::string text;
    bool valid;
  } cases[] = {
      {"camera only", kHeader + camera, true},
      {"camera without a final line feed", std::string(kHeader) + "ShowCamera", true},
      {"keywords in any case", "lwsc\n1\n\nframespersecond 30\n\nloadobject x.lwo\n\naddlight\n\nSHOWCAMERA\n", true},
      {"blank lines between blocks", std::string(kHeader) + "\n\n" + object + "\n\n\nShowCamera\n", true},
      {"CRLF line ends", "LWSC\r\n1\r\n\r\nFramesPerSecond 30\r\n\r\nShowCamera\r\n", true},
      {"no magic", "LWSD\n1\n\nFramesPerSecond 30\n\nShowCamera\n", false},
      {"empty text", "", false},
      {"version 2", "LWSC\n2\n\nFramesPerSecond 30\n\nShowCamera\n", false},
      {"ends after the version", "LWSC\n1\n", false},
      {"ends inside the object section", kHeader + object, false},
      {"ends right after the light blocks", std::string(kHeader) + "AddLight\n\n", false},
      {"no camera block", std::string(kHeader) + "AddLight\n\nAddSomething\n", false},
      {"channel line 8", std::string(kHeader) + "LoadObject a.lwo\nObjectMotion\n8\n1\n0 0 0 0 0 0 1 1 1\n0 0 0 0 0\n\n" +
                             camera,
       false},
      {"key with 8 values", std::string(kHeader) + "LoadObject a.lwo\nObjectMotion\n9\n1\n0 0 0 0 0 0 1 1\n0 0 0 0 0\n\n" +
                                camera,
       false},
      {"spline line with 4 values",
       std::string(kHeader) + "LoadObject a.lwo\nObjectMotion\n9\n1\n0 0 0 0 0 0 1 1 1\n0 0 0 0\n\n" + camera, false},
      {"text ends inside a motion", std::string(kHeader) + "LoadObject a.lwo\nObjectMotion\n9\n", false},
      {"AmbientColor with two values", std::string(kHeader) + "AmbientColor 1 2\n\n" + camera, false},
      {"LightColor with two values", std::string(kHeader) + "AddLight\nLightColor 1 2\n\n" + camera, false},
      {"parent naming no node", std::string(kHeader) + "AddNullObject\nParentObject 3\n\n" + camera, false},
      {"target naming no node", std::string(kHeader) + "ShowCamera\nTargetObject 2\n", false},
      {"parent 0 and negative", std::string(kHeader) + "AddNullObject\nParentObject 0\n\nAddNullObject\nParentObject -4\n\n" +
                                    camera,
       true},
      {"frames per second 0", "LWSC\n1\n\nFramesPerSecond 0\n\nShowCamera\n", false},
      {"frames per second below 0", "LWSC\n1\n\nFramesPerSecond -30\n\nShowCamera\n", false},
      {"frames per second not a number", "LWSC\n1\n\nFramesPerSecond nan\n\nShowCamera\n", false},
      {"frames per second infinite", "LWSC\n1\n\nFramesPerSecond 1e400\n\nShowCamera\n", false},
      {"frames per second below the float range", "LWSC\n1\n\nFramesPerSecond 1e-300\n\nShowCamera\n", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Read(c.text), c.valid) << c.what << "\n" << out_;
    if (!c.valid) EXPECT_NE(out_.find("ERROR: "), std::string::npos) << c.what;
  }
}

TEST_F(SceneTest, DefaultsAndFrameSettings) {
  ASSERT_TRUE(Read("LWSC\n1\n\nFrameStep 2\n\nShowCamera\n"));
  EXPECT_EQ(scene_.firstFrame, 1);
  EXPECT_EQ(scene_.lastFrame, 30);
  EXPECT_EQ(scene_.frameStep, 2);
  EXPECT_EQ(scene_.framesPerSecond, 30.0f);
  EXPECT_EQ(scene_.nodeCount, 1);
  EXPECT_EQ(SceneDrawChain(&scene_, nullptr), nullptr);  // no objects
  EXPECT_EQ(SceneAmbientColour(&scene_), kSceneDefaultAmbientColour);
  EXPECT_EQ(SceneAmbientIntensity(&scene_), kSceneDefaultAmbientIntensity);
  // Without a light: straight up, white, full intensity.
  const float* d = SceneLightDirection(&scene_);
  EXPECT_EQ(d[0], 0.0f);
  EXPECT_EQ(d[1], 1.0f);
  EXPECT_EQ(d[2], 0.0f);
  EXPECT_EQ(SceneLightColour(&scene_), 0xFFFFFFu);
  EXPECT_EQ(SceneLightIntensity(&scene_), 1.0f);
}

TEST_F(SceneTest, KeyTimesFromFrames) {
  struct Case {
    const char* fps;
    long frame;
    int ms;
  } cases[] = {{nullptr, 15, 500}, {"30", 0, 0}, {"30", 1, 33}, {"25", 1, 40}, {"30", -7, -7},
               {"29.97", 300, 10010}, {"30", 2147483647, 2147483647}};
  for (const Case& c : cases) {
    std::string text = "LWSC\n1\n\n";
    text += c.fps ? std::string("FramesPerSecond ") + c.fps + "\n\n" : "FirstFrame 0\n\n";
    text += "AddNullObject\n" + Motion("ObjectMotion", {std::to_string(c.frame) + " 0 0 0 0 0 0 1 1 1"}) + "\nShowCamera\n";
    ASSERT_TRUE(Read(text)) << out_;
    const SceneKey* key = SceneNodeByIndex(&scene_, 1)->keys.FirstOwner<SceneKey>();
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->time, c.ms) << c.frame << " at " << (c.fps ? c.fps : "default");
  }
}

TEST_F(SceneTest, KeyValuesAndCounts) {
  // Heading comes before pitch in the file; angles are degrees there.
  ASSERT_TRUE(Read(kHeader + std::string("AddNullObject\n") +
                   Motion("ObjectMotion", {"5 1 2 3 90 45 -30 2 3 4"}) + "\nShowCamera\n"));
  const SceneNode* node = SceneNodeByIndex(&scene_, 1);
  ASSERT_EQ(node->keyCount, 1);
  const SceneKey* k = node->keys.FirstOwner<SceneKey>();
  EXPECT_EQ(k->time, 5);
  EXPECT_FLOAT_EQ(k->x, 1);
  EXPECT_FLOAT_EQ(k->z, 3);
  EXPECT_FLOAT_EQ(k->heading, kHalfPi);
  EXPECT_FLOAT_EQ(k->pitch, kHalfPi / 2);
  EXPECT_FLOAT_EQ(k->bank, -kPi / 6);
  EXPECT_FLOAT_EQ(k->sz, 4);

  // A count is kept modulo 256: 256 keys read none (and say so), the lines that were
  // meant as keys are then ignored as lines of the block.
  std::vector<std::string> many(256, "0 0 0 0 0 0 0 1 1 1");
  ASSERT_TRUE(Read(kHeader + std::string("AddNullObject\n") + Motion("ObjectMotion", many) + "\nShowCamera\n"));
  EXPECT_EQ(SceneNodeByIndex(&scene_, 1)->keyCount, 0);
  EXPECT_TRUE(SceneNodeByIndex(&scene_, 1)->keys.empty());
  EXPECT_NE(out_.find("Warning: "), std::string::npos);
}

TEST_F(SceneTest, LongLinesAreCut) {
  // The frame rate is read from the first 255 characters; the rest of the line is
  // dropped, with a warning.
  const std::string tail(10000, 'x');
  ASSERT_TRUE(Read("LWSC\n1\n\nFramesPerSecond 25 " + tail + "\n\n" + "AddNullObject " + tail + "\n\nShowCamera\n"));
  EXPECT_EQ(scene_.framesPerSecond, 25.0f);
  EXPECT_EQ(scene_.nodeCount, 2);
  EXPECT_NE(out_.find("Warning: scene line 4 is longer than 255 characters"), std::string::npos) << out_;
  // A long model path registers the name from what was kept.
  ASSERT_TRUE(Read(kHeader + std::string("LoadObject ") + std::string(300, 'a') + ".lwo\n\nShowCamera\n"));
  ASSERT_EQ(g_models.size(), 1u);
  EXPECT_EQ(g_models[0].size(), 255u - std::strlen("LoadObject "));
}

TEST_F(SceneTest, ModelsAreRegisteredByName) {
  ASSERT_TRUE(Read(kHeader + std::string("LoadObject Objects\\Bunk\\lift.lwo\n\n"
                                         "^LoadObject tank.lwo\n\n"
                                         "LoadObject Objects\\a.b\\plain\n\n"
                                         "LoadObject Objects\\missing.lwo\n\n"
                                         "AddNullObject Objects\\notamodel.lwo\n\n"
                                         "ShowCamera\n")));
  EXPECT_EQ(g_models, (std::vector<std::string>{"lift", "tank", "plain"}));
  // A model the module cannot register leaves the node without one, the scene valid.
  EXPECT_NE(out_.find("W scene: Can't load model \"missing\""), std::string::npos);
  const int models[] = {1, 2, 3, 0, 0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(SceneNodeByIndex(&scene_, i + 1)->model, models[i]) << i;
  EXPECT_EQ(SceneNodeByIndex(&scene_, 2)->flagged, 1);
  EXPECT_EQ(SceneNodeByIndex(&scene_, 1)->flagged, 0);
  EXPECT_EQ(SceneNodeByIndex(&scene_, 0), nullptr);
  EXPECT_EQ(SceneNodeByIndex(&scene_, 7), nullptr);
  EXPECT_NE(SceneNodeByIndex(&scene_, 6), nullptr);  // the camera
}

// Two keys: at 100 ms at the origin, at 200 ms at (10, 20, 30) turned 90 degrees,
// scaled (3, 1, 1).
TEST_F(SceneTest, PosesBetweenAndAroundKeys) {
  ASSERT_TRUE(Read(kHeader + std::string("AddNullObject\n") +
                   Motion("ObjectMotion", {"100 0 0 0 0 0 0 1 1 1", "200 10 20 30 90 0 0 3 1 1"}) +
                   "\nAddNullObject\n" + Motion("ObjectMotion", {"50 7 8 9 0 0 0 2 1 1"}) + "\nShowCamera\n"));
  struct Case {
    int t;
    float x, heading, sx;
  } cases[] = {
      {150, 5, 45, 2},      // halfway
      {100, 0, 0, 1},       // on a key
      {200, 10, 90, 3},     // on the last key
      {300, 10, 90, 3},     // after the last key: held
      {50, -5, -45, 0},     // before the first key: on along the line
      {-100, -20, -180, -3},  // below 0: the keys are found at 0, the line uses the time given
  };
  for (const Case& c : cases) {
    SceneSetTime(&scene_, c.t);
    EXPECT_EQ(scene_.time, c.t);
    const ModelPart* p = PartOf(1);
    EXPECT_NEAR(p->pos[0], c.x, 1e-4) << c.t;
    EXPECT_NEAR(p->pos[1], 2 * c.x, 1e-4) << c.t;
    EXPECT_NEAR(p->pos[2], 3 * c.x, 1e-4) << c.t;
    Mat34 expect;
    MatrixFromAngles(&expect, 0, c.heading * 0.017453292f, 0);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(p->rot[i], expect.m[i] * c.sx, 1e-4) << c.t;  // row X scaled
      EXPECT_NEAR(p->rot[3 + i], expect.m[3 + i], 1e-4) << c.t;
      EXPECT_NEAR(p->rot[6 + i], expect.m[6 + i], 1e-4) << c.t;
    }
    // One key: that pose at every time; (2, 1, 1) doubles the X row only.
    const ModelPart* q = PartOf(2);
    EXPECT_FLOAT_EQ(q->pos[0], 7) << c.t;
    EXPECT_FLOAT_EQ(q->pos[2], 9) << c.t;
    EXPECT_FLOAT_EQ(q->rot[0], 2) << c.t;
    EXPECT_FLOAT_EQ(q->rot[4], 1) << c.t;
    EXPECT_FLOAT_EQ(q->rot[8], 1) << c.t;
  }
}

TEST_F(SceneTest, NodesWithoutKeysOrWithKeysOfOneTime) {
  ASSERT_TRUE(Read(kHeader + std::string("AddNullObject\n\nAddNullObject\n") +
                   Motion("ObjectMotion", {"100 1 0 0 0 0 0 1 1 1", "100 5 0 0 0 0 0 1 1 1", "200 9 0 0 0 0 0 1 1 1"}) +
                   "\nAddNullObject\n" + Motion("ObjectMotion", {}) + "\nShowCamera\n"));
  for (int t : {0, 50, 100, 150}) {
    SceneSetTime(&scene_, t);
    // No keys: at the origin, unturned, unscaled.
    for (int node : {1, 3}) {
      const ModelPart* p = PartOf(node);
      const float rest[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
      EXPECT_EQ(std::memcmp(p->rot, rest, 36), 0) << node;
      EXPECT_EQ(std::memcmp(p->pos, rest + 9, 12), 0) << node;
    }
    // Before two keys of one time the first of them holds, with no division by 0.
    const float x = PartOf(2)->pos[0];
    EXPECT_TRUE(std::isfinite(x)) << t;
    EXPECT_FLOAT_EQ(x, t <= 100 ? 1.0f : 7.0f) << t;
  }
}

// Objects 1-6, a light (7) and the camera (8):
//   1 A            root
//   2 ^B  under 1  flagged
//   3 C   under 2
//   4 D   under 1
//   5 E            root, a null object
//   6 F   under 7  the light: no part
TEST_F(SceneTest, InstancesFollowTheParentTree) {
  ASSERT_TRUE(Read(kHeader + std::string("LoadObject A.lwo\n\n"
                                         "^LoadObject B.lwo\nParentObject 1\n\n"
                                         "LoadObject C.lwo\nParentObject 2\n\n"
                                         "LoadObject D.lwo\nParentObject 1\n\n"
                                         "AddNullObject E\n\n"
                                         "LoadObject F.lwo\nParentObject 7\n\n"
                                         "AddLight\nParentObject 1\n\n"
                                         "ShowCamera\n")));
  ModelInstance* first = SceneDrawChain(&scene_, nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->layout, "*^tv(t)t");
  EXPECT_EQ(first->part(0), PartOf(1));
  EXPECT_EQ(first->part(1), PartOf(2));
  EXPECT_EQ(first->part(2), PartOf(3));
  EXPECT_EQ(first->part(3), PartOf(4));
  EXPECT_EQ(first->part(2)->model, 3u);  // C's handle
  ASSERT_NE(first->next, nullptr);
  EXPECT_STREQ(first->next->layout, "*");
  EXPECT_EQ(first->next->part(0), PartOf(5));
  EXPECT_EQ(first->next->part(0)->model, 0u);
  EXPECT_EQ(first->next->next, nullptr);
  EXPECT_EQ(PartOf(6), nullptr);  // hangs from a light
  EXPECT_EQ(SceneNodeByIndex(&scene_, 6)->parent, SceneNodeByIndex(&scene_, 7));

  // A flagged root writes its marks around the root part.
  ASSERT_TRUE(Read(kHeader + std::string("^LoadObject A.lwo\n\n^LoadObject B.lwo\nParentObject 1\n\n"
                                         "LoadObject C.lwo\nParentObject 2\n\nShowCamera\n")));
  EXPECT_STREQ(SceneDrawChain(&scene_, nullptr)->layout, "^*v^tv(t)");
}

TEST_F(SceneTest, WorldMatricesMultiplyThroughParents) {
  // The parent turned 90 degrees at (10, 0, 0); the child 5 ahead of it.
  ASSERT_TRUE(Read(kHeader + std::string("AddNullObject\n") + Motion("ObjectMotion", {"0 10 0 0 90 0 0 1 1 1"}) +
                   "\nAddNullObject\n" + Motion("ObjectMotion", {"0 0 0 5 0 0 0 1 1 1"}) + "ParentObject 1\n\nShowCamera\n"));
  Mat34 world;
  SceneNodeWorldMatrix(SceneNodeByIndex(&scene_, 2), &world);
  EXPECT_NEAR(world.m[9], 15, 1e-5);
  EXPECT_NEAR(world.m[10], 0, 1e-5);
  EXPECT_NEAR(world.m[11], 0, 1e-5);
  EXPECT_NEAR(world.m[6], 1, 1e-5);  // facing +x like its parent
}

TEST_F(SceneTest, ParentCyclesAreBounded) {
  // 1 and 2 hang from each other, 3 from itself, 4 from 1.
  ASSERT_TRUE(Read(kHeader + std::string("AddNullObject\n") + Motion("ObjectMotion", {"0 1 0 0 0 0 0 1 1 1"}) +
                   "ParentObject 2\n\nAddNullObject\n" + Motion("ObjectMotion", {"0 0 2 0 0 0 0 1 1 1"}) +
                   "ParentObject 1\n\nAddNullObject\nParentObject 3\n\nAddNullObject\n" +
                   Motion("ObjectMotion", {"0 0 0 4 0 0 0 1 1 1"}) + "ParentObject 1\n\nShowCamera\n"));
  EXPECT_NE(out_.find("Warning: the scene's parent links form a cycle"), std::string::npos);
  // No node of a ring is a root, so nothing is drawn and nothing is posed.
  EXPECT_EQ(SceneDrawChain(&scene_, nullptr), nullptr);
  Mat34 world;
  for (int i = 1; i <= 4; ++i) {
    SceneNodeWorldMatrix(SceneNodeByIndex(&scene_, i), &world);
    EXPECT_EQ(std::memcmp(&world, &kMat34Identity, sizeof world), 0) << i;
  }
  // Each node multiplies through the ring once.
  EXPECT_EQ(SceneNodeByIndex(&scene_, 1)->ancestorCount, 1);
  EXPECT_EQ(SceneNodeByIndex(&scene_, 2)->ancestorCount, 1);
  EXPECT_EQ(SceneNodeByIndex(&scene_, 3)->ancestorCount, 0);
  EXPECT_EQ(SceneNodeByIndex(&scene_, 4)->ancestorCount, 2);
}

TEST_F(SceneTest, CameraAimsAtItsTarget) {
  ASSERT_TRUE(Read(kHeader + std::string("AddNullObject\n") + Motion("ObjectMotion", {"0 0 10 0 0 0 0 1 1 1"}) +
                   "\nShowCamera\n" + Motion("CameraMotion", {"0 0 0 -10 50 20 0 3 3 3", "100 0 20 -10 0 0 0 1 1 1"}) +
                   "TargetObject 1\n"));
  ViewCamera vc;
  ViewCameraInit(&vc, 1.0f, 1.0f, 1000.0f, 0, 0, 640, 480);
  struct Case {
    int t;
    float fy, fz;  // the forward row
  } cases[] = {{0, 0.70710677f, 0.70710677f}, {50, 0, 1}, {100, -0.70710677f, 0.70710677f}};
  for (const Case& c : cases) {
    SceneSetTime(&scene_, c.t);
    SceneApplyCamera(&scene_, &vc);
    const Mat34& m = vc.frame.matrix;
    EXPECT_NEAR(m.m[6], 0, 1e-5) << c.t;
    EXPECT_NEAR(m.m[7], c.fy, 1e-5) << c.t;
    EXPECT_NEAR(m.m[8], c.fz, 1e-5) << c.t;
    EXPECT_NEAR(m.m[0], 1, 1e-5) << c.t;  // level: the keys' heading and scale are not used
    EXPECT_NEAR(m.m[10], c.t * 0.2f, 1e-4) << c.t;
    Mat34 back;
    MatrixMultiply(&back, vc.frame.matrix, vc.frame.inverse);
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(back.m[i], kMat34Identity.m[i], 1e-5) << c.t;
  }
  EXPECT_NEAR(vc.kx, 0.5f, 1e-6);  // the 90-degree angle of view
}

TEST_F(SceneTest, LightsAndAmbient) {
  ASSERT_TRUE(Read(kHeader + std::string("AmbientColor 10 20 30\nAmbIntensity 0.5\n\n"
                                         "AddLight\n") +
                   Motion("LightMotion", {"0 0 0 0 0 90 0 1 1 1"}) +
                   "LightColor 255 128 1\nLgtIntensity 0.75\n\nAddLight\nLightColor 1 1 1\n\nShowCamera\n"));
  EXPECT_EQ(SceneAmbientColour(&scene_), 0x0A141Eu);
  EXPECT_FLOAT_EQ(SceneAmbientIntensity(&scene_), 0.5f);
  EXPECT_EQ(SceneLightColour(&scene_), 0xFF8001u);
  EXPECT_FLOAT_EQ(SceneLightIntensity(&scene_), 0.75f);
  // Pitched 90 degrees down, the light points along -y.
  const float* d = SceneLightDirection(&scene_);
  EXPECT_NEAR(d[0], 0, 1e-6);
  EXPECT_NEAR(d[1], -1, 1e-6);
  EXPECT_NEAR(d[2], 0, 1e-6);
  ASSERT_NE(scene_.firstLight->nextLight, nullptr);
  EXPECT_EQ(scene_.firstLight->nextLight->colour, 0x010101u);
  EXPECT_EQ(scene_.firstLight->nextLight->intensity, 0.0f);
}

TEST_F(SceneTest, DrawChainAppendsWithoutOwning) {
  ASSERT_TRUE(Read(kHeader + std::string("LoadObject a.lwo\n\nLoadObject b.lwo\n\nShowCamera\n")));
  ModelInstanceOf<1> other{};
  other.colour = 7;
  ModelInstance* chain = SceneDrawChain(&scene_, other.instance());
  ASSERT_NE(chain, nullptr);
  ASSERT_NE(chain->next, nullptr);
  EXPECT_EQ(chain->next->next, other.instance());
  SceneSetInstanceColours(&scene_, 2, 5);
  EXPECT_EQ(chain->colour, 5);
  EXPECT_EQ(chain->team, 2);
  EXPECT_EQ(chain->next->colour, 5);
  EXPECT_EQ(other.colour, 7);  // the appended chain is not the scene's
  other.next = other.instance();  // destroying the scene must not walk into it
  SceneDestroy(&scene_);
  EXPECT_EQ(other.next, other.instance());
  EXPECT_EQ(scene_.firstInstance, nullptr);
  EXPECT_EQ(SceneIsValid(&scene_), 0);
}

// The sample bunker scenes: the lift rises in each sequence and the camera follows it.
TEST_F(SceneTest, SampleBunkerScenes) {
  for (const char* name : {"Bunker", "AccBunk"}) {
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(plat::ReadWholeFile(plat::ResolvePath(std::string(TARVEX_TEST_GAME_DIR) + "/Data/Scenes/" + name + ".lws"),
                                    bytes))
        << name;
    ASSERT_TRUE(Read(std::string(bytes.begin(), bytes.end()))) << name << "\n" << out_;
    EXPECT_EQ(out_, "") << name;
    EXPECT_EQ(scene_.lastFrame, 360);
    ASSERT_NE(scene_.camera, nullptr);
    ASSERT_NE(scene_.firstLight, nullptr);
    ViewCamera vc;
    ViewCameraInit(&vc, 1.0f, 1.0f, 1000.0f, 0, 0, 640, 480);
    // Every lift sequence starts at the bottom and ends with the lift and camera up.
    for (int first : {0, 121, 241}) {
      const int start = int(first / 30.0 * 1000), end = int((first + 119) / 30.0 * 1000);
      SceneSetTime(&scene_, start);
      SceneApplyCamera(&scene_, &vc);
      const float liftLow = PartOf(2)->pos[1], cameraLow = vc.frame.matrix.m[10];
      SceneSetTime(&scene_, end);
      SceneApplyCamera(&scene_, &vc);
      EXPECT_GT(PartOf(2)->pos[1], liftLow + 10) << name << " " << first;
      EXPECT_GT(vc.frame.matrix.m[10], cameraLow + 4) << name << " " << first;
    }
  }
}

}  // namespace
