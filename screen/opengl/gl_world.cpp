/*
 * Keeps the fog, camera and water settings that the console changes, and draws the backdrop a
 * world frame starts with. The fog handlers only store values; SetupWorldFrame passes them to GL
 * through ApplyGlFog, so a change shows from the next frame set up. It then draws the cloud layer
 * and, with the eye below the clouds, the water layer, both through DrawLayerGrid.
 */
#include "screen/opengl/gl_world.h"

#include <GL/glu.h>

#include <cstdlib>
#include <cstring>


GlFogSettings g_glFog;
GlCameraSettings g_glCamera;
int g_glWaterGrey = 255;

const float kGlFogStartDefault = 600.0f;
const float kGlFogEndDefault = 1300.0f;
const float kGlFogDensityDefault = 0.0015f;
const int kGlFogModeDefault = GL_LINEAR;
const float kGlFovDefault = 42.0f;
const float kGlNearDefault = 0.7f;
const float kGlFarDefault = 1500.0f;

namespace {

bool Empty(const char* args) {
  if (!args) return true;
  while (*args == ' ' || *args == '\t') ++args;
  return *args == 0;
}

// Without an argument the value is read through user, which carries the address of a float, or is
// 0 when user is 0. Text that is no number also gives 0.
float ReadFloat(const char* args, std::uintptr_t user) {
  if (Empty(args)) return user ? *reinterpret_cast<const float*>(user) : 0.0f;
  return std::strtof(args, nullptr);
}

}  // namespace

void ResetGlWorldSettings() {
  g_glFog = GlFogSettings{};
  g_glCamera = GlCameraSettings{};
  g_glWaterGrey = 255;
}

Result TwoMonCommandGl(const char*, const char*, std::uintptr_t, ConsoleCommand*) { return kResultOk; }

Result GlFogCommand(const char*, const char*, std::uintptr_t, ConsoleCommand*) {
  g_glFog.on = !g_glFog.on;
  return kResultOk;
}

// One handler serves three commands and picks the field by name; another name changes nothing and
// still succeeds.
Result GlFogValueCommand(const char* name, const char* args, std::uintptr_t user, ConsoleCommand*) {
  const float v = ReadFloat(args, user);
  if (!name) return kResultOk;
  if (std::strcmp(name, "gl_fog_start") == 0) g_glFog.start = v;
  else if (std::strcmp(name, "gl_fog_end") == 0) g_glFog.end = v;
  else if (std::strcmp(name, "gl_fog_density") == 0) g_glFog.density = v;
  return kResultOk;
}

// Here user points to an int. Only 1 and 2 select the exponential modes, so 7, or the GL_LINEAR
// constant itself, ends as linear.
Result GlFogModeCommand(const char*, const char* args, std::uintptr_t user, ConsoleCommand*) {
  long mode = Empty(args) ? (user ? *reinterpret_cast<const int*>(user) : GL_LINEAR) : std::strtol(args, nullptr, 10);
  g_glFog.mode = mode == 1 ? GL_EXP : mode == 2 ? GL_EXP2 : GL_LINEAR;
  return kResultOk;
}

Result GlCameraCommand(const char* name, const char* args, std::uintptr_t user, ConsoleCommand*) {
  const float v = ReadFloat(args, user);
  if (!name) return kResultOk;
  // Values outside their range are ignored without a word.
  if (std::strcmp(name, "gl_camera_fov") == 0) {
    if (v >= 10.0f && v <= 50.0f) g_glCamera.fieldOfView = v;
  } else if (std::strcmp(name, "gl_camera_near") == 0) {
    // Near must stay below far. To move both beyond the present far distance, set far first, or
    // the new near is ignored.
    if (v < g_glCamera.farZ) g_glCamera.nearZ = v;
  } else if (std::strcmp(name, "gl_camera_far") == 0) {
    if (v > g_glCamera.nearZ) g_glCamera.farZ = v;
  }
  return kResultOk;
}

void ApplyGlFog() {
  if (g_glFog.on) glEnable(GL_FOG);
  else glDisable(GL_FOG);
  glFogi(GL_FOG_MODE, GLint(g_glFog.mode));
  glFogfv(GL_FOG_COLOR, g_glFog.colour);
  glFogf(GL_FOG_START, g_glFog.start);
  glFogf(GL_FOG_END, g_glFog.end);
  glFogf(GL_FOG_DENSITY, g_glFog.density);
}

// Draws n by n cells centred under the eye, one strip per row. Texture coordinates come from world
// positions, so the picture stays in place while the grid follows the camera: a scale of 4 repeats
// it every 64 units, 0.03125 every 8192.
void DrawLayerGrid(const GlWorldCamera& camera, int n, float size, float height, float scale, float extent) {
  if (n <= 0) return;
  const float span = float(n) * size;
  const float x0 = camera.eye.x - span * 0.5f, z0 = camera.eye.z - span * 0.5f;
  const float gx = x0, gz = z0;
  auto vertex = [&](float x, float z) {
    glTexCoord2f(x * scale / 256.0f, z * scale / 256.0f);
    const Vec3 p = GlCameraPoint(camera, x, height, z);
    glVertex3f(p.x, p.y, p.z);
  };
  for (int row = 0; row < n; ++row) {
    float zNear = gz + float(row) * size, zFar = zNear + size;
    // Only the outer edges are stretched. With 15 cells of 256 the grid reaches 1920 from the eye,
    // and an extent of 32000 takes it to 33920.
    if (row == 0) zNear -= extent;
    if (row == n - 1) zFar += extent;
    glBegin(GL_TRIANGLE_STRIP);
    for (int col = 0; col <= n; ++col) {
      float x = gx + float(col) * size;
      if (col == 0) x -= extent;
      if (col == n) x += extent;
      vertex(x, zFar);
      vertex(x, zNear);
    }
    glEnd();
  }
}

int SetupWorldFrame(const GlWorldCamera& camera, float cloudHeight, std::uint32_t skyColour, GLuint cloudTexture,
                    GLuint waterTexture) {
  const bool below = camera.eye.y < cloudHeight;
  glDisable(GL_CULL_FACE);
  // Neither layer can fail the depth test, so the water, drawn second, covers the clouds where
  // they overlap.
  glDepthFunc(GL_ALWAYS);
  if (below) {
    glClearColor(g_glFog.colour[0], g_glFog.colour[1], g_glFog.colour[2], g_glFog.colour[3]);
  } else {
    // The colour is packed with red highest: 0x336699 clears to 0.2, 0.4, 0.6.
    glClearColor(float((skyColour >> 16) & 0xFF) / 255.0f, float((skyColour >> 8) & 0xFF) / 255.0f,
                 float(skyColour & 0xFF) / 255.0f, 0.0f);
  }
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  ApplyGlFog();
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, cloudTexture);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glColor4ub(255, 255, 255, 255);
  DrawLayerGrid(camera, 15, 256.0f, cloudHeight, 0.03125f, 32000.0f);
  if (below) {
    glBindTexture(GL_TEXTURE_2D, waterTexture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // Clamped before narrowing, as 300 would otherwise wrap to 44.
    const GLubyte grey = GLubyte(g_glWaterGrey < 0 ? 0 : g_glWaterGrey > 255 ? 255 : g_glWaterGrey);
    glColor4ub(grey, grey, grey, 255);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the water slightly deeper, so surfaces at nearly its height win the later GL_LEQUAL
    // test.
    glPolygonOffset(0.0f, 1.0f);
    DrawLayerGrid(camera, 15, 256.0f, -0.1f, 4.0f, 32000.0f);
    glDisable(GL_POLYGON_OFFSET_FILL);
  }
  // Culling and depth test are set for the drawing that follows; texture, environment mode and
  // colour stay as the last layer left them.
  glEnable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
  glCullFace(GL_BACK);
  glDepthFunc(GL_LEQUAL);
  return below ? 1 : 0;
}
