// Data locations (the game CD, the configuration folder, CD fallback of data names)
// and the loaders built on the file service's search folders.
#include "game/core/data/data_files.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "common/bytes.h"
#include "game/core/console/console_print.h"
#include "game/core/data/file_service.h"
#include "game/core/data/map_defaults.h"
#include "platform/system/files.h"
#include "platform/system/system.h"

namespace {

// The program file the game CD is known by.
constexpr const char* kCdProgramName = "TARVEXII.EXE";
constexpr std::uint32_t kMapChunkId = 0x0050414D;  // "MAP\0"
constexpr std::uint8_t kMapOffsetsStored = 0x04;   // header byte 48: the offsets are valid

// Changed only in FindGameCd, together with g_cdRoot, so a nonzero letter means that the root is
// set.
char g_cdDriveLetter = 0;
std::string g_cdRoot;        // with a trailing '/', empty without a CD
std::string g_configFolder;  // the user's "CONFIG" folder; empty: the relative "DATA\CONFIG\"
std::string g_installedConfigFolder;  // the program's "DATA\CONFIG\"; empty: the relative one
// Backs the pointer ResolveDataPath returns for a CD path; the next name it redirects replaces the
// text.
std::string g_resolvedPath;
std::string g_mapPath;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// An absolute host path with its folders' case as on disk, "." and ".." taken out,
// without a trailing '/'.
std::string AbsoluteHostPath(const std::string& path) {
  const std::string full =
      plat::ResolvePath((!path.empty() && IsSeparator(path[0])) ? path : plat::CurrentFolder() + "/" + path);
  std::string result;
  std::size_t i = 0;
  // The bound includes full.size() so that an empty tail after a final '/' is taken as one more
  // empty part and skipped; i then passes the size and the loop ends.
  while (i <= full.size()) {
    std::size_t end = full.find('/', i);
    if (end == std::string::npos) end = full.size();
    const std::string_view part(full.data() + i, end - i);
    i = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // Drops the last part kept so far: "/a/b/../c" becomes "/a/c". At the root there is nothing
      // to drop, and the path stays there.
      const std::size_t slash = result.rfind('/');
      result.erase(slash == std::string::npos ? 0 : slash);
      continue;
    }
    result += '/';
    result += part;
  }
  return result.empty() ? "/" : result;
}

// True when the host path lies on the game CD (inside its root folder).
bool IsOnCd(const std::string& path) {
  if (g_cdRoot.empty() || path.empty()) return false;
  // The added '/' makes the comparison end at a whole folder name: with the root "/cd/", the path
  // "/cd" matches and "/cdx" does not.
  const std::string full = AbsoluteHostPath(path) + "/";
  return full.compare(0, g_cdRoot.size(), g_cdRoot) == 0;
}

void UpperCase(char* text) {
  // Changes ASCII letters only, whatever the locale.
  for (; *text; ++text)
    if (*text >= 'a' && *text <= 'z') *text = char(*text - 'a' + 'A');
}

struct OpenRequest {
  const char* name;
  const char* mode;
  std::FILE* stream;
};

int OpenInFolder(FolderEntry, FileRecord* folder, std::uint32_t, void* user) {
  auto* request = static_cast<OpenRequest*>(user);
  // This callback returns 0 even after a success, so it can be called for further folders. The
  // test keeps the first file opened; without it a later folder would replace the stream and leak
  // it.
  if (request->stream) return 0;
  const std::string path = std::string(folder->path) + "\\" + request->name;
  // A path that is too long rules out this folder only; a shorter folder path may still fit.
  if (path.size() >= std::size_t(kFilePathMax)) return 0;
  request->stream = std::fopen(plat::ResolvePath(path).c_str(), request->mode);
  return 0;
}

}  // namespace

char FindGameCd() {
  // The old CD is forgotten first, so each failure below leaves the game without one.
  g_cdDriveLetter = 0;
  g_cdRoot.clear();
  const auto folder = plat::GetEnv("TARVEX_CD");
  if (!folder || folder->empty()) return 0;
  const std::string root = AbsoluteHostPath(*folder);
  if (!plat::FolderExists(root) || !plat::FileExists(root + "/" + kCdProgramName)) return 0;
  g_cdDriveLetter = kGameCdDriveLetter;
  // IsOnCd and ResolveDataPath need exactly one '/' at the end, and the root folder "/" already is
  // one.
  g_cdRoot = root == "/" ? root : root + "/";
  return g_cdDriveLetter;
}

char CdDriveLetter() { return g_cdDriveLetter; }

const char* CdRootPath() { return g_cdDriveLetter ? g_cdRoot.c_str() : nullptr; }

void InitConfigFolder() {
  g_configFolder.clear();
  g_installedConfigFolder.clear();
  const std::string user = plat::UserDataFolder();
  if (!user.empty()) g_configFolder = user + "/CONFIG/";
  const std::string& program = plat::ProgramFolder();
  // IsOnCd compares with g_cdRoot, so FindGameCd has to run first; otherwise a program folder on
  // the CD would be taken for an installed one.
  if (!program.empty() && !IsOnCd(program)) g_installedConfigFolder = program + "/DATA\\CONFIG\\";
}

const char* GetConfigFolder() { return g_configFolder.empty() ? "DATA\\CONFIG\\" : g_configFolder.c_str(); }

std::string GetInstalledConfigFolder() {
  return g_installedConfigFolder.empty() ? std::string("DATA\\CONFIG\\") : g_installedConfigFolder;
}

// Looks in the user's folder, then the installed one, then on the CD. When none has the file, the
// path in the user's folder comes back, so a result does not prove that the file exists.
std::string FindConfigFile(const char* name) {
  const std::string own = std::string(GetConfigFolder()) + name;
  if (plat::FileExists(own)) return own;
  const std::string installed =
      (g_installedConfigFolder.empty() ? std::string("DATA\\CONFIG\\") : g_installedConfigFolder) + name;
  if (plat::FileExists(installed)) return installed;
  // ResolveDataPath hands back the same name when it cannot redirect it, and does not check the CD
  // path it builds, so the file is tested here.
  const char* onCd = ResolveDataPath(installed.c_str());
  if (onCd && plat::FileExists(onCd)) return onCd;
  return own;
}

const char* ResolveDataPath(const char* name) {
  if (!name) return nullptr;
  // Without a CD there is nowhere to redirect to, and when the game runs from the CD, relative
  // names already lead there.
  if (!g_cdDriveLetter || IsOnCd(plat::CurrentFolder())) return name;
  // A file on disk wins over its copy on the CD.
  if (plat::FileExists(name)) return name;
  std::string rest(name);
  if (rest.size() >= 2 && rest[1] == ':') rest.erase(0, 2);  // a drive of its own is dropped
  if (!rest.empty() && IsSeparator(rest[0])) {
    // A host path: only what lies in the program folder has a place on the CD.
    const std::string program = plat::ProgramFolder() + "/";
    const std::string full = AbsoluteHostPath(rest) + "/";
    if (full.compare(0, program.size(), program) != 0) return name;
    rest = AbsoluteHostPath(rest).substr(program.size());
  }
  // A name that climbs out of its folders has no place on the CD either.
  if (!DataNameIsSafe(rest.c_str())) return name;
  // With the root "/cd/", the name "D:Maps\a.map" becomes "/cd/Maps\a.map".
  g_resolvedPath = g_cdRoot + rest;
  return g_resolvedPath.c_str();
}

namespace {

int AddFolderName(FolderEntry, FileRecord* folder, std::uint32_t, void* user) {
  auto* names = static_cast<std::string*>(user);
  if (!names->empty()) *names += ", ";
  *names += std::string("\"") + folder->path + "\"";
  return 0;
}

struct FindRequest {
  const char* name;
  bool found;
};

int FindInFolder(FolderEntry, FileRecord* folder, std::uint32_t, void* user) {
  auto* request = static_cast<FindRequest*>(user);
  if (plat::FileExists(std::string(folder->path) + "/" + request->name)) {
    // The flag carries the answer back to InSearchFolders, which does not look at the walk's own
    // result.
    request->found = true;
    return -1;
  }
  return 0;
}

}  // namespace

std::string SearchFolderNames() {
  std::string names;
  if (g_fileService) g_fileService->FileServiceForEachFolder(AddFolderName, &names);
  return names.empty() ? std::string("no search folder") : names;
}

bool InSearchFolders(const char* name) {
  if (!name || !g_fileService || !DataNameIsSafe(name)) return false;
  FindRequest request{name, false};
  g_fileService->FileServiceForEachFolder(FindInFolder, &request);
  return request.found;
}

void ReportMissingDataFile(const char* what, const char* name, const char* then) {
  char line[1024];
  std::snprintf(line, sizeof line, "ERROR: Can't find %s \"%s\" in the folders searched (%s)%s%s.",
                what, name ? name : "", SearchFolderNames().c_str(), then ? "; " : "", then ? then : "");
  // Passed as an argument, because a percent sign in a file or folder name would be read as a
  // format.
  ConsolePrintf("%s", line);
  // The console cuts its line at 254 characters; standard error gets up to 1023, so a long folder
  // list can still be read there.
  std::fprintf(stderr, "%s\n", line);
  std::fflush(stderr);
}

std::FILE* OpenInSearchFolders(const char* name, const char* mode) {
  if (!name || !mode || !g_fileService) return nullptr;
  if (!DataNameIsSafe(name)) {
    ConsolePrintf("ERROR: Refused file name \"%s\": it leaves the data folders.\n", name);
    return nullptr;
  }
  // Starts with a null stream, which OpenInFolder reads as nothing opened yet and which is the
  // result when no folder has the file.
  OpenRequest request{name, mode, nullptr};
  g_fileService->FileServiceForEachFolder(OpenInFolder, &request);
  return request.stream;
}

// Returns a malloc block that the caller releases with FreeMapFile, or null after any failure. The
// stream stays open, but its position has moved.
std::uint8_t* MapHeaderRead(std::FILE* stream, const char* name) {
  if (!stream) return nullptr;
  if (!name) name = "";
  if (std::fseek(stream, 0, SEEK_END) != 0) return nullptr;
  const long length = std::ftell(stream);
  if (length < 0 || std::fseek(stream, 0, SEEK_SET) != 0) return nullptr;

  // Chunk headers are read one 8-byte group after another until the "MAP" one.
  long start = 0;
  std::uint32_t size = 0;
  for (;;) {
    // Taken before the group is read: the header's size includes these 8 bytes, and the whole
    // header is read again from here.
    start = std::ftell(stream);
    if (start < 0) return nullptr;
    std::uint8_t group[8];
    if (std::fread(group, 1, sizeof group, stream) != sizeof group) return nullptr;
    const std::uint32_t id = LoadU32(group);
    if (id == 0) return nullptr;
    if (id == kMapChunkId) {
      size = LoadU32(group + 4);
      break;
    }
  }
  // The header must hold the fields its readers use, and lie inside the file.
  if (size < kMapHeaderMinSize || std::uint64_t(size) > std::uint64_t(length - start)) return nullptr;

  auto* header = static_cast<std::uint8_t*>(std::malloc(size));
  if (!header) return nullptr;
  if (std::fseek(stream, start, SEEK_SET) != 0 || std::fread(header, 1, size, stream) != size) {
    std::free(header);
    return nullptr;
  }
  // Without the flag the four words do not count as offsets, so they are zeroed before the steps
  // below use the header.
  if (!(header[kMapHeaderFlags] & kMapOffsetsStored)) {
    for (std::size_t offset : {std::size_t(12), std::size_t(16), std::size_t(20), std::size_t(136)})
      StoreU32(header + offset, 0);
  }
  MapApplyDefaults(header, size);

  std::uint32_t nameOffset = LoadU32(header + kMapHeaderNameField);
  if (nameOffset == 0) {
    const std::size_t nameLength = std::strlen(name);
    // No stored name: the caller's name is put right behind the header. For a size of 1000 and the
    // name "arena", the block takes 1006 bytes and the name offset is 1000. The size word is not
    // raised here, so a copy of only that many bytes would lose the name.
    auto* grown = static_cast<std::uint8_t*>(std::malloc(std::size_t(size) + nameLength + 1));
    if (!grown) {
      std::free(header);
      return nullptr;
    }
    std::memcpy(grown, header, size);
    std::memcpy(grown + size, name, nameLength + 1);
    std::free(header);
    header = grown;
    nameOffset = size;
    // An offset from the block's start, not a pointer, so it stays right wherever the block lies.
    StoreU32(header + kMapHeaderNameField, nameOffset);
  } else if (nameOffset < 8 || nameOffset >= size || !std::memchr(header + nameOffset, 0, size - nameOffset)) {
    std::free(header);  // a stored name outside the header, or without its end
    return nullptr;
  }
  // Both branches above leave a name with its closing zero inside the block, which UpperCase needs
  // in order to stop.
  UpperCase(reinterpret_cast<char*>(header + nameOffset));
  return header;
}

std::uint8_t* LoadMapFile(const char* name, char letter) {
  if (!name) return nullptr;
  g_mapPath = std::string("Maps\\") + name + ".map";
  if (g_mapPath.size() >= std::size_t(kFilePathMax)) return nullptr;
  // The letter replaces the last character of the extension: 'x' turns "Maps\arena.map" into
  // "Maps\arena.max", while 'p' leaves the name as it is.
  if (letter != 'p') g_mapPath.back() = letter;
  std::FILE* stream = OpenInSearchFolders(g_mapPath.c_str(), "rb");
  if (!stream) return nullptr;
  // The bare name goes along, without folder or extension, for a header that stores none.
  std::uint8_t* header = MapHeaderRead(stream, name);
  std::fclose(stream);
  return header;
}

// Matches the malloc in MapHeaderRead; null is allowed.
void FreeMapFile(std::uint8_t* block) { std::free(block); }

std::uint32_t MapHeaderSize(const std::uint8_t* block) { return block ? LoadU32(block + kMapHeaderSizeField) : 0; }

const char* MapHeaderName(const std::uint8_t* block) {
  // Relies on the name offset that MapHeaderRead has checked or filled in, and points into the
  // block, so it ends with FreeMapFile.
  return block ? reinterpret_cast<const char*>(block + LoadU32(block + kMapHeaderNameField)) : nullptr;
}
