// Where the game's data lives, and the loaders built on the file service.
//
// The game runs from its program folder, whose "Data" folder is the first search
// folder. The game CD is a host folder named by TARVEX_CD that holds "TARVEXII.EXE";
// its "DATA" folder is the second search folder. Without it there is no CD, as on a
// machine with no game disc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// The letter the game CD stands under once found (the CD itself is the folder that
// CdRootPath gives).
inline constexpr char kGameCdDriveLetter = 'D';

// Looks for the game CD; its letter, or 0 when there is none. Sets CdDriveLetter and
// CdRootPath.
char FindGameCd();
char CdDriveLetter();
// The CD's root folder followed by a separator, or null without a CD.
const char* CdRootPath();

// Sets the folder of the writable configuration files: the user's data folder's
// "CONFIG" (made on the first write), and the installed one the program brings: the
// program folder followed by "DATA\CONFIG\", or the relative one when the program runs
// from the CD.
void InitConfigFolder();
// The user's configuration folder, followed by a separator; the relative
// "DATA\CONFIG\" when none was set. Never null.
const char* GetConfigFolder();
// Where the configuration file `name` is read from: the user's configuration folder,
// else the program's, else the CD's; the user's path when none holds it.
std::string FindConfigFile(const char* name);
// The program's own configuration folder (the installed files), followed by a
// separator; the relative "DATA\CONFIG\" when none was set.
std::string GetInstalledConfigFolder();

// The name itself when it opens as named, when there is no CD or when the program
// runs from it; otherwise the same path on the CD (in a static buffer that the next
// call overwrites). Null for null.
const char* ResolveDataPath(const char* name);

// The search folders as one text for messages: "\"/game/Data\", \"/cd/DATA\"".
std::string SearchFolderNames();
// True when a regular file `name` lies below one of the search folders.
bool InSearchFolders(const char* name);
// Prints (on the console and on standard error) that the data file `name` is
// missing, naming every folder searched; `what` says what the file is ("the
// settings database"), `then` (or null) what the game does without it.
void ReportMissingDataFile(const char* what, const char* name, const char* then);

// A C stream opened on folder\name in the first search folder where it opens, or null.
std::FILE* OpenInSearchFolders(const char* name, const char* mode);

// The header ("MAP" chunk) of the map file "Maps\<name>.map", with the last letter of
// the extension replaced by `letter` unless it is 'p'. A heap block: the header's
// bytes, and behind them the map's name when the header stores none. The word at
// offset 12 holds the offset of the (upper-cased) name in the block. Null on any
// failure. Freed with FreeMapFile.
std::uint8_t* LoadMapFile(const char* name, char letter);
void FreeMapFile(std::uint8_t* block);
// The map header read from an open map stream (the work of LoadMapFile once the file
// is open); `name` is stored when the header has none.
std::uint8_t* MapHeaderRead(std::FILE* stream, const char* name);
// Size of a block from LoadMapFile (the header, without an appended name).
std::uint32_t MapHeaderSize(const std::uint8_t* block);
// The map's name in a block from LoadMapFile.
const char* MapHeaderName(const std::uint8_t* block);

// Byte offsets in the map header that LoadMapFile relies on.
inline constexpr std::size_t kMapHeaderSizeField = 4;
inline constexpr std::size_t kMapHeaderNameField = 12;
inline constexpr std::size_t kMapHeaderFlags = 48;
inline constexpr std::size_t kMapHeaderMinSize = 140;

// True when a relative data name stays inside the folder it is put behind: no
// absolute path, no drive letter and no ".." component.
bool DataNameIsSafe(const char* name);
