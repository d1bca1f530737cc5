// The joystick camera and its console command.
#include "game/players/cameras/joy_cam.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <string_view>

#include "common/ascii.h"
#include "common/math/math3d.h"
#include "common/terrain.h"
#include "common/math/view_camera.h"
#include "game/app/app.h"
#include "game/core/console/console_commands.h"
#include "game/core/console/console_number.h"
#include "game/core/console/console_print.h"
#include "game/core/input/joystick.h"
#include "game/core/screen/screen_binding.h"
#include "game/players/players.h"
#include "interface/console_command.h"
#include "platform/system/clock.h"

JoyCam* g_joyCam = nullptr;

namespace {

// The pose the last joystick camera had when it was closed.
Mat34 s_savedPose = kMat34Identity;
bool s_poseSaved = false;

constexpr Vec3 kNoMapStart = {5472.0f, 30.0f, 8784.0f};
constexpr float kGroundClearance = 2.0f;
constexpr float kDegreesToRadians = 0.017453292f;
constexpr int kMaxJoysticks = 4;

const MapData* LoadedMap() {
  const MapData* map = TerrainBoundMap();
  return map && map->width > 0 && map->height > 0 && map->cells && map->altitudes ? map : nullptr;
}

// Above the highest cell of the map that holds a tile: that cell's corner altitude plus
// 1.0 (the first such cell in row order on a tie). False when no cell holds a tile.
bool HighestCellPoint(const MapData* map, Vec3* out) {
  bool found = false;
  float best = 0.0f;
  const int width = std::min(map->width, kMapGridSize), height = std::min(map->height, kMapGridSize);
  for (int z = 0; z < height; ++z)
    for (int x = 0; x < width; ++x) {
      const int index = z * kMapGridSize + x;
      if (index >= map->cellCount) continue;
      const MapCell& cell = map->cells[index];
      if (!map->tileEntries || cell.tileEntry >= map->tileEntryCount || !map->tileEntries[cell.tileEntry].shape)
        continue;
      const float altitude = map->altitudes[cell.level];
      if (!found || altitude > best) {
        found = true;
        best = altitude;
        *out = {float(x) * map->cellSize, altitude + 1.0f, float(z) * map->cellSize};
      }
    }
  return found;
}

// trunc(v) held to the int range (0 for a value that is not a number).
int TruncToInt(double v) {
  if (!(v == v)) return 0;
  v = std::clamp(v, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max()));
  return int(v);
}

// Whether a joystick record's outputs are bound to nothing at all.
bool Unbound(const Joystick* joystick) {
  for (const JoystickAxis& axis : joystick->outputs)
    if (axis.output) return false;
  return true;
}

// The option values of one "joycam".
struct JoyCamOptions {
  int joystick = 1;
  int x = 0, y = 0, w = 640, h = 480;
  float angle = 90.0f;
  float far = 1000.0f;
  int priority = 1000;
  bool statusLine = true;
};

// A whole number of an option, any int; false for a word that is not one.
bool ReadInt(const char* text, int* out) {
  const std::optional<int> v = ConsoleInt(text, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  if (v) *out = *v;
  return v.has_value();
}

// A finite number with a fraction, held to the range of a float.
bool ReadFloat(const char* text, float* out) {
  const std::optional<double> v = ConsoleReal(text, -double(kFloatMax), double(kFloatMax));
  if (v) *out = float(*v);
  return v.has_value();
}

enum class Parse { kOk, kHelp, kStop };

// Reads the options; kStop after an error line, kHelp for an unknown option or a
// missing value.
Parse ReadOptions(char** args, int count, JoyCamOptions* o) {
  for (int i = 0; i < count; ++i) {
    const char* a = args[i];
    if (a[0] != '-' || a[1] == 0) return Parse::kHelp;
    const int left = count - 1 - i;
    switch (AsciiLower(a[1])) {
      case 'a': {
        if (left < 1 || !ReadFloat(args[i + 1], &o->angle)) return Parse::kHelp;
        ++i;
        if (!(o->angle >= 1.0f && o->angle <= 170.0f)) {
          ConsolePrintf("ERROR: Angle of view out of range");
          ConsolePrintf("      must be between 1 and 170 degrees.");
          return Parse::kStop;
        }
        break;
      }
      case 'd': {
        if (left < 4) return Parse::kHelp;
        if (!ReadInt(args[i + 1], &o->x) || !ReadInt(args[i + 2], &o->y) || !ReadInt(args[i + 3], &o->w) ||
            !ReadInt(args[i + 4], &o->h))
          return Parse::kHelp;
        i += 4;
        // A rectangle without width or height is as bad as one off the screen.
        if (o->x < 0 || o->y < 0 || o->w < 1 || o->h < 1 || std::int64_t(o->x) + o->w > 640 ||
            std::int64_t(o->y) + o->h > 480) {
          ConsolePrintf("ERROR: Bad screen coordinates.");
          return Parse::kStop;
        }
        break;
      }
      case 'f':
        // A distance: a far plane at or behind the eye is no view at all.
        if (left < 1 || !ReadFloat(args[i + 1], &o->far) || !(o->far > 0.0f)) return Parse::kHelp;
        ++i;
        break;
      case 'j':
        if (left < 1 || !ReadInt(args[++i], &o->joystick)) return Parse::kHelp;
        if (o->joystick < 1 || o->joystick > kMaxJoysticks) {
          ConsolePrintf("ERROR: Bad Joystick Number");
          ConsolePrintf("       Must be between 1 and %d", kMaxJoysticks);
          return Parse::kStop;
        }
        break;
      case 'l':
        o->statusLine = false;
        break;
      case 'p':
        if (left < 1 || !ReadInt(args[++i], &o->priority)) return Parse::kHelp;
        break;
      default:
        return Parse::kHelp;
    }
  }
  return Parse::kOk;
}

bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
  for (std::size_t i = 0; i + part.size() <= text.size(); ++i)
    if (EqualsIgnoringCase(text.substr(i, part.size()), part)) return true;
  return false;
}

const ConsoleCommandTable kJoyCamCommands[] = {{"joycam", JoyCamCommand, 0}, {nullptr, nullptr, 0}};

}  // namespace

JoyCam::JoyCam(int joystickIndex, int x, int y, int w, int h, int z, bool statusLine)
    : joystickIndex_(joystickIndex) {
  SetActive(1);
  View* newView = nullptr;
  if (g_screenApi.ViewCreate) newView = g_screenApi.ViewCreate(x, y, w, h, z);
  if (newView) {
    g_screenApi.ViewOn(newView, 1);
    g_screenApi.ViewSetWorld(newView);
  }
  AttachView(newView);

  if (viewCamera) {
    Frame& f = viewCamera->frame;
    f.matrix = kMat34Identity;
    f.inverse = kMat34Identity;
    f.pitch = FrameGetPitch(f);
    f.yaw = FrameGetYaw(f);
    f.roll = FrameGetRoll(f);
    if (s_poseSaved) {
      // The saved pose, its heading and pitch taken again from its forward row (both
      // from the saved rows, so that the pitch survives the rebuild).
      f.matrix = s_savedPose;
      const float fx = f.matrix[6], fy = f.matrix[7], fz = f.matrix[8];
      f.yaw = std::atan2(fx, fz);
      f.pitch = -std::atan2(fy, std::sqrt(fx * fx + fz * fz));
      MatrixFromAngles(&f.matrix, f.pitch, f.yaw, f.roll);
    } else {
      Vec3 start = kNoMapStart;
      if (const MapData* map = LoadedMap()) HighestCellPoint(map, &start);
      f.matrix.SetTranslation(start);
    }
    MatrixInvertRigid(&f.inverse, f.matrix);
  }

  BindJoystick();
  lastTime = plat::TimeMs();

  if (statusLine && g_screenApi.ViewCreate) {
    statusView = g_screenApi.ViewCreate(x, y, w, h, z < std::numeric_limits<int>::max() ? z + 1 : z);
    if (statusView) {
      g_screenApi.ViewOn(statusView, 1);
      g_screenApi.ViewSetText(statusView, 0, 0, 0, 0, nullptr, 0, 0);
    }
  }
  state = 1;
}

// The joystick records are made again whenever the menus run, so the camera never
// keeps a record across frames: it looks its slot up in the joystick list each time.
void JoyCam::BindJoystick() {
  joystick = joystickIndex_ >= 0 && joystickIndex_ < std::min(g_joystickCount, kJoystickSlots)
                 ? g_joysticks[joystickIndex_]
                 : nullptr;
  if (!joystick) return;
  JoystickSetAxisMap(joystick, nullptr);
  JoystickBindAxis(joystick, 0, &axes[0], 1);
  for (int i = 1; i < 6; ++i) JoystickBindAxis(joystick, i, &axes[i], 0);
}

JoyCam::~JoyCam() {
  if (viewCamera) {
    s_savedPose = viewCamera->frame.matrix;
    s_poseSaved = true;
  }
  if (statusView && g_screenApi.ViewRelease) g_screenApi.ViewRelease(statusView);
  statusView = nullptr;
  Joystick* current = joystickIndex_ >= 0 && joystickIndex_ < std::min(g_joystickCount, kJoystickSlots)
                          ? g_joysticks[joystickIndex_]
                          : nullptr;
  if (current && current->outputs[0].output == &axes[0]) {
    JoystickUnbindAxes(current);
    if (current->owner) LocalPlayerRebindControls(static_cast<LocalPlayer*>(current->owner));
  }
  joystick = nullptr;
  // The listener refers to the view's camera record: it goes before the view.
  SetActive(0);
  if (view && g_screenApi.ViewRelease) g_screenApi.ViewRelease(view);
  view = nullptr;
  viewCamera = nullptr;
}

void JoyCam::Update() {
  const std::uint32_t now = plat::TimeMs();
  const float dt = float(now - lastTime) * 0.001f;
  // A joystick list made again (the menus ran) holds records bound to nothing: the
  // camera takes its joystick again. A record another user bound stays theirs.
  Joystick* current = joystickIndex_ >= 0 && joystickIndex_ < std::min(g_joystickCount, kJoystickSlots)
                          ? g_joysticks[joystickIndex_]
                          : nullptr;
  if (current && Unbound(current)) BindJoystick();

  if (viewCamera) {
    Frame& f = viewCamera->frame;
    f.yaw += yawRate * axes[0] * dt;
    f.pitch = std::clamp(f.pitch + pitchRate * axes[1] * dt, -kJoyCamPitchLimit, kJoyCamPitchLimit);
    MatrixFromAngles(&f.matrix, f.pitch, f.yaw, f.roll);

    const float step = speed * axes[2] * dt;
    Vec3 p = f.matrix.Translation();
    p.x += f.matrix[6] * step;
    p.y += f.matrix[7] * step;
    p.z += f.matrix[8] * step;

    const MapData* map = LoadedMap();
    std::uint8_t surface = kSurfaceOutside;
    const float ground = std::max(TerrainHeight(map, p.x, p.z, &surface) + kGroundClearance, kGroundClearance);
    if (p.y < ground) p.y = ground;
    f.matrix.SetTranslation(p);
    MatrixInvertRigid(&f.inverse, f.matrix);

    if (statusView) {
      const double cell = map && map->cellSize > 0.0f ? double(map->cellSize) : 0.0;
      const int cx = cell > 0.0 ? TruncToInt(double(p.x) / cell) : 0;
      const int cz = cell > 0.0 ? TruncToInt(double(p.z) / cell) : 0;
      char line[96];
      std::snprintf(line, sizeof line, "(%8.1f,%8.1f,%8.1f) %4d,%4d %c\r", double(p.x), double(p.y), double(p.z), cx,
                    cz, JoyCamSurfaceLetter(surface));
      g_screenApi.ViewSetData(statusView, "c", nullptr);
      g_screenApi.ViewSendText(statusView, line);
    }
  }
  lastTime = now;
}

char JoyCamSurfaceLetter(unsigned kind) {
  static constexpr char kLetters[] = "RGSwWCDF-----";
  return kind < sizeof kLetters - 1 ? kLetters[kind] : '-';
}

Result JoyCamRegister() {
  const Result r = RegisterCommandTable(kJoyCamCommands, kJoyCamCommands);
  if (r == kResultOk) g_joyCam = nullptr;
  return r;
}

Result JoyCamCommand(const char*, const char* args, std::uintptr_t, ConsoleCommand*) {
  if (ContainsIgnoringCase(g_screenModulePath, "gfx_soft")) {
    ConsolePrintf("JoyCam not available in gfx_soft mode");
    return kResultOk;
  }
  char* words[31];
  const int count = std::min(SplitArguments(args ? args : "", words, 31), 31);
  if (count > 0 && std::strcmp(words[0], "?") == 0) {
    ExecuteCommandLine("help joycam");
    return kResultOk;
  }
  if (g_joyCam) {
    JoyCam* open = g_joyCam;
    g_joyCam = nullptr;
    delete open;
    return kResultOk;
  }
  JoyCamOptions o;
  switch (ReadOptions(words, count, &o)) {
    case Parse::kHelp:
      ExecuteCommandLine("help joycam");
      return kResultOk;
    case Parse::kStop:
      return kResultOk;
    case Parse::kOk:
      break;
  }
  JoyCam* cam = new (std::nothrow) JoyCam(o.joystick - 1, o.x, o.y, o.w, o.h, o.priority, o.statusLine);
  if (!cam || !cam->viewCamera) {
    ConsolePrintf("ERROR: Can't create joystick camera.");
    delete cam;
    g_joyCam = nullptr;
    return kResultOk;
  }
  g_joyCam = cam;
  ViewCameraSetNear(cam->viewCamera, 0.001f);
  ViewCameraSetFar(cam->viewCamera, o.far);
  ViewCameraSetAngleOfView(cam->viewCamera, o.angle * kDegreesToRadians);
  return kResultOk;
}

ViewCamera* JoyCamFrame() { return g_joyCam ? g_joyCam->viewCamera : nullptr; }

void JoyCamResetPose() {
  s_savedPose = kMat34Identity;
  s_savedPose.SetTranslation({0.0f, 0.0f, 0.0f});
  s_poseSaved = false;
}

void JoyCamShutdown() {
  JoyCam* open = g_joyCam;
  g_joyCam = nullptr;
  delete open;
}

bool JoyCamSavedPose(Mat34* pose) {
  if (s_poseSaved && pose) *pose = s_savedPose;
  return s_poseSaved;
}
