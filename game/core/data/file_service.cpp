// The file service: search folders, loaded and created blocks, the folder stack.
#include "game/core/data/file_service.h"

#include <cstring>
#include <list>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/console/console_print.h"
#include "game/core/data/data_files.h"
#include "platform/system/files.h"

FileService* g_fileService = nullptr;

// A search folder: a node of the folder list; FolderEntry handles point at these.
struct FileFolderNode {
  FileFolderNode* next = nullptr;
  FileFolderNode* prev = nullptr;
  FileRecord record{};
};

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Copies a path into a record's path field; false when it does not fit.
bool SetRecordPath(FileRecord& record, std::string_view path) {
  if (path.size() >= sizeof record.path) return false;
  std::memcpy(record.path, path.data(), path.size());
  record.path[path.size()] = 0;
  return true;
}

std::uint16_t NameOffsetOf(std::string_view path) {
  std::size_t i = path.size();
  while (i > 0 && !IsSeparator(path[i - 1])) --i;
  return std::uint16_t(i);
}

void RemoveTrailingSeparator(std::string& path) {
  if (path.size() > 1 && IsSeparator(path.back())) path.pop_back();
}

// Joins a part to a path: one separator between them, none doubled. Returns the
// index where the part starts in the result.
std::size_t JoinPath(std::string& path, std::string_view part) {
  RemoveTrailingSeparator(path);
  if (!part.empty() && part.size() > 1 && IsSeparator(part.back())) part.remove_suffix(1);
  if (part.empty()) return path.size();
  if (!IsSeparator(part.front()) && !path.empty() && !(path.size() == 1 && IsSeparator(path[0]))) path += '/';
  const std::size_t start = path.size() + (IsSeparator(part.front()) ? 1 : 0);
  path += part;
  return start;
}

// A host folder path made absolute: relative paths are taken from the current folder.
std::string AbsolutePath(std::string_view path) {
  std::string result;
  if (path.empty() || !IsSeparator(path.front())) result = plat::CurrentFolder();
  JoinPath(result, path);
  RemoveTrailingSeparator(result);
  return result;
}

// Names come from scripts, the database and the network: one that would leave the
// search folders is refused, and said so.
bool CheckName(const char* name) {
  if (DataNameIsSafe(name)) return true;
  ConsolePrintf("ERROR: Refused file name \"%s\": it leaves the data folders.\n", name);
  return false;
}

// A loaded or created block. Its bytes are held by exactly one of the three owners.
struct Block {
  FileRecord record{};
  std::vector<std::uint8_t> readData;         // read into memory
  std::unique_ptr<plat::MappedFile> mapping;  // mapped read-only
  std::unique_ptr<std::uint8_t[]> created;    // made by FileServiceCreateBuffer
};

class FileServiceImpl final : public FileService {
 public:
  FileServiceImpl() = default;
  ~FileServiceImpl() override {
    while (folders_) {
      FileFolderNode* next = folders_->next;
      delete folders_;
      folders_ = next;
    }
  }

  Result QueryInterface(const InterfaceId& id, void** out) override {
    if (!out) return kResultBadArgument;
    if (!(id == kFileServiceId)) {
      *out = nullptr;
      return kResultBadArgument;
    }
    *out = static_cast<FileService*>(this);
    AddRef();
    return kResultOk;
  }

  std::uint32_t AddRef() override { return ++references_; }

  std::uint32_t Release() override {
    if (--references_ != 0) return references_;
    delete this;
    return 0;
  }

  Result FileServiceAddFolder(const char* path, FolderEntry before, std::uint32_t flags, FolderEntry* out) override {
    if (out) *out = nullptr;
    if (flags & kFolderUnsupported) return kResultNotImplemented;
    if (!path) return kResultBadArgument;
    if (before && !IsFolderEntry(before)) return kResultBadArgument;
    const std::string absolute = AbsolutePath(path);
    if ((flags & kFolderMustExist) && !plat::FolderExists(absolute)) return kResultFail;
    auto* node = new (std::nothrow) FileFolderNode;
    if (!node) return kResultOutOfMemory;
    if (!SetRecordPath(node->record, absolute)) {
      delete node;
      return kResultFail;
    }
    if (before) {
      InsertBefore(node, before);
    } else if (flags & kFolderAtEnd) {
      InsertBefore(node, nullptr);
    } else {
      InsertBefore(node, folders_);
    }
    if (out) *out = node;
    return kResultOk;
  }

  Result FileServiceRemoveFolder(FolderEntry entry) override {
    if (!entry || !IsFolderEntry(entry)) return kResultBadArgument;
    if (entry->prev) entry->prev->next = entry->next;
    else folders_ = entry->next;
    if (entry->next) entry->next->prev = entry->prev;
    delete entry;
    return kResultOk;
  }

  Result FileServiceLoad(const char* name, std::uint32_t flags, void** data, std::uint32_t* size) override {
    if (!data) return kResultBadArgument;
    *data = nullptr;
    if (size) *size = 0;
    if (!name) return kResultBadArgument;
    if (!CheckName(name) || !CheckName(current_.c_str())) return kResultAccessDenied;

    // A file already loaded under this name from the place this request would read
    // it from is shared.
    if (Block* shared = FindShared(name)) {
      ++shared->record.references;
      *data = shared->record.data;
      if (size) *size = shared->record.size;
      return kResultOk;
    }

    // The first search folder that holds a file or folder of this name answers (one
    // look-up per folder); a folder there, or anything but a regular file, is refused.
    std::string path;
    std::size_t requested = 0;
    plat::PathInfo info;
    for (FileFolderNode* folder = folders_; folder && info.kind == plat::PathKind::kNone; folder = folder->next) {
      requested = CandidatePath(folder->record.path, name, path);
      if (path.size() >= kFilePathMax) continue;
      info = plat::Examine(path);
      if (info.kind == plat::PathKind::kOther) info.kind = plat::PathKind::kNone;
    }
    if (info.kind == plat::PathKind::kNone) return kResultFail;

    std::uint32_t mode = flags & kFileModeMask;
    // Host folders are local disks, so files are mapped unless reading is asked for.
    if (mode != kFileRead && mode != kFileMapped) mode = kFileMapped;

    if (info.kind != plat::PathKind::kFile) return kResultAccessDenied;
    const Result empty = (flags & kFileEmptyIsDamaged) ? kResultBadFileData : kResultFail;
    if (info.size == 0) return empty;
    if (info.size > 0xFFFFFFFFu) return kResultFail;

    Block block;
    try {
      if (mode == kFileMapped) {
        block.mapping = plat::MappedFile::Open(info.path);
        if (!block.mapping) return kResultAccessDenied;
        if (block.mapping->size() == 0) return empty;
        block.record.data = const_cast<std::uint8_t*>(block.mapping->data());
        block.record.size = std::uint32_t(block.mapping->size());
      } else {
        if (!plat::ReadWholeFile(info.path, block.readData)) return kResultAccessDenied;
        if (block.readData.empty()) return empty;
        block.record.data = block.readData.data();
        block.record.size = std::uint32_t(block.readData.size());
      }
      SetRecordPath(block.record, path);
      block.record.flags = mode | kFileFixedDrive;
      block.record.references = 1;
      block.record.nameOffset = NameOffsetOf(path);
      block.record.requestedOffset = std::uint16_t(requested);
      files_.push_back(std::move(block));
    } catch (const std::bad_alloc&) {
      return kResultFail;
    }
    *data = files_.back().record.data;
    if (size) *size = files_.back().record.size;
    return kResultOk;
  }

  Result FileServiceFree(const void* pointer) override {
    auto it = FindBlock(pointer);
    if (it == files_.end()) return kResultFail;
    if (it->record.references > 1) {
      --it->record.references;
      return kResultOk;
    }
    files_.erase(it);
    return kResultOk;
  }

  Result FileServiceForEachFolder(FileFolderCallback callback, void* user) override {
    if (!callback) return kResultBadArgument;
    for (FileFolderNode* folder = folders_; folder;) {
      FileFolderNode* next = folder->next;  // the callback may remove its folder
      if (callback(folder, &folder->record, folder->record.flags, user) < 0) return kResultFail;
      folder = next;
    }
    return kResultOk;
  }

  Result FileServiceCreateBuffer(const char* name, std::uint32_t size, void** data) override {
    if (!data) return kResultBadArgument;
    *data = nullptr;
    if (!name) return kResultBadArgument;
    if (!CheckName(name)) return kResultAccessDenied;
    Block block;
    std::string path;
    if (folders_) {
      path = folders_->record.path;
      const std::size_t requested = JoinPath(path, name);
      block.record.nameOffset = NameOffsetOf(path);
      block.record.requestedOffset = std::uint16_t(requested);
    } else {
      path = name;
    }
    if (!SetRecordPath(block.record, path)) return kResultFail;
    try {
      block.created.reset(new (std::nothrow) std::uint8_t[size ? size : 1]);
      if (!block.created) return kResultFail;
      block.record.data = block.created.get();
      block.record.size = size;
      block.record.flags = kFileCreated | kFileRead;
      block.record.references = 1;
      files_.push_front(std::move(block));
    } catch (const std::bad_alloc&) {
      return kResultFail;
    }
    *data = files_.front().record.data;
    return kResultOk;
  }

  Result FileServiceWrite(FolderEntry folder, const void* pointer, int overwrite) override {
    if (folder && !IsFolderEntry(folder)) return kResultBadArgument;
    std::string base;
    if (folder) base = folder->record.path;
    else if (folders_) base = folders_->record.path;
    if (pointer) {
      auto it = FindBlock(pointer);
      if (it == files_.end()) return kResultFail;
      return WriteRecord(base, it->record, overwrite);
    }
    for (Block& block : files_) {
      if (!(block.record.flags & kFileCreated)) continue;
      if (Failed(WriteRecord(base, block.record, overwrite))) return kResultFail;
    }
    return kResultOk;
  }

  Result FileServicePushFolder(const char* text, int append) override {
    if (append) {
      if (text) {
        if (current_.size() + std::strlen(text) >= kFilePathMax) return kResultFail;
        current_ += text;
      }
      return kResultOk;
    }
    if (text && std::strlen(text) >= kFilePathMax) return kResultFail;
    stack_.push_back(current_.empty() ? std::nullopt : std::optional<std::string>(current_));
    current_ = text ? text : "";
    return kResultOk;
  }

  Result FileServicePopFolder() override {
    if (stack_.empty()) return kResultFail;
    current_ = stack_.back().value_or(std::string());
    stack_.pop_back();
    return kResultOk;
  }

  const char* FileServiceNameOf(const void* pointer) override {
    auto it = FindBlock(pointer);
    return it == files_.end() ? nullptr : it->record.path + it->record.nameOffset;
  }

  const char* FileServiceRequestedNameOf(const void* pointer) override {
    auto it = FindBlock(pointer);
    return it == files_.end() ? nullptr : it->record.path + it->record.requestedOffset;
  }

  FileRecord* FileServiceRecordOf(const void* pointer) override {
    auto it = FindBlock(pointer);
    return it == files_.end() ? nullptr : &it->record;
  }

 private:
  bool IsFolderEntry(FolderEntry entry) const {
    for (FileFolderNode* f = folders_; f; f = f->next)
      if (f == entry) return true;
    return false;
  }

  // Links `node` in front of `before`, or at the end when `before` is null.
  void InsertBefore(FileFolderNode* node, FileFolderNode* before) {
    if (before) {
      node->next = before;
      node->prev = before->prev;
      if (before->prev) before->prev->next = node;
      else folders_ = node;
      before->prev = node;
      return;
    }
    FileFolderNode* last = folders_;
    while (last && last->next) last = last->next;
    node->prev = last;
    node->next = nullptr;
    if (last) last->next = node;
    else folders_ = node;
  }

  // Builds folder\current folder\name into `path`; returns where the name starts.
  std::size_t CandidatePath(const char* folder, const char* name, std::string& path) const {
    path = folder;
    JoinPath(path, current_);
    const std::size_t requested = JoinPath(path, name);
    RemoveTrailingSeparator(path);
    return requested;
  }

  // A block to share for a request: its file name equals the name exactly (so a
  // name with a folder in it never shares), and it was read from where this request
  // would read, so that the same file name in another folder is not mistaken for it.
  Block* FindShared(const char* name) {
    std::string candidate;
    for (Block& block : files_) {
      if (std::strcmp(block.record.path + block.record.nameOffset, name) != 0) continue;
      if (!folders_ && std::strcmp(block.record.path, name) == 0) return &block;
      for (FileFolderNode* folder = folders_; folder; folder = folder->next) {
        CandidatePath(folder->record.path, name, candidate);
        if (candidate == block.record.path) return &block;
      }
    }
    return nullptr;
  }

  // The block a pointer lies in. A pointer inside a block, or at its start, wins
  // over one just past the end of another block, so that freeing a block that
  // happens to follow another in memory never releases the one in front.
  std::list<Block>::iterator FindBlock(const void* pointer) {
    if (!pointer) return files_.end();
    const auto p = reinterpret_cast<std::uintptr_t>(pointer);
    for (auto it = files_.begin(); it != files_.end(); ++it) {
      const auto start = reinterpret_cast<std::uintptr_t>(it->record.data);
      if (p == start || (p > start && p - start < it->record.size)) return it;
    }
    for (auto it = files_.begin(); it != files_.end(); ++it) {
      const auto start = reinterpret_cast<std::uintptr_t>(it->record.data);
      if (p > start && p - start == it->record.size) return it;
    }
    return files_.end();
  }

  Result WriteRecord(const std::string& base, const FileRecord& record, int overwrite) {
    std::string target = base;
    JoinPath(target, record.path + record.requestedOffset);
    RemoveTrailingSeparator(target);
    if (target.size() >= kFilePathMax) return kResultFail;
    // The folder the file goes into: made when missing, one level only.
    const std::size_t slash = target.find_last_of("\\/");
    if (slash != std::string::npos && slash >= 1) {
      const std::string folder = target.substr(0, slash);
      if (plat::FileExists(folder)) return kResultFail;
      if (!plat::FolderExists(folder) && !plat::CreateFolder(folder)) return kResultFail;
    }
    if (plat::FolderExists(target)) return kResultFail;
    if (!overwrite && plat::FileExists(target)) return kResultFail;
    return plat::WriteFileAtomic(target, record.data, record.size) ? kResultOk : kResultFail;
  }

  std::uint32_t references_ = 1;
  FileFolderNode* folders_ = nullptr;
  std::list<Block> files_;
  std::vector<std::optional<std::string>> stack_;
  std::string current_;
};

}  // namespace

bool DataNameIsSafe(const char* name) {
  if (!name) return false;
  const std::string_view text(name);
  if (!text.empty() && IsSeparator(text.front())) return false;  // absolute
  if (text.size() >= 2 && text[1] == ':') return false;           // drive letter
  std::size_t i = 0;
  while (i <= text.size()) {
    std::size_t end = text.find_first_of("\\/", i);
    if (end == std::string_view::npos) end = text.size();
    if (text.substr(i, end - i) == "..") return false;
    i = end + 1;
  }
  return true;
}

FileService* CreateFileService() { return new (std::nothrow) FileServiceImpl; }
