/*
 * Shows panels, runs key prompts and steps the screen fade, all through g_screenApi entries that
 * are tested for null before use. A panel is a picture view plus a bar or text view one z level
 * above it. A prompt ties a panel to a key listener: the press that finds a result also closes the
 * panel and reports to the callback. FadeTo only sets target and rate unless the time is 0;
 * repeated FadeStep calls then do the moving.
 */
#include "game/core/screen/panels.h"

#include <new>

#include "game/core/input/key_bindings.h"
#include "game/core/screen/screen_binding.h"

LoadingPanel g_panel;
FadeState g_fade;

namespace {

// Indexed by PanelKind, so the rows must keep the enum's order.
const char* const kPanelTextures[kPanelKindCount] = {
    nullptr, "VX2_PG", "VX2_CD", "VX2_GS", "VX2_LG", "VX2_JG", "VX2_QRC", "VX2_MSG", "VX2_LOGO",
};

ListHead s_prompts;

// Clears the caller's pointer even when no module is bound, so a second release does nothing.
void ReleaseView(View*& view) {
  if (view && g_screenApi.ViewRelease) g_screenApi.ViewRelease(view);
  view = nullptr;
}

// A new view starts switched off: a panel's views are switched on to be drawn.
void ShowView(View* view) {
  if (view && g_screenApi.ViewOn) g_screenApi.ViewOn(view, 1);
}

// A view showing a message texture, or null.
View* MessageView(int x, int y, int w, int h, int z, const char* texture, int texW, int texH) {
  if (!g_screenApi.ViewCreate || !g_screenApi.ViewSetMessage) return nullptr;
  View* view = g_screenApi.ViewCreate(x, y, w, h, z);
  if (!view) return nullptr;
  // A view that cannot take its texture is released here, so callers get a finished view or null.
  if (g_screenApi.ViewSetMessage(view, texture, texW, texH, 0) != kResultOk) {
    ReleaseView(view);
    return nullptr;
  }
  ShowView(view);
  return view;
}

}  // namespace

const char* PanelTexture(int kind) {
  if (kind <= kPanelNone || kind >= kPanelKindCount) return nullptr;
  return kPanelTextures[kind];
}

void PanelHide(LoadingPanel* panel) {
  ReleaseView(panel->picture);
  ReleaseView(panel->bar);
  ReleaseView(panel->text);
  panel->kind = kPanelNone;
}

int PanelShow(LoadingPanel* panel, int kind, int total, int z) {
  PanelHide(panel);
  panel->total = total;
  panel->current = 0;
  panel->barWidth = 0;
  panel->barZ = z + 1;
  const char* texture = PanelTexture(kind);
  if (!texture) return 0;
  panel->picture = MessageView(kPanelX, kPanelY, kPanelSize, kPanelSize, z, texture, kPanelSize, kPanelSize);
  if (!panel->picture) return 0;
  // Set only once the picture exists, so a failed show leaves kPanelNone.
  panel->kind = kind;
  return 1;
}

PanelTextBox PanelTextBoxFor(const char* text) {
  int lines = 1, longest = 0, run = 0;
  for (const char* p = text ? text : ""; *p; ++p) {
    if (*p == '\n') {
      ++lines;
      run = 0;
    } else if (++run > longest) {
      longest = run;
    }
  }
  // Two lines, the longer of 5 characters, give a 48 x 24 box at x 295, y 275.
  PanelTextBox box;
  box.width = longest * 8 + 8;
  box.height = lines * 8 + 8;
  box.x = (218 - box.width) / 2 + 210;
  box.y = (108 - box.height) / 2 + 233;
  return box;
}

int PanelShowText(LoadingPanel* panel, const char* text, int z) {
  if (!PanelShow(panel, kPanelMessage, 0, z)) return 0;
  const PanelTextBox box = PanelTextBoxFor(text);
  View* view = g_screenApi.ViewCreate ? g_screenApi.ViewCreate(box.x, box.y, box.width, box.height, z + 1) : nullptr;
  panel->text = view;
  if (!view || !g_screenApi.ViewSetText ||
      g_screenApi.ViewSetText(view, 0, 0, 0, 0, nullptr, 0, 0xFF101010) != kResultOk) {
    PanelHide(panel);
    return 0;
  }
  if (g_screenApi.ViewSendText) g_screenApi.ViewSendText(view, text ? text : "");
  ShowView(view);
  return 1;
}

int PanelBarWidth(int current, int total) {
  if (current < 1) return 0;
  if (total <= 0) return current;
  if (current >= total) return kPanelBarWidth;
  // 50 of 200 is 45.5, cut to 45.
  return int(float(current) / float(total) * 182.0f);
}

int PanelProgress(LoadingPanel* panel, int current) {
  panel->current = current;
  const int width = PanelBarWidth(current, panel->total);
  // Many counts share one pixel width, so the bar view is rebuilt only when the width really
  // changes.
  if (width == panel->barWidth) return 0;
  panel->barWidth = width;
  ReleaseView(panel->bar);
  if (width > 0)
    panel->bar = MessageView(kPanelBarX, kPanelBarY, width, kPanelBarHeight, panel->barZ, "bar", kPanelBarWidth,
                             kPanelBarHeight);
  return 1;
}

Result PromptCreate(Prompt* prompt, int kind, const char* text, const PromptKey* keys, PromptCallback callback,
                    std::uint32_t user, int z) {
  prompt->node = ListNode{};
  prompt->node.owner = prompt;
  prompt->panel = LoadingPanel{};
  prompt->listener = new (std::nothrow) KeyListener{};
  if (!prompt->listener) return kResultOutOfMemory;
  // The listener keeps the prompt's address as its context, so the prompt must stay in place until
  // PromptDestroy.
  KeyListenerInit(prompt->listener, PromptKeyListener, reinterpret_cast<std::uintptr_t>(prompt));
  KeyListenerEnable(prompt->listener, 1, z);
  prompt->callback = callback;
  prompt->user = user;
  prompt->keys = keys;
  // A missing picture leaves the prompt without a panel; its keys still answer.
  if (text)
    PanelShowText(&prompt->panel, text, z);
  else
    PanelShow(&prompt->panel, kind, 0, z);
  prompt->result = 0;
  s_prompts.AddTail(&prompt->node);
  return kResultOk;
}

void PromptDestroy(Prompt* prompt) {
  PanelHide(&prompt->panel);
  if (prompt->listener) {
    KeyListenerRemove(prompt->listener);
    delete prompt->listener;
    prompt->listener = nullptr;
  }
  ListNodeUnlink(&prompt->node);
}

void DeleteAllPrompts() {
  // PromptDestroy unlinks the head each time, which is what lets the loop end. Prompts in the list
  // must come from new, since they are deleted here.
  while (Prompt* prompt = s_prompts.FirstOwner<Prompt>()) {
    PromptDestroy(prompt);
    delete prompt;
  }
}

int PromptCount() {
  int n = 0;
  for (Prompt* p = s_prompts.FirstOwner<Prompt>(); p; p = ListHead::NextOwner<Prompt>(&p->node)) ++n;
  return n;
}

int PromptKeyListener(std::uint32_t code, std::uintptr_t context) {
  Prompt* prompt = reinterpret_cast<Prompt*>(context);
  // Releases and character messages fail the press test: they are taken but choose no result.
  if (KeyEventIsPress(code) && prompt->keys) {
    const std::uint8_t key = std::uint8_t(code & 0xFF);
    for (const PromptKey* row = prompt->keys; row->code != 0; ++row) {
      if (row->code == key) {
        prompt->result = row->result;
        break;
      }
    }
  }
  // 0 means no choice yet, so a key row whose result is 0 would not close the prompt.
  if (prompt->result != 0) {
    // Disabling the listener before the callback runs keeps later keys from reaching a prompt that
    // has already answered, even when the callback keeps it.
    KeyListenerEnable(prompt->listener, 0, 0);
    PanelHide(&prompt->panel);
    if (prompt->callback && prompt->callback(prompt->result, prompt->user) != 0) {
      PromptDestroy(prompt);
      // The record is gone from here on, so nothing below may read prompt.
      delete prompt;
    }
  }
  return 0;
}

void FadeTo(float level, int ms) {
  // Handled apart because the rate divides by ms; making current equal to target also leaves
  // FadeStep nothing to do.
  if (ms == 0) {
    g_fade.rate = 0.0f;
    g_fade.target = g_fade.current = level;
    if (g_screenApi.SetFadeLevel) g_screenApi.SetFadeLevel(level);
    return;
  }
  // The rate is for a full 0 to 1 change, so with 1000 ms a fade from 0.5 to 1.0 takes about 500
  // ms.
  g_fade.rate = 1.0f / float(ms);
  g_fade.target = level;
}

int FadeStep(int elapsed) {
  if (g_fade.current == g_fade.target) return 1;
  const float step = float(elapsed) * g_fade.rate;
  if (g_fade.current < g_fade.target) {
    g_fade.current += step;
    // Stopping exactly on the target is what makes the equality tests on these floats reliable.
    if (g_fade.current > g_fade.target) g_fade.current = g_fade.target;
  } else {
    g_fade.current -= step;
    if (g_fade.current < g_fade.target) g_fade.current = g_fade.target;
  }
  if (g_screenApi.SetFadeLevel) g_screenApi.SetFadeLevel(g_fade.current);
  return g_fade.current == g_fade.target ? 1 : 0;
}
