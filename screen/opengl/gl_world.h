// The OpenGL world frame's own settings and planes: the fog and camera settings the
// player changes with the "gl_*" console commands, the module's command table, the
// fog set-up, the cloud and water planes that follow the camera, and the frame's
// opening (clear to fog or sky colour, fog, planes).
#pragma once

#include <GL/gl.h>

#include <cstdint>

#include "common/math/math_types.h"
#include "common/result.h"
#include "interface/console_command.h"

struct GlFogSettings {
  int on = 1;
  GLenum mode = GL_LINEAR;
  float start = 600.0f;
  float end = 1300.0f;
  float density = 0.0015f;
  float colour[4] = {0.7f, 0.7f, 1.0f, 1.0f};
};

struct GlCameraSettings {
  float fieldOfView = 42.0f;  // vertical, degrees: 10 to 50
  float nearZ = 0.7f;         // below far
  float farZ = 1500.0f;       // above near
};

extern GlFogSettings g_glFog;
extern GlCameraSettings g_glCamera;
// The water plane's grey level: the shade of the map's first cell once a map is open.
extern int g_glWaterGrey;

// Back to the defaults (every module load).
void ResetGlWorldSettings();

// The values an empty argument of a "gl_*" command restores (the rows' user values).
extern const float kGlFogStartDefault, kGlFogEndDefault, kGlFogDensityDefault;
extern const int kGlFogModeDefault;
extern const float kGlFovDefault, kGlNearDefault, kGlFarDefault;

Result TwoMonCommandGl(const char* name, const char* args, std::uintptr_t user, ConsoleCommand* command);
Result GlFogCommand(const char* name, const char* args, std::uintptr_t user, ConsoleCommand* command);
// user points at the float default an empty argument restores; the name says the field.
Result GlFogValueCommand(const char* name, const char* args, std::uintptr_t user, ConsoleCommand* command);
Result GlFogModeCommand(const char* name, const char* args, std::uintptr_t user, ConsoleCommand* command);
Result GlCameraCommand(const char* name, const char* args, std::uintptr_t user, ConsoleCommand* command);

// GL_FOG from the fog settings.
void ApplyGlFog();

// What the planes need of the camera: world-to-camera matrix and the eye.
struct GlWorldCamera {
  Mat34 toCamera;
  Vec3 eye;
};
// The camera-space point of a world point, z negated for OpenGL.
inline Vec3 GlCameraPoint(const GlWorldCamera& c, float x, float y, float z) {
  const float* m = c.toCamera.m;
  return {x * m[0] + y * m[3] + z * m[6] + m[9], x * m[1] + y * m[4] + z * m[7] + m[10],
          -(x * m[2] + y * m[5] + z * m[8] + m[11])};
}

// A grid of n x n cells of `size` at `height` around the camera, pulled out by
// `extent` on its outer edges, textured with world x and z x scale / 256.
void DrawLayerGrid(const GlWorldCamera& camera, int cells, float size, float height, float scale, float extent);

// Clears and opens the world frame; 1 when the eye is below the clouds. The cloud and
// water textures are bound by object id (0: none).
int SetupWorldFrame(const GlWorldCamera& camera, float cloudHeight, std::uint32_t skyColour, GLuint cloudTexture,
                    GLuint waterTexture);
