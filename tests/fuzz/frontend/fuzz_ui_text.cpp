// The menus' text reader and the credits' scroller over any file: read as
// "credits.dat" (plain or scrambled), the text stays inside its buffer, and the
// scroller, stepped past the end and into its restart, only ever types and shows
// lines of at most 65 characters and a blank, with no carriage return.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game/frontend/screens/credits/ui_text.h"
#include "platform/system/files.h"
#include "tests/fuzz/fuzz_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool inFolder = [] {
    const std::filesystem::path& folder = fuzzsupport::ScratchFolder("ui_text");
    std::filesystem::create_directories(folder / "Data" / "UIArt");
    return plat::SetCurrentFolder(folder.string());
  }();
  if (!inFolder) std::abort();
  fuzzsupport::WriteInput(std::filesystem::path("Data") / "UIArt" / "credits.dat", data, size);
  constexpr std::size_t kBytes = 2000;
  std::vector<char> buffer(kBytes + 1, 'Z');
  if (!ReadUiTextFile("credits.dat", buffer.data(), kBytes)) std::abort();
  const std::size_t length = std::strlen(buffer.data());
  if (length > kBytes) std::abort();

  CreditsScroller scroller(buffer.data());
  const std::size_t steps = length + 2 * (CreditsScroller::kBlankLinesAtEnd + 2);
  for (std::size_t i = 0; i < steps; ++i) {
    scroller.Step();
    const std::string& typed = scroller.typing();
    if (typed.empty() || typed.size() > std::size_t(CreditsScroller::kLineChars) + 1 || typed.back() != ' ' ||
        typed.find('\r') != std::string::npos)
      std::abort();
    for (int row = 0; row < CreditsScroller::kRows; ++row) {
      const char* line = scroller.RowLine(row);
      if (line && (row > CreditsScroller::kTypedRow || std::strlen(line) >= std::size_t(CreditsScroller::kSlotChars)))
        std::abort();
    }
  }
  return 0;
}
