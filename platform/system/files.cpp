#include "platform/system/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <ctime>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "common/ascii.h"

namespace plat {
namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Folder listings kept for resolving names: each folder is read once, when a name
// is first resolved in it, and later names in it are matched against the kept
// listing. A name it holds needs no look-up on disk; a name it holds only in another
// case is confirmed with one lstat. A name it does not hold costs one stat of the
// folder: while the folder's modification time is the one the listing was read at,
// nothing was added or removed, and the name is not there. A folder changed within
// the last seconds before its listing was read may change again within the same
// tick of the file system's clock, which its time would not show: such a listing is
// not trusted for misses, and a miss there is looked up on disk and the listing read
// again, as before. Every change the program makes through this file forgets the
// listings of the folders it changed (a new current folder forgets them all).
struct Listing {
  std::unordered_set<std::string> exact;
  std::unordered_map<std::string, std::string> lower;  // lower-case name -> first in byte order
  bool trusted = false;  // complete while the folder keeps this identity and time
  dev_t device = 0;
  ino_t inode = 0;
  struct timespec modified = {};
};

// How long a folder must have stayed unchanged before its listing answers misses.
// A file system that stamps times in whole seconds (or two, as FAT does) may change
// the folder again within the same stamp: two seconds. One with finer stamps takes
// them from the kernel's clock at its last tick, which lags the real time by at
// most a tick (a few milliseconds): a tenth of a second covers it. A time with no
// sub-second part is taken as a whole-second file system's.
constexpr time_t kSettledSeconds = 2;
constexpr long kSettledFineNs = 100'000'000;

bool Settled(const struct timespec& modified, const struct timespec& now) {
  if (modified.tv_nsec == 0) return modified.tv_sec + kSettledSeconds < now.tv_sec;
  const long long ns = (static_cast<long long>(now.tv_sec) - modified.tv_sec) * 1'000'000'000LL +
                       (now.tv_nsec - modified.tv_nsec);
  return ns > kSettledFineNs;
}

bool SameFolder(const Listing& l, const struct stat& st) {
  return st.st_dev == l.device && st.st_ino == l.inode && st.st_mtim.tv_sec == l.modified.tv_sec &&
         st.st_mtim.tv_nsec == l.modified.tv_nsec;
}

std::mutex g_listingMutex;
std::unordered_map<std::string, Listing> g_listings;
// Names resolved through kept listings, up to the end or to a component a settled
// listing does not hold: such a name resolves the same way until a listing it went
// through is read again or forgotten, which empties this memo. Answering from it
// takes the same look-ups on disk as the listings want: none for components found
// as spelt, one lstat for each found in another case, and one stat of the folder
// that lacks a component. Bounded, since the names come from outside.
struct Resolved {
  std::string path;
  std::vector<std::string> confirm;  // components found in another case: still there?
  std::string missFolder;            // the folder that lacks a component, or empty
};
std::unordered_map<std::string, Resolved> g_resolved;
std::uint64_t g_resolvedGeneration = 0;  // counts the emptyings, for a resolution under way
constexpr std::size_t kResolvedMax = 16384;

// Under the lock.
void ForgetResolved() {
  g_resolved.clear();
  ++g_resolvedGeneration;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

// Reads folder's listing into the cache; null when it cannot be read. Under the lock.
const Listing* ReadListing(const std::string& folder) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) {
    if (g_listings.erase(folder)) ForgetResolved();
    return nullptr;
  }
  Listing listing;
  struct stat st;
  if (::fstat(::dirfd(dir), &st) == 0) {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    listing.device = st.st_dev;
    listing.inode = st.st_ino;
    listing.modified = st.st_mtim;
    listing.trusted = Settled(st.st_mtim, now);
  }
  while (dirent* e = ::readdir(dir)) {
    std::string entry(e->d_name);
    if (entry == "." || entry == "..") continue;
    auto [at, added] = listing.lower.try_emplace(Lower(entry), entry);
    if (!added && entry < at->second) at->second = entry;
    listing.exact.insert(std::move(entry));
  }
  ::closedir(dir);
  Listing& kept = g_listings[folder];
  if (!kept.exact.empty() || kept.device != 0) ForgetResolved();  // read again: it may have changed
  return &(kept = std::move(listing));
}

void ForgetListings() {
  std::lock_guard<std::mutex> lock(g_listingMutex);
  g_listings.clear();
  ForgetResolved();
}

// Forgets the listings of the folder holding `path` (a resolved path) and of `path`
// itself when it is a folder.
void ForgetListingOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  std::lock_guard<std::mutex> lock(g_listingMutex);
  g_listings.erase(slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash));
  g_listings.erase(path);
  ForgetResolved();
}

std::string Join(const std::string& folder, std::string_view component) {
  if (folder.empty()) return std::string(component);
  std::string path;
  path.reserve(folder.size() + 1 + component.size());
  if (folder != "/") path += folder;
  path += '/';
  path += component;
  return path;
}

// True when `text` is all decimal digits (at least one).
bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Removes the temporary files "<name>.tmp<pid>_<n>" beside `target` that a process
// which no longer runs left behind (killed between writing and renaming). Files of a
// running process, this one included, may still be in use and are kept.
void RemoveStaleTemporaries(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
  const std::string prefix = (slash == std::string::npos ? target : target.substr(slash + 1)) + ".tmp";
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> stale;
  while (dirent* e = ::readdir(dir)) {
    std::string_view entry(e->d_name);
    if (!entry.starts_with(prefix)) continue;
    std::string_view rest = entry.substr(prefix.size());
    const std::size_t bar = rest.find('_');
    if (bar == std::string_view::npos || !AllDigits(rest.substr(0, bar)) || !AllDigits(rest.substr(bar + 1)) ||
        bar > 9)
      continue;
    const long pid = std::stol(std::string(rest.substr(0, bar)));
    if (pid <= 0 || pid == long(::getpid())) continue;
    if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;  // alive, or not ours to judge
    stale.push_back(Join(folder, entry));
  }
  ::closedir(dir);
  for (const std::string& path : stale) ::unlink(path.c_str());
}

// Resolves a name; `absent` tells whether the resolution itself showed that the name
// is not there (a settled listing of a folder on its way lacks a component), so that
// no look-up on disk is needed to know it.
std::string Resolve(std::string_view name, bool& absent) {
  absent = false;
  std::uint64_t generation;
  {
    std::lock_guard<std::mutex> lock(g_listingMutex);
    if (auto known = g_resolved.find(std::string(name)); known != g_resolved.end()) {
      const Resolved& r = known->second;
      bool same = std::all_of(r.confirm.begin(), r.confirm.end(), [](const std::string& p) { return Exists(p); });
      if (same && !r.missFolder.empty()) {
        const auto kept = g_listings.find(r.missFolder);
        struct stat st;
        same = kept != g_listings.end() && kept->second.trusted && ::stat(r.missFolder.c_str(), &st) == 0 &&
               SameFolder(kept->second, st);
      }
      if (same) {
        absent = !r.missFolder.empty();
        return r.path;
      }
      g_resolved.erase(known);  // something changed: resolved again below
    }
    generation = g_resolvedGeneration;
  }
  bool listed = true;  // every component so far found as spelt in a kept listing
  std::string missFolder;  // where a settled listing lacked a component, all before it listed
  std::vector<std::string> confirm;  // components found in another case, as checked
  std::string path;
  std::size_t i = 0;
  if (!name.empty() && (name[0] == '/' || name[0] == '\\')) {
    path = "/";
    i = 1;
  }
  bool matching = true;  // stops once a component is missing: the rest is new
  while (i <= name.size()) {
    std::size_t end = name.find_first_of("/\\", i);
    if (end == std::string_view::npos) end = name.size();
    std::string_view component = name.substr(i, end - i);
    i = end + 1;
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      listed = false;
      path = Join(path, "..");
      continue;
    }
    std::string exact = Join(path, component);
    if (!matching) {
      path = std::move(exact);
      continue;
    }
    const bool listedBefore = listed;
    listed = false;  // unless the listing holds it as spelt
    std::optional<std::string> found;
    {
      std::lock_guard<std::mutex> lock(g_listingMutex);
      auto kept = g_listings.find(path);
      const Listing* listing = kept != g_listings.end() ? &kept->second : ReadListing(path);
      if (listing) {
        if (listing->exact.count(std::string(component))) {
          path = std::move(exact);
          listed = listedBefore;
          continue;
        }
        auto other = listing->lower.find(Lower(component));
        if (other != listing->lower.end() && Exists(Join(path, other->second))) {
          found = other->second;
          confirm.push_back(Join(path, other->second));
          listed = listedBefore;
        } else if (other == listing->lower.end() && listing->trusted) {
          struct stat st;
          if (::stat(path.empty() ? "." : path.c_str(), &st) == 0 && SameFolder(*listing, st)) {
            matching = false;  // not there: neither is anything below it
            absent = true;
            if (listedBefore && !path.empty()) missFolder = path;
            path = std::move(exact);
            continue;
          }
        }
      }
    }
    if (!found) {
      if (Exists(exact)) {
        // Made since the listing was read (or the folder is not readable).
        path = std::move(exact);
        continue;
      }
      std::lock_guard<std::mutex> lock(g_listingMutex);
      if (const Listing* listing = ReadListing(path)) {
        auto other = listing->lower.find(Lower(component));
        if (other != listing->lower.end()) found = other->second;
      }
    }
    if (found) {
      path = Join(path, *found);
    } else {
      matching = false;  // neither as spelt nor in another case
      absent = true;
      path = std::move(exact);
    }
  }
  if (path.empty()) path.push_back('.');
  if (listed || !missFolder.empty()) {
    std::lock_guard<std::mutex> lock(g_listingMutex);
    if (generation == g_resolvedGeneration) {
      if (g_resolved.size() >= kResolvedMax) g_resolved.clear();
      g_resolved.emplace(std::string(name), Resolved{path, std::move(confirm), listed ? std::string() : missFolder});
    }
  }
  return path;
}

}  // namespace

std::string ResolvePath(std::string_view name) {
  bool absent;
  return Resolve(name, absent);
}

PathInfo Examine(std::string_view name) {
  PathInfo info;
  bool absent;
  info.path = Resolve(name, absent);
  struct stat st;
  if (absent || ::stat(info.path.c_str(), &st) != 0) return info;
  info.kind = S_ISREG(st.st_mode) ? PathKind::kFile : S_ISDIR(st.st_mode) ? PathKind::kFolder : PathKind::kOther;
  if (info.kind == PathKind::kFile) info.size = std::uint64_t(st.st_size);
  return info;
}

bool FileExists(std::string_view name) { return Examine(name).kind == PathKind::kFile; }

bool FolderExists(std::string_view name) { return Examine(name).kind == PathKind::kFolder; }

std::optional<std::uint64_t> FileSize(std::string_view name) {
  const PathInfo info = Examine(name);
  if (info.kind != PathKind::kFile) return std::nullopt;
  return info.size;
}

bool ReadWholeFile(std::string_view name, std::vector<std::uint8_t>& out) {
  out.clear();
  int fd = ::open(ResolvePath(name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  out.resize(std::size_t(st.st_size));
  std::size_t done = 0;
  while (done < out.size()) {
    ssize_t n = ::read(fd, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += std::size_t(n);
  }
  ::close(fd);
  if (done != out.size()) {
    out.clear();
    return false;
  }
  return true;
}

std::unique_ptr<MappedFile> MappedFile::Open(std::string_view name) {
  int fd = ::open(ResolvePath(name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  if (st.st_size == 0) {
    ::close(fd);
    return std::unique_ptr<MappedFile>(new MappedFile(nullptr, 0));
  }
  void* p = ::mmap(nullptr, std::size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (p == MAP_FAILED) return nullptr;
  return std::unique_ptr<MappedFile>(new MappedFile(static_cast<const std::uint8_t*>(p), std::size_t(st.st_size)));
}

MappedFile::~MappedFile() {
  if (data_) ::munmap(const_cast<std::uint8_t*>(data_), size_);
}

bool WriteFileAtomic(std::string_view name, const void* data, std::size_t size) {
  static std::atomic<unsigned> serial{0};
  const std::string target = ResolvePath(name);
  RemoveStaleTemporaries(target);
  const std::string temp = target + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(serial++);
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const auto* p = static_cast<const std::uint8_t*>(data);
  std::size_t done = 0;
  bool ok = true;
  while (done < size) {
    ssize_t n = ::write(fd, p + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += std::size_t(n);
  }
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) ok = false;
  if (!ok) ::unlink(temp.c_str());
  ForgetListingOf(target);
  return ok;
}

bool CreateFolder(std::string_view name) {
  const std::string path = ResolvePath(name);
  ForgetListingOf(path);
  if (::mkdir(path.c_str(), 0755) == 0) return true;
  struct stat st;
  return errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateFolderPath(std::string_view name) {
  const std::string path = ResolvePath(name);
  if (path.empty()) return false;
  // Each parent in turn, from the first component below the root.
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
    if (!CreateFolder(path.substr(0, slash))) return false;
  return CreateFolder(path);
}

bool RenameFile(std::string_view from, std::string_view to) {
  const std::string source = ResolvePath(from), target = ResolvePath(to);
  const bool done = ::rename(source.c_str(), target.c_str()) == 0;
  ForgetListingOf(source);
  ForgetListingOf(target);
  return done;
}

bool DeleteFile(std::string_view name) {
  const std::string path = ResolvePath(name);
  const bool done = ::unlink(path.c_str()) == 0;
  ForgetListingOf(path);
  return done;
}

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  // Iterative matcher with one back-track point for the last '*'.
  std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || AsciiLower(pattern[p]) == AsciiLower(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::vector<std::string> ListFolder(std::string_view folder, std::string_view pattern) {
  std::vector<std::string> names;
  const std::string path = ResolvePath(folder);
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return names;
  while (dirent* e = ::readdir(dir)) {
    std::string entry(e->d_name);
    if (entry == "." || entry == ".." || !WildcardMatch(pattern, entry)) continue;
    struct stat st;
    if (::stat(Join(path, entry).c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(std::move(entry));
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

std::string CurrentFolder() {
  char buf[PATH_MAX];
  return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

bool SetCurrentFolder(std::string_view name) {
  const bool done = ::chdir(ResolvePath(name).c_str()) == 0;
  ForgetListings();  // relative folders now name others
  return done;
}

}  // namespace plat
