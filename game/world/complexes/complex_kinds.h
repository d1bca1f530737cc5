// The complex kinds as the game session drives them: their start, reset and tick, the
// radar dishes and radar cover, and the gates' mover pool.
#pragma once

#include "common/result.h"

class ObjectManager;

// Kind ids of the complex kinds the object queries name.
inline constexpr int kComplexKindBunker = 4;
inline constexpr int kComplexKindRadar = 16;

// Starts every kind at game start: 0, or the first kind's failure.
// Registers the complex kinds' behaviours (a map load does it before it creates the
// complexes).
void ComplexKindsRegister();
Result ComplexKindsStart();
// Clears every kind (map unload; games without complexes).
void ComplexKindsReset();
// Each kind's step, once per game tick.
void ComplexKindsTick();
// Turns the radar dishes, once per game step.
void RadarDishesUpdate();
// The map's radar cover radius in world units.
float RadarCoverRadius();
// The gates' mover pool at game start: 0 or the failure.
Result BuildGateMoverPool();
