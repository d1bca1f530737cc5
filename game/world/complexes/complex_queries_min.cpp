// Until the complexes are built: a map without complexes.
#include "game/world/objects.h"

ModelInstance* ComplexGridQueryBox(ModelInstance* chain, const ModelBox*) { return chain; }

Complex* ComplexFirstOfKind(int) { return nullptr; }
Complex* ComplexNextOfKind(Complex*) { return nullptr; }
int ComplexVisibleToTeam(Complex*, int) { return 0; }

int (*g_natureThinHook)(int percent) = nullptr;
int NatureThin(int percent) { return g_natureThinHook ? g_natureThinHook(percent) : 0; }
