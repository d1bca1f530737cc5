// The OpenGL world drawing's building blocks: render-model meshes converted into
// pods (formats, segments, texture coordinates, index checks), the texture batches
// with their limits and messages, and the "gl_*" settings commands.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/opengl/gl_test_support.h"
#include "screen/core/world/mmg_reader.h"
#include "screen/opengl/gl_batches.h"
#include "screen/opengl/gl_pods.h"
#include "screen/opengl/gl_world.h"

namespace gltest {
namespace {

// A mesh of one triangle per surface: the surfaces' kind bytes and normals.
RModelDetail Mesh(const std::vector<std::uint8_t>& kinds, const std::vector<Vec3>& normals) {
  RModelDetail d;
  d.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  d.texCoords = {0, 0, 256, 0, 128, 256};
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    d.polygons.push_back(RModelPolygon{0, 1, 2, kinds[i], {0, 1, 2}});
    d.groups.push_back(RModelGroup{normals[i], std::uint32_t(i), 1});
  }
  return d;
}

struct PodListDeleter {
  void operator()(PodList* l) const { FreePodList(l); }
};
using PodListPtr = std::unique_ptr<PodList, PodListDeleter>;

class PodTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Lines().clear();
    host_ = ScreenHost{};
    host_.print = RecordPrint;
    g_gl = GlModuleState{};
    g_gl.host = &host_;
  }
  void TearDown() override { g_gl = GlModuleState{}; }
  ScreenHost host_{};
};

TEST_F(PodTest, SurfaceKindsGiveTheirFormatsAndStates) {
  struct Case {
    std::uint8_t kind;
    GLenum format;
    int state;
  } cases[] = {{0, GL_C4UB_V3F, 0},      {3, GL_C4UB_V3F, 0},       {4, GL_C4UB_V3F, 16},
               {7, GL_C4UB_V3F, 0},      {0x28, GL_T2F_C4UB_V3F, 1}, {0xA8, GL_T2F_C4UB_V3F, 65},
               {0xC8, GL_T2F_C4UB_V3F, 129}, {9, GL_T2F_C4UB_V3F, 5}, {10, GL_T2F_C4UB_V3F, 21},
               {11, GL_T2F_C4UB_V3F, 21}, {12, GL_T2F_V3F, 17},    {31, GL_C4UB_V3F, 0}};
  for (const Case& c : cases) {
    const PodFormat f = PodFormatOfKind(c.kind);
    EXPECT_EQ(f.format, c.format) << int(c.kind);
    EXPECT_EQ(f.state, c.state) << int(c.kind);
  }
  EXPECT_EQ(PodVertexSize(GL_C4UB_V3F), 16);
  EXPECT_EQ(PodVertexSize(GL_T2F_V3F), 20);
  EXPECT_EQ(PodVertexSize(GL_T2F_C4UB_V3F), 24);
}

TEST_F(PodTest, NormalsWithinAHundredthShareASegment) {
  struct Case {
    float dx;
    int segments;
  } cases[] = {{0.0f, 1}, {0.005f, 1}, {0.02f, 2}};
  for (const Case& c : cases) {
    const RModelDetail d = Mesh({8, 8, 8}, {{0, 1, 0}, {c.dx, 1, 0}, {c.dx, 1, 0}});
    PodListPtr list(ConvertModelSet(d));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->podCount, 1);
    const Pod& p = list->pods[0];
    EXPECT_EQ(p.segments, c.segments) << c.dx;
    EXPECT_EQ(p.vertexCount, 9);
    int sum = 0;
    for (int s = 0; s < p.segments; ++s) sum += p.segmentCounts[s];
    EXPECT_EQ(sum, 9);
  }
}

TEST_F(PodTest, VerticesAreExpandedInGlWindingWithUnitTextureCoordinates) {
  const RModelDetail d = Mesh({8, 0}, {{0, 0, 1}, {0, 0, 1}});
  PodListPtr list(ConvertModelSet(d));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->podCount, 2);
  const Pod& t = list->pods[0];
  ASSERT_EQ(t.format, GLenum(GL_T2F_C4UB_V3F));
  VertexT2fC4ubV3f v[3];
  std::memcpy(v, t.vertices, sizeof v);
  // Corners 0, 2, 1: texture coordinate 256 is 1.0, 128 is 0.5.
  EXPECT_FLOAT_EQ(v[0].s, 0.0f);
  EXPECT_FLOAT_EQ(v[1].s, 0.5f);
  EXPECT_FLOAT_EQ(v[1].t, 1.0f);
  EXPECT_FLOAT_EQ(v[2].s, 1.0f);
  EXPECT_FLOAT_EQ(v[1].y, 1.0f);
  EXPECT_EQ(v[0].r, 255);
  EXPECT_EQ(v[0].a, 255);
  const Pod& f = list->pods[1];
  ASSERT_EQ(f.format, GLenum(GL_C4UB_V3F));
  VertexC4ubV3f w[3];
  std::memcpy(w, f.vertices, sizeof w);
  EXPECT_FLOAT_EQ(w[2].x, 1.0f);
  EXPECT_EQ(w[1].g, 255);
}

TEST_F(PodTest, DamagedMeshesFailWithTheirLines) {
  // Every surface kind maps to one of eight (format, state) pairs, so a mesh never
  // reaches the ten-pod limit; kinds sharing a pair share a pod.
  std::vector<std::uint8_t> kinds = {0, 4, 8, 0xA8, 0xC8, 9, 10, 12, 3, 0x48, 11, 31};
  PodListPtr eight(ConvertModelSet(Mesh(kinds, std::vector<Vec3>(kinds.size(), Vec3{0, 1, 0}))));
  ASSERT_NE(eight, nullptr);
  EXPECT_EQ(eight->podCount, 8);
  EXPECT_FALSE(Printed("formats"));

  RModelDetail bad = Mesh({8}, {{0, 1, 0}});
  bad.polygons[0].b = 3;  // equals the vertex count
  EXPECT_EQ(ConvertModelSet(bad), nullptr);
  EXPECT_TRUE(Printed("Illegal vertex index. 3 of 3"));
  EXPECT_TRUE(Printed("Model Conversion failed"));

  Lines().clear();
  RModelDetail badSt = Mesh({8}, {{0, 1, 0}});
  badSt.polygons[0].st[2] = 7;
  EXPECT_EQ(ConvertModelSet(badSt), nullptr);
  EXPECT_TRUE(Printed("Illegal texcoord index. 7 of 3"));
}

// ---- Batches ------------------------------------------------------------------------

class BatchTest : public GlScreenTest {
 protected:
  void SetUp() override {
    GlScreenTest::SetUp();
    InitTextureBatches();
  }
  void TearDown() override {
    FreeTextureBatches();
    GlScreenTest::TearDown();
  }
  // One red triangle of the untextured format at pixel (x, y) of the 2D projection.
  static void Queue(TextureBatch* b, float x, float y, std::uint8_t red) {
    VertexC4ubV3f v[3] = {{red, 0, 0, 255, x, y, 0}, {red, 0, 0, 255, x + 20, y, 0}, {red, 0, 0, 255, x, y + 20, 0}};
    std::memcpy(b->Cursor(), v, sizeof v);
    b->count += 3;
    b->room -= 3;
  }
};

TEST_F(BatchTest, AThirtyFirstTextureIsRefusedAndTheFirstThirtyAreDrawn) {
  ClearTo(0, 0, 0);
  glDisable(GL_DEPTH_TEST);
  for (GLuint id = 100; id < 130; ++id) {
    TextureBatch* b = FindTextureBatch(id, 0, GL_TRIANGLES);
    ASSERT_NE(b, nullptr) << id;
    Queue(b, float((id - 100) * 20), 10, 255);
  }
  EXPECT_EQ(TextureBatchEntriesInUse(), 30);
  EXPECT_EQ(FindTextureBatch(130, 0, GL_TRIANGLES), nullptr);
  EXPECT_TRUE(Printed("TexID 130 is #30. Only 30 are allowed."));
  FlushTextureBatches();
  EXPECT_EQ(TextureBatchEntriesInUse(), 0);
  EXPECT_EQ(PixelAt(3, 13) >> 16, 255u);
  EXPECT_EQ(PixelAt(29 * 20 + 3, 13) >> 16, 255u);
}

TEST_F(BatchTest, AnEleventhStateIsRefused) {
  TextureBatchEntry* e = FindBatchEntry(7);
  ASSERT_NE(e, nullptr);
  for (std::uint32_t s = 0; s < 10; ++s) EXPECT_NE(FindBatchInEntry(e, s << 4, GL_TRIANGLES), nullptr);
  EXPECT_EQ(FindBatchInEntry(e, 0x200, GL_TRIANGLES), nullptr);
  EXPECT_TRUE(Printed("TexID 7 has 10 states. Too many."));
  // A state already there is found again.
  EXPECT_EQ(FindBatchInEntry(e, 0x30, GL_TRIANGLES), &e->batches[3]);
}

TEST_F(BatchTest, FormatsFollowTheStateAndAFullChunkFitsThePastCapacity) {
  EXPECT_EQ(BatchFormatOfState(0), GLenum(GL_C4UB_V3F));
  EXPECT_EQ(BatchFormatOfState(1), GLenum(GL_T2F_C4UB_V3F));
  EXPECT_EQ(BatchFormatOfState(9), GLenum(GL_T2F_V3F));
  TextureBatch* b = FindTextureBatch(0, 0, GL_TRIANGLES);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->room, 1000);
  EXPECT_EQ(b->stride, 16);
  // 1003 vertices in one chunk fit the buffer; the room falls below 1 and the batch is
  // drawn and emptied at once.
  std::vector<VertexC4ubV3f> chunk(1003, VertexC4ubV3f{10, 0, 0, 255, 0, 0, 0});
  std::memcpy(b->Cursor(), chunk.data(), chunk.size() * sizeof chunk[0]);
  b->count += 1003;
  b->room -= 1003;
  EXPECT_EQ(b->count, 1003);
  EXPECT_LT(b->room, 1);
  DrawTextureBatch(b, b->state);
  EXPECT_EQ(b->count, 0);
  EXPECT_EQ(b->room, 1000);
  // After a flush a new pass starts its order afresh.
  FindTextureBatch(5, 1, GL_TRIANGLES);
  FlushTextureBatches();
  TextureBatchEntry* first = FindBatchEntry(9);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->stateCount, 0);
  EXPECT_EQ(TextureBatchEntriesInUse(), 1);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(BatchTest, DecalAndBlendStatesAreUndoneAfterTheDraw) {
  TextureBatch* b = FindTextureBatch(0, kBatchDecal | kBatchBlend, GL_TRIANGLES);
  ASSERT_NE(b, nullptr);
  Queue(b, 0, 0, 200);
  glDepthMask(GL_TRUE);
  DrawTextureBatch(b, b->state);
  GLboolean mask = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
  EXPECT_TRUE(mask);
  EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
}

// A batch nearer than linear fog's start is drawn with fog off: the same pixels as the
// fogged drawing gives, and the fog on again after it. Anything that fog could touch
// keeps it.
TEST_F(BatchTest, ABatchNearerThanLinearFogsStartIsDrawnUnfoggedToTheSamePicture) {
  // Eye space in pixels from the top left, depths 0.5 to 3000 in front of the eye.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0.0, double(g_gl.clientWidth), double(g_gl.clientHeight), 0.0, 0.5, 3000.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_CULL_FACE);
  const GLfloat blue[4] = {0, 0, 1, 1};
  glFogfv(GL_FOG_COLOR, blue);
  glFogf(GL_FOG_START, 100.0f);
  glFogf(GL_FOG_END, 200.0f);
  glFogf(GL_FOG_DENSITY, 0.001f);
  // A red triangle at depth `depth`, its corner at (10, 40) pushed out to `corner`; the
  // pixel read is near that corner.
  const auto triangle = [](float depth, float corner) {
    return std::vector<VertexC4ubV3f>{{200, 0, 0, 255, 10, 10, -depth},
                                      {200, 0, 0, 255, 40, 10, -depth},
                                      {200, 0, 0, 255, 10, 40, -corner}};
  };
  struct Case {
    const char* what;
    GLenum mode;
    bool fog;
    bool shifted;  // a model-view other than identity
    float depth, corner;
    bool unfogged;
  } cases[] = {
      {"near, linear fog", GL_LINEAR, true, false, 50, 50, true},
      {"a corner beyond the start", GL_LINEAR, true, false, 50, 150, false},
      {"half-way into the fog", GL_LINEAR, true, false, 150, 150, false},
      {"exponential fog", GL_EXP, true, false, 50, 50, false},
      {"fog off", GL_LINEAR, false, false, 50, 50, false},
      {"another model-view", GL_LINEAR, true, true, 50, 50, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    glFogi(GL_FOG_MODE, GLint(c.mode));
    if (c.fog) glEnable(GL_FOG);
    else glDisable(GL_FOG);
    glLoadIdentity();
    if (c.shifted) glTranslatef(0.0f, 0.0f, -10.0f);
    const std::vector<VertexC4ubV3f> tri = triangle(c.depth, c.corner);
    // The fog's own picture, drawn vertex by vertex with the fog as it is.
    ClearTo(0, 0, 0);
    glBegin(GL_TRIANGLES);
    for (const VertexC4ubV3f& v : tri) glColor4ub(v.r, v.g, v.b, v.a), glVertex3f(v.x, v.y, v.z);
    glEnd();
    const std::uint32_t fogged = PixelAt(11, 37);
    ClearTo(0, 0, 0);
    TextureBatch* b = FindTextureBatch(0, 0, GL_TRIANGLES);
    ASSERT_NE(b, nullptr);
    std::memcpy(b->Cursor(), tri.data(), tri.size() * sizeof tri[0]);
    b->count += 3, b->room -= 3;
    EXPECT_EQ(BatchNearerThanFogStart(*b), c.unfogged);
    DrawTextureBatch(b, b->state);
    EXPECT_EQ(PixelAt(11, 37), fogged);
    EXPECT_EQ(glIsEnabled(GL_FOG), c.fog ? GL_TRUE : GL_FALSE);
    FlushTextureBatches();
  }
  // The half-way case is fogged indeed: the check above compares like with like.
  glFogi(GL_FOG_MODE, GL_LINEAR);
  glEnable(GL_FOG);
  glLoadIdentity();
  ClearTo(0, 0, 0);
  TextureBatch* b = FindTextureBatch(0, 0, GL_TRIANGLES);
  ASSERT_NE(b, nullptr);
  const std::vector<VertexC4ubV3f> tri = triangle(150, 150);
  std::memcpy(b->Cursor(), tri.data(), tri.size() * sizeof tri[0]);
  b->count += 3, b->room -= 3;
  DrawTextureBatch(b, b->state);
  const std::uint32_t halfway = PixelAt(11, 37);
  EXPECT_NEAR(int(halfway >> 16), 100, 2);
  EXPECT_NEAR(int(halfway & 0xFF), 128, 2);
  glDisable(GL_FOG);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// ---- Settings commands ---------------------------------------------------------------

TEST_F(BatchTest, FogAndCameraCommandsChangeTheirSettings) {
  ResetGlWorldSettings();
  Lines().clear();
  const auto user = [](const void* p) { return reinterpret_cast<std::uintptr_t>(p); };
  GlFogModeCommand("gl_fog_mode", "1", user(&kGlFogModeDefault), nullptr);
  ApplyGlFog();
  GLint mode = 0;
  glGetIntegerv(GL_FOG_MODE, &mode);
  EXPECT_EQ(mode, GL_EXP);
  GlFogModeCommand("gl_fog_mode", "2", user(&kGlFogModeDefault), nullptr);
  EXPECT_EQ(g_glFog.mode, GLenum(GL_EXP2));
  GlFogModeCommand("gl_fog_mode", "", user(&kGlFogModeDefault), nullptr);
  EXPECT_EQ(g_glFog.mode, GLenum(GL_LINEAR));

  GlFogValueCommand("gl_fog_start", "250", user(&kGlFogStartDefault), nullptr);
  GlFogValueCommand("gl_fog_end", "-5", user(&kGlFogEndDefault), nullptr);  // stored unchecked
  GlFogValueCommand("gl_fog_density", "0.01", user(&kGlFogDensityDefault), nullptr);
  ApplyGlFog();
  GLfloat start = 0, end = 0, density = 0;
  glGetFloatv(GL_FOG_START, &start);
  glGetFloatv(GL_FOG_END, &end);
  glGetFloatv(GL_FOG_DENSITY, &density);
  EXPECT_FLOAT_EQ(start, 250.0f);
  EXPECT_FLOAT_EQ(end, -5.0f);
  EXPECT_FLOAT_EQ(density, 0.01f);
  EXPECT_TRUE(glIsEnabled(GL_FOG));
  GlFogCommand("gl_fog", "on", 0, nullptr);  // flips whatever the argument
  ApplyGlFog();
  EXPECT_FALSE(glIsEnabled(GL_FOG));
  GlFogValueCommand("gl_fog_start", " ", user(&kGlFogStartDefault), nullptr);
  EXPECT_FLOAT_EQ(g_glFog.start, 600.0f);

  struct Case {
    const char* name;
    const char* args;
    float fov, nearZ, farZ;
  } cases[] = {
      {"gl_camera_fov", "60", 42.0f, 0.7f, 1500.0f},   // above 50: ignored
      {"gl_camera_fov", "45", 45.0f, 0.7f, 1500.0f},
      {"gl_camera_fov", "9", 45.0f, 0.7f, 1500.0f},    // below 10: ignored
      {"gl_camera_far", "0.5", 45.0f, 0.7f, 1500.0f},  // not beyond near
      {"gl_camera_near", "1600", 45.0f, 0.7f, 1500.0f},  // not below far
      {"gl_camera_near", "2", 45.0f, 2.0f, 1500.0f},
      {"gl_camera_far", "900", 45.0f, 2.0f, 900.0f},
      {"gl_camera_fov", "", 42.0f, 2.0f, 900.0f},      // empty: the default
  };
  const float* defaults[] = {&kGlFovDefault, &kGlNearDefault, &kGlFarDefault};
  for (const Case& c : cases) {
    const float* d = c.name[10] == 'f' && c.name[11] == 'o' ? defaults[0] : c.name[10] == 'n' ? defaults[1] : defaults[2];
    GlCameraCommand(c.name, c.args, user(d), nullptr);
    EXPECT_FLOAT_EQ(g_glCamera.fieldOfView, c.fov) << c.name << " " << c.args;
    EXPECT_FLOAT_EQ(g_glCamera.nearZ, c.nearZ) << c.name << " " << c.args;
    EXPECT_FLOAT_EQ(g_glCamera.farZ, c.farZ) << c.name << " " << c.args;
  }
  EXPECT_EQ(TwoMonCommandGl("2mon", "", 0, nullptr), kResultOk);
  EXPECT_TRUE(Lines().empty());
  ResetGlWorldSettings();
}

}  // namespace
}  // namespace gltest
