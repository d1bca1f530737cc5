// Until the world objects exist: an empty world.
#include "game/world/objects.h"

// Answers the world's queries as if it held no objects. The chain functions hand back the chain
// they were given, so drawing goes on with nothing added, and the first and next lookups answer
// null, which ends a caller's walk at once.
ObjectTable g_objectTable;
ListHead g_managerList;
PyroList* g_pyroList = nullptr;

ModelInstance* ComplexGridQueryBox(ModelInstance* chain, const ModelBox*) { return chain; }
ModelInstance* ObjectDrawChain(ModelInstance* chain) { return chain; }
ModelInstance* PyroListDraw(PyroList*, ModelInstance* chain, const ModelBox*, View*) { return chain; }

Complex* ComplexFirstOfKind(int) { return nullptr; }
Complex* ComplexNextOfKind(Complex*) { return nullptr; }
GameObject* ObjectFirstOfType(int) { return nullptr; }
GameObject* ObjectNextOfType(GameObject*) { return nullptr; }
int ComplexVisibleToTeam(Complex*, int) { return 0; }
int ObjectVisibleToTeam(GameObject*, int) { return 0; }

// While this is null, NatureThin answers 0.
int (*g_natureThinHook)(int percent) = nullptr;
int NatureThin(int percent) { return g_natureThinHook ? g_natureThinHook(percent) : 0; }
