/*
 * Builds the module's description as one block, the fixed record followed by its texts, so the
 * caller owns a single piece of memory. Sizing and copying both count through TextSize and must
 * stay in step, or the texts would overrun the size reported.
 */
#include "screen/core/module/module_info.h"

#include <cstring>

namespace {

// A null text counts as empty and takes 1 byte; "ab" takes 3.
std::uint32_t TextSize(const char* text) { return std::uint32_t((text ? std::strlen(text) : 0) + 1); }

// Copies a text to `at` and answers its address there; `at` moves behind its zero.
const char* Place(char*& at, const char* text) {
  const char* placed = at;
  std::uint32_t n = TextSize(text) - 1;
  if (n) std::memcpy(at, text, n);
  at[n] = '\0';
  at += n + 1;
  return placed;
}

}  // namespace

std::uint32_t ModuleInfoSize(const ModuleDescription& d) {
  return std::uint32_t(sizeof(ModuleInfo)) + TextSize(d.name) + TextSize(d.credits) + TextSize(d.version) +
         TextSize(d.legalNotice) + TextSize(d.description);
}

Result FillModuleInfo(ModuleInfo* info, std::uint32_t* size, const ModuleDescription& d) {
  if (!size) return kResultBadArgument;
  bool probe = true;
  // The flag is taken off before the size is compared, and the size written back never carries it,
  // so a caller must add it again on the second call.
  if (*size > kModuleInfoNoProbe) {
    *size -= kModuleInfoNoProbe;
    probe = false;
  }
  const std::uint32_t needed = ModuleInfoSize(d);
  if (!info || *size < needed) {
    *size = needed;
    return kResultRecordTooSmall;
  }
  *size = needed;
  std::memset(static_cast<void*>(info), 0, needed);
  info->headerSize = sizeof(ModuleInfo);
  info->word4 = 1;
  info->word6 = d.word6;
  info->word8 = 0;
  info->word12 = 0;
  info->word16 = 586;
  info->word20 = 100;
  info->word24 = 200;
  char* at = reinterpret_cast<char*>(info) + sizeof(ModuleInfo);
  info->name = Place(at, d.name);
  info->credits = Place(at, d.credits);
  info->version = Place(at, d.version);
  info->legalNotice = Place(at, d.legalNotice);
  info->description = Place(at, d.description);

  // Reached only once the record fits, so a mere size query never runs the probe.
  ModuleRating rating = d.unprobed;
  if (probe && d.probe) rating = d.probe();
  info->suitability = rating.suitability;
  info->availability = rating.availability;
  info->score = rating.score;
  return kResultOk;
}
