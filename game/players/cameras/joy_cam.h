// The joystick camera: a free-flying camera for looking over the map, opened in a view
// of its own by the console command "joycam" and flown with a joystick in real time
// (independent of the game clock and its speed). It keeps its last pose for the next
// "joycam" of the same game.
#pragma once

#include <cstdint>

#include "common/math/math_types.h"
#include "common/result.h"
#include "interface/camera.h"

struct Joystick;
struct ConsoleCommand;

class JoyCam : public Camera {
 public:
  // joystickIndex 0..3; the rectangle in 640 x 480 units, its view priority z, and
  // whether a status line shows over the view.
  JoyCam(int joystickIndex, int x, int y, int w, int h, int z, bool statusLine);
  // Saves the pose, releases the views and gives the joystick back.
  ~JoyCam() override;
  void Update() override;

  View* statusView = nullptr;     // one text line over the view, null when not wanted
  Joystick* joystick = nullptr;   // null when that joystick record does not exist
  std::uint32_t lastTime = 0;     // real ms of the last update
  float axes[6] = {};             // the joystick's outputs, -1..1
  float speed = 192.0f;           // units a second at full deflection
  float yawRate = 1.5707964f;     // radians a second at full deflection
  float pitchRate = 1.5707964f;

 private:
  // Binds the six axes to the joystick of slot joystickIndex_ (when that record
  // exists) and forgets the old one.
  void BindJoystick();
  int joystickIndex_ = 0;
};

// The one joystick camera, null when none is open.
extern JoyCam* g_joyCam;

// The pitch limit of the joystick camera: 80 degrees up or down.
inline constexpr float kJoyCamPitchLimit = 1.3962634f;

// Registers "joycam"; g_joyCam = null. 0, or the registration's failure.
Result JoyCamRegister();
// "joycam [?] [-a angle] [-d x y w h] [-f far] [-j joystick] [-l] [-p priority]":
// opens the joystick camera, or closes the one that is open.
Result JoyCamCommand(const char* name, const char* args, std::uintptr_t user, ConsoleCommand* command);
// The joystick camera's view camera, null without a camera.
ViewCamera* JoyCamFrame();
// Forgets the saved pose (every game launch).
void JoyCamResetPose();
// Closes the joystick camera if one is open (program shutdown).
void JoyCamShutdown();

// The saved pose, for tests: true and *pose when one is saved.
bool JoyCamSavedPose(Mat34* pose);

// The letter of a surface kind in the status line; '-' for kinds 13 and above.
char JoyCamSurfaceLetter(unsigned kind);
