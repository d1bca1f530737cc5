// Until the pyro effects are built: a game without effects.
#include "game/world/effects/pyro_list.h"

PyroList* g_pyroList = nullptr;

void PyroListCreate(int) {}
void PyroListUpdate() {}
void PyroListClear() {}
ModelInstance* PyroListDraw(PyroList*, ModelInstance* chain, const ModelBox*, View*) { return chain; }
