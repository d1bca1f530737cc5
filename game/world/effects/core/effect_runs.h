// The queue of running building effect strings, as the game session and the complex
// kinds drive it.
#pragma once

struct Complex;
struct BuildingEffectRun;

// Runs the effect strings that are due, once per advance of the game clock.
void EffectRunsUpdate();
// Frees every run when the game ends.
void EffectRunsFreeAll();
// Starts the effect string of building number `building` (0-based) of the complex for
// the damage number (0 A to B, 1 A to C, 2 A to D, 3 B to D, 4 C to D), charged to the
// colour (16 none); `held` is the run that waits for it, null when none.
void BuildingEffectStart(Complex* complex, int building, int damageNumber, int colour, BuildingEffectRun* held);
