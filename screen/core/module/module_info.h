// The module's answer to GetScreenDLLInfo: its ModuleInfo record under the two-call
// size protocol. Every screen module exports GetScreenDLLInfo as a call of
// FillModuleInfo with its own description.
#pragma once

#include <cstdint>

#include "common/result.h"
#include "interface/module_info.h"

struct ModuleRating {
  std::uint8_t suitability = 0;
  std::uint8_t availability = 0;
  std::uint32_t score = 0;
};

struct ModuleDescription {
  const char* name;
  const char* credits;
  const char* version;
  const char* legalNotice;
  const char* description;
  std::uint16_t word6;   // 2 for the Glide module, 1 for the others
  ModuleRating unprobed;  // the rating when the caller asks for no probe
  // The hardware probe, run when the caller asks for it; null: the unprobed rating.
  ModuleRating (*probe)();
};

// The size of the record for this description: the fixed part and the five texts
// with their zeros.
std::uint32_t ModuleInfoSize(const ModuleDescription& d);

// size null: kResultBadArgument, nothing written. A *size above kModuleInfoNoProbe
// has it subtracted and asks for no probe. A null record or a *size below the needed
// one: *size = needed, kResultRecordTooSmall, nothing else written. Otherwise *size =
// needed and the record is cleared and filled (texts behind the fixed part, pointers
// into the record), with the rating of the probe or the unprobed one; 0.
Result FillModuleInfo(ModuleInfo* info, std::uint32_t* size, const ModuleDescription& d);
