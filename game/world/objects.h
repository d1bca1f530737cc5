// World objects as the engine reaches them: the object table and handles, the
// manager list, the draw-chain builders and the per-kind and per-type queries handed
// to the screen module. Until the world objects are built this is minimal: the
// records hold only the fields the engine reads, no game fills them, and the
// builders and queries answer what an empty world answers.
#pragma once

#include <cstdint>

#include "common/list.h"
#include "interface/game_object.h"

struct ModelInstance;
struct ModelBox;
struct View;
struct Complex;

// The one table of objects, addressed by a handle's slot.
struct ObjectTable {
  GameObject* slots[kObjectTableSize] = {};
  std::uint32_t nextSlot = 0;
};
extern ObjectTable g_objectTable;

// The managers in the order their pools were built.
extern ListHead g_managerList;

// The running game's pyro list; null between games.
struct PyroList;
extern PyroList* g_pyroList;

// The complexes whose grid cells overlap the box (null: the whole map), put in front
// of the chain; answers the new head.
ModelInstance* ComplexGridQueryBox(ModelInstance* chain, const ModelBox* box);
// Puts the model instances of every object in play in front of the chain.
ModelInstance* ObjectDrawChain(ModelInstance* chain);
// Puts the pyros visible in the view in front of the chain.
ModelInstance* PyroListDraw(PyroList* list, ModelInstance* chain, const ModelBox* area, View* view);

Complex* ComplexFirstOfKind(int kind);
Complex* ComplexNextOfKind(Complex* complex);
GameObject* ObjectFirstOfType(int type);
GameObject* ObjectNextOfType(GameObject* object);
int ComplexVisibleToTeam(Complex* complex, int team);
int ObjectVisibleToTeam(GameObject* object, int team);

// Keeps each nature complex (trees, palms, pines, shrubs, cacti) in the complex grid
// with that percent chance (0..100) and takes the others out; answers how many stay.
int NatureThin(int percent);
// Until the world objects are built NatureThin goes to this hook (tests set it);
// without one there is no nature to thin.
extern int (*g_natureThinHook)(int percent);
