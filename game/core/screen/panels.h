// Panels, prompts and the screen fade.
//
// A loading panel is a 256 x 256 picture in the middle of the virtual 640 x 480 screen,
// with either a progress bar or a text box on it. A prompt is a panel that takes the
// keyboard until one of its keys is pressed and then answers that key's result to its
// callback (the quit question). The fade moves the screen module's fade level towards
// a target by a rate per millisecond, one step per frame.
#pragma once

#include <cstdint>

#include "common/list.h"
#include "common/result.h"

struct View;
struct KeyListener;

// Panel kinds; each but kPanelNone shows its own picture texture.
enum PanelKind : std::int32_t {
  kPanelNone = 0,
  kPanelPaused = 1,     // "VX2_PG"
  kPanelCd = 2,         // "VX2_CD"
  kPanelGameSync = 3,   // "VX2_GS"
  kPanelLoading = 4,    // "VX2_LG"
  kPanelJoining = 5,    // "VX2_JG"
  kPanelQuit = 6,       // "VX2_QRC"
  kPanelMessage = 7,    // "VX2_MSG", every text panel
  kPanelLogo = 8,       // "VX2_LOGO"
  kPanelKindCount = 9,
};

// The picture texture of a kind, or null (kind 0 and kinds out of range).
const char* PanelTexture(int kind);

// Geometry in the virtual 640 x 480 screen.
inline constexpr int kPanelX = 192;
inline constexpr int kPanelY = 112;
inline constexpr int kPanelSize = 256;
inline constexpr int kPanelBarX = 229;
inline constexpr int kPanelBarY = 238;
inline constexpr int kPanelBarWidth = 182;
inline constexpr int kPanelBarHeight = 8;

struct LoadingPanel {
  View* picture = nullptr;
  View* bar = nullptr;
  std::int32_t barZ = 0;      // z order of the bar and text views (panel z + 1)
  std::int32_t barWidth = 0;  // 0..182 virtual pixels
  std::int32_t total = 0;     // count that fills the bar
  std::int32_t current = 0;
  std::int32_t kind = kPanelNone;
  View* text = nullptr;
};

// The one panel of the program (loading, pause notice).
extern LoadingPanel g_panel;

// Hides the panel, then shows the kind's picture at z with an empty bar for `total`.
// 1; 0 when the kind has no picture or its view cannot be made.
int PanelShow(LoadingPanel* panel, int kind, int total, int z);
// Hides the panel, shows kind 7 at z with the text in a box at z + 1. 1; 0 when the
// picture or the text box cannot be made (everything hidden again).
int PanelShowText(LoadingPanel* panel, const char* text, int z);
// Sets the count reached and the bar. 1 when the bar's width changed, else 0.
int PanelProgress(LoadingPanel* panel, int current);
// Releases the panel's views; kind 0.
void PanelHide(LoadingPanel* panel);

// The bar width for a count: 0 below 1; with a total above 0, 182 at or above the
// total, else the truncated share of 182; without a total, the count itself.
int PanelBarWidth(int current, int total);

// The text box of a text panel: 8 x 8 characters and a 4-pixel margin, centred in the
// picture's message area.
struct PanelTextBox {
  int x, y, width, height;
};
PanelTextBox PanelTextBoxFor(const char* text);

// One row of a prompt's key table: a virtual-key code and the result it answers. The
// table ends with a row whose code is 0.
struct PromptKey {
  std::uint8_t code;
  std::uint32_t result;
};

// The callback of a prompt: called once with the chosen result; nonzero asks for the
// prompt's deletion.
using PromptCallback = int (*)(std::uint32_t result, std::uint32_t user);

struct Prompt {
  ListNode node;  // link in the prompt list; owner = the prompt
  PromptCallback callback = nullptr;
  std::uint32_t user = 0;
  KeyListener* listener = nullptr;  // owned
  LoadingPanel panel;
  const PromptKey* keys = nullptr;
  std::uint32_t result = 0;  // 0 until a listed key was pressed
};

// Builds the prompt in place: its listener takes every key at priority z; it shows
// the text (kind 7) when one is given, else the kind's picture; it joins the list.
// 0; kResultOutOfMemory when the listener cannot be made (the prompt is then unlinked).
Result PromptCreate(Prompt* prompt, int kind, const char* text, const PromptKey* keys, PromptCallback callback,
                    std::uint32_t user, int z);
// Hides its panel, removes and frees its listener, unlinks it (the caller frees it).
void PromptDestroy(Prompt* prompt);
// Destroys and frees every prompt in the list (shutdown).
void DeleteAllPrompts();
// The prompts' key listener: a fresh press of a listed key sets the result, after
// which the listener is disabled, the panel hidden and the callback called; when the
// callback answers nonzero the prompt is destroyed and freed. Always 0: every key
// event is taken while the prompt is open.
int PromptKeyListener(std::uint32_t code, std::uintptr_t context);
// The number of prompts in the list.
int PromptCount();

// The fade: level 0.0 shows the picture, 1.0 a black screen.
struct FadeState {
  float target = 0.0f;
  float current = 0.0f;
  float rate = 0.0f;  // level units per millisecond
};
extern FadeState g_fade;

// Starts a fade to `level` over `ms` for a full change (0: at once).
void FadeTo(float level, int ms);
// Moves the level by elapsed x rate towards the target. 1 when it has reached it.
int FadeStep(int elapsed);
