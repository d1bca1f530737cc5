// How high an object flies above the ground under it: the jet's missile lock-on reads
// it to tell a helicopter in the air from one on the ground.
#pragma once

class GameObject;

// The body's height minus the terrain height under it (the bound map's terrain);
// 0 for a null object.
float HeightAboveGround(GameObject* object);
