// Least version of the gun readings of the ASV and the PT boat for their reticles:
// those classes have no layout the module can read yet, so the gun sits at its
// highest pitch and the ASV's mode byte is 0. The vehicles' interface replaces this
// file.
#include "interface/world_settings.h"
#include "screen/core/crosshair.h"
#include "screen/core/module_state.h"

float AsvGunPitch(Vehicle*) { return g_screen.world ? g_screen.world->obj_asv.gun_pitch_max : 0.0f; }
int AsvModeByte(Vehicle*) { return 0; }
float PtBoatGunPitch(Vehicle*) { return g_screen.world ? g_screen.world->obj_ptboat.gun_pitch_max : 0.0f; }
