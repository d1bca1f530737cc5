#include "platform/system/module.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/bytes.h"
#include "platform/system/files.h"

namespace plat {
namespace {

thread_local std::string t_lastError;

bool EndsWithDll(std::string_view name) {
  if (name.size() < 4) return false;
  std::string_view ext = name.substr(name.size() - 4);
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
  return ext[0] == '.' && lower(ext[1]) == 'd' && lower(ext[2]) == 'l' && lower(ext[3]) == 'l';
}

// The machine the program runs on, as an ELF header names it.
constexpr std::uint16_t kThisMachine =
#if defined(__x86_64__)
    EM_X86_64;
#elif defined(__aarch64__)
    EM_AARCH64;
#elif defined(__riscv)
    EM_RISCV;
#else
#error "name this machine's ELF machine number"
#endif

static_assert(sizeof(void*) == 8, "modules are checked as 64-bit ELF files");

// True when [offset, offset + size) lies inside a file of `fileSize` bytes.
bool Inside(std::uint64_t offset, std::uint64_t size, std::uint64_t fileSize) {
  return offset <= fileSize && size <= fileSize - offset;
}

// Checks that the file is a whole 64-bit little-endian ELF shared object for this
// machine: its header, its program headers and every loadable segment lie inside the
// file. The system loader maps the file and touches those pages; a file cut short
// would fault inside it instead of failing. "" when sound, else why not.
std::string CheckModuleFile(const std::string& path) {
  auto file = MappedFile::Open(path);
  if (!file) return "cannot open " + path;
  const std::uint64_t size = file->size();
  ByteReader r(file->data(), file->size());
  const std::uint8_t magic[4] = {r.U8(), r.U8(), r.U8(), r.U8()};
  if (!r.ok() || magic[0] != 0x7F || magic[1] != 'E' || magic[2] != 'L' || magic[3] != 'F')
    return path + " is not an ELF file";
  const std::uint8_t elfClass = r.U8(), dataOrder = r.U8();
  if (elfClass != ELFCLASS64 || dataOrder != ELFDATA2LSB) return path + " is not a 64-bit little-endian ELF file";
  r.Seek(16);
  const std::uint16_t type = r.U16(), machine = r.U16();
  r.U32();  // version
  r.U64();  // entry
  const std::uint64_t phoff = r.U64();
  r.U64();  // section headers
  r.U32();  // flags
  const std::uint16_t ehsize = r.U16(), phentsize = r.U16(), phnum = r.U16();
  if (!r.ok() || ehsize < 64) return path + " is cut short inside its ELF header";
  if (type != ET_DYN) return path + " is not a shared object";
  if (machine != kThisMachine) return path + " is built for another machine";
  if (phnum == 0 || phentsize < 56) return path + " has no program headers";
  if (!Inside(phoff, std::uint64_t(phnum) * phentsize, size)) return path + " is cut short inside its program headers";
  int loadable = 0;
  for (std::uint16_t i = 0; i < phnum; ++i) {
    r.Seek(std::size_t(phoff + std::uint64_t(i) * phentsize));
    const std::uint32_t segmentType = r.U32();
    r.U32();  // flags
    const std::uint64_t offset = r.U64();
    r.U64();  // virtual address
    r.U64();  // physical address
    const std::uint64_t fileSize = r.U64();
    if (!r.ok()) return path + " is cut short inside its program headers";
    if (segmentType != PT_LOAD) continue;
    ++loadable;
    if (!Inside(offset, fileSize, size)) return path + " is cut short: a loadable segment ends past the file's end";
  }
  if (loadable == 0) return path + " has no loadable segment";
  return {};
}

// A file whose layout is sound can still hold garbage where the loader reads its
// dynamic tables, relocations and start-up code, and the loader then faults inside the
// program. So the load is tried first in a short-lived child process: "" when the child
// loaded it or could not say (the in-process load then answers), else why not.
std::string TryLoadInChild(const std::string& path) {
  constexpr int kLoaded = 0, kRefused = 3;
  const pid_t child = ::fork();
  if (child < 0) return {};
  if (child == 0) {
    // Whatever the loader or a sanitizer would print about the fault is not ours to show.
    const int quiet = ::open("/dev/null", O_WRONLY);
    if (quiet >= 0) {
      ::dup2(quiet, 1);
      ::dup2(quiet, 2);
    }
    ::_exit(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL) ? kLoaded : kRefused);
  }
  // A child that hangs (a lock another thread held at the fork) cannot judge the file.
  constexpr int kWaitMs = 20000, kStepMs = 2;
  int status = 0;
  for (int waited = 0;; waited += kStepMs) {
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (done < 0) return {};
    if (waited >= kWaitMs) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return {};
    }
    const timespec step{0, kStepMs * 1000000L};
    ::nanosleep(&step, nullptr);
  }
  if (WIFEXITED(status) && (WEXITSTATUS(status) == kLoaded || WEXITSTATUS(status) == kRefused)) return {};
  if (WIFSIGNALED(status))
    return path + " is damaged: loading it faults (signal " + std::to_string(WTERMSIG(status)) + ")";
  return path + " is damaged: loading it fails (status " + std::to_string(WEXITSTATUS(status)) + ")";
}

}  // namespace

std::string ModuleFileName(std::string_view name) {
  std::string game(name);
  if (EndsWithDll(game)) game.replace(game.size() - 4, 4, ".so");
  std::string path = ResolvePath(game);
  // dlopen searches the library paths for a name without a slash: keep it local.
  if (path.find('/') == std::string::npos) path = "./" + path;
  return path;
}

Module* ModuleLoad(std::string_view name) {
  if (name.empty()) {
    t_lastError = "no module name";
    return nullptr;
  }
  std::string path = ModuleFileName(name);
  if (std::string why = CheckModuleFile(path); !why.empty()) {
    t_lastError = why;
    return nullptr;
  }
  if (std::string why = TryLoadInChild(path); !why.empty()) {
    t_lastError = why;
    return nullptr;
  }
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = ::dlerror();
    t_lastError = why ? why : ("cannot load " + path);
    return nullptr;
  }
  t_lastError.clear();
  return static_cast<Module*>(handle);
}

void* ModuleSymbol(Module* module, const char* name) {
  if (!module || !name) return nullptr;
  ::dlerror();
  return ::dlsym(module, name);
}

void ModuleFree(Module* module) {
  if (module && module != ProgramModule()) ::dlclose(module);
}

std::string ModulePathOfAddress(const void* address) {
  Dl_info info{};
  if (!address || dladdr(address, &info) == 0 || !info.dli_fname) return {};
  return info.dli_fname;
}

Module* ProgramModule() {
  static void* self = ::dlopen(nullptr, RTLD_NOW);
  return static_cast<Module*>(self);
}

std::string ModuleLastError() { return t_lastError; }

}  // namespace plat
