/*
 * Binds console command names to handlers and gives the host the whole table to register. Handlers
 * either change the module's own state directly or go through a hook in g_softCore, and they check
 * each hook before calling it, because hooks may be unset. Results go to the console through
 * SoftPrint, and a handler of this module returns kResultOk even when its work could not be done.
 * RegisterSoftCommands and UnregisterSoftCommands must pass the same table address, since it
 * identifies the owner.
 */
#include "screen/soft/soft_commands.h"

#include <cstdio>
#include <string>

#include "platform/system/system.h"
#include "screen/soft/device_layer.h"
#include "screen/soft/rasteriser.h"
#include "screen/soft/soft_module.h"
#include "screen/soft/texture_store.h"

namespace {

const char* OnOff(int on) { return on ? "On" : "Off"; }

// The shared commands are the core's; the rows reach them through its hooks.
Result Forward(ConsoleHandler handler, const char* name, const char* args, std::uintptr_t user,
               ConsoleCommand* command) {
  // An unset hook counts as success, so the command is accepted and does nothing.
  return handler ? handler(name, args, user, command) : kResultOk;
}
// The row functions read their hook at each call, so the constant table can be registered before
// the hooks are filled.
Result CrosshairsRow(const char* n, const char* a, std::uintptr_t u, ConsoleCommand* c) {
  return Forward(g_softCore.crosshairs, n, a, u, c);
}
Result StatsRow(const char* n, const char* a, std::uintptr_t u, ConsoleCommand* c) {
  return Forward(g_softCore.stats, n, a, u, c);
}
Result TallyRow(const char* n, const char* a, std::uintptr_t u, ConsoleCommand* c) {
  return Forward(g_softCore.tally, n, a, u, c);
}
Result TwoMonRow(const char* n, const char* a, std::uintptr_t u, ConsoleCommand* c) {
  return Forward(g_softCore.twoMon, n, a, u, c);
}

const char* SkipBlanks(const char* s) {
  while (*s == ' ' || *s == '\t') ++s;
  return s;
}

}  // namespace

// The three tally rows share one function and the user value 0, so the user value cannot tell them
// apart; the name is passed on for that. A new row needs kSoftCommandCount raised with it.
const ConsoleCommandTable SoftCommandTable[kSoftCommandCount + 1] = {
    {"perspective", PerspectiveCommand, 0},
    {"texinfo", TexInfoCommand, 0},
    {"drawfront", DrawFrontCommand, 0},
    {"line_window", LineWindowCommand, 0},
    {"crosshairs", CrosshairsRow, 0},
    {"stats", StatsRow, 0},
    {"shadow", ShadowCommand, 0},
    {"resolution", ResolutionCommand, 0},
    {"vid", VidCommand, 0},
    {"tally", TallyRow, 0},
    {"+tally", TallyRow, 0},
    {"-tally", TallyRow, 0},
    {"grsave", GrSaveCommand, 0},
    {"2mon", TwoMonRow, 0},
    {nullptr, nullptr, 0},
};

Result RegisterSoftCommands() {
  if (!g_softHost || !g_softHost->registerCommandTable) return kResultFail;
  return g_softHost->registerCommandTable(SoftCommandTable, SoftCommandTable);
}

int UnregisterSoftCommands() {
  if (!g_softHost || !g_softHost->unregisterCommands) return 0;
  return g_softHost->unregisterCommands(SoftCommandTable);
}

Result PerspectiveCommand(const char*, const char*, std::uintptr_t, ConsoleCommand*) {
  SoftPrint("Perspective Correction %s", OnOff(TogglePerspective()));
  return kResultOk;
}

Result TexInfoCommand(const char*, const char*, std::uintptr_t, ConsoleCommand*) { return kResultOk; }

Result DrawFrontCommand(const char*, const char*, std::uintptr_t, ConsoleCommand*) {
  g_softSettings.frontBuffer = !g_softSettings.frontBuffer;
  // The setting is flipped first, so the hook receives the new state, and the setting still
  // changes without a hook.
  if (g_softCore.drawFront) g_softCore.drawFront(g_softSettings.frontBuffer ? 1 : 0);
  return kResultOk;
}

Result LineWindowCommand(const char*, const char*, std::uintptr_t, ConsoleCommand*) {
  // A missing hook gives the same -1 as a missing line window, and neither prints a line.
  const int on = g_softCore.toggleLineWindow ? g_softCore.toggleLineWindow() : -1;
  if (on >= 0) SoftPrint("Line window %s.", OnOff(on));
  return kResultOk;
}

Result ShadowCommand(const char*, const char*, std::uintptr_t, ConsoleCommand*) {
  const int on = g_softCore.toggleShadows ? g_softCore.toggleShadows() : 0;
  SoftPrint("Shadows %s.", OnOff(on));
  return kResultOk;
}

Result ResolutionCommand(const char*, const char*, std::uintptr_t, ConsoleCommand*) {
  g_lowResolution = !g_lowResolution;
  SoftPrint("%s-Resolution.", g_lowResolution ? "Low" : "High");
  if (g_softHost) g_softHost->redrawRequested = 1;
  return kResultOk;
}

Result VidCommand(const char*, const char* args, std::uintptr_t, ConsoleCommand*) {
  const char* s = SkipBlanks(args ? args : "");
  if (*s >= '0' && *s <= '9') {
    long n = 0;
    // Stopping once n reaches 1000 keeps it at 9999 or below, so long input cannot overflow:
    // "12345" ends at 1234, which is out of range and brings up the list. Text after the digits is
    // ignored.
    for (; *s >= '0' && *s <= '9' && n < 1000; ++s) n = n * 10 + (*s - '0');
    if (n < kSoftDisplayModeCount) {
      g_softSettings.displayMode = int(n);
      if (g_softCore.setDisplayMode) g_softCore.setDisplayMode(int(n));
      return kResultOk;
    }
  }
  SoftPrint("Available Modes");
  SoftPrint("---------------");
  // The number shown is the table index the user types, not the device's resolution number: 4 is
  // 640 x 480, whose resolution field is 7.
  for (int n = 0; n < kSoftDisplayModeCount; ++n)
    SoftPrint("%s%d:%3d x %3d", "   ", n, SoftDisplayModes[n].width, SoftDisplayModes[n].height);
  SoftPrint("%s", "");
  // This is the mode the host reports, which may still differ from the one just requested in
  // g_softSettings.
  const int current = g_softHost ? g_softHost->displayMode : -1;
  if (current >= 0 && current < kSoftDisplayModeCount)
    SoftPrint("%s%d:%3d x %3d", "Current Mode: ", current, SoftDisplayModes[current].width,
              SoftDisplayModes[current].height);
  return kResultOk;
}

Result GrSaveCommand(const char*, const char* args, std::uintptr_t, ConsoleCommand*) {
  const char* s = args ? args : "";
  while (*s == ' ') ++s;
  // A leading plus selects appending and is not part of the name: "+list.txt" adds to list.txt in
  // the user's folder.
  const bool append = *s == '+';
  if (append) ++s;
  // A relative name lands in the user's folder: the program folder may be read-only.
  const std::string target = *s == '/' ? std::string(s) : plat::UserDataFolder() + "/" + s;
  std::FILE* file = std::fopen(target.c_str(), append ? "a+b" : "wb");
  if (!file) {
    SoftPrint("Cannot open \"%s\" for writing.", s);
    return kResultOk;
  }
  if (append) std::fseek(file, 0, SEEK_END);
  for (Texture* t = TextureGetFirst(); t; t = TextureGetNext(t)) std::fprintf(file, "t %s\n", t->name);
  // Models are listed only when all three hooks are set. The guard ends the walk after 1 << 20
  // steps should nextModel never return a negative index, and free slots, which have no name, are
  // skipped.
  if (g_softCore.firstModel && g_softCore.nextModel && g_softCore.modelName)
    for (int i = g_softCore.firstModel(), guard = 0; i >= 0 && guard < 1 << 20; i = g_softCore.nextModel(i), ++guard)
      if (const char* name = g_softCore.modelName(i)) std::fprintf(file, "m %s\n", name);
  std::fclose(file);
  SoftPrint("Graphics Data Writen");
  return kResultOk;
}
