// Shared libraries loaded at run time: the screen modules and the lobby plug-in.
//
// Names are game names ("Data\DLL\gfx_soft.dll"); a name ending in ".dll" (any case)
// loads the file of the same name ending in ".so" instead, and the components are
// matched ignoring case like every other game name. A relative name is always taken
// from the current folder, never searched for along the system's library paths.
// All symbols of a module are bound when it loads, so a module with unresolved
// references is refused at once instead of failing at its first call.
#pragma once

#include <string>
#include <string_view>

namespace plat {

struct Module;  // opaque; valid until ModuleFree

// Loads a module (a library already loaded is shared and counted). Null on failure;
// ModuleLastError then tells why.
Module* ModuleLoad(std::string_view name);

// The address of an exported symbol, or null when the module has none of that name.
void* ModuleSymbol(Module* module, const char* name);

// Gives one load back; the library is unloaded with its last load. Null is ignored.
void ModuleFree(Module* module);

// The program itself, as a module handle (never freed).
Module* ProgramModule();

// The host file name a game name loads ("Data/DLL/gfx_soft.so").
std::string ModuleFileName(std::string_view name);

// The host path of the loaded file (the program or a library) that holds `address`,
// or "" when none does: a library finds the files that lie beside it.
std::string ModulePathOfAddress(const void* address);

// Why the last ModuleLoad failed ("" after a success).
std::string ModuleLastError();

}  // namespace plat
