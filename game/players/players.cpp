/*
 * Keeps the players in one list, holds up to four of them in local slots, and gives them ids and
 * names. A player enters the list in its constructor; its destructor takes it out of the session,
 * its slot and the list, and raises a flag. UpdateAllPlayers deletes players that ask for it and
 * then consumes that flag to decide whether the running game has lost its last local player.
 */
#include "game/players/players.h"

#include <cstring>
#include <string>

#include "common/ascii.h"
#include "common/registry.h"
#include "game/app/app.h"
#include "game/core/screen/app_state.h"
#include "game/players/session/game_session.h"
#include "game/players/session/session.h"
#include "platform/system/clock.h"
#include "platform/system/system.h"

ListHead g_playerList;
LocalPlayer* g_localPlayers[kLocalPlayerSlots] = {};
ComputerPlayer* g_computerPlayer = nullptr;
std::uint8_t g_playerJoined = 0;
std::uint8_t g_localPlayerRemoved = 0;
std::uint32_t g_nextPlayerId = 0;

Player::Player() {
  listLink.owner = this;
  g_playerList.AddTail(&listLink);
  // 0 means that counting has not started; the + 1 keeps the first id from being 0 when the low 16
  // bits of the time are.
  if (g_nextPlayerId == 0) g_nextPlayerId = (plat::TimeMs() & 0xFFFFu) + 1;
  id = g_nextPlayerId++;
}

Player::~Player() {
  // The derived part of the object is already destroyed here, so a virtual call on this player
  // reaches Player's own version.
  if (g_currentGame) g_currentGame->GameSessionRemovePlayer(this);
  bool heldSlot = false;
  for (LocalPlayer*& p : g_localPlayers)
    if (p && static_cast<Player*>(p) == this) {
      p = nullptr;
      heldSlot = true;
    }
  if (heldSlot || localSlot != -1) SplitScreenLayout();
  g_localPlayerRemoved = 1;
  ListNodeUnlink(&listLink);
}

void Player::SetViewRect(int, int, int, int) {}
void Player::SetParticipant(Participant* p) {
  participant = p;
  g_playerJoined = 1;
}
void Player::JoinFailed(int) {}
void Player::EnterBunker() {}
void Player::PlayBunkerSequence(int) {}
int Player::Reserved10() { return 0; }
Joystick* Player::InputDevice() { return nullptr; }
int Player::IsPlayedHere() const { return 0; }
int Player::IsHuman() const { return 0; }

void UpdateAllPlayers() {
  for (ListNode* n = g_playerList.first(); n->next;) {
    // Taken before Update, because the node lives inside the player and goes with it when the
    // player is deleted.
    ListNode* next = n->next;
    Player* p = n->Owner<Player>();
    p->Update();
    if (p->state == kPlayerStateDelete) delete p;
    n = next;
  }
  if (g_localPlayerRemoved) {
    if (g_currentGame && g_appState == kAppStateGameRuns && g_frontEndFlag && FirstUsedLocalSlot() < 0)
      g_appState = g_playerJoined ? kAppStateGameLeft : kAppStateCannotJoin;
    g_localPlayerRemoved = 0;
  }
}

void DeleteAllPlayers() {
  while (Player* p = g_playerList.FirstOwner<Player>()) {
    // The destructor unlinks the same node once more, so ListNodeUnlink has to accept a node that
    // is already out of its list.
    ListNodeUnlink(&p->listLink);
    delete p;
  }
}

void DeleteLocalPlayers() {
  for (int slot = 0; slot < kLocalPlayerSlots; ++slot)
    if (LocalPlayer* p = g_localPlayers[slot]) delete p;  // frees its slot
}

int FirstUsedLocalSlot() {
  for (int slot = 0; slot < kLocalPlayerSlots; ++slot)
    if (g_localPlayers[slot]) return slot;
  return -1;
}

LocalPlayer* LocalPlayerSlot(int slot) {
  if (slot == -1) {
    const int used = FirstUsedLocalSlot();
    return used < 0 ? nullptr : g_localPlayers[used];
  }
  if (slot < 0 || slot >= kLocalPlayerSlots) return nullptr;
  return g_localPlayers[slot];
}

Participant* LocalPlayerParticipant(int slot) {
  if (slot > 3) return nullptr;
  LocalPlayer* p = LocalPlayerSlot(slot);
  return p ? p->participant : nullptr;
}

int FirstFreeLocalSlot() {
  for (int slot = 0; slot < kLocalPlayerSlots; ++slot)
    if (!g_localPlayers[slot]) return slot;
  return -1;
}

const char* LocalPlayerName(int slot) {
  // Shared by all slots: the next call overwrites it, so a caller that needs two names must copy
  // the first.
  static char buffer[5];
  std::memset(buffer, 0, sizeof buffer);
  if (slot < 0 || slot >= kLocalPlayerSlots) return buffer;
  std::string name;
  if (g_localPlayers[slot]) {
    name.assign(g_localPlayers[slot]->name, strnlen(g_localPlayers[slot]->name, 4));
  } else {
    // Slot 2, for example, reads the value "name3".
    const char valueName[] = {'n', 'a', 'm', 'e', char('1' + slot), 0};
    const char* stored = RegGetString(valueName, nullptr);
    if (stored)
      name = stored;
    else if (slot == 0)
      name = plat::CurrentUserName();
  }
  for (std::size_t i = 0; i < 4 && i < name.size(); ++i) buffer[i] = AsciiUpper(name[i]);
  return buffer;
}
