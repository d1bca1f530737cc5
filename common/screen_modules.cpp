/*
 * Finds the usable screen modules in the folder and picks one. Each file passes through
 * ProbeScreenModule, which loads it, has ReadRecord fetch its information block and unloads it;
 * the surviving block is handed to a list entry placed by score. The list owns its entries and
 * they own their blocks, so ClearScreenModuleList releases both, and the entry ListScreenModules
 * answers is valid only until then.
 */
#include "common/screen_modules.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "common/ascii.h"
#include "common/registry.h"
#include "interface/screen_api.h"
#include "platform/system/files.h"
#include "platform/system/module.h"
#include "platform/system/system.h"

namespace {

ScreenModuleReport s_report = nullptr;

void Report(const std::string& line) {
  if (s_report)
    s_report(line.c_str());
  else
    plat::Log(line);
}

using InfoFn = Result (*)(ModuleInfo* info, std::uint32_t* size);

// Asks a loaded module for its record; null (with a report) when it fails.
ModuleInfo* ReadRecord(InfoFn getInfo, const std::string& path) {
  std::uint32_t size = 0;
  // The first call passes no buffer: a module that follows the protocol answers "too small" and
  // puts the bytes it needs in size.
  if (getInfo(nullptr, &size) != kResultRecordTooSmall) {
    Report("Warning: " + path + " does not answer the module information query; skipped.");
    return nullptr;
  }
  // The lower bound guarantees that the fixed fields exist; the upper one limits what a module can
  // make us allocate.
  if (size < sizeof(ModuleInfo) || size > kModuleInfoMaxSize) {
    Report("ERROR: " + path + " asks for a module record of " + std::to_string(size) + " bytes; skipped.");
    return nullptr;
  }
  // Kept apart because the second call can change size through the pointer.
  const std::uint32_t allocated = size;
  // Allocated here rather than by the module, so the block survives the unload and FreeModuleInfo
  // can release it with std::free.
  auto* info = static_cast<ModuleInfo*>(std::calloc(1, allocated));
  if (!info) return nullptr;
  Result r = getInfo(info, &size);
  if (r != kResultOk) {
    Report("Warning: " + path + " refuses to fill its module record; skipped.");
    std::free(info);
    return nullptr;
  }
  // The size is compared first, so the soundness check never gets a length beyond the block.
  if (size > allocated || !ModuleInfoIsSound(info, size)) {
    Report("ERROR: " + path + " gives a damaged module record; skipped.");
    std::free(info);
    return nullptr;
  }
  return info;
}

}  // namespace

void SetScreenModuleReport(ScreenModuleReport report) { s_report = report; }

ModuleInfo* ProbeScreenModule(const char* path) {
  if (!path) return nullptr;
  plat::Module* module = plat::ModuleLoad(path);
  if (!module) {
    Report(std::string("Warning: ") + path + " is not a loadable module (" + plat::ModuleLastError() +
           "); skipped.");
    return nullptr;
  }
  ModuleInfo* info = nullptr;
  // The function pointer is valid only while the module is loaded, so the record must be read
  // before ModuleFree.
  auto getInfo = reinterpret_cast<InfoFn>(plat::ModuleSymbol(module, "GetScreenDLLInfo"));
  if (!getInfo)
    Report(std::string("Warning: ") + path + " has no GetScreenDLLInfo; skipped.");
  else
    info = ReadRecord(getInfo, path);
  // The texts are inside the block, which outlives the library.
  plat::ModuleFree(module);
  return info;
}

void FreeModuleInfo(ModuleInfo* info) { std::free(info); }

void ScreenModuleEntryInit(ScreenModuleEntry* entry, ModuleInfo* info, const char* baseName) {
  entry->node = ListNode{};
  // Set after the node is reset, which would otherwise wipe it; the list code gets from a link
  // back to its entry through this pointer.
  entry->node.owner = entry;
  entry->info = info;
  entry->fileName = baseName ? baseName : "";
}

int CompareModuleScore(const ScreenModuleEntry* existing, const ScreenModuleEntry* added) {
  // A score of 30 against an added 50 gives 1, so the new entry goes in front; equal scores give
  // 0.
  return existing->info->score < added->info->score ? 1 : 0;
}

ScreenModuleEntry* ListScreenModules(ListHead& list) {
  std::vector<std::string> files = plat::ListFolder(kScreenModuleFolder, "*.so");
  if (files.empty()) return nullptr;

  const char* registered = RegGetString("GfxDLL", nullptr);
  // Copied out of the registry's static buffer, which a later string read would overwrite; empty
  // stands for no preference.
  const std::string wanted = registered ? registered : "";

  ScreenModuleEntry* result = nullptr;
  for (const std::string& file : files) {
    // Only the last extension is cut, so "a.b.so" gives the base name "a.b".
    std::size_t dot = file.rfind('.');
    std::string base = dot == std::string::npos ? file : file.substr(0, dot);
    // "ab_d" and "a_b" are skipped, while "_d" is too short for the rule and is kept.
    if (base.size() >= 3 && base[base.size() - 2] == '_') continue;
    std::string path = std::string(kScreenModuleFolder) + "\\" + file;
    ModuleInfo* info = ProbeScreenModule(path.c_str());
    if (!info) continue;
    auto* entry = new ScreenModuleEntry;
    ScreenModuleEntryInit(entry, info, base.c_str());
    list.InsertOrdered(&entry->node, [](ListNode* existing, ListNode* added) {
      return CompareModuleScore(existing->Owner<ScreenModuleEntry>(), added->Owner<ScreenModuleEntry>()) != 0;
    });
    // The search goes on after a match, since every module still has to be listed; if names differ
    // only in case, the last one wins.
    if (!wanted.empty() && EqualsIgnoringCase(wanted, base)) result = entry;
  }
  if (!result) result = list.FirstOwner<ScreenModuleEntry>();
  return result;
}

void ClearScreenModuleList(ListHead& list) {
  while (!list.empty()) {
    ListNode* node = list.first();
    auto* entry = node->Owner<ScreenModuleEntry>();
    // The link lives inside the entry, so it must leave the list before the entry is deleted.
    ListNodeUnlink(node);
    FreeModuleInfo(entry->info);
    delete entry;
  }
}
