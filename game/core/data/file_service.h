// game/core/data: the data area of the engine (the file service, data locations,
// chunk files, checksums, the database and its schema, the preload of shared data).
// It calls the platform, common/ and the other core areas only.
//
// The file service: every data file of the game is read through one object.
//
// It keeps an ordered list of search folders (the local "Data" folder ahead of the
// game CD's "DATA" folder), finds a file by its relative name in the first folder that
// has it, reads it into memory or maps it read-only, shares a loaded file among its
// callers by reference count, creates memory buffers that can later be written to disk
// and tells, for any pointer into a block, the block's names and record.
//
// The object is reference counted with an interface id, as the screen modules reach it
// through the host block and call its operations in this slot order. It is used from the
// window thread only and does no locking.
//
// Names are relative game names ("Maps\Sun.map", "CONFIG\AutoExec.cfg"): '\' or '/'
// between components, case ignored when matched against the folders. A name that
// would leave the search folders (an absolute path, a drive letter, a ".." component)
// is refused with an "ERROR: " console line and kResultAccessDenied.
//
// This header only needs the standard library and common/result.h so that the screen
// modules can include it.
#pragma once

#include <cstdint>

#include "common/result.h"

// A 16-byte interface id, compared field by field.
struct InterfaceId {
  std::uint32_t data1;
  std::uint16_t data2;
  std::uint16_t data3;
  std::uint8_t data4[8];
};

constexpr bool operator==(const InterfaceId& a, const InterfaceId& b) {
  if (a.data1 != b.data1 || a.data2 != b.data2 || a.data3 != b.data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.data4[i] != b.data4[i]) return false;
  return true;
}

// {23B42B70-7649-11D0-9366-0020AFF6A097}
inline constexpr InterfaceId kFileServiceId = {
    0x23B42B70, 0x7649, 0x11D0, {0x93, 0x66, 0x00, 0x20, 0xAF, 0xF6, 0xA0, 0x97}};
// {00000000-0000-0000-C000-000000000046}: the generic unknown-object id, which the
// file service does not answer.
inline constexpr InterfaceId kUnknownId = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Longest path or name, in characters, including the terminating zero.
inline constexpr int kFilePathMax = 260;

// FileRecord.flags, and the mode bits of FileServiceLoad's flags.
enum FileRecordFlags : std::uint32_t {
  kFileFixedDrive = 0x004,  // the file lies on a fixed (local) drive
  kFileCreated = 0x010,     // made by FileServiceCreateBuffer (with kFileRead)
  kFileRead = 0x100,        // read into memory
  kFileMapped = 0x200,      // mapped read-only
  kFileModeMask = 0x0F00,   // load flags: 0x100 read, 0x200 map, else map on a fixed drive
};

// A FileServiceLoad flag beside the mode: an empty file fails with kResultBadFileData
// instead of kResultFail, so that a reader can name it as damaged where a missing file
// is normal.
inline constexpr std::uint32_t kFileEmptyIsDamaged = 0x1000;

// FileServiceAddFolder flags.
enum FileFolderFlags : std::uint32_t {
  kFolderUnsupported = 0x1,  // answered with kResultNotImplemented
  kFolderAtEnd = 0x2,        // append behind the last folder (default: in front)
  kFolderMustExist = 0x8,    // fail when the path is not an existing folder
};

// A loaded or created file, or a search folder (which uses only the path).
struct FileRecord {
  char path[kFilePathMax];        // full path of the file or folder
  std::uint32_t flags;            // FileRecordFlags
  std::uint32_t references;       // owners; 1 when loaded or created
  std::uint32_t size;             // bytes of data
  std::uint16_t nameOffset;       // where the file name starts in path (after the last separator)
  std::uint16_t requestedOffset;  // where the name as requested starts (after folder and current folder)
  std::uint8_t* data;             // the bytes: heap block, mapped view or created buffer
};

// Handle of one search folder, from FileServiceAddFolder.
struct FileFolderNode;
using FolderEntry = FileFolderNode*;

// FileServiceForEachFolder callback: (entry, folder record, its flags, user value).
// A negative answer stops the walk.
using FileFolderCallback = int (*)(FolderEntry entry, FileRecord* folder, std::uint32_t flags, void* user);

class FileService {
 public:
  // 0 and one more reference for kFileServiceId; kResultBadArgument for any other id.
  virtual Result QueryInterface(const InterfaceId& id, void** out) = 0;
  virtual std::uint32_t AddRef() = 0;
  // The new count; at 0 the object and every block it still holds are released.
  virtual std::uint32_t Release() = 0;

  // Adds a search folder (made absolute against the current folder), in front of the
  // list, before `before`, or at the end with kFolderAtEnd.
  virtual Result FileServiceAddFolder(const char* path, FolderEntry before, std::uint32_t flags,
                                      FolderEntry* out) = 0;
  virtual Result FileServiceRemoveFolder(FolderEntry entry) = 0;

  // Loads a file by its relative name: the first search folder holding
  // folder\current folder\name. `flags` & kFileModeMask picks reading or mapping.
  // kResultFail when not found or empty; kResultAccessDenied when the file cannot be
  // opened or mapped, or the name is refused. Outputs are cleared on failure.
  virtual Result FileServiceLoad(const char* name, std::uint32_t flags, void** data, std::uint32_t* size) = 0;
  // Drops one reference of the block holding `pointer` (its start up to one past its
  // end); the last one releases it.
  virtual Result FileServiceFree(const void* pointer) = 0;
  virtual Result FileServiceForEachFolder(FileFolderCallback callback, void* user) = 0;

  // A new uninitialised buffer that FileServiceWrite can later write as `name` below
  // a search folder.
  virtual Result FileServiceCreateBuffer(const char* name, std::uint32_t size, void** data) = 0;
  // Writes the block holding `pointer`, or every created block when it is null, below
  // `folder` (or the first search folder), making the last missing folder level.
  virtual Result FileServiceWrite(FolderEntry folder, const void* pointer, int overwrite) = 0;

  // The current folder sits between a search folder and a requested name. Push saves
  // it and sets `text` (append 0), or appends `text` to it without saving (append 1).
  virtual Result FileServicePushFolder(const char* text, int append) = 0;
  virtual Result FileServicePopFolder() = 0;

  // The block's file name, its name as requested, and its record; null when no block
  // holds the pointer.
  virtual const char* FileServiceNameOf(const void* pointer) = 0;
  virtual const char* FileServiceRequestedNameOf(const void* pointer) = 0;
  virtual FileRecord* FileServiceRecordOf(const void* pointer) = 0;

 protected:
  virtual ~FileService() = default;
};

// A new file service with one reference, or null when out of memory.
FileService* CreateFileService();

// The game's file service, set at start-up and cleared at shutdown.
extern FileService* g_fileService;
