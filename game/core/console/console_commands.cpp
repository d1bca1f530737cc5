#include "game/core/console/console_commands.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "common/ascii.h"
#include "common/tokens.h"
#include "game/core/console/console_output.h"
#include "game/core/input/control_bindings.h"

const char kCommandRegistryTag = 0;
bool g_coreCommandsRegistered = false;

namespace {

constexpr int kBuckets = 256;

ConsoleCommand* s_buckets[kBuckets];
std::uint32_t s_generation = 1;
char s_sharedArgs[kCommandBufferSize];

bool IsSeparator(char c) { return c == '\r' || c == '\n' || c == '\t' || c == ' ' || c == ';' || c == '/'; }

ConsoleCommand* Find(const char* name, std::uint32_t hash) {
  for (ConsoleCommand* c = s_buckets[hash & 255]; c; c = c->next)
    if (c->hash == hash && std::strcmp(c->name, name) == 0) return c;
  return nullptr;
}

CommandListEntry* Entries(CommandList* list) { return reinterpret_cast<CommandListEntry*>(list + 1); }

int EntryCount(const CommandList* list) { return list->count + ((list->flags & kCommandListRelease) ? 1 : 0); }

char* EntryName(CommandListEntry* e) { return reinterpret_cast<char*>(e) + e->nameOffset; }
char* EntryArgs(CommandListEntry* e) { return reinterpret_cast<char*>(e) + e->argsOffset; }

// Cached records may have been freed when the generation moved on: forget them all.
void Validate(CommandList* list) {
  if (list->generation == s_generation) return;
  CommandListEntry* e = Entries(list);
  for (int i = 0, n = EntryCount(list); i < n; ++i) e[i].command = nullptr;
  list->generation = s_generation;
}

// A list ends its run: free it when that was the last run and a free was asked for.
void EndRun(CommandList* list) {
  --list->busy;
  if (list->busy == 0 && (list->flags & kCommandListFreeLater)) std::free(list);
}

void FreeRecord(ConsoleCommand* c) {
  FreeCommandList(c->body);
  std::free(c);
}

// The shown part of an over-long command in its error line.
void ReportOverlong(const char* what, int limit, const char* name, const char* args) {
  ConsolePrintf("ERROR: %s longer than %d characters: \"%.40s%s%.*s...\"", what, limit, name, *args ? " " : "",
                int(std::strlen(name) < 39 ? 39 - std::strlen(name) : 0), args);
}

}  // namespace

namespace console_detail {
ConsoleCommand* BucketHead(int bucket) { return s_buckets[bucket & 255]; }
}  // namespace console_detail

std::uint32_t CommandNameHash(const char* name) {
  std::uint32_t h = 0;
  for (const char* p = name; *p; ++p) h = 2 * h + std::uint32_t(std::int32_t(static_cast<signed char>(*p)));
  return h;
}

std::uint32_t CommandRegistryGeneration() { return s_generation; }

char* SharedArgumentBuffer() { return s_sharedArgs; }

Result RegisterCommand(const char* name, ConsoleHandler handler, std::uintptr_t user, const void* ownerTag,
                       ConsoleCommand** out) {
  if (!name || !handler) return kResultBadArgument;
  // The lower-case copy goes to a buffer of its own: callers hand in names that live in
  // the shared argument buffer.
  char lower[kCommandNameMax + 1];
  std::size_t n = 0;
  for (; name[n]; ++n) {
    if (n >= std::size_t(kCommandNameMax)) return kResultBadArgument;
    lower[n] = AsciiLower(name[n]);
  }
  lower[n] = '\0';
  std::uint32_t hash = CommandNameHash(lower);
  if (ConsoleCommand* existing = Find(lower, hash)) {
    if (out) *out = existing;
    return kResultAlreadyRegistered;
  }
  void* block = std::malloc(sizeof(ConsoleCommand) + n + 1);
  if (!block) return kResultOutOfMemory;
  auto* c = new (block) ConsoleCommand{};
  c->name = reinterpret_cast<char*>(c + 1);
  std::memcpy(c->name, lower, n + 1);
  c->hash = hash;
  c->handler = handler;
  c->user = user;
  c->body = nullptr;
  c->ownerTag = ownerTag;
  c->next = s_buckets[hash & 255];
  s_buckets[hash & 255] = c;
  if (out) *out = c;
  return kResultOk;
}

Result RegisterCommandTable(const ConsoleCommandTable* table, const void* ownerTag) {
  if (!table) return kResultBadArgument;
  for (const ConsoleCommandTable* row = table; row->name; ++row) {
    Result r = RegisterCommand(row->name, row->handler, row->user, ownerTag);
    if (r != kResultOk && r != kResultAlreadyRegistered) return r;
  }
  return kResultOk;
}

int UnregisterCommands(const void* ownerTag) {
  ++s_generation;
  int removed = 0;
  for (auto& head : s_buckets) {
    ConsoleCommand** link = &head;
    while (*link) {
      ConsoleCommand* c = *link;
      if (c->ownerTag == ownerTag) {
        *link = c->next;
        FreeRecord(c);
        ++removed;
      } else {
        link = &c->next;
      }
    }
  }
  return removed;
}

ConsoleCommand* FindCommand(const char* name) {
  if (!name) return nullptr;
  return Find(name, CommandNameHash(name));
}

int NextCommandToken(const char** cursor, char** name, char** args, char* buffer, std::size_t size, bool* cut) {
  if (cut) *cut = false;
  const char* p = *cursor;
  if (!p || size < 2) {
    *cursor = nullptr;
    return 0;
  }
  // 1. Skip separators and comments.
  for (;;) {
    char c = *p;
    if (c == '\0') {
      *cursor = nullptr;
      return 0;
    }
    if (c == '/') {
      if (p[1] != '/') break;
      while (*p && *p != '\r' && *p != '\n') ++p;
      if (!*p) {
        *cursor = nullptr;
        return 0;
      }
      continue;
    }
    if (!IsSeparator(c)) break;
    ++p;
  }
  // 2. The command runs to the end, a line end, or ';' or "//" outside quotes.
  const char* start = p;
  bool quoted = false;
  while (*p && *p != '\r' && *p != '\n') {
    if (*p == '"') {
      quoted = !quoted;
    } else if (!quoted && (*p == ';' || (*p == '/' && p[1] == '/'))) {
      break;
    }
    ++p;
  }
  const char* stop = p;
  if (*p == ';') ++p;
  *cursor = p;
  // 3. Copy at most size - 2 characters.
  std::size_t n = std::size_t(stop - start);
  if (n > size - 2) {
    n = size - 2;
    if (cut) *cut = true;
  }
  std::memcpy(buffer, start, n);
  buffer[n] = '\0';
  // 4. The name is the first token: plain up to a blank or line end, or quoted.
  char* q = buffer;
  while (*q == ' ') ++q;
  if (!*q) {
    *cursor = nullptr;
    return 0;
  }
  char* nameStart;
  char* rest;
  if (*q == '"') {
    nameStart = q + 1;
    char* e = nameStart;
    while (*e && *e != '"') ++e;
    rest = *e ? e + 1 : e;
    *e = '\0';
  } else {
    nameStart = q;
    char* e = q;
    while (*e && *e != ' ' && *e != '\r' && *e != '\n') ++e;
    rest = *e ? e + 1 : e;
    *e = '\0';
  }
  for (char* l = nameStart; *l; ++l) *l = AsciiLower(*l);
  *name = nameStart;
  *args = rest;
  return 1;
}

Result ExecuteCommandLine(const char* line) {
  Result result = kResultOk;
  const char* cursor = line;
  char buffer[kCommandBufferSize];  // local: handlers may execute lines themselves
  char* name;
  char* args;
  bool cut;
  while (NextCommandToken(&cursor, &name, &args, buffer, sizeof buffer, &cut)) {
    Result r = kResultOk;
    if (cut) {
      // Running the cut-off front of a command could do something else entirely.
      ReportOverlong("Command", kCommandBufferSize - 2, name, args);
      r = kResultBadArgument;
    } else if (ConsoleCommand* c = FindCommand(name)) {
      r = c->handler(name, args, c->user, c);
    } else if (!ParseControlBinding(name, args)) {
      ConsolePrintf("Command not found: %s", name);
    }
    if (result == kResultOk) result = r;
  }
  return result;
}

int SplitArguments(const char* text, char** args, int max) {
  if (!text) return 0;
  const char* p = text;
  std::size_t used = 0;
  int count = 0;
  while (sizeof s_sharedArgs - used >= 2) {
    char* token = NextToken(&p, s_sharedArgs + used, sizeof s_sharedArgs - used);
    if (!token) break;
    if (count >= max) return max + 1;
    args[count++] = token;
    used += std::strlen(token) + 1;
  }
  return count;
}

Result CompileCommandList(const char* text, CommandList** out) {
  if (!out) return kResultBadArgument;
  *out = nullptr;
  if (!text) text = "";
  if (std::strlen(text) > std::size_t(kCommandTextMax)) {
    ReportOverlong("Command text", kCommandTextMax, text, "");
    return kResultBadArgument;
  }
  // Split into commands, each in a buffer of its own.
  char copies[kCommandListMax][kCommandBufferSize];
  char* names[kCommandListMax];
  char* argTexts[kCommandListMax];
  int count = 0;
  const char* cursor = text;
  bool cut = false;
  while (count < kCommandListMax &&
         NextCommandToken(&cursor, &names[count], &argTexts[count], copies[count], kCommandBufferSize, &cut)) {
    if (cut) {
      ReportOverlong("Command", kCommandBufferSize - 2, names[count], argTexts[count]);
      return kResultBadArgument;
    }
    ++count;
  }
  bool release = count > 0 && names[0][0] == '+';
  int entries = count + (release ? 1 : 0);
  std::size_t strings = 0;
  for (int i = 0; i < count; ++i) strings += std::strlen(names[i]) + std::strlen(argTexts[i]) + 2;
  std::size_t bytes = sizeof(CommandList) + sizeof(CommandListEntry) * std::size_t(entries) + strings;
  void* block = std::malloc(bytes);
  if (!block) return kResultOutOfMemory;
  auto* list = static_cast<CommandList*>(block);
  list->count = std::uint16_t(count);
  list->flags = release ? kCommandListRelease : 0;
  list->busy = 0;
  list->generation = s_generation;
  CommandListEntry* e = Entries(list);
  char* s = reinterpret_cast<char*>(e + entries);
  for (int i = 0; i < count; ++i) {
    std::size_t nl = std::strlen(names[i]);
    std::size_t al = std::strlen(argTexts[i]);
    char* n = s;
    std::memcpy(n, names[i], nl + 1);
    char* a = n + nl + 1;
    std::memcpy(a, argTexts[i], al + 1);
    s = a + al + 1;
    e[i].command = FindCommand(n);
    e[i].nameOffset = std::uint16_t(n - reinterpret_cast<char*>(&e[i]));
    e[i].argsOffset = std::uint16_t(a - reinterpret_cast<char*>(&e[i]));
    if (i == 0 && release) {
      CommandListEntry& r = e[count];
      n[0] = '-';
      r.command = FindCommand(n);
      n[0] = '+';
      r.nameOffset = std::uint16_t(n - reinterpret_cast<char*>(&r));
      r.argsOffset = std::uint16_t(a - reinterpret_cast<char*>(&r));
    }
  }
  *out = list;
  return kResultOk;
}

Result ButtonCommandDown(CommandList* list) {
  if (!list) return kResultOk;
  if (list->busy == 0xFF) return kResultFail;  // nested too deep for the run count
  ++list->busy;
  Result result = kResultOk;
  for (int i = 0; i < list->count; ++i) {
    // Checked before every command: an earlier handler may have removed records.
    Validate(list);
    CommandListEntry* e = &Entries(list)[i];
    if (!e->command) e->command = FindCommand(EntryName(e));
    if (ConsoleCommand* c = e->command) {
      Result r = c->handler(c->name, EntryArgs(e), c->user, c);
      if (r != kResultOk) result = r;
    }
  }
  EndRun(list);
  return result;
}

Result ButtonCommandUp(CommandList* list) {
  if (!list || !(list->flags & kCommandListRelease)) return kResultOk;
  if (list->busy == 0xFF) return kResultFail;
  ++list->busy;
  Result result = kResultOk;
  Validate(list);
  CommandListEntry* r = &Entries(list)[list->count];
  char* name = EntryName(r);
  name[0] = '-';
  if (!r->command) r->command = FindCommand(name);
  if (ConsoleCommand* c = r->command) result = c->handler(c->name, EntryArgs(r), c->user, c);
  name[0] = '+';
  EndRun(list);
  return result;
}

void FreeCommandList(CommandList* list) {
  if (!list) return;
  if (list->busy) {
    list->flags |= kCommandListFreeLater;
    return;
  }
  std::free(list);
}

void CommandListText(CommandList* list, char* out, std::size_t size) {
  if (!out || size == 0) return;
  if (!list) {
    out[0] = '\0';
    return;
  }
  if (list->busy == 0xFF) return;
  ++list->busy;
  Validate(list);
  for (int i = 0; i < list->count; ++i) {
    CommandListEntry* e = &Entries(list)[i];
    if (!e->command) e->command = FindCommand(EntryName(e));
    if (e->command) std::snprintf(out, size, "%s %s", e->command->name, EntryArgs(e));
  }
  EndRun(list);
}

CommandListEntry* CommandListEntryAt(CommandList* list, int i) {
  if (!list || i < 0 || i >= EntryCount(list)) return nullptr;
  return &Entries(list)[i];
}

const char* CommandListEntryName(CommandListEntry* entry) { return EntryName(entry); }
const char* CommandListEntryArgs(CommandListEntry* entry) { return EntryArgs(entry); }

void FreeCommandRegistry() {
  for (auto& head : s_buckets) {
    while (ConsoleCommand* c = head) {
      head = c->next;
      FreeRecord(c);
    }
  }
  ++s_generation;
  g_coreCommandsRegistered = false;
}
