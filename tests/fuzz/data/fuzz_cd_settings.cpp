// The own-CD track choices file: any text is read without overrunning anything, and
// what the writer makes of it reads back as the entry it wrote.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "game/core/data/ui_record.h"
#include "game/frontend/screens/options/cd_music_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The first line's first field is an identity the file may hold.
  const std::string_view identity = text.substr(0, std::min(text.find_first_of("|\r\n"), std::size_t(49)));
  for (std::string_view id : {identity, std::string_view("TARVEXII-MUSIC-01"), std::string_view()}) {
    UiData ui;
    CdMusicSettingsApply(text, id, ui);
    const std::string saved = CdMusicSettingsText(text, id, ui);
    // An identity the writer can write: no line end, no terminator, not a comment.
    if (!id.empty() && id.front() != '/' && id.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos) {
      UiData back;
      back.cdTrackTank = 12345;
      if (!CdMusicSettingsApply(saved, id, back) || back.cdTrackTank != ui.cdTrackTank ||
          back.cdTrackBunker != ui.cdTrackBunker)
        __builtin_trap();
    }
  }
  return 0;
}
