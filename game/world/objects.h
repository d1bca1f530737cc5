// World objects as the engine reaches them: the object table and handles, the
// manager list and the draw-chain builders (game/world/objects/), and the per-kind
// complex queries handed to the screen module. The complex queries are minimal until
// the complexes are built: they answer what a map without complexes answers.
#pragma once

#include <cstdint>

#include "common/list.h"
#include "game/world/effects/core/pyro_list.h"
#include "game/world/objects/object_table.h"
#include "interface/game_object.h"

struct ModelInstance;
struct ModelBox;
struct Complex;

// The complexes whose grid cells overlap the box (null: the whole map), put in front
// of the chain; answers the new head.
ModelInstance* ComplexGridQueryBox(ModelInstance* chain, const ModelBox* box);

Complex* ComplexFirstOfKind(int kind);
Complex* ComplexNextOfKind(Complex* complex);
int ComplexVisibleToTeam(Complex* complex, int team);

// Keeps each nature complex (trees, palms, pines, shrubs, cacti) in the complex grid
// with that percent chance (0..100) and takes the others out; answers how many stay.
int NatureThin(int percent);
// Until the world objects are built NatureThin goes to this hook (tests set it);
// without one there is no nature to thin.
extern int (*g_natureThinHook)(int percent);
