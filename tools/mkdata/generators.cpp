/*
 * Maps a description line's kind to the function that makes its file, and gives that function
 * checked access to the line's parameters. Look-ups return the fallback for an absent or malformed
 * value, and error keeps the first problem. Each look-up also marks its key as used, so Unused
 * means something only after the generator has run.
 */
#include "tools/mkdata/generators.h"

#include <cerrno>
#include <cstdlib>

namespace mkdata {
namespace {

const Generator kGenerators[] = {
    {"wav", GenerateWav},
    {"softbg", GenerateSoftBackground},
    {"softtex", GenerateSoftTexture},
    {"cdmanifest", GenerateCdManifest},
    {"cdtrack", GenerateCdTrack},
    {"glidetex", GenerateGlideTexture},
    {"hudtex", GenerateHudTexture},
    {"mmg", GenerateMmg},
    {"sprite", GenerateSprite},
    {"modeltex", GenerateModelTexture},
    {"map", GenerateMap},
    {"mappic", GenerateMapView},
    {"building", GenerateBuilding},
    {"lobbybg", GenerateLobbyBackground},
    {"mappicture", GenerateMapPicture},
    {"smk", GenerateSmk},
    {"uiart", GenerateUiArt},
    {"lng", GenerateLanguageFile},
    {"vfg", GenerateVfg},
    {"layout", GenerateLayout},
    {"text", GenerateText},
};

}  // namespace

// The match is exact and case-sensitive. The result points into the static table, so the caller
// must not free it; an unknown kind gives null.
const Generator* FindGenerator(const std::string& kind) {
  for (const Generator& g : kGenerators)
    if (kind == g.kind) return &g;
  return nullptr;
}

double Params::Number(const std::string& key, double fallback) {
  used_[key] = true;
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so a stale value would
  // reject a good number.
  errno = 0;
  const double v = std::strtod(it->second.c_str(), &end);
  // Rejects an empty value, trailing characters as in "12x", and out-of-range values such as
  // "1e999".
  if (end == it->second.c_str() || *end != 0 || errno != 0) {
    if (error.empty()) error = key + "=" + it->second + " is not a number";
    return fallback;
  }
  return v;
}

long Params::Integer(const std::string& key, long fallback, long min, long max) {
  const double v = Number(key, double(fallback));
  // The fallback passes through this check too, so it must lie in min..max itself. With 1..10, 2.5
  // fails because it truncates to 2, and 11 fails the upper bound.
  if (v != double(long(v)) || v < double(min) || v > double(max)) {
    if (error.empty()) error = key + " must be a whole number from " + std::to_string(min) + " to " + std::to_string(max);
    return fallback;
  }
  return long(v);
}

std::string Params::Text(const std::string& key, const std::string& fallback) {
  used_[key] = true;
  auto it = values_.find(key);
  return it == values_.end() ? fallback : it->second;
}

std::vector<std::string> Params::Unused() const {
  std::vector<std::string> keys;
  for (const auto& [key, value] : values_)
    if (!used_.count(key)) keys.push_back(key);
  return keys;
}

}  // namespace mkdata
