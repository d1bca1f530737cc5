// The building effect strings: the scripts of "objfxstr.dat", loaded once at start
// into the settings database section "ObjectEffectStrings".
#pragma once

#include "common/result.h"

// Finds (or creates) the section "ObjectEffectStrings", empties it and loads the named
// text-database file into it. 0; the section's or the load's failure (a missing file
// fails).
Result ObjectEffectStringsLoad(const char* fileName);
