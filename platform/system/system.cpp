/*
 * Thin services over POSIX and SDL: environment, user folders, message boxes, random bytes,
 * logging and program starts. The folder functions and HasDisplay ask the environment on every
 * call, so a SetEnv shows at once, whereas ProgramFolder works out its answer once. Log lines go
 * through one process-wide sink that SetLogSink replaces.
 */
#include "platform/system/system.h"

#include <SDL.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

extern char** environ;

namespace plat {

std::optional<std::string> GetEnv(std::string_view name) {
  const char* v = std::getenv(std::string(name).c_str());
  // Unset gives nullopt, set but empty gives an empty string; the folder functions treat both
  // alike.
  if (!v) return std::nullopt;
  return std::string(v);
}

void SetEnv(std::string_view name, std::string_view value) {
  ::setenv(std::string(name).c_str(), std::string(value).c_str(), 1);
}

void UnsetEnv(std::string_view name) { ::unsetenv(std::string(name).c_str()); }

std::string CurrentUserName() {
  struct passwd entry {};
  struct passwd* found = nullptr;
  std::vector<char> buffer(4096);
  // A user without an entry gives 0 with found null, so both are tested. The name points into
  // buffer and is copied into the result before that goes away.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name &&
      found->pw_name[0])
    return found->pw_name;
  if (auto user = GetEnv("USER")) return *user;
  return {};
}

const std::string& ProgramFolder() {
  static const std::string folder = [] {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::filesystem::current_path().string();
    return exe.parent_path().string();
  }();
  return folder;
}

// An empty variable counts as unset. TARVEX_HOME is used without a subfolder, so configuration,
// data and cache then share one folder; the last resort is relative to the working directory.
std::string ConfigFolder() {
  if (auto home = GetEnv("TARVEX_HOME"); home && !home->empty()) return *home;
  if (auto xdg = GetEnv("XDG_CONFIG_HOME"); xdg && !xdg->empty()) return *xdg + "/tarvexii";
  if (auto home = GetEnv("HOME"); home && !home->empty()) return *home + "/.config/tarvexii";
  return ".tarvexii";
}

std::string UserDataFolder() {
  if (auto home = GetEnv("TARVEX_HOME"); home && !home->empty()) return *home;
  if (auto xdg = GetEnv("XDG_DATA_HOME"); xdg && !xdg->empty()) return *xdg + "/tarvexii";
  if (auto home = GetEnv("HOME"); home && !home->empty()) return *home + "/.local/share/tarvexii";
  return ".tarvexii";
}

std::string UserCacheFolder() {
  if (auto home = GetEnv("TARVEX_HOME"); home && !home->empty()) return *home;
  if (auto xdg = GetEnv("XDG_CACHE_HOME"); xdg && !xdg->empty()) return *xdg + "/tarvexii";
  if (auto home = GetEnv("HOME"); home && !home->empty()) return *home + "/.cache/tarvexii";
  return ".tarvexii";
}

bool HasDisplay() {
  auto driver = GetEnv("SDL_VIDEODRIVER");
  if (driver && (*driver == "offscreen" || *driver == "dummy")) return false;
  return GetEnv("DISPLAY").has_value() || GetEnv("WAYLAND_DISPLAY").has_value();
}

int MessageBox(std::string_view title, std::string_view text, unsigned flags) {
  std::fprintf(stderr, "%.*s: %.*s\n", int(title.size()), title.data(), int(text.size()), text.data());
  // The low four bits choose the buttons and the next four the icon: 0x34 gives 4, Yes and No, and
  // 0x30, a warning.
  const bool yesNo = (flags & 0xF) == kMbYesNo;
  const bool okCancel = (flags & 0xF) == kMbOkCancel;
  const int defaultAnswer = yesNo ? kIdYes : kIdOk;
  if (!HasDisplay()) return defaultAnswer;

  SDL_MessageBoxButtonData buttons[2];
  int count = 1;
  if (yesNo) {
    buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kIdYes, "Yes"};
    buttons[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kIdNo, "No"};
    count = 2;
  } else if (okCancel) {
    buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kIdOk, "OK"};
    buttons[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kIdCancel, "Cancel"};
    count = 2;
  } else {
    buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kIdOk, "OK"};
  }
  Uint32 kind = SDL_MESSAGEBOX_INFORMATION;
  if ((flags & 0xF0) == kMbIconError) kind = SDL_MESSAGEBOX_ERROR;
  if ((flags & 0xF0) == kMbIconWarning) kind = SDL_MESSAGEBOX_WARNING;
  std::string t(title), m(text);
  SDL_MessageBoxData data{kind, nullptr, t.c_str(), m.c_str(), count, buttons, nullptr};
  int answer = defaultAnswer;
  if (SDL_ShowMessageBox(&data, &answer) != 0) return defaultAnswer;
  // SDL reports -1 when the box is closed without a button, which counts as the refusing answer
  // where there is one.
  if (answer < 0) answer = okCancel ? kIdCancel : (yesNo ? kIdNo : kIdOk);
  return answer;
}

bool SystemRandomBytes(void* out, std::size_t size) {
  auto* p = static_cast<unsigned char*>(out);
  while (size > 0) {
    // May deliver fewer bytes than asked, so the loop moves on by what came; a signal's
    // interruption just repeats the call.
    ssize_t n = ::getrandom(p, size, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    size -= std::size_t(n);
  }
  return true;
}

namespace {
LogSink& Sink() {
  static LogSink sink;
  return sink;
}
}  // namespace

void SetLogSink(LogSink sink) { Sink() = std::move(sink); }

void Log(std::string_view line) {
  // An empty sink tests false and falls back to standard error.
  if (Sink()) {
    Sink()(line);
  } else {
    std::fprintf(stderr, "%.*s\n", int(line.size()), line.data());
  }
}

bool StartProcess(const std::string& program, const std::vector<std::string>& args) {
  // The pointers borrow from program and args, which outlive the call, and the list must end in a
  // null. A true result says nothing about how the program ended, as it is not waited for.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  return posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) == 0;
}

}  // namespace plat
