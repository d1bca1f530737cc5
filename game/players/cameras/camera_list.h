// Every camera of the game in one list, updated at each advance of the game clock
// (and whenever a player changes its camera), the skull effect the chase camera shows
// over a destroyed vehicle, and the small rotation helpers of the cameras.
#pragma once

#include "common/list.h"
#include "common/math/math_types.h"
#include "interface/camera.h"

class Player;

// The cameras in creation order; a camera moves to the end when it attaches a view.
extern ListHead g_cameraList;

// Runs every camera's Update in list order. The next camera is fetched before each
// call, so an update may delete its own camera.
void UpdateAllCameras();

// Shows the "Skull" effect for the player at the point when the effect list has room:
// it grows over growMs from startScale to endScale with `turns` turns, then holds for
// holdMs.
void SpawnSkullEffect(Player* player, const Vec3& point, int growMs, int holdMs, float startScale, float endScale,
                      float turns);

// 3 x 3 rotations, nine floats in rows of three.
void Matrix3Identity(float m[9]);
// Rows (1, 0, 0), (0, cos, sin), (0, -sin, cos).
void Matrix3RotationX(float m[9], float angle);
// Rows (cos, 0, -sin), (0, 1, 0), (sin, 0, cos).
void Matrix3RotationY(float m[9], float angle);
