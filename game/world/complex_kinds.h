// The complex kinds as the map loader reaches them: registered with each map load and
// emptied with each unload.
#pragma once

// Registers the complex kinds and resets their lists.
void ComplexKindsRegister();
// Empties the kinds' lists.
void ComplexKindsReset();
