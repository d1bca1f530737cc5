/*
 * Supplies the screen module with its view of the game through function pointers and data
 * references in a ScreenHost. A static initialiser registers the fill function, which later writes
 * the game's entries into the host it is given. Through them the screen module obtains draw lists
 * and finds players, objects and teams.
 */
#include "game/players/screen_host.h"

#include "game/core/screen/screen_binding.h"
#include "game/players/session/session.h"
#include "game/world/objects.h"

ModelInstance* GetDrawList(View* view, int kind, const ModelBox* area) {
  if (kind != kDrawListWorldView || !g_currentGame) return nullptr;
  // Each step takes the chain so far and returns the new one, so the last result must be the one
  // returned.
  ModelInstance* chain = reinterpret_cast<ModelInstance*>(ComplexGridQueryBox(nullptr, area));
  chain = ObjectDrawChain(chain);
  return PyroListDraw(g_pyroList, chain, area, view);
}

LocalPlayer* PlayerOfView(View* view) {
  if (!view) return nullptr;
  for (int slot = 0; slot < kLocalPlayerSlots; ++slot) {
    LocalPlayer* player = LocalPlayerSlot(slot);
    if (player && player->view == view) return player;
  }
  return nullptr;
}

void FillScreenHostGameFields(ScreenHost* host) {
  ScreenHost& h = *host;
  h.getDrawList = GetDrawList;
  h.playerOfView = PlayerOfView;
  h.firstListEntry = FirstObjectManager;
  h.objectByHandle = ObjectByHandle;
  // The address is passed, so the host sees later changes of the current game.
  h.currentGameRef = &g_currentGame;
  h.firstComplexOfKind = ComplexFirstOfKind;
  h.nextComplex = ComplexNextOfKind;
  h.firstObjectOfType = ObjectFirstOfType;
  h.nextObjectOfType = ObjectNextOfType;
  h.complexVisibleToTeam = ComplexVisibleToTeam;
  h.objectVisibleToTeam = ObjectVisibleToTeam;
  h.participantName = HostParticipantName;
  h.scoreMatrix = g_scoreTable;
  h.participantByIndex = HostTeamByIndex;
  h.firstParticipant = HostFirstTeam;
  h.nextParticipant = HostNextTeam;
  h.gameQuery = HostGameQuery;
}

namespace {

[[maybe_unused]] const bool s_screenHostGameFill = (SetScreenHostGameFill(FillScreenHostGameFields), true);

}  // namespace
