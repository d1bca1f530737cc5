// The list of pyro effects of the running game, as the game session and the draw-list
// builder reach it.
#pragma once

struct ModelInstance;
struct ModelBox;
struct View;

struct PyroList;
// The running game's pyro list; null between games.
extern PyroList* g_pyroList;

// Makes the running game's list for up to `capacity` effects.
void PyroListCreate(int capacity);
// Every effect's step, once per frame.
void PyroListUpdate();
// Frees every effect of the list.
void PyroListClear();
// Puts the pyros visible in the view in front of the chain.
ModelInstance* PyroListDraw(PyroList* list, ModelInstance* chain, const ModelBox* area, View* view);
