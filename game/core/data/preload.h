// Resources loaded once at start-up: what "preload.dat" lists (render models, sounds
// and textures, kept for the whole run).
#pragma once

#include "common/result.h"

// Loads every line of "preload.dat" ("m <model>", "s <sound>", "t <texture>") under
// the loading panel and seeds the program's random generator. The file service's
// error when the file is missing (nothing else happens), else 0; a resource that
// fails prints a line and preloading goes on.
Result PreloadResources();

// The preload lines worth a step of the loading bar: those whose kind is m, s or t.
int PreloadCountLines(const char* text);

