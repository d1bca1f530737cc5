// The list of installed screen modules, shared by the game's chooser and gfxprobe.
//
// Every file "Data\DLL\*.so" is a candidate. Each is loaded briefly, asked for its
// ModuleInfo through GetScreenDLLInfo and unloaded again; the usable ones are kept in
// a list ordered by their score, highest first (unsigned; equal scores keep the order
// of the folder listing). No module stays loaded.
#pragma once

#include <string>

#include "common/list.h"
#include "interface/module_info.h"

// The folder of the screen modules, as a game name.
inline constexpr const char kScreenModuleFolder[] = "Data\\DLL";

// One usable module.
struct ScreenModuleEntry {
  ListNode node;           // link in the module list; its owner is the entry
  ModuleInfo* info;        // the record GetScreenDLLInfo filled, owned by the entry
  std::string fileName;    // the module file's base name, without the extension
};

// Loads the module at `path` (a game name), reads its record with the full hardware
// probe and unloads it. The record (free it with FreeModuleInfo), or null when the file
// does not load, lacks GetScreenDLLInfo, refuses the size protocol or gives a damaged
// record; each of these is reported with one line.
ModuleInfo* ProbeScreenModule(const char* path);
void FreeModuleInfo(ModuleInfo* info);

// Appends every usable module of the folder to `list`, ordered by score. Answers the
// entry named by the registry value "GfxDLL" (case ignored), else the first (best)
// entry, else null. A base name of 3 or more characters whose next-to-last character
// is '_' is not a module of its own (debug and helper builds) and is skipped.
ScreenModuleEntry* ListScreenModules(ListHead& list);

// Deletes every entry of the list and leaves it empty.
void ClearScreenModuleList(ListHead& list);

// Sets the entry's fields (unlinked); the name is copied.
void ScreenModuleEntryInit(ScreenModuleEntry* entry, ModuleInfo* info, const char* baseName);

// Nonzero when the existing entry's score is below the new entry's: the ordered
// insertion keeps the highest score first and equal scores in arrival order.
int CompareModuleScore(const ScreenModuleEntry* existing, const ScreenModuleEntry* added);

// Where the list reports skipped files; by default the platform log. The game points
// it at its console.
using ScreenModuleReport = void (*)(const char* line);
void SetScreenModuleReport(ScreenModuleReport report);
