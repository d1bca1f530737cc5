/*
 * Keeps the seven CD track choices in a text file, one line for each CD identity: the identity,
 * then the numbers, parted by '|'. Load and Save find the file through CdMusicSettingsPath and cut
 * the identity to kCdIdentityChars before passing the text to CdMusicSettingsApply or
 * CdMusicSettingsText, which touch no files. Both of these walk the text with ForEachLine and take
 * the field order from Field, so that a line written by one is read back by the other.
 */
#include "game/frontend/screens/options/cd_music_settings.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "game/core/console/console_output.h"
#include "game/core/data/data_files.h"
#include "game/core/data/ui_record.h"
#include "platform/system/files.h"

namespace {

// The seven fields in file order.
std::int32_t* Field(UiData& ui, int i) {
  std::int32_t* fields[7] = {&ui.cdTrackTank, &ui.cdTrackJeep,   &ui.cdTrackAsv,   &ui.cdTrackJet,
                             &ui.cdTrackHeli, &ui.cdTrackPtBoat, &ui.cdTrackBunker};
  return fields[i];
}

// Calls `each` with every line of the text as the reader sees it: up to its line feed
// (without it and without a carriage return before it), cut every 999 characters.
template <typename Each>
void ForEachLine(std::string_view text, Each each) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    // A line feed beyond the limit is left for a later piece: 1500 characters before a feed come
    // out as 999 and 501, and the second piece is tested as a line of its own.
    const bool feed = end != std::string_view::npos && end - at <= kCdSettingsLineChars;
    if (!feed) end = std::min(text.size(), at + kCdSettingsLineChars);
    std::string_view line = text.substr(at, end - at);
    at = feed ? end + 1 : end;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (each(line)) return;
  }
}

bool IsEntry(std::string_view line) { return !line.empty() && line.front() != '/'; }

std::string_view FirstField(std::string_view line) { return line.substr(0, line.find('|')); }

// A decimal number as the C library's atol reads one (leading blanks, a sign, the
// digits; anything else 0), kept within 32 bits.
std::int32_t Number(std::string_view field) {
  const std::string text(field);
  errno = 0;
  const long long v = std::strtoll(text.c_str(), nullptr, 10);
  // strtoll stops at the ends of long long, so even a number too long for it ends up at one of
  // these two limits.
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return std::int32_t(v);
}

std::string ReadText(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (!plat::ReadWholeFile(path, bytes)) return {};
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

bool CdMusicSettingsApply(std::string_view text, std::string_view identity, UiData& ui) {
  bool matched = false;
  ForEachLine(text, [&](std::string_view line) {
    if (!IsEntry(line) || FirstField(line) != identity) return false;
    std::size_t at = line.find('|');
    // A short line sets only the numbers it has: "ID|5|7" changes the first two fields and leaves
    // the other five. An empty field counts as 0.
    for (int i = 0; i < 7 && at != std::string_view::npos; ++i) {
      const std::size_t next = line.find('|', at + 1);
      const std::string_view field =
          line.substr(at + 1, next == std::string_view::npos ? std::string_view::npos : next - at - 1);
      *Field(ui, i) = Number(field);
      at = next;
    }
    matched = true;
    return true;
  });
  return matched;
}

std::string CdMusicSettingsText(std::string_view old, std::string_view identity, const UiData& ui) {
  std::string out;
  if (!identity.empty()) {
    UiData copy = ui;
    // Each number takes at most 12 characters, the '|' and the 11 of -2147483648. The identity
    // must already be cut to kCdIdentityChars, as Save does.
    char line[kCdIdentityChars + 1 + 7 * 12 + 3];
    std::snprintf(line, sizeof line, "%.*s|%ld|%ld|%ld|%ld|%ld|%ld|%ld\r\n", int(identity.size()), identity.data(),
                  long(*Field(copy, 0)), long(*Field(copy, 1)), long(*Field(copy, 2)), long(*Field(copy, 3)),
                  long(*Field(copy, 4)), long(*Field(copy, 5)), long(*Field(copy, 6)));
    out += line;
  }
  ForEachLine(old, [&](std::string_view line) {
    // The identity's old line is dropped because its new one already stands first; comments and
    // blank lines are not carried over either.
    if (IsEntry(line) && FirstField(line) != identity) {
      out += line;
      out += "\r\n";
    }
    return false;
  });
  return out;
}

std::string CdMusicSettingsPath() {
  const std::string saved = std::string(GetConfigFolder()) + kCdSettingsSaved;
  if (plat::FileExists(saved)) return saved;
  const char* shipped = ResolveDataPath(kCdSettingsShipped);
  return shipped ? shipped : kCdSettingsShipped;
}

void CdMusicSettingsLoad(std::string_view identity, UiData& ui) {
  const std::string path = CdMusicSettingsPath();
  if (!plat::FileExists(path)) return;
  CdMusicSettingsApply(ReadText(path), identity.substr(0, kCdIdentityChars), ui);
}

bool CdMusicSettingsSave(std::string_view identity, const UiData& ui) {
  const std::string folder = GetConfigFolder();
  const std::string saved = folder + kCdSettingsSaved;
  // Until a saved file exists the old text comes from the shipped one, so the first save carries
  // its entries over into the config folder.
  const std::string text = CdMusicSettingsText(ReadText(CdMusicSettingsPath()), identity.substr(0, kCdIdentityChars), ui);
  plat::CreateFolderPath(folder);
  if (!plat::WriteFileAtomic(saved, text.data(), text.size())) {
    ConsolePrintf("ERROR: the CD music choices cannot be saved in \"%s\"; the file stays as it was", saved.c_str());
    return false;
  }
  return true;
}
