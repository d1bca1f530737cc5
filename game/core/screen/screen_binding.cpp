/*
 * Loads the screen module, fills the table of its exports and hands it the host block through
 * which it reaches back into the engine. StartScreenModule runs the whole sequence: bind, fill the
 * block, let the game's hook add its fields, call ScreenInit, take the window. StopScreenModule
 * reverses it. Both hooks are read during that sequence, so they must be set before it starts. The
 * version text is fetched separately from whichever module is bound.
 */
#include "game/core/screen/screen_binding.h"

#include <cstdio>
#include <cstdlib>

#include "common/version.h"
#include "game/core/console/console_commands.h"
#include "game/core/console/console_output.h"
#include "game/core/data/database.h"
#include "game/core/data/db_schema.h"
#include "game/core/data/file_service.h"
#include "game/core/input/key_bindings.h"
#include "game/core/screen/app_state.h"
#include "game/core/data/ui_record.h"
#include "interface/module_info.h"
#include "platform/system/module.h"

ScreenApi g_screenApi{};
plat::Module* g_screenModule = nullptr;
ScreenHost g_screenHost{};

namespace {

char s_versionText[256];

void (*s_bound)() = nullptr;
void (*s_fillGameFields)(ScreenHost* host) = nullptr;

}  // namespace

Result BindScreenModule(const char* path) {
  if (g_screenModule) return kResultOk;
  plat::Module* module = plat::ModuleLoad(path ? path : "Screen.dll");
  if (!module) return kResultFail;
  // Stored before the lookups so that UnloadScreenModule can free the library if one misses.
  g_screenModule = module;

  // Every name is looked up, in order, also after a miss.
  std::size_t index = 0;
  int misses = 0;
// Expands once per listed export; index stops the binding after the first kBoundScreenExportCount
// entries, and later ones are neither looked up nor counted as misses.
#define TARVEX_BIND_EXPORT(ret, name, params)                                     \
  if (index++ < kBoundScreenExportCount) {                                        \
    void* address = plat::ModuleSymbol(module, #name);                            \
    g_screenApi.name = reinterpret_cast<ret(*) params>(address);                  \
    if (!address) ++misses;                                                       \
  }
  TARVEX_SCREEN_EXPORTS(TARVEX_BIND_EXPORT)
#undef TARVEX_BIND_EXPORT

  if (misses) {
    UnloadScreenModule();
    return kResultNotImplemented;
  }
  // Reached only with a complete table, so the hook may call bound exports.
  if (s_bound) s_bound();
  return kResultOk;
}

Result StartScreenModule(const char* path) {
  Result r = BindScreenModule(path);
  if (r != kResultOk) {
    UnloadScreenModule();
    return r;
  }

  ScreenHost& h = g_screenHost;
  h.size = sizeof(ScreenHost);
  h.instance = plat::ProgramModule();
  h.fileService = g_fileService;
  h.graphicsFolder = "Graphics";
  h.mapsFolder = "Maps";
  h.modelsFolder = "Models";
  // Passed by address so that the module can set the flag itself, whereas frontEndFlag below is a
  // copy of the value.
  h.quitFlag = &g_quitFlag;
  h.worldSettings = &g_worldSettings;
  h.print = ConsolePrintf;
  h.registerCommand = RegisterCommand;
  h.registerCommandTable = RegisterCommandTable;
  h.unregisterCommands = UnregisterCommands;
  h.dbFindNode = DbFindNode;
  h.dbGetValue = DbGetValue;
  h.dbSetValue = DbSetValue;
  h.windowHook = GameWindowProc;
  h.frontEndFlag = g_frontEndFlag;
  h.debugPrint = ConsoleDebugPrintf;
  // The pointer is copied as it stands now, so g_pUiData must be set before the module is started.
  h.detailSettings = g_pUiData;
  // Runs last, so the hook sees the engine's fields already filled and can still change them
  // before ScreenInit.
  if (s_fillGameFields) s_fillGameFields(&h);

  r = g_screenApi.ScreenInit(&g_screenHost);
  if (r != kResultOk) {
    // The module has undone its own start.
    UnloadScreenModule();
    return r;
  }
  g_mainWindow = g_screenHost.window;
  return kResultOk;
}

void StopScreenModule() {
  if (!IsScreenModuleLoaded()) return;
  // Must come before the unload, which frees the module's code and clears this pointer.
  if (g_screenApi.ScreenDestroy) g_screenApi.ScreenDestroy();
  UnloadScreenModule();
}

// Does not call ScreenDestroy; a module that is running is ended through StopScreenModule.
void UnloadScreenModule() {
  if (g_screenModule) plat::ModuleFree(g_screenModule);
  g_screenModule = nullptr;
  // No pointer into the freed library may be called by mistake.
  g_screenApi = ScreenApi{};
}

int IsScreenModuleLoaded() { return g_screenModule ? 1 : 0; }

const char* VersionLabel() { return kVersionLabel; }

const char* ScreenModuleVersionText() {
  const char* text = kVersionLabel;
  ModuleInfo* info = nullptr;
  std::uint32_t size = 0;
  // The first call passes no record and only asks for the size, so the "too small" answer is the
  // expected one here.
  if (g_screenApi.GetScreenDLLInfo && g_screenApi.GetScreenDLLInfo(nullptr, &size) == kResultRecordTooSmall &&
      size >= sizeof(ModuleInfo) && size <= kModuleInfoMaxSize) {
    // Kept apart because size is changed below and by the module; the reply is checked against
    // what was really allocated.
    const std::uint32_t allocated = size;
    info = static_cast<ModuleInfo*>(std::calloc(1, allocated));
    if (info) {
      // Above kModuleInfoNoProbe: the module fills its record without probing.
      size += kModuleInfoNoProbe;
      if (g_screenApi.GetScreenDLLInfo(info, &size) == kResultOk && size <= allocated &&
          ModuleInfoIsSound(info, size))
        text = info->version;
    }
  }
  // text may point into info, so it is copied out before the record is freed.
  std::snprintf(s_versionText, sizeof s_versionText, "%s", text);
  std::free(info);
  return s_versionText;
}

void SetScreenBoundHook(void (*bound)()) { s_bound = bound; }

void SetScreenHostGameFill(void (*fill)(ScreenHost* host)) { s_fillGameFields = fill; }
