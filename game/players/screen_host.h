// The game's side of the screen module's host block: the queries the module calls
// (the draw list of a world view, the player of a view, the walks over objects,
// complexes and participants) and the game state it reads (score table, current
// game), filled into the host block at every module start.
#pragma once

class LocalPlayer;
struct ModelBox;
struct ModelInstance;
struct ScreenHost;
struct View;

// The draw chain of a world view (kind 2) while a game runs: pyros, then objects,
// then complexes; null otherwise.
ModelInstance* GetDrawList(View* view, int kind, const ModelBox* area);
// The local player whose view it is (slots 0..3 in order), or null.
LocalPlayer* PlayerOfView(View* view);
// Fills the host block's game fields.
void FillScreenHostGameFields(ScreenHost* host);
