// The action word library, the action lines and the full-screen listings.
#include "game/net/chat/action_words.h"

#include <cctype>
#include <cstring>
#include <strings.h>
#include <vector>

#include "game/core/console/console_output.h"
#include "game/core/data/data_files.h"
#include "game/net/chat/chat.h"
#include "game/net/chat/chat_commands.h"
#include "game/net/chat/chat_names.h"
#include "game/net/chat/chat_messages.h"
#include "game/players/players.h"
#include "platform/system/files.h"

namespace {

// Replaced as a whole by each load. The pointers that ActionWordAt and FindActionWord answer lead
// into it and must not be kept across a load.
std::vector<ActionWord> s_library;

// The field a keyword starts, or null for an ordinary word.
std::string* FieldFor(ActionWord& entry, const std::string& word) {
  // Each keyword is paired with the member it fills, so a new one needs only a row here. The colon
  // is part of the word, and case does not matter.
  struct Keyword {
    const char* name;
    std::string ActionWord::*field;
  };
  static const Keyword kKeywords[] = {
      {"word:", &ActionWord::word},     {"action:", &ActionWord::action}, {"player:", &ActionWord::player},
      {"self:", &ActionWord::self},     {"whisper:", &ActionWord::whisper}, {"team:", &ActionWord::team},
      {"group:", &ActionWord::group},
  };
  for (const Keyword& k : kKeywords)
    if (strcasecmp(k.name, word.c_str()) == 0) return &(entry.*k.field);
  return nullptr;
}

// Tested apart from FieldFor because "word:" also closes the entry before it and opens a new one.
bool IsWordKeyword(const std::string& word) { return strcasecmp(word.c_str(), "word:") == 0; }

// The sender's name (local player 0), copied out of its static buffer.
std::string Sender() { return LocalPlayerName(0); }

// An action text made ready to show or send: re-split into words of at most 20
// characters, a word beginning "%1" made the sender's name (when `fillSender`), one
// beginning "%2" the target's display form. Empty when the target has none.
std::string BuildText(const std::string& text, bool fillSender, int kind, const char* target) {
  std::string out, word;
  const char* at = text.c_str();
  while (NextChatWord(&at, &word)) {
    // The whole word is replaced, not just its first two characters. Without `fillSender` a "%1"
    // stays as it is.
    if (fillSender && word.compare(0, 2, "%1") == 0) {
      word = Sender();
    } else if (word.compare(0, 2, "%2") == 0) {
      std::string shown;
      MakeNameList(kind, target ? target : "", &shown);
      // One target without a display form empties the whole text, which the callers take as the
      // sign to show or send nothing.
      if (shown.empty()) return "";
      word = shown;
    }
    if (!out.empty()) out += ' ';
    out += word;
  }
  return out;
}

void ShowOwn(const char* target, const std::string& text, bool isPrivate) {
  // A target that matches no known name is shown as an empty name.
  const char* name = target ? FindChatName(target, false) : nullptr;
  char shown[kChatFormatted];
  ChatPrintText(FormatChatLine(shown, Sender().c_str(), name ? name : "", text.c_str(), isPrivate ? 1 : 0));
}

void ShowOverview(const char* typed) {
  const ActionWord* entry = FindActionWord(typed);
  if (!entry) {
    ChatPrintFull("Action word '%s' not found.", typed);
    return;
  }
  // The heading repeats what was typed, which may be only the beginning of the word found.
  ChatPrintFull("Action word '%s' overview:", typed);
  ChatPrintFull("To self:   %s", entry->self.c_str());
  ChatPrintFull("To player: %s", entry->player.c_str());
  ChatPrintFull("To all:    %s", entry->action.c_str());
}

// Every word in cells of exactly 10 characters, as many to a line as stay below 75.
void ShowWords() {
  ChatPrintFull("Action word library.");
  std::string line;
  for (const ActionWord& entry : s_library) {
    std::string cell = entry.word.substr(0, 10);
    cell.resize(10, ' ');
    // Seven cells make 70 characters; an eighth would make 80, so the line is printed first and
    // the cell starts a new one.
    if (line.size() + cell.size() >= 75) {
      ChatPrintFull("%s", line.c_str());
      line.clear();
    }
    line += cell;
  }
  if (!line.empty()) ChatPrintFull("%s", line.c_str());
}

}  // namespace

// Replaces the library and answers its number of entries. Words are read one after another:
// "word:" opens an entry, another keyword switches the field, and the rest is appended to the
// current field. "word: wave self: You wave." gives the word "wave" and the self text "You wave. "
// with its trailing blank.
int ActionWordsRead(const char* data, std::size_t size) {
  s_library.clear();
  ActionWord entry;
  bool inEntry = false;
  std::string* field = nullptr;
  auto finish = [&] {
    if (!inEntry) return;
    // Each appended word brings a blank after it. It is taken off the action word, which is
    // printed and compared as it stands; the other texts keep theirs, since BuildText splits them
    // again.
    if (!entry.word.empty() && entry.word.back() == ' ') entry.word.pop_back();
    s_library.push_back(std::move(entry));
    entry = ActionWord{};
  };
  std::size_t i = 0;
  while (i < size) {
    while (i < size && std::isspace(static_cast<unsigned char>(data[i]))) ++i;
    if (i >= size) break;
    const std::size_t start = i;
    // A run longer than kActionFileWordMax is not dropped but goes on as a further word.
    while (i < size && i - start < kActionFileWordMax && !std::isspace(static_cast<unsigned char>(data[i])) &&
           data[i] != '\0')
      ++i;
    if (i == start) {  // a 0 byte is no word
      ++i;
      continue;
    }
    const std::string word(data + start, i - start);
    if (IsWordKeyword(word)) {
      finish();
      inEntry = true;
      field = &entry.word;
      continue;
    }
    // Past this point `field` is set, because it is assigned together with `inEntry`.
    if (!inEntry) continue;  // before the first "word:"
    if (std::string* f = FieldFor(entry, word)) {
      field = f;
      continue;
    }
    // A word that would take the field past kActionTextMax is left out whole; a shorter one after
    // it may still fit.
    if (field->size() + word.size() + 1 <= kActionTextMax) *field += word + " ";
  }
  finish();
  return int(s_library.size());
}

int ActionWordCount() { return int(s_library.size()); }

const ActionWord* ActionWordAt(int index) {
  return index >= 0 && index < int(s_library.size()) ? &s_library[std::size_t(index)] : nullptr;
}

// Answers the first entry, in file order, that begins with the typed text in either case: with
// "wave" before "wait", "wa" finds "wave". An empty text matches the first entry.
const ActionWord* FindActionWord(const char* typed) {
  if (!typed) return nullptr;
  const std::size_t n = std::strlen(typed);
  for (const ActionWord& entry : s_library)
    if (entry.word.size() >= n && strncasecmp(entry.word.c_str(), typed, n) == 0) return &entry;
  return nullptr;
}

Result LoadActionWords() {
  // Cleared before the file is tried, so a failed load leaves no words instead of the old ones.
  s_library.clear();
  const char* resolved = ResolveDataPath("DATA\\ACTION.TXT");
  std::vector<std::uint8_t> bytes;
  if (!resolved || !plat::ReadWholeFile(plat::ResolvePath(resolved), bytes)) {
    ConsolePrintf("Error: Can't open action.txt");
    return kResultFail;
  }
  ActionWordsRead(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return kResultOk;
}

// Prints on this side only and sends nothing. "%1" is left unfilled here, while "%2" becomes the
// target.
void ActionShowSelf(int kind, const char* target, const ActionWord& entry, bool isPrivate) {
  if (entry.self.empty()) {
    ChatPrintf("Error: No 'self' entry for action word %s", entry.word.c_str());
    return;
  }
  const std::string text = BuildText(entry.self, false, kind, target);
  if (text.empty()) return;
  ShowOwn(target, text, isPrivate);
}

void ActionSendToTarget(int kind, const char* target, const ActionWord& entry, bool isPrivate) {
  if (entry.player.empty()) {
    ChatPrintf("Error: No 'player' entry for action word %s", entry.word.c_str());
    return;
  }
  // Lines to a team or group go out as private whatever the caller chose. This changes the shared
  // chat state, so ChatAction sets the kind again for each target.
  if (kind == kChatLineTeam || kind == kChatLineGroup1 || kind == kChatLineGroup2)
    ChatNames().kindByte = kChatKindPrivate;
  const std::string text = BuildText(entry.player, true, kind, target);
  if (text.empty()) return;
  ChatTrimAddressees();
  ChatSendLine(text.c_str());
  // A line to oneself does not come back: it is shown here.
  std::string shown;
  if (kind == kChatLineOrdinary) {
    const char* name = FindChatName(target, false);
    shown = name ? name : "";
  }
  if (!shown.empty() && strcasecmp(shown.c_str(), Sender().c_str()) == 0) ShowOwn(target, text, isPrivate);
}

void ActionSendToAll(const ActionWord& entry) {
  if (entry.action.empty()) {
    ChatPrintf("Error: No 'action' entry for action word %s", entry.word.c_str());
    return;
  }
  const std::string text = BuildText(entry.action, true, 15, nullptr);
  // Addressees left from an earlier line would otherwise still be attached to this one.
  ChatNames().addressees.clear();
  ChatSendLine(text.c_str());
}

// The first word names the action and each further word is a target. With no target the action is
// shown here and sent to all.
void ChatAction(const char* text, bool isPrivate) {
  const char* at = text;
  std::string typed;
  if (!NextChatWord(&at, &typed)) {
    ChatPrintf("No action word given.");
    return;
  }
  const ActionWord* entry = FindActionWord(typed.c_str());
  if (!entry) {
    ChatPrintf("Action word %s not found.", typed.c_str());
    return;
  }
  const int kindByte = isPrivate ? kChatKindPrivate : kChatKindOpen;
  ChatNames().kindByte = kindByte;
  std::string target;
  if (!NextChatWord(&at, &target)) {
    ActionShowSelf(15, nullptr, *entry, isPrivate);
    ActionSendToAll(*entry);
    return;
  }
  do {
    const int kind = ChatClassifyPrefix(target.c_str(), nullptr);
    // In a do-while, `continue` goes to the condition, so an unsuitable target is skipped and the
    // next word read.
    if (kind != kChatLineOrdinary && kind != kChatLineTeam && kind != kChatLineGroup1 && kind != kChatLineGroup2)
      continue;
    // Each target is a line of its own, with its own addressees.
    ChatNames().addressees.clear();
    ChatNames().kindByte = kindByte;
    ActionShowSelf(kind, target.c_str(), *entry, isPrivate);
    ActionSendToTarget(kind, target.c_str(), *entry, isPrivate);
  } while (NextChatWord(&at, &target));
}

void ChatShowLibrary(int kind, const char* line) {
  ChatShowFullScreen();
  // Forty empty lines push earlier text up and away from the listing.
  for (int i = 0; i < 40; ++i) ChatPrintFull("%s", "");
  if (kind == kChatLineHelp) {
    // Passed as an argument, not as the format, so a percent sign in the file's text prints as it
    // stands.
    for (int i = 0; i < ChatFileEntryCount(); ++i) ChatPrintFull("%s", ChatFileEntry(i));
    return;
  }
  const char* at = line;
  std::string word;
  // The first word other than "'?" is looked up and ends the listing, so words after it are
  // ignored; with no such word the whole library is listed.
  while (NextChatWord(&at, &word))
    if (strcasecmp(word.c_str(), "'?") != 0) return ShowOverview(word.c_str());
  ShowWords();
}
