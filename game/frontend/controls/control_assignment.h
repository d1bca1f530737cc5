// The control assignment rules of the controls screen: what selecting a function and
// then clicking (or pressing) a control does to the screen's binding set and to the
// marks on the control buttons. A control already marked for the player is unbound by
// the first press; the two halves of a control pair are bound to the two functions of
// a direction pair together; a function holds at most two controls per player and
// device, at most one of them paired; a key belongs to one player on every vehicle and
// the mouse to one player.
#pragma once

#include "game/frontend/controls/button_layout.h"
#include "platform/display/window.h"

// Answers of AssignControl: 0 done, else the refusal (its prompt text below).
inline constexpr int kAssignPairTaken = 1;    // the function already holds a control pair
inline constexpr int kAssignTooMany = 2;      // the function already holds two controls
inline constexpr int kAssignPairsOnly = 3;    // a control pair on a function that is no direction
inline constexpr int kAssignUnexpected = 4;   // no function, or a pair's partner missing from the layout

// Binds or unbinds the control for the player on the device to the function (and,
// for a control pair, its partner to the function's partner). A refusal changes
// nothing.
int AssignControl(ControlsScreenState* screen, LayoutRecord* function, int device, int player,
                  LayoutRecord* control);
// 0, or 1 (a second control pair) or 2 (a third control) for the slot.
int CheckControlAssignment(ControlsScreenState* screen, int slot, int device, int player, int code);
void RemoveConflictingBindings(ControlsScreenState* screen, int device, int player, int code);
void AddPresetBinding(ControlsScreenState* screen, int player, int device, int code, int slot, int pairFlags);
void RemovePresetBinding(ControlsScreenState* screen, int player, int device, int code, int slot);
void RefreshControlMarks(ControlsScreenState* screen, int device, int vehicle, int player);
void DrawFunctionBindings(ControlsScreenState* screen, int player, int slot, int device, LayoutRecord* function,
                          LayoutPanel* panel);

// The refusal's text: language-file string 46..49, else the built-in one.
const char* AssignRefusalText(int answer, char* buffer, std::size_t size);
// The screen's answer to WM_USER+304: assigns the control to panel 4's selected function
// for the current device and player when the control lies on the current device's page,
// and shows a refusal in the screen's prompt box with an OK button. The answer of AssignControl, or -1 when ignored.
int ControlsOnAssign(ControlsScreenState* screen, plat::WParam wParam, LayoutRecord* control);
