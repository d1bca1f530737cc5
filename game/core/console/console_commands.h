// The console command registry and the reader of command lines.
//
// Commands live in 256 hash buckets under lower-case names; each is registered under
// an owner tag (the address of one of the owner's static objects) and all commands of
// one owner are removed together. A command line holds commands separated by ';' or
// line ends; "//" starts a comment up to the line end; double quotes keep ';' and
// "//" inside an argument. A command text can be compiled once into a CommandList,
// which keys, buttons and aliases run on press and release without looking names up
// again while the registry is unchanged.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/result.h"
#include "interface/console_command.h"

struct CommandList;

// One registered command: the record, followed in the same heap block by its name.
struct ConsoleCommand {
  ConsoleCommand* next;     // next record of the same bucket (newest first)
  char* name;               // the lower-case name behind the record
  std::uint32_t hash;       // full hash of the name
  ConsoleHandler handler;
  std::uintptr_t user;      // handed to the handler unchanged
  CommandList* body;        // an alias's compiled body; null for every other command
  const void* ownerTag;     // who registered it; null while an alias runs
};

// CommandList.flags
enum CommandListFlags : std::uint8_t {
  kCommandListRelease = 0x01,  // the first name begins with '+': a release entry follows
  kCommandListFreeLater = 0x02,  // free the list when the run in progress ends
};

// One compiled command: the cached record and where its texts lie, counted in bytes
// from the start of this entry.
struct CommandListEntry {
  ConsoleCommand* command;  // null: not looked up yet, or not registered
  std::uint16_t nameOffset;
  std::uint16_t argsOffset;
};

// A compiled command text (one heap block): this head, `count` entries (plus one
// release entry with kCommandListRelease), then each command's name and argument text.
struct CommandList {
  std::uint16_t count;       // 0..16
  std::uint8_t flags;        // CommandListFlags
  std::uint8_t busy;         // runs of this list in progress
  std::uint32_t generation;  // registry generation at which the entries were validated
};

inline constexpr int kCommandListMax = 16;      // commands a list keeps
inline constexpr int kCommandBufferSize = 256;  // copy buffer of one command
inline constexpr int kCommandNameMax = 255;     // longest command name
inline constexpr int kCommandTextMax = 255;     // longest text a list is compiled from

// Registers one command. 0 and *out = the new record; kResultAlreadyRegistered and
// *out = the existing record when the name is taken (nothing changes);
// kResultOutOfMemory; kResultBadArgument for a null or over-long name or a null handler.
Result RegisterCommand(const char* name, ConsoleHandler handler, std::uintptr_t user, const void* ownerTag,
                       ConsoleCommand** out = nullptr);

// Registers every row of a table (ended by a null name) in order; names that exist
// are skipped; the first other failure stops the table and is returned.
Result RegisterCommandTable(const ConsoleCommandTable* table, const void* ownerTag);

// Removes every command of one owner; returns how many were removed.
int UnregisterCommands(const void* ownerTag);

// The record of a lower-case name, or null.
ConsoleCommand* FindCommand(const char* name);

// The hash of a lower-case name; its low byte is the bucket.
std::uint32_t CommandNameHash(const char* name);

// Executes every command of a line in order. Returns the first non-zero handler
// result, 0 when all succeeded or the line holds no command.
Result ExecuteCommandLine(const char* line);

// Finds the next command of a line: copies it into `buffer` (size bytes, at most
// size - 2 characters), lower-cases its name and sets *name and *args into the copy.
// 1 with a command; 0 when none is left (*cursor is then null). *cut tells whether
// the command was longer than the buffer holds.
int NextCommandToken(const char** cursor, char** name, char** args, char* buffer, std::size_t size,
                     bool* cut = nullptr);

// Copies the tokens of an argument text into the shared argument buffer and stores a
// pointer to each in args. Returns the number found, or max + 1 when there are more
// than max (only max are stored); 0 for a text without tokens. The tokens stay valid
// until the next call that uses the shared buffer.
int SplitArguments(const char* text, char** args, int max);

// The shared argument buffer of SplitArguments and the built-in handlers.
char* SharedArgumentBuffer();

// Compiles a command text into a list of at most 16 commands. 0; kResultOutOfMemory;
// kResultBadArgument (with an "ERROR: " line) for a text longer than 255 characters.
// *out is null on failure.
Result CompileCommandList(const char* text, CommandList** out);

// Runs every command of a list (a press); the last non-zero result, else 0.
Result ButtonCommandDown(CommandList* list);

// Runs the '-' form of a "+name" first command (a release); its result, else 0.
Result ButtonCommandUp(CommandList* list);

// Frees a list now, or when the run in progress ends.
void FreeCommandList(CommandList* list);

// The readable text of a bound command: "name args" of the last command of the list
// whose record is found; empty for a null list; `out` (size bytes) is left as the
// caller prepared it when no record is found.
void CommandListText(CommandList* list, char* out, std::size_t size);

// Entry i of a list (i == count is the release entry when there is one), and its texts.
CommandListEntry* CommandListEntryAt(CommandList* list, int i);
const char* CommandListEntryName(CommandListEntry* entry);
const char* CommandListEntryArgs(CommandListEntry* entry);

// Frees every record and every alias body and empties the registry (shutdown).
void FreeCommandRegistry();

// Incremented whenever records are removed.
std::uint32_t CommandRegistryGeneration();

// Calls visit for every record of all buckets (records must not be added or removed
// meanwhile).
template <typename Visit>
void ForEachCommand(Visit visit);

namespace console_detail {
ConsoleCommand* BucketHead(int bucket);
}

template <typename Visit>
void ForEachCommand(Visit visit) {
  for (int b = 0; b < 256; ++b)
    for (ConsoleCommand* c = console_detail::BucketHead(b); c; c = c->next) visit(c);
}

// The registry's own tag, for the core commands; and the flag of whether they are
// registered (cleared by FreeCommandRegistry).
extern const char kCommandRegistryTag;
extern bool g_coreCommandsRegistered;
