// ModuleInfo: what a screen module tells about itself through GetScreenDLLInfo,
// without being initialised.
//
// One block that the caller allocates: this fixed part, then the five texts (name,
// credits, version, legal notice, description), each zero-terminated and directly
// behind the previous one. The five pointers point at the texts inside the block, so
// the record stays usable after the module is unloaded, but not after the block is
// copied elsewhere.
//
// Size protocol: call with a null record and *size = 0: the answer is
// kResultRecordTooSmall and *size the needed size; then call with a block of that size
// (the module probes the hardware and fills its ranking fields) or with that size
// + kModuleInfoNoProbe (the record is filled without probing).
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/result.h"

struct ModuleInfo {
  std::uint32_t headerSize;  // sizeof(ModuleInfo): the texts start there
  std::uint16_t word4;       // 1
  std::uint16_t word6;       // 2 in the Glide module, 1 in the others
  std::uint16_t word8;       // 0
  std::uint8_t suitability;  // how well the hardware suits the module, percent; 0 when not probed
  std::uint8_t availability;  // 100 when the module can run on this machine, else 0
  std::uint32_t word12;      // 0
  std::uint32_t word16;      // 586
  std::uint32_t word20;      // 100
  std::uint32_t word24;      // 200
  const char* name;          // display name
  const char* credits;
  const char* version;       // version tag
  const char* legalNotice;
  const char* description;   // one line
  std::uint32_t score;       // ranking score, unsigned; the lists put the highest first
  std::uint8_t reserved[64];  // zero
};

// The availability byte keeps its place ahead of the pointers.
static_assert(offsetof(ModuleInfo, availability) == 11);

// Added to the size of the filling call: fill the record without probing.
inline constexpr std::uint32_t kModuleInfoNoProbe = 1000000;

// The largest record a caller accepts (texts of a few hundred characters are usual).
inline constexpr std::uint32_t kModuleInfoMaxSize = 16384;

// Checks a filled record of `size` bytes: the fixed part's size word, and every text
// pointer inside the text area and zero-terminated before the end of the block. The
// callers use no record that fails this check.
inline bool ModuleInfoIsSound(const ModuleInfo* info, std::uint32_t size) {
  if (!info || size < sizeof(ModuleInfo) || size > kModuleInfoMaxSize) return false;
  if (info->headerSize != sizeof(ModuleInfo)) return false;
  const char* base = reinterpret_cast<const char*>(info);
  const char* texts = base + sizeof(ModuleInfo);
  const char* end = base + size;
  const char* all[] = {info->name, info->credits, info->version, info->legalNotice, info->description};
  for (const char* t : all) {
    // Compared as addresses, so that a pointer elsewhere is refused without reading it.
    auto at = reinterpret_cast<std::uintptr_t>(t);
    if (at < reinterpret_cast<std::uintptr_t>(texts) || at >= reinterpret_cast<std::uintptr_t>(end)) return false;
    const char* p = base + (at - reinterpret_cast<std::uintptr_t>(base));
    while (p < end && *p) ++p;
    if (p == end) return false;
  }
  return true;
}
