// The players of this machine: every controller in one list, updated once per frame,
// and the four local player slots with their names.
#pragma once

#include <cstdint>

#include "common/list.h"
#include "interface/player.h"

class ComputerPlayer;

inline constexpr int kLocalPlayerSlots = 4;

// Every player, in creation order.
extern ListHead g_playerList;
// The players of the local slots 0..3 (null: slot empty).
extern LocalPlayer* g_localPlayers[kLocalPlayerSlots];
// The computer player, null when none; it also holds a local slot.
extern ComputerPlayer* g_computerPlayer;
// Set whenever a player is bound to a participant; cleared by a launch.
extern std::uint8_t g_playerJoined;
// Set by every player's destruction, consumed by UpdateAllPlayers.
extern std::uint8_t g_localPlayerRemoved;

// Once per frame (and on launch and deletion of a game): every player's Update, then
// the deletion of those whose state became 8; when a local player went away during a
// running game of the menus and no local slot is held any more, the application state
// becomes 6 (a side had been joined) or 15.
void UpdateAllPlayers();
// At program exit: deletes every player.
void DeleteAllPlayers();
// Deletes the players of the four local slots (a computer player in a slot too).
void DeleteLocalPlayers();
// The "map" command's name for the same.
inline void RemoveLocalPlayers() { DeleteLocalPlayers(); }

// Slot 0..3: that slot's player; -1: the player of the first used slot; else null.
LocalPlayer* LocalPlayerSlot(int slot);
// The participant of LocalPlayerSlot(slot), null when none (slots above 3: null).
Participant* LocalPlayerParticipant(int slot);
// The first used local slot 0..3, or -1.
int FirstUsedLocalSlot();
// The first free local slot 0..3, or -1.
int FirstFreeLocalSlot();
// The 4-letter name of a local slot: its player's name, else the registry value
// "name1".."name4" (slot 0 defaults to the user's login name), upper-cased, in one
// static buffer; empty outside 0..3.
const char* LocalPlayerName(int slot);

// The ids the players take: the first player (timeGetTime AND 0xFFFF) + 1, then the
// next numbers. Tests reset it to 0 to start the count again.
extern std::uint32_t g_nextPlayerId;

// The local player binds its joystick and keys to its controls again (after another
// user of its joystick, such as the joystick camera, let it go).
void LocalPlayerRebindControls(LocalPlayer* player);
