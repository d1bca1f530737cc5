// The list of pyro effects of the running game: newest first, with a capacity that
// follows the pyrotechnic detail and the frame rate, displacement of the oldest
// effects when it is over capacity, one update pass a frame and one draw pass a view.
//
// Every spawner follows one pattern: when PyroListHasRoom(), construct the effect and
// hand it (even a null one from a failed allocation) to PyroListAdd.
#pragma once

#include <cstdint>

// The draws of the effects (their lifetimes, spins, emission intervals, models). The
// effects live by what the views see (one nobody sees is dropped), so they draw from a
// generator of their own: how many views a game has must not move the simulation's
// sequence. Seeded from the simulation generator's state when the list is made.
int PyroRandom();

struct ModelInstance;
struct ModelBox;
struct View;
struct Scene;
class Pyro;

struct PyroList {
  Pyro* head = nullptr;         // newest
  std::int16_t count = 0;
  std::int16_t maxCapacity = 300;
  std::int16_t capacity = 300;  // recomputed every frame
  std::int16_t displaced = 0;   // since the last update
  float drawDistance = 2000.0f; // recomputed every frame
};

// The running game's pyro list; null between games.
extern PyroList* g_pyroList;

// Multiplies the smoke source's emission interval (1..4), recomputed every frame.
extern float g_pyroEmitIntervalScale;
// Scales the number of pieces of an effect burst (0.5..1), recomputed every frame.
extern float g_pyroPieceScale;
// The view of the draw pass in progress.
extern View* g_pyroDrawView;
// The scene "Skull", loaded by the first list made and kept for the rest of the run.
extern Scene* g_skullScene;

// A row of a season's dust table, indexed by terrain surface type.
struct SurfaceDust {
  std::uint32_t enabled;
  std::uint16_t shade;
  std::uint16_t ramp;
  float size;
  float life;  // ms
};
inline constexpr int kSurfaceDustRows = 8;
// The dust table of the running game's season; null when no season chose one.
extern const SurfaceDust* g_surfaceDustTable;

// Makes the running game's list for up to `maxCapacity` effects (when none exists),
// loads the skull scene once and picks the dust table of the game's season letter.
void PyroListCreate(int maxCapacity);
// Frees every effect and the list.
void PyroListFree();
// Frees every effect of the list.
void PyroListClear();
// Adds a constructed effect; null is ignored.
void PyroListAdd(Pyro* pyro);
// True while fewer effects than the capacity have been displaced since the update.
bool PyroListHasRoom();
// Every effect's step, once per frame.
void PyroListUpdate();
// The effects visible in the view, newest first, put in front of the chain; answers
// the new head.
ModelInstance* PyroListDraw(PyroList* list, ModelInstance* chain, const ModelBox* area, View* view);

// The budget of a frame from the pyrotechnic detail (0..100) and the frame rate.
void PyroListSetBudget(PyroList* list, int detail, double fps);
// Picks the dust table of a season letter ('D', 'S', 'W'); others keep the last one.
void PyroSelectDustTable(char season);
