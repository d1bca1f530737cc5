// Crosshairs: each vehicle kind's reticle over a local player's world view, in units
// of m (the smaller of the view's pixel width and height): lines in the crosshair
// colour, filled braces in the brace colour, the PT boat's and the ASV's moved by the
// gun's pitch, the jet's lock-on box shrinking and turning onto its target.
#pragma once

#include <cstdint>

class LocalPlayer;
class Vehicle;
struct View;

// What the reticle is drawn from: the player's vehicle kind (object type 13..18), its
// camera's mode (3 inside the vehicle, 6 bomb camera), the vehicle itself (null when
// the player's vehicle handle names none) and, for the ASV and the PT boat, the gun's
// current pitch and the ASV's mode byte.
struct CrosshairSubject {
  int vehicleKind = 0;
  int cameraMode = 0;
  Vehicle* vehicle = nullptr;
  float gunPitch = 0.0f;
  int asvMode = 0;
};

// Reads the subject of a local player: false when there is no player or it has no
// camera.
bool ReadCrosshairSubject(LocalPlayer* player, CrosshairSubject* out);

// The current gun pitch of an ASV and its mode byte (5 hides its reticle), and the
// gun pitch of a PT boat.
float AsvGunPitch(Vehicle* asv);
int AsvModeByte(Vehicle* asv);
float PtBoatGunPitch(Vehicle* boat);

// Draws the reticle of the subject in the view (nothing unless the camera mode is 3
// or 6 and the kind has one).
void DrawCrosshairFor(const CrosshairSubject& subject, View* view);

// The seven brace triangles at (cx, cy) pixels of the view, scale s pixels (negative
// mirrors), turned by angle (exactly 0 and exactly 1.5707964 as fixed cases).
void DrawBrace(float angle, int cx, int cy, float s);

// The brace's five points (x, y): P0 .. P4.
extern const float kBraceShape[5][2];
