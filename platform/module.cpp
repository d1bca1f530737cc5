/*
 * Loads shared libraries by the ".dll" names the callers use, through dlopen. A name is first
 * turned into a local ".so" path, and the dlopen handle itself serves as the Module pointer. Only
 * loading sets or clears the error text, which is kept per thread.
 */
#include "platform/module.h"

#include <dlfcn.h>

#include "platform/files.h"

namespace plat {
namespace {

thread_local std::string t_lastError;

bool EndsWithDll(std::string_view name) {
  if (name.size() < 4) return false;
  std::string_view ext = name.substr(name.size() - 4);
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
  return ext[0] == '.' && lower(ext[1]) == 'd' && lower(ext[2]) == 'l' && lower(ext[3]) == 'l';
}

}  // namespace

std::string ModuleFileName(std::string_view name) {
  std::string game(name);
  if (EndsWithDll(game)) game.replace(game.size() - 4, 4, ".so");
  std::string path = ResolvePath(game);
  // dlopen searches the library paths for a name without a slash: keep it local.
  if (path.find('/') == std::string::npos) path = "./" + path;
  return path;
}

Module* ModuleLoad(std::string_view name) {
  if (name.empty()) {
    t_lastError = "no module name";
    return nullptr;
  }
  std::string path = ModuleFileName(name);
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // dlerror clears its message when read, so it is called once and the result kept.
    const char* why = ::dlerror();
    t_lastError = why ? why : ("cannot load " + path);
    return nullptr;
  }
  t_lastError.clear();
  return static_cast<Module*>(handle);
}

void* ModuleSymbol(Module* module, const char* name) {
  if (!module || !name) return nullptr;
  ::dlerror();
  return ::dlsym(module, name);
}

void ModuleFree(Module* module) {
  // The program's own handle is opened once and shared by all callers, so it is left open here.
  if (module && module != ProgramModule()) ::dlclose(module);
}

Module* ProgramModule() {
  static void* self = ::dlopen(nullptr, RTLD_NOW);
  return static_cast<Module*>(self);
}

std::string ModuleLastError() { return t_lastError; }

}  // namespace plat
