// The chat's display: its four text views (input line, message view, personal view,
// full-screen view), placing, showing and hiding them, the printing operations the
// rest of the game puts lines into the chat with, the five most recent lines, the
// console commands "chat" and "getname", and the chat's start-up, reset and shutdown.
#include "game/net/chat/chat.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>

#include "game/core/console/console.h"
#include "game/core/console/console_commands.h"
#include "game/core/console/console_output.h"
#include "game/core/input/chat_hooks.h"
#include "game/core/screen/screen_binding.h"
#include "game/net/chat/chat_messages.h"
#include "game/net/net_session.h"
#include "game/players/players.h"
#include "game/players/session/game_session.h"
#include "interface/player.h"
#include "platform/system/clock.h"

namespace {

// Used both as the size allocated for the input buffer and as the capacity stored in the
// TextInputLine, so the two cannot drift apart.
constexpr std::uint16_t kInputCapacity = 256;
constexpr int kViewBytes = 16384;
constexpr int kViewLines = 128;
constexpr std::uint32_t kChatColour = 0xff101010;
constexpr std::uint32_t kHideAfterMs = 15000;
constexpr int kChatYAtStart = 480 - 15;

const char kChatOwner[] = "chat";

// The values index both s_chat.views and the places table in ChatCreateViews, and they are also
// the order of creation. kInput has to stay first, because a failure there is fatal while a later
// one is tolerated.
enum ViewIndex { kInput, kMessages, kPersonal, kFullScreen, kViewCount };

// Owns its text, which comes from malloc. Copying the struct copies only the pointer, so code that
// moves lines must free the one that drops out and overwrite the duplicate that stays behind.
struct RecentLine {
  char* text = nullptr;
  std::uint8_t personal = 0;
};

// The state behind every print: text is built in format, sent to a view, perhaps copied into
// recent, and lastActivity restarts the quiet time that ChatAutoHide measures.
struct ChatState {
  View* views[kViewCount] = {};
  TextInputLine* input = nullptr;
  std::uint8_t staysOpen = 1;
  std::uint32_t lastActivity = plat::TimeMs();
  // A stored position, renewed only by ChatCommand and ChatShowMessages. Entering or leaving a
  // vehicle does not move the chat until one of them runs.
  std::int32_t chatY = kChatYAtStart;
  // Must hold kChatLineMax + 2 bytes: 254 characters, the line feed and the terminating zero make
  // exactly 256.
  char format[256] = {};
  RecentLine recent[kRecentChatLines];  // the newest first
};

ChatState s_chat;

// The struct comes from new and its text from calloc, hence the two different ways of freeing.
// Clearing the pointer makes a second call harmless.
void FreeInputLine() {
  if (!s_chat.input) return;
  std::free(s_chat.input->text);
  delete s_chat.input;
  s_chat.input = nullptr;
}

void FreeRecentLines() {
  for (RecentLine& line : s_chat.recent) {
    std::free(line.text);
    line = {};
  }
}

// Formats into the format buffer, cut to 254 characters, and ends the line.
const char* FormatLine(const char* format, va_list args) {
  // One buffer serves all the prints, so the returned text lasts only until the next print;
  // EnterRecent copies it for that reason.
  char* out = s_chat.format;
  int n = format ? std::vsnprintf(out, kChatLineMax + 1, format, args) : 0;
  if (n < 0) n = 0;
  // vsnprintf returns the length the text would have had uncut. A text of 300 characters gives n =
  // 300, which becomes 254; the line feed then goes to index 254 and the zero to 255, the last
  // byte.
  if (n > kChatLineMax) n = kChatLineMax;
  out[n++] = '\n';
  out[n] = '\0';
  return out;
}

void Touch() { s_chat.lastActivity = plat::TimeMs(); }

void SendToView(int which, const char* text) {
  View* v = s_chat.views[which];
  if (v && g_screenApi.ViewSendText) g_screenApi.ViewSendText(v, text);
}

void ShowView(int which, bool on) {
  View* v = s_chat.views[which];
  if (v && g_screenApi.ViewOn) g_screenApi.ViewOn(v, on ? 1 : 0);
}

// The oldest line, when it was addressed to this player, moves to the personal view;
// the rest move down and the new line becomes the newest.
void EnterRecent(const char* text, bool personal) {
  // A personal line enters at index 0, reaches index 4 after four newer lines, and is passed to
  // the personal view when the fifth arrives.
  RecentLine& oldest = s_chat.recent[kRecentChatLines - 1];
  if (oldest.personal && oldest.text) {
    SendToView(kPersonal, oldest.text);
    Touch();
    g_chatMessagesShown = true;
  }
  // The free must come before the shift, which overwrites this slot's pointer. After the shift
  // slots 0 and 1 hold the same pointer, until slot 0 is replaced below.
  std::free(oldest.text);
  for (int i = kRecentChatLines - 1; i > 0; --i) s_chat.recent[i] = s_chat.recent[i - 1];
  const std::size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(n));
  if (copy) std::memcpy(copy, text, n);
  // If the copy could not be allocated, the slot stays empty and loses its personal mark, so
  // nothing is sent on from it later.
  s_chat.recent[0] = {copy, std::uint8_t(copy && personal ? 1 : 0)};
}

void ApplyGlyphs(int which) {
  View* v = s_chat.views[which];
  if (!v || !g_screenApi.ViewSetText) return;
  // Sizes 0 keep the text and renew only glyph size, input line, panel and colour.
  g_screenApi.ViewSetText(v, 0, 0, g_consoleSettings.char_w, g_consoleSettings.char_h,
                          which == kInput ? s_chat.input : nullptr, 0, kChatColour);
}

void PlaceView(int which, int top, int right, int bottom) {
  View* v = s_chat.views[which];
  if (!v) return;
  const int rect[4] = {0, top, right, bottom};
  if (g_screenApi.ViewSetRect) g_screenApi.ViewSetRect(v, rect);
  ApplyGlyphs(which);
}

// Both views hang above the input line at chatY. With y = 450 the messages span 402 to 450 and the
// personal view 377 to 401; with y = 80 they span 32 to 80 and 7 to 31.
void PlaceMessageViews() {
  const int y = s_chat.chatY;
  PlaceView(kMessages, y - 48, 639, y);
  PlaceView(kPersonal, y - 73, 638, y - 49);
}

void PlaceInputView() { PlaceView(kInput, s_chat.chatY, 639, s_chat.chatY + 14); }

// Changes the entry mode first, then moves and shows the views if entry ended up on. A bad
// argument returns early, before the console view is hidden or the chat is moved.
Result ChatCommand(const char* name, const char* args, std::uintptr_t, ConsoleCommand*) {
  char* words[2];
  const int count = SplitArguments(args, words, 2);
  if (count == 0) {
    // Without arguments the command toggles chat entry. Any mode other than 2, including the
    // console's 1, becomes 2.
    g_textEntryMode = g_textEntryMode == 2 ? 0 : 2;
  } else if (strcasecmp(words[0], "quick") == 0) {
    // "quick on" clears staysOpen, "quick off" sets it, and any other or missing second word flips
    // it. All three also open the input.
    if (count > 1 && strcasecmp(words[1], "on") == 0)
      s_chat.staysOpen = 0;
    else if (count > 1 && strcasecmp(words[1], "off") == 0)
      s_chat.staysOpen = 1;
    else
      s_chat.staysOpen = !s_chat.staysOpen;
    Touch();
    g_textEntryMode = 2;
  } else if (strcasecmp(words[0], "on") == 0) {
    Touch();
    g_textEntryMode = 2;
  } else if (strcasecmp(words[0], "off") == 0) {
    // The views are not hidden here. Clearing staysOpen lets ChatAutoHide take them away once the
    // quiet time has passed.
    s_chat.staysOpen = 0;
    g_textEntryMode = 0;
  } else {
    ConsolePrintf("Usage: %s [on|off|quick(on|off)]", name);
    return kResultOk;
  }
  if (g_consoleView && g_screenApi.ViewOn) g_screenApi.ViewOn(g_consoleView, 0);
  s_chat.chatY = ChatPlacedY();
  if (g_textEntryMode != 0) {
    PlaceInputView();
    PlaceMessageViews();
    ShowView(kInput, true);
    ShowView(kMessages, true);
    ShowView(kPersonal, true);
    ShowView(kFullScreen, false);
    g_chatMessagesShown = true;
  }
  return kResultOk;
}

Result GetNameCommand(const char*, const char*, std::uintptr_t, ConsoleCommand*) {
  const LocalPlayer* player = LocalPlayerSlot(0);
  // The precision makes printf read at most four characters, so the name needs no terminating zero
  // when it fills all four.
  if (player && player->participant) ConsolePrintf("This machine is %.4s", player->participant->name);
  return kResultOk;
}

const ConsoleCommandTable kChatCommands[] = {
    {"chat", ChatCommand, 0}, {"getname", GetNameCommand, 0}, {nullptr, nullptr, 0}};

View* InputView() { return s_chat.views[kInput]; }
View* FullScreenView() { return s_chat.views[kFullScreen]; }
View* MessageView(int which) {
  if (which == 0) return s_chat.views[kMessages];
  if (which == 1) return s_chat.views[kPersonal];
  return nullptr;
}

}  // namespace

View* ChatInputView() { return InputView(); }
View* ChatFullScreenView() { return FullScreenView(); }
View* ChatMessageView(int which) { return MessageView(which); }

// The engine asks the chat for its views and hands it the input line's keys.
[[maybe_unused]] const bool s_chatHooks =
    (SetChatHooks({ChatInputView, ChatFullScreenView, ChatMessageView, ChatKeyInput}), true);

int ChatPlacedY() {
  const LocalPlayer* player = LocalPlayerSlot(0);
  const bool driving = player && player->vehicle != 0;
  return driving && g_currentGame && g_currentGame->state == kSessionRunning ? 80 : kChatYAtStart - 15;
}

TextInputLine* ChatInputLine() { return s_chat.input; }
bool ChatStaysOpen() { return s_chat.staysOpen != 0; }
std::int32_t ChatY() { return s_chat.chatY; }

// The text stays owned by the chat and is freed when newer lines push it out, so callers should
// not keep the pointer. An index out of range leaves *personal untouched.
const char* RecentChatLine(int index, bool* personal) {
  if (index < 0 || index >= kRecentChatLines) return nullptr;
  if (personal) *personal = s_chat.recent[index].personal != 0;
  return s_chat.recent[index].text;
}

// Has to run before ChatCreateViews, which hands this input line to the input view.
Result ChatInit() {
  Result r = RegisterCommandTable(kChatCommands, kChatOwner);
  if (r == kResultOk) {
    char* buffer = static_cast<char*>(std::calloc(kInputCapacity, 1));
    s_chat.input = buffer ? new (std::nothrow) TextInputLine{buffer, buffer, buffer, kInputCapacity} : nullptr;
    if (!s_chat.input) {
      // With the struct not allocated nothing owns the buffer yet, so FreeInputLine below would
      // not reach it.
      std::free(buffer);
      r = kResultOutOfMemory;
    }
  }
  if (r != kResultOk) {
    UnregisterCommands(kChatOwner);
    FreeRecentLines();
    FreeInputLine();
  }
  return r;
}

// A view is stored only after its text has been set up, so a non-null entry is ready for use.
// Entries left null are skipped by the sending, showing and placing helpers.
Result ChatCreateViews() {
  if (!g_screenApi.ViewCreate || !g_screenApi.ViewSetText) return kResultFail;
  const ConsoleSettings& s = g_consoleSettings;
  const int y = s_chat.chatY;
  struct Place {
    int x, y, w, h;
  };
  // The message and personal views start on the same rectangle; PlaceMessageViews separates them
  // when the chat is first shown.
  const Place places[kViewCount] = {{0, y, 640, 15}, {0, y + 15, 640, 95}, {0, y + 15, 640, 95}, {1, 1, 630, 470}};
  for (int i = 0; i < kViewCount; ++i) {
    View* view = g_screenApi.ViewCreate(places[i].x, places[i].y, places[i].w, places[i].h, s.pri);
    // Without an input view the chat start-up fails. A later view that cannot be made only ends
    // the loop, and the chat runs with those it has.
    if (!view) return i == kInput ? kResultFail : kResultOk;
    const Result r = g_screenApi.ViewSetText(view, kViewBytes, kViewLines, s.char_w, s.char_h,
                                             i == kInput ? s_chat.input : nullptr, 0, kChatColour);
    if (r != kResultOk) return i == kInput ? r : kResultOk;
    if (g_screenApi.ViewSetData) g_screenApi.ViewSetData(view, "S", nullptr);
    s_chat.views[i] = view;
  }
  return kResultOk;
}

// Dropping the view pointers makes later prints skip the views. Flag and position return to their
// starting values for a new ChatInit.
void ChatShutdown() {
  UnregisterCommands(kChatOwner);
  ChatForgetSentLines();
  FreeRecentLines();
  FreeInputLine();
  for (View*& v : s_chat.views) v = nullptr;
  s_chat.staysOpen = 1;
  s_chat.chatY = kChatYAtStart;
}

void ChatReset() {
  for (View* v : s_chat.views)
    if (v && g_screenApi.ViewSetData) g_screenApi.ViewSetData(v, "C", nullptr);
  ChatForgetNames();
}

bool ChatIsShown() { return g_chatMessagesShown; }

void ChatShowMessages() {
  Touch();
  ShowView(kMessages, true);
  ShowView(kPersonal, true);
  ShowView(kFullScreen, false);
  // The position must be renewed before the views are placed, since PlaceMessageViews reads chatY.
  s_chat.chatY = ChatPlacedY();
  PlaceMessageViews();
  g_chatMessagesShown = true;
}

void ChatHide() {
  for (int i = 0; i < kViewCount; ++i) ShowView(i, false);
  g_textEntryMode = 0;
  g_chatMessagesShown = false;
}

void ChatAutoHide() {
  // Only the console's mode 1 holds the views open; chat entry in mode 2 does not, so an open
  // input line is closed along with them.
  if (!g_chatMessagesShown || g_textEntryMode == 1 || s_chat.staysOpen) return;
  if (plat::TimeMs() - s_chat.lastActivity < kHideAfterMs) return;
  ChatHide();
}

void ChatNoteActivity() {
  Touch();
  g_chatMessagesShown = true;
}

// Closes only the input line. The message views stay until ChatAutoHide finds the chat quiet.
void ChatCloseInput() {
  if (s_chat.staysOpen) return;
  ShowView(kInput, false);
  g_textEntryMode = 0;
}

Result ChatPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const char* text = FormatLine(format, args);
  va_end(args);
  SendToView(kMessages, text);
  EnterRecent(text, false);
  Touch();
  g_chatMessagesShown = true;
  return kResultOk;
}

// Passing the text as an argument keeps a percent sign in a name or typed line from being read as
// a format.
Result ChatPrintText(const char* text) { return ChatPrintf("%s", text); }

// The line appears in the message view at once either way; the personal flag only decides whether
// EnterRecent later passes it on.
Result ChatShowReceived(int personal, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const char* text = FormatLine(format, args);
  va_end(args);
  SendToView(kMessages, text);
  EnterRecent(text, personal != 0);
  Touch();
  g_chatMessagesShown = true;
  return kResultOk;
}

Result ChatPrintPersonal(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const char* text = FormatLine(format, args);
  va_end(args);
  SendToView(kPersonal, text);
  Touch();
  g_chatMessagesShown = true;
  return kResultOk;
}

// Fills the full-screen view without turning it on, which is left to the caller.
Result ChatPrintFull(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const char* text = FormatLine(format, args);
  va_end(args);
  SendToView(kFullScreen, text);
  Touch();
  g_chatMessagesShown = true;
  return kResultOk;
}

Result ChatAnnounce(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const char* text = FormatLine(format, args);
  va_end(args);
  SendToView(kMessages, text);
  Touch();
  // The others receive the text as formatted here, already cut and with its line feed.
  if (NetSessionConnected()) ChatSendAnnouncement(text);
  g_chatMessagesShown = true;
  return kResultOk;
}
