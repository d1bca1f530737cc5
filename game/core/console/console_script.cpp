#include "game/core/console/console_script.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>
#include <vector>

#include "game/core/console/console_commands.h"
#include "game/core/console/console_output.h"
#include "game/core/data/database.h"
#include "game/core/data/file_service.h"

namespace {

const char s_aliasTag = 0;
int s_execDepth = 0;
int s_aliasDepth = 0;              // aliases running inside each other
bool s_recursionReported = false;  // this outermost alias run has said that it recursed

// Aliases and scripts cannot run themselves, but each may run the next many times:
// a few lines can ask for billions of runs. One outermost alias or script may start
// this many nested runs; beyond it they are refused (said once).
constexpr int kNestedRunsMax = 100000;
int s_nestedRuns = 0;
bool s_runsReported = false;

constexpr int kScriptRunCost = 100;  // a script is read from disk: at most 1000 of them

// True when one more nested alias or script may run; counts it.
bool TakeNestedRun(const char* name, int cost) {
  if (s_aliasDepth == 0 && s_execDepth == 0) {
    s_nestedRuns = 0;
    s_runsReported = false;
  }
  if (s_nestedRuns >= kNestedRunsMax) {
    if (!s_runsReported) ConsolePrintf("ERROR: \"%s\" is run too often by nested aliases and scripts; stopped.", name);
    s_runsReported = true;
    return false;
  }
  s_nestedRuns += cost;
  return true;
}

// An alias carries the alias tag, or none while it runs.
bool IsAlias(const ConsoleCommand* c) { return c->ownerTag == &s_aliasTag || c->handler == RunAlias; }

bool StillRegistered(const ConsoleCommand* record) {
  bool found = false;
  ForEachCommand([&](ConsoleCommand* c) { found = found || c == record; });
  return found;
}

// Loads a script through the file service: 0 and the block, or its failure code.
Result LoadScript(const char* name, void** data, std::uint32_t* size) {
  *data = nullptr;
  *size = 0;
  if (!g_fileService) return kResultFail;
  return g_fileService->FileServiceLoad(name, kFileRead, data, size);
}

}  // namespace

const void* AliasTag() { return &s_aliasTag; }

Result RegisterCoreCommands() {
  if (g_coreCommandsRegistered) return kResultOk;
  static const ConsoleCommandTable kCommands[] = {
      {"alias", AliasCommand, 0},
      {"exec", ExecCommand, 0},
      {"help", HelpCommand, 0},
      {"help!", HelpListCommand, 0},
  };
  for (const auto& row : kCommands) {
    Result r = RegisterCommand(row.name, row.handler, row.user, &kCommandRegistryTag);
    if (r != kResultOk) return r;
  }
  g_coreCommandsRegistered = true;
  return kResultOk;
}

Result AliasCommand(const char* name, const char* args, std::uintptr_t user, ConsoleCommand* command) {
  char* tokens[2];
  if (SplitArguments(args, tokens, 2) != 2) {
    ConsolePrintf("usage: %s <name> [command]", name);
    return kResultOk;
  }
  // The tokens live in the shared buffer, which registering and compiling reuse.
  char aliasName[kCommandBufferSize];
  char body[kCommandBufferSize];
  std::snprintf(aliasName, sizeof aliasName, "%s", tokens[0]);
  std::snprintf(body, sizeof body, "%s", tokens[1]);
  ConsoleCommand* record = nullptr;
  Result r = RegisterCommand(aliasName, RunAlias, 0, &s_aliasTag, &record);
  if (r == kResultAlreadyRegistered) {
    if (!IsAlias(record)) return kResultAlreadyRegistered;  // never replaces a built-in command
    // Freed when its run ends, should the body be redefining its own alias.
    FreeCommandList(record->body);
    record->body = nullptr;
  } else if (r != kResultOk) {
    return r;
  }
  return CompileCommandList(body, &record->body);
}

Result RunAlias(const char* name, const char* args, std::uintptr_t user, ConsoleCommand* command) {
  if (!command->ownerTag) {
    // Said once per outermost alias run, however often the body comes back to it.
    if (!s_recursionReported) {
      ConsolePrintf("ERROR: The alias \"%s\" runs itself; it was stopped there.", name);
      s_recursionReported = true;
    }
    return kResultAliasRecursion;
  }
  if (s_aliasDepth == 0) s_recursionReported = false;
  if (!TakeNestedRun(name, 1)) return kResultFail;
  ++s_aliasDepth;
  std::uint32_t generation = CommandRegistryGeneration();
  command->ownerTag = nullptr;
  Result r = ButtonCommandDown(command->body);
  // The body may have removed commands: only touch the record when it is still there.
  if (generation == CommandRegistryGeneration() || StillRegistered(command)) command->ownerTag = &s_aliasTag;
  --s_aliasDepth;
  return r;
}

Result ExecCommand(const char* name, const char* args, std::uintptr_t user, ConsoleCommand* command) {
  char* tokens[2];
  int count = SplitArguments(args, tokens, 2);
  if (count == 0) {
    ConsolePrintf("%s <file>", name);
    return kResultFail;
  }
  char file[kCommandBufferSize];
  std::snprintf(file, sizeof file, "%s", tokens[0]);
  bool quiet = count >= 2 && strcasecmp(tokens[1], "noerror") == 0;
  if (s_execDepth >= kExecDepthMax) {
    ConsolePrintf("ERROR: Scripts nested too deep running \"%s\".", file);
    return kResultFail;
  }
  if (!TakeNestedRun(file, kScriptRunCost)) return kResultFail;

  void* data = nullptr;
  std::uint32_t size = 0;
  Result r = LoadScript(file, &data, &size);
  if (Failed(r)) {
    if (std::strlen(file) > std::size_t(kExecNameMax)) {
      ConsolePrintf("ERROR in filename passed to exec");
      return kResultFail;
    }
    char config[kCommandBufferSize + 8];
    std::snprintf(config, sizeof config, "CONFIG\\%s", file);
    r = LoadScript(config, &data, &size);
    if (Failed(r)) {
      if (!quiet) ConsolePrintf("ERROR: accessing file \"%s\".", file);
      return r;
    }
  }

  // The whole file runs, its last line too, from a copy ended by a zero byte: the
  // loaded block may be shared with other readers. A zero byte at the very end ends
  // the script (the lobby plug-in writes its launch script with one); one anywhere
  // else is refused.
  const char* bytes = static_cast<const char*>(data);
  if (size > 0 && bytes[size - 1] == '\0') --size;
  if (std::memchr(bytes, '\0', size)) {
    g_fileService->FileServiceFree(data);
    ConsolePrintf("ERROR: \"%s\" is not a text script (it holds a zero byte).", file);
    return kResultFail;
  }
  char* text = static_cast<char*>(std::malloc(std::size_t(size) + 1));
  if (!text) {
    g_fileService->FileServiceFree(data);
    ConsolePrintf("ERROR: Out of memory");
    return kResultOutOfMemory;
  }
  std::memcpy(text, bytes, size);
  text[size] = '\0';
  g_fileService->FileServiceFree(data);

  ++s_execDepth;
  r = ExecuteCommandLine(text);
  --s_execDepth;
  std::free(text);
  return r;
}

Result HelpCommand(const char* name, const char* args, std::uintptr_t user, ConsoleCommand* command) {
  char* tokens[1];
  if (SplitArguments(args, tokens, 1) == 0) {
    if (PrintTextFile(kHelpFile) != 0) HelpListCommand("help!", "", 0, nullptr);
    return kResultOk;
  }
  char keyword[kCommandBufferSize];
  std::size_t n = 0;
  for (const char* p = tokens[0]; *p && n + 1 < sizeof keyword; ++p, ++n)
    keyword[n] = (*p >= 'A' && *p <= 'Z') ? char(*p - 'A' + 'a') : *p;
  keyword[n] = '\0';
  DbNode* section = DbFindNode("help", nullptr);
  DbNode* node = DbFindNode(keyword, section);
  ConsolePrintLines(DbGetText(node, "There is no help for this keyword"));
  return kResultOk;
}

Result HelpListCommand(const char* name, const char* args, std::uintptr_t user, ConsoleCommand* command) {
  std::size_t count = 0;
  auto listed = [](const ConsoleCommand* c) { return !IsAlias(c) && c->name[0] != '-'; };
  ForEachCommand([&](ConsoleCommand* c) { count += listed(c) ? 1 : 0; });
  const char** names = static_cast<const char**>(std::malloc(sizeof(const char*) * (count ? count : 1)));
  if (!names) {
    ConsolePrintf("ERROR: Out of memory");
    return kResultOk;
  }
  std::size_t n = 0;
  ForEachCommand([&](ConsoleCommand* c) {
    if (listed(c)) names[n++] = c->name;
  });
  std::sort(names, names + n, [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
  ConsolePrintf("\nFull List of commands:");
  for (std::size_t i = 0; i < n; ++i) ConsolePrintf("     %s", names[i]);
  std::free(names);
  return kResultOk;
}
