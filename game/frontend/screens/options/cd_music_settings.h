// The tracks of the player's own audio CDs: for each disc, keyed by its media identity,
// the tracks chosen for the six in-game music situations and for the menus, kept in a
// small text file. One entry a line,
//     <identity>|<tank>|<jeep>|<asv>|<jet>|<heli>|<pt boat>|<menus>
// (decimal numbers, -1 none); lines beginning with "/" are comments, empty lines are
// skipped, a line is read up to its line feed and at most 999 characters (the rest of
// a longer line is read as the next line).
//
// The user's "CD.CFG" in the configuration folder holds what was saved; the shipped
// "Data\UIArt\CD.cfg" holds the defaults and is read only while there is no saved file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct UiData;

// The longest identity kept: 49 characters (a buffer of 50 with its terminator).
inline constexpr std::size_t kCdIdentityChars = 49;
inline constexpr std::size_t kCdSettingsLineChars = 999;
inline constexpr const char* kCdSettingsShipped = "Data\\UIArt\\CD.cfg";
inline constexpr const char* kCdSettingsSaved = "CD.CFG";

// The entry of `identity` (matched exactly, case counts) sets the seven track fields
// from its numbers: a field without a number keeps its value, a field that is no number
// reads 0. True when an entry matched; the first one counts.
bool CdMusicSettingsApply(std::string_view text, std::string_view identity, UiData& ui);
// The text to save: the entry of `identity` first (none for an empty identity), then
// every entry line of `old` whose first field differs from it, in order; comments and
// empty lines are dropped. Lines end in "\r\n".
std::string CdMusicSettingsText(std::string_view old, std::string_view identity, const UiData& ui);

// The file the settings are read from: the saved one when it exists, else the shipped
// defaults.
std::string CdMusicSettingsPath();
// Reads the file into the seven fields for `identity`; a missing file changes nothing.
void CdMusicSettingsLoad(std::string_view identity, UiData& ui);
// Rewrites the saved file as a whole (kept entries from the file read, the current
// disc's first). False, with an "ERROR: " line and the old file kept, when it cannot be
// written.
bool CdMusicSettingsSave(std::string_view identity, const UiData& ui);
