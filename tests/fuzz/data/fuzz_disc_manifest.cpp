// Disc manifest parser over arbitrary text: what it accepts keeps within its limits.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/media/cd_audio.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  plat::DiscManifest manifest;
  if (plat::ParseDiscManifest(text, &manifest) != kResultOk) return 0;
  if (manifest.trackCount < 1 || manifest.trackCount > plat::kCdMaxTracks || manifest.identity.empty() ||
      manifest.identity.size() > plat::kDiscIdentityMaxChars)
    __builtin_trap();
  // What the writer makes of it reads back the same.
  plat::DiscManifest again;
  if (plat::ParseDiscManifest(plat::BuildDiscManifest(manifest), &again) != kResultOk ||
      again.identity != manifest.identity || again.trackCount != manifest.trackCount)
    __builtin_trap();
  return 0;
}
