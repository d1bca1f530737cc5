// The menus' modal boxes: yes/no and OK questions drawn inside the current screen, a
// picture box with up to three lines of text and picture buttons, answered with the
// mouse or the keys Y, N and Esc while the screen behind keeps being drawn.
//
// Each screen owns one ModalBox. While PanelIsOpen answers true it hands the box its
// mouse button downs and ups and moves (PanelMouseDown, PanelMouseUp, PanelMouseMove),
// its key-downs (ModalBoxKeyDown) and key-ups (ModalBoxKeyUp) and the kMsgPanelNotify
// messages (ModalBoxOnEvent, from its OnModalResult1), and its frame shows the box
// with PanelPresentAt in place of its tooltips.
//
// ModalPromptBox runs a loop of its own until an answer comes: each pass runs the
// program's frame hook (a scripted run's steps, so that run scripts answer prompts),
// takes every pending message, then calls FrontEndTick and SoundUpdate. Inside it:
//   - system keys and system commands are dropped (Alt+F4 and the system menu do
//     nothing);
//   - navigation codes (kMsgChangeScreen) are kept and posted again, in order, once the
//     box has closed: the shell would otherwise delete the screen that owns the
//     running box;
//   - the layer's quit message (the close button, a stop signal) and the program's
//     quit flag (a run script's "quit") close the box with 0; the quit message is
//     posted again, so the program still ends at once.
#pragma once

#include <cstdint>
#include <memory>

#include "game/frontend/widgets/panel.h"

// Answers of the buttons (their ids).
inline constexpr std::int32_t kModalOk = 1, kModalCancel = 2, kModalAbort = 3, kModalRetry = 4, kModalIgnore = 5,
                              kModalYes = 6, kModalNo = 7;

// The pictures and the font, game names.
inline constexpr const char* kModalBlankPath = "Data\\UIArt\\VX2_Blank.BMP";
inline constexpr const char* kModalButtonPath = "Data\\UIArt\\VX2_Button.BMP";

// Where the prompt lies on the display and its parts within it.
inline constexpr int kPromptX = 208, kPromptY = 152, kPromptWidth = 224, kPromptHeight = 176;
inline constexpr int kPromptFirstLineY = 90, kPromptLineStep = 12, kPromptLinesEndY = 126;

struct ModalBox : Panel {
  ModalBox(plat::Window* window, MenuDisplay* display, SoundManager* sounds);
  ~ModalBox() override;

  std::int32_t result = 0;
  std::unique_ptr<plat::Surface> background, buttons;  // held while the box is open
  // The end of the prompt's loop: set by an answer, with the code the answer ends it
  // with (nonzero: the result stands; 0: the answer is 0).
  bool ended = false;
  plat::WParam endCode = 0;
  bool running = false;  // a prompt's loop runs on the box
};

// The box with its label field from the menus' font.
std::unique_ptr<ModalBox> ModalBoxCreate(plat::Window* window, MenuDisplay* display, SoundManager* sounds);

// A notification from one of the box's panels: a click on a panel with an id of 1 to 7
// makes that id the result and ends the loop; a state change of a picture button
// (kPanelNoFace) with id 1, 6 or 7 blits its normal or pressed picture onto the box;
// every state change asks for presenting. Notifications of other panels and wParams
// whose low word is not 1 are ignored. 0.
std::uint32_t ModalBoxOnEvent(ModalBox& box, plat::WParam wParam, plat::LParam panel);
// Esc (27) ends with 0; N (78) and Y (89) click the No (7) and Yes (6) buttons when the
// box has them. 0.
std::uint32_t ModalBoxKeyUp(ModalBox& box, plat::WParam key, plat::LParam lParam);
inline std::uint32_t ModalBoxKeyDown(ModalBox&, plat::WParam, plat::LParam) { return 0; }
// Gives up both pictures, the children and the box's surface; clears built.
void ModalBoxClose(ModalBox& box);
inline std::int32_t ModalBoxResult(const ModalBox& box) { return box.result; }

// Shows the prompt (the text's lines split at line feeds, at most three shown) with
// Yes and No (twoButtons) or OK, and runs the loop until it is answered: 6 Yes, 7 No,
// 1 OK, 0 Esc or a quit. 0 at once, with an "ERROR: " line, when its pictures cannot
// be loaded, and 0 at once, leaving the running prompt as it is, when called from
// inside the box's own prompt.
std::int32_t ModalPromptBox(ModalBox& box, const char* text, bool twoButtons);

// The program's hook run at the start of every pass of the prompt's loop (the scripted
// run's frame); null for none.
using ModalFrameHook = void (*)();
void SetModalFrameHook(ModalFrameHook hook);
