// The world view's frame cost through the three screen modules in the same run: the
// OpenGL module (Mesa's llvmpipe drawing in the calling thread), the Glide module over the board
// stand-in and the software module.
//
// The standard scene of bench/graphics/standard_scene.h becomes a world: its 2,000 textured
// triangles are placed in camera space in front of the view's eye (each at a depth
// of its own, 1 to 291, short of gfx_soft's fogged distance) and given to the
// modules as render models (twelve of them, since a detail record holds at most 512
// vertices), with the scene's brick texture
// in colours every module holds alike (a TGA for the board and OpenGL, an 8-bit BMP
// in the sample palette for gfx_soft). The run has a program folder of its own (the
// built data set linked in, the scene added), so that every module reads the same
// files. The eye and the scene stand 500 above the sea and below the clouds, the sun
// behind the eye, the models facing it: lit fully, they show their texture's colours,
// as gfx_soft (which draws no lighting) shows them. Each module is loaded through the
// game's binding, draws the world view as the game has it drawn (gfx_opengl:
// converted models through its texture batches under its fog, told the view's angle
// and far distance; gfx_glide: the core's polygon path through the stand-in;
// gfx_soft: the core's path through its fillers, its sky gradient behind), and the
// program prints the three frame times (medians of the repetitions) and their
// ratios. After the timed frames each module's picture is read back through its
// screenshot and every pair is compared (in 8 x 8 block averages), as a whole and
// cell by cell: the fog starts beyond the scene in every module, since each fogs in
// its own way, and where no model covers the view the board and OpenGL show the fog
// colour, gfx_soft its sky gradient, near the fog colour at the horizon. The program
// says whether the modules drew the same picture, and so whether the times compare
// like with like; when they did not, it ends with exit status 1.
// GL_WORLD_BENCH_PICTURES=<folder> keeps the pictures there.
// GL_WORLD_BENCH_FRAMES=<n> (with --benchmark_filter=OpenGl) draws the OpenGL module's
// frame n times after a first one and ends: under valgrind --tool=cachegrind the
// difference between two counts (0 and 10, say) gives its instructions a frame, a
// figure the machine's load does not change.
// After its timed frames the OpenGL module draws one frame more with its GL calls
// counted (the program defines the GL entry points the module calls and passes them
// on to Mesa's): the draw calls, texture binds, other state changes and picture
// copies of one world frame are printed.
//
// Run: build-rel/bench/gl_world_bench --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "bench/graphics/standard_scene.h"
#include "common/math/math3d.h"
#include "common/writers/bmp_writer.h"
#include "common/writers/mmg_writer.h"
#include "common/writers/tga_writer.h"
#include "common/math/view_camera.h"
#include "game/core/screen/app_state.h"
#include "game/core/console/console_commands.h"
#include "game/core/console/console_output.h"
#include "game/core/data/db_schema.h"
#include "game/core/data/file_service.h"
#include "game/core/screen/screen_binding.h"
#include "game/players/screen_host.h"
#include "game/frontend/ui_data.h"
#include "interface/model.h"
#include "screen/soft/sample_palette.h"

// ---- The OpenGL module's calls, counted -------------------------------------------------
// The module is loaded without a scope of its own, so the entry points defined here
// (the program exports them) are the ones it calls; each counts itself while counting
// is on and calls Mesa's. Vertex and colour calls are not counted: immediate-mode
// drawing is counted by its glBegin.
namespace glcount {
struct Counts {
  long draws = 0;    // glBegin, glDrawArrays, glRecti
  long binds = 0;    // glBindTexture
  long states = 0;   // every other call that changes the pipeline's state
  long clears = 0;   // glClear
  long copies = 0;   // pictures copied, read or uploaded
};
Counts g_counts;
bool g_on = false;
}  // namespace glcount

#define TARVEX_COUNTED_GL(kind, name, params, args)                                     \
  extern "C" void name params {                                                       \
    if (glcount::g_on) ++glcount::g_counts.kind;                                       \
    using Fn = void(*) params;                                                         \
    static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, #name));              \
    real args;                                                                         \
  }
TARVEX_COUNTED_GL(draws, glBegin, (GLenum m), (m))
TARVEX_COUNTED_GL(draws, glDrawArrays, (GLenum m, GLint f, GLsizei n), (m, f, n))
TARVEX_COUNTED_GL(draws, glRecti, (GLint a, GLint b, GLint c, GLint d), (a, b, c, d))
TARVEX_COUNTED_GL(binds, glBindTexture, (GLenum t, GLuint id), (t, id))
TARVEX_COUNTED_GL(clears, glClear, (GLbitfield m), (m))
TARVEX_COUNTED_GL(copies, glCopyTexSubImage2D, (GLenum t, GLint l, GLint xo, GLint yo, GLint x, GLint y, GLsizei w, GLsizei h),
                  (t, l, xo, yo, x, y, w, h))
TARVEX_COUNTED_GL(copies, glReadPixels, (GLint x, GLint y, GLsizei w, GLsizei h, GLenum f, GLenum t, void* p),
                  (x, y, w, h, f, t, p))
TARVEX_COUNTED_GL(copies, glTexImage2D,
                  (GLenum t, GLint l, GLint i, GLsizei w, GLsizei h, GLint b, GLenum f, GLenum ty, const void* p),
                  (t, l, i, w, h, b, f, ty, p))
TARVEX_COUNTED_GL(states, glEnable, (GLenum c), (c))
TARVEX_COUNTED_GL(states, glDisable, (GLenum c), (c))
TARVEX_COUNTED_GL(states, glTexEnvi, (GLenum t, GLenum n, GLint v), (t, n, v))
TARVEX_COUNTED_GL(states, glTexEnvfv, (GLenum t, GLenum n, const GLfloat* v), (t, n, v))
TARVEX_COUNTED_GL(states, glTexParameteri, (GLenum t, GLenum n, GLint v), (t, n, v))
TARVEX_COUNTED_GL(states, glBlendFunc, (GLenum a, GLenum b), (a, b))
TARVEX_COUNTED_GL(states, glDepthFunc, (GLenum f), (f))
TARVEX_COUNTED_GL(states, glDepthMask, (GLboolean f), (f))
TARVEX_COUNTED_GL(states, glAlphaFunc, (GLenum f, GLclampf r), (f, r))
TARVEX_COUNTED_GL(states, glPolygonOffset, (GLfloat a, GLfloat b), (a, b))
TARVEX_COUNTED_GL(states, glFrontFace, (GLenum m), (m))
TARVEX_COUNTED_GL(states, glCullFace, (GLenum m), (m))
TARVEX_COUNTED_GL(states, glFogf, (GLenum n, GLfloat v), (n, v))
TARVEX_COUNTED_GL(states, glFogi, (GLenum n, GLint v), (n, v))
TARVEX_COUNTED_GL(states, glFogfv, (GLenum n, const GLfloat* v), (n, v))
TARVEX_COUNTED_GL(states, glViewport, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))
TARVEX_COUNTED_GL(states, glScissor, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))
TARVEX_COUNTED_GL(states, glMatrixMode, (GLenum m), (m))
TARVEX_COUNTED_GL(states, glLoadIdentity, (), ())
TARVEX_COUNTED_GL(states, glPushMatrix, (), ())
TARVEX_COUNTED_GL(states, glPopMatrix, (), ())
TARVEX_COUNTED_GL(states, glPushAttrib, (GLbitfield m), (m))
TARVEX_COUNTED_GL(states, glPopAttrib, (), ())
TARVEX_COUNTED_GL(states, glOrtho, (GLdouble a, GLdouble b, GLdouble c, GLdouble d, GLdouble e, GLdouble f),
                  (a, b, c, d, e, f))
TARVEX_COUNTED_GL(states, glInterleavedArrays, (GLenum f, GLsizei s, const void* p), (f, s, p))
TARVEX_COUNTED_GL(states, glDisableClientState, (GLenum c), (c))
TARVEX_COUNTED_GL(states, glColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a), (r, g, b, a))
TARVEX_COUNTED_GL(states, glClearColor, (GLclampf r, GLclampf g, GLclampf b, GLclampf a), (r, g, b, a))
TARVEX_COUNTED_GL(states, glPixelStorei, (GLenum n, GLint v), (n, v))
TARVEX_COUNTED_GL(states, glReadBuffer, (GLenum m), (m))
TARVEX_COUNTED_GL(states, glDrawBuffer, (GLenum m), (m))
#undef TARVEX_COUNTED_GL

namespace {

constexpr int kParts = 12;
// The eye and the scene above the sea and below the clouds: the scene's lowest
// corner stays 100 above the water, and the sea shows only beyond it, at the bottom
// of the view.
constexpr float kEyeHeight = 500.0f;
// The models in their texture's own colours in every module (gfx_soft draws no
// lighting): the sun stands behind the eye, level with it, and every group faces it
// and the eye, so that sun and ambient light add up to full light.
const Vec3 kLitNormal = {0.0f, 0.0f, -1.0f};
constexpr int kTrianglesPerPart = (bench::kSceneTriangles + kParts - 1) / kParts;
// Fog from well beyond the scene's farthest corner (291) to the view's far plane, at
// the player's full fog detail: at a lower detail the core draws the board's fog
// nearer (half the range at 0), over the sea below the scene, which OpenGL's own
// fog settings do not follow.
constexpr float kFogStart = 2200.0f, kFogEnd = 3000.0f, kViewFar = 3000.0f;
constexpr std::uint32_t kOpenGlFogColour = 0xB3B3FF;  // the OpenGL module's fog colour, 0.7 0.7 1.0

std::filesystem::path g_home;  // the user's folder and the program folder of the run
std::filesystem::path g_program;
ModelInstanceOf<1> g_instances[kParts];

void Quiet(const char* text, void*) {
  if (std::getenv("GL_WORLD_BENCH_LOG")) std::fputs(text, stderr);
}

// The views' angle of view, the core's own for a new view (its horizontal tangent
// 0.5: 640 pixels from the eye to the screen): gfx_glide and gfx_soft draw through
// it; gfx_opengl, which keeps its own camera (a 42-degree vertical angle unless
// told), is told the same angle, so that every module puts the scene where the
// standard scene has it.
constexpr float kScreenDistance = 640.0f;
const float kVerticalAngleDegrees = float(2.0 * std::atan(240.0 / kScreenDistance) * 180.0 / 3.14159265358979);

// Camera-space position of a screen point at a depth.
Vec3 Unproject(float x, float y, float depth) {
  return {(x - 320.0f) / kScreenDistance * depth, (240.0f - y) / kScreenDistance * depth, depth};
}

void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A program folder of its own: the built data set's entries linked in, with the
// scene's model and texture added to its folders. gfx_soft reads its pictures from
// the program folder ("DATA\Graphics\..."), the others through the file service, so
// every module finds the same files here.
void MakeProgramFolder() {
  namespace fs = std::filesystem;
  const fs::path data = fs::path(TARVEX_BENCH_BUILD_DIR) / "game" / "Data";
  g_program = g_home / "game";
  for (const fs::directory_entry& entry : fs::directory_iterator(data)) {
    const fs::path name = entry.path().filename();
    if (entry.is_directory() && (name == "Graphics" || name == "Models")) {
      fs::create_directories(g_program / "Data" / name);
      for (const fs::directory_entry& file : fs::directory_iterator(entry.path()))
        fs::create_symlink(file.path(), g_program / "Data" / name / file.path().filename());
    } else {
      fs::create_directories(g_program / "Data");
      fs::create_symlink(entry.path(), g_program / "Data" / name);
    }
  }
}

// The scene's brick pattern in colours that every module holds as they are: the
// sample palette's own (its 6 x 6 x 6 cube), which 5:6:5 keeps to within a step.
// In the standard scene's colours gfx_soft's nearest palette entries stand up to 19
// off in a channel, a difference of colour depth rather than of drawing.
std::uint32_t WorldTexel(int x, int y) {
  switch (bench::SceneTexel(x, y)) {
    case 0xA8A8A8: return 0x999999;  // mortar
    case 0xA35353: return 0x993333;
    default: return 0x663333;
  }
}

// The scene with every triangle at a depth of its own. The standard scene draws its
// 2,000 depths from 999 whole numbers, so overlapping triangles often stand at one
// depth, and which of them shows is then each module's own tie rule and precision
// (the board's 16-bit w-buffer, OpenGL's 24-bit depth, gfx_soft's floats), not where
// the camera puts them. Here the depths are spread over 1 to 291 in a fixed
// shuffled order, 0.145 apart, which every module's depth buffer tells apart:
// nearer than gfx_soft's fog, which its fillers draw on triangles from 300 on (by
// the depth's fog row, a curve the others' linear fogs do not follow), so that
// no module fogs the scene.
constexpr float kDepthApart = 0.145f;
std::vector<bench::SceneTriangle> DistinctDepths(std::vector<bench::SceneTriangle> scene) {
  std::vector<int> order(scene.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = int(i);
  std::uint32_t seed = 0xDE97;
  for (std::size_t i = order.size(); i > 1; --i) {
    seed = seed * 1664525u + 1013904223u;
    std::swap(order[i - 1], order[(seed >> 8) % i]);
  }
  for (std::size_t i = 0; i < scene.size(); ++i)
    for (bench::SceneVertex& v : scene[i].v) {
      v.depth = 1.0f + kDepthApart * float(order[i]);
      v.invW = 1.0f / v.depth;
    }
  return scene;
}

void WriteData() {
  g_home = std::filesystem::temp_directory_path() / ("gl_world_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(g_home);
  setenv("TARVEX_HOME", g_home.string().c_str(), 1);
  MakeProgramFolder();
  const std::filesystem::path graphics = g_program / "Data" / "Graphics";
  TgaPicture tex;
  tex.Resize(bench::kSceneTexture, bench::kSceneTexture, 24);
  BmpPicture soft;  // gfx_soft's form: the sample palette's nearest colours
  soft.Resize(bench::kSceneTexture, bench::kSceneTexture, 8);
  soft.palette = SoftSamplePalette();
  for (int y = 0; y < bench::kSceneTexture; ++y)
    for (int x = 0; x < bench::kSceneTexture; ++x) {
      tex.Set(x, y, 0xFF000000u | WorldTexel(x, y));
      soft.SetIndex(x, y, SoftSamplePaletteIndex(WorldTexel(x, y)));
    }
  WriteFile(graphics / "BenchD1.tga", EncodeTga(tex));
  WriteFile(graphics / "BenchD1.bmp", EncodeBmp(soft));
  const std::vector<bench::SceneTriangle> scene = DistinctDepths(bench::StandardScene());
  MmgModel model;
  model.name = "benchscene";
  for (int p = 0; p < kParts; ++p) {
    MmgPart part;
    part.texture = "BenchD1";
    MmgDetail d;
    for (int i = p * kTrianglesPerPart; i < (p + 1) * kTrianglesPerPart && i < int(scene.size()); ++i) {
      MmgGroup g;
      g.normal = kLitNormal;
      MmgPolygon poly{};
      const std::uint16_t base = std::uint16_t(d.vertices.size());
      for (int k = 0; k < 3; ++k) {
        const bench::SceneVertex& v = scene[std::size_t(i)].v[k];
        d.vertices.push_back(Unproject(v.x, v.y, v.depth));
        d.texCoords.push_back(v.s * 256.0f);
        d.texCoords.push_back(v.t * 256.0f);
      }
      poly.a = base, poly.b = base + 1, poly.c = base + 2;
      poly.kind = 8;
      poly.st[0] = base, poly.st[1] = base + 1, poly.st[2] = base + 2;
      g.polygons.push_back(poly);
      d.groups.push_back(g);
    }
    part.details.emplace_back(d);
    MmgFitBounds(part);
    model.parts.emplace_back(part);
  }
  WriteFile(g_program / "Data" / "Models" / "benchscene.mmg", WriteMmg(model));
  // The modules read relative names from the program folder, as in the game.
  std::filesystem::current_path(g_program);
}

ModelInstance* SceneList(View*, int kind, const ModelBox*) { return kind == 2 ? g_instances[0].instance() : nullptr; }

bool StartModule(const char* name) {
  g_fileService = CreateFileService();
  const std::string data = (g_program / "Data").string();
  g_fileService->FileServiceAddFolder(data.c_str(), nullptr, kFolderMustExist, nullptr);
  g_worldSettings = WorldSettings{};
  g_worldSettings.world.sun_rise = 0.0f;
  g_worldSettings.world.sun_angle = WorldDegrees(180.0);
  // The modules fog in their own ways (the board by w from the world's fog colour,
  // OpenGL with its own gl_fog settings and colour, gfx_soft only on far triangles):
  // the fog starts beyond the scene in all three, and the board's fog colour, which
  // it clears to below the clouds, is OpenGL's.
  g_worldSettings.world.fog_near = kFogStart;
  g_worldSettings.world.fog_far = kFogEnd;
  g_worldSettings.world.fog_color = kOpenGlFogColour;
  g_pUiData->fogDetail = 100;
  g_quitFlag = 0;
  SetConsoleOutputHook(Quiet, nullptr);
  const std::string path = std::string(TARVEX_BENCH_BUILD_DIR) + "/game/Data/DLL/" + name + ".so";
  auto failed = [&](const char* step) {
    std::fprintf(stderr, "gl_world_bench: %s: %s failed\n", name, step);
    return false;
  };
  if (StartScreenModule(path.c_str()) != kResultOk) return failed("the start");
  if (g_screenApi.ScreenUpdate() != kResultOk) return failed("the first frame");
  if (std::string(name) == "gfx_opengl") {
    ExecuteCommandLine(("gl_fog_start " + std::to_string(kFogStart)).c_str());
    ExecuteCommandLine(("gl_fog_end " + std::to_string(kFogEnd)).c_str());
    // Its own far plane (1500 unless told) would cut the sea and the clouds nearer
    // than the view's, which the other modules draw to.
    ExecuteCommandLine(("gl_camera_far " + std::to_string(kViewFar)).c_str());
    ExecuteCommandLine(("gl_camera_fov " + std::to_string(kVerticalAngleDegrees)).c_str());
  }
  int model = 0;
  if (g_screenApi.RModelAdd("benchscene", &model) != kResultOk) return failed("adding the scene's model");
  for (int p = 0; p < kParts; ++p) {
    ModelInstanceOf<1>& in = g_instances[p];
    in = ModelInstanceOf<1>{};
    in.layout = "*";
    in.radius = 0.0f;
    in.team = 16;
    in.colour = 16;
    in.flags = kInstanceFixedDetail;
    in.parts[0].model = std::uint32_t(model) | std::uint32_t(p) << 16;
    for (int i = 0; i < 9; ++i) in.parts[0].rot[i] = kMat34Identity[i];
    in.parts[0].pos[0] = 0, in.parts[0].pos[1] = kEyeHeight, in.parts[0].pos[2] = 0;
    in.next = p + 1 < kParts ? g_instances[p + 1].instance() : nullptr;
  }
  View* view = g_screenApi.ViewCreate(0, 0, 640, 480, 10);
  ViewCamera* cam = g_screenApi.ViewGetMVView(view);
  cam->frame.matrix = kMat34Identity;
  cam->frame.matrix.SetTranslation({0, kEyeHeight, 0});
  MatrixInvertRigid(&cam->frame.inverse, cam->frame.matrix);
  g_screenApi.ViewSetFar(view, kViewFar);
  g_screenApi.ViewSetWorld(view);
  g_screenApi.ViewOn(view, 1);
  g_screenHost.getDrawList = SceneList;
  return true;
}

void StopModule() {
  g_screenHost.getDrawList = GetDrawList;
  StopScreenModule();
  SetConsoleOutputHook(nullptr, nullptr);
  if (g_fileService) g_fileService->Release();
  g_fileService = nullptr;
}

// The GL calls of one frame of the OpenGL module.
glcount::Counts g_glFrameCounts;

// The last picture of each module, 0xRRGGBB, row 0 at the top (empty when none).
std::map<std::string, std::vector<std::uint32_t>> g_pictures;

// The module's screenshot of its last frame, read back.
std::vector<std::uint32_t> ReadPicture(const char* name) {
  // The file service writes it into its first search folder.
  const std::filesystem::path file = g_program / "Data" / "picture.bmp";
  std::vector<std::uint32_t> px;
  if (g_screenApi.ScreenShot("picture.bmp") != kResultOk) return px;
  std::ifstream in(file, std::ios::binary);
  const std::vector<std::uint8_t> bmp((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  constexpr int kWidth = 640, kHeight = 480;
  constexpr std::size_t kHeader = 54;
  if (bmp.size() != kHeader + std::size_t(kWidth) * kHeight * 3) return px;
  px.resize(std::size_t(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const std::size_t at = kHeader + std::size_t(kHeight - 1 - y) * kWidth * 3 + std::size_t(x) * 3;
      px[std::size_t(y) * kWidth + std::size_t(x)] =
          std::uint32_t(bmp[at + 2]) << 16 | std::uint32_t(bmp[at + 1]) << 8 | bmp[at];
    }
  std::error_code ignored;
  if (const char* keep = std::getenv("GL_WORLD_BENCH_PICTURES"))  // a folder to keep the pictures in
    std::filesystem::copy_file(file, std::filesystem::path(keep) / (std::string(name) + ".bmp"),
                               std::filesystem::copy_options::overwrite_existing, ignored);
  std::filesystem::remove(file, ignored);
  return px;
}

void BM_ModuleFrame(benchmark::State& state, const char* module, bool finishGl) {
  if (!StartModule(module)) {
    state.SkipWithError("the module did not start");
    StopModule();
    return;
  }
  if (const char* frames = std::getenv("GL_WORLD_BENCH_FRAMES"); frames && finishGl) {
    // A counted run: one frame that makes the drawing's shaders, then the given
    // number, and the program ends without timing anything.
    g_screenApi.ScreenUpdate();
    glFinish();
    for (long i = std::strtol(frames, nullptr, 10); i > 0; --i) {
      g_screenApi.ScreenUpdate();
      glFinish();
    }
    StopModule();
    std::error_code ignored;
    std::filesystem::remove_all(g_home, ignored);
    std::exit(0);
  }
  for (auto _ : state) {
    g_screenApi.ScreenUpdate();
    if (finishGl) glFinish();
  }
  if (finishGl) {
    // One frame more, its GL calls counted.
    glcount::g_counts = {};
    glcount::g_on = true;
    g_screenApi.ScreenUpdate();
    glcount::g_on = false;
    glFinish();
    g_glFrameCounts = glcount::g_counts;
  }
  g_pictures[module] = ReadPicture(module);
  StopModule();
}

// Mean absolute difference per channel (r, g, b) of two pictures over the rectangle
// x0..x1, y0..y1 (multiples of kBlock), taken between the pictures' averages over
// blocks of kBlock x kBlock pixels: the modules sample the brick texture with their
// own filters, levels and colour depths (gfx_soft point sampled in its palette), so
// its fine pattern falls differently on the pixels; what must agree is the colour
// of each small area, which is where the sea, the sky and the models stand.
constexpr int kBlock = 8;
void MeanDifference(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, int x0, int y0, int x1,
                    int y1, double out[3]) {
  double sum[3] = {};
  for (int by = y0; by < y1; by += kBlock)
    for (int bx = x0; bx < x1; bx += kBlock) {
      int mean[2][3] = {};
      for (int y = by; y < by + kBlock; ++y)
        for (int x = bx; x < bx + kBlock; ++x) {
          const std::uint32_t p = a[std::size_t(y) * 640 + std::size_t(x)], q = b[std::size_t(y) * 640 + std::size_t(x)];
          for (int ch = 0; ch < 3; ++ch) {
            mean[0][ch] += int((p >> (16 - 8 * ch)) & 0xFF);
            mean[1][ch] += int((q >> (16 - 8 * ch)) & 0xFF);
          }
        }
      for (int ch = 0; ch < 3; ++ch) sum[ch] += std::abs(mean[0][ch] - mean[1][ch]) / double(kBlock * kBlock);
    }
  const double blocks = double((y1 - y0) / kBlock) * double((x1 - x0) / kBlock);
  for (int ch = 0; ch < 3; ++ch) out[ch] = sum[ch] / blocks;
}

// Within this mean difference per channel (of 255) two pictures count as the same
// picture: the modules' colour depths and filters differ, their geometry must not.
// The whole picture and each of its 8 x 6 cells of 80 x 80 pixels must keep to it,
// so that the sea, the sky and the models stand where the same camera puts them in
// every module, not only on the average.
constexpr double kSamePicture = 8.0;
constexpr double kSameCell = 24.0;

// Prints how far apart the modules' pictures are, as a whole and in their worst
// cell; false when some pair is not the same picture.
bool ComparePictures() {
  const char* names[] = {"gfx_glide", "gfx_opengl", "gfx_soft"};
  bool same = true;
  for (int i = 0; i < 3; ++i)
    for (int j = i + 1; j < 3; ++j) {
      const auto& a = g_pictures[names[i]];
      const auto& b = g_pictures[names[j]];
      if (a.empty() || b.empty()) {
        std::printf("pictures %s / %s: not both read back\n", names[i], names[j]);
        same = false;
        continue;
      }
      double whole[3];
      MeanDifference(a, b, 0, 0, 640, 480, whole);
      double worstCell = 0;
      int cellX = 0, cellY = 0;
      for (int cy = 0; cy < 6; ++cy)
        for (int cx = 0; cx < 8; ++cx) {
          double cell[3];
          MeanDifference(a, b, cx * 80, cy * 80, cx * 80 + 80, cy * 80 + 80, cell);
          const double d = std::max({cell[0], cell[1], cell[2]});
          if (d > worstCell) worstCell = d, cellX = cx * 80, cellY = cy * 80;
        }
      const double worst = std::max({whole[0], whole[1], whole[2]});
      const bool pair = worst <= kSamePicture && worstCell <= kSameCell;
      same &= pair;
      std::printf("pictures %s / %s: mean difference r %.1f g %.1f b %.1f, worst cell %.1f at (%d, %d): %s\n", names[i],
                  names[j], whole[0], whole[1], whole[2], worstCell, cellX, cellY,
                  pair ? "the same picture" : "DIFFERENT pictures");
    }
  if (!same)
    std::printf("WARNING: the modules did not draw the same picture; their times do not compare like with like "
                "(GL_WORLD_BENCH_PICTURES=<folder> keeps the pictures)\n");
  return same;
}

// The processor time per iteration of every benchmark is of the whole process:
// llvmpipe draws on threads of its own; on a shared machine the wall time also counts
// the others' work. The benchmarks report milliseconds: the reporter keeps seconds.
}  // namespace

int main(int argc, char** argv) {
  // llvmpipe in the drawing thread, as the game runs it and as the stand-in draws
  // (LP_NUM_THREADS from the environment is kept).
  setenv("LP_NUM_THREADS", "0", 0);
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  WriteData();
  benchmark::RegisterBenchmark("GlideModuleWorldFrame", BM_ModuleFrame, "gfx_glide", false)
      ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
  benchmark::RegisterBenchmark("OpenGlModuleWorldFrame", BM_ModuleFrame, "gfx_opengl", true)
      ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
  benchmark::RegisterBenchmark("SoftModuleWorldFrame", BM_ModuleFrame, "gfx_soft", false)
      ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter(1e-3);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double glide = reporter.Time("GlideModuleWorldFrame"), gl = reporter.Time("OpenGlModuleWorldFrame");
  const double soft = reporter.Time("SoftModuleWorldFrame");
  if (glide > 0) std::printf("gfx_glide world frame: %.3f ms of processor time\n", glide * 1e3);
  if (gl > 0) std::printf("gfx_opengl world frame (llvmpipe in the drawing thread): %.3f ms of processor time\n", gl * 1e3);
  if (soft > 0) std::printf("gfx_soft world frame: %.3f ms of processor time\n", soft * 1e3);
  if (gl > 0) {
    const glcount::Counts& c = g_glFrameCounts;
    std::printf("gfx_opengl GL calls a world frame: %ld draw calls, %ld texture binds, %ld other state changes, "
                "%ld clears, %ld picture copies\n",
                c.draws, c.binds, c.states, c.clears, c.copies);
  }
  if (glide > 0 && gl > 0) {
    std::printf("ratio gfx_opengl / gfx_glide: %.2f (below 1: OpenGL is faster)\n", gl / glide);
    std::printf("target gfx_opengl at most 2 times gfx_glide's processor time: %s\n",
                gl <= 2.0 * glide ? "met" : "NOT met");
  }
  if (glide > 0 && soft > 0)
    std::printf("ratio gfx_glide / gfx_soft: %.2f (above 1: gfx_soft is faster)\n", glide / soft);
  const bool same = ComparePictures();
  std::error_code ignored;
  std::filesystem::remove_all(g_home, ignored);
  benchmark::Shutdown();
  // Different pictures fail the run, so that the check's short form catches a module
  // that stops drawing the same frame.
  return same ? 0 : 1;
}
