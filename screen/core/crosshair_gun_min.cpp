// Least version of the gun reading of the PT boat for its reticle: that class has no
// reading the module can find yet, so the gun sits at its highest pitch. The PT boat's
// class replaces this file.
#include "interface/world_settings.h"
#include "screen/core/crosshair.h"
#include "screen/core/module_state.h"

float PtBoatGunPitch(Vehicle*) { return g_screen.world ? g_screen.world->obj_ptboat.gun_pitch_max : 0.0f; }
