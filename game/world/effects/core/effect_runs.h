// The queue of running building effect strings, as the game session drives it.
#pragma once

// Runs the effect strings that are due, once per advance of the game clock.
void EffectRunsUpdate();
// Frees every run when the game ends.
void EffectRunsFreeAll();
