// Process-level services of the platform layer: environment, program folder,
// message boxes, the system's random source and the layer's own log sink.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// Environment variables of this process.
std::optional<std::string> GetEnv(std::string_view name);
void SetEnv(std::string_view name, std::string_view value);
void UnsetEnv(std::string_view name);

// The name of the user running the program: the account's name from the password
// database, else $USER, else empty.
std::string CurrentUserName();

// Folder of the running program (no trailing slash), e.g. ".../build/game".
const std::string& ProgramFolder();

// The user's configuration folder: $TARVEX_HOME, else $XDG_CONFIG_HOME/tarvexii,
// else ~/.config/tarvexii. Not created here.
std::string ConfigFolder();

// The user's folder for what the program writes (screenshots and the like):
// $TARVEX_HOME, else $XDG_DATA_HOME/tarvexii, else ~/.local/share/tarvexii. Not
// created here.
std::string UserDataFolder();

// The user's folder for caches (converted textures): $TARVEX_HOME, else
// $XDG_CACHE_HOME/tarvexii, else ~/.cache/tarvexii. Not created here.
std::string UserCacheFolder();

// True when a real display is there to show windows on (not the offscreen or
// dummy video drivers, and DISPLAY or WAYLAND_DISPLAY set).
bool HasDisplay();

// Message box flags: the few kinds the game asks for.
enum MessageBoxFlags : unsigned {
  kMbOk = 0x0,
  kMbOkCancel = 0x1,
  kMbYesNo = 0x4,
  kMbIconError = 0x10,
  kMbIconQuestion = 0x20,
  kMbIconWarning = 0x30,
  kMbIconInfo = 0x40,
};
enum MessageBoxAnswer : int { kIdOk = 1, kIdCancel = 2, kIdYes = 6, kIdNo = 7 };

// Writes the message to standard error and, where a display exists, shows it in a
// modal box. Without a display the default answer (OK / Yes) is taken.
int MessageBox(std::string_view title, std::string_view text, unsigned flags = kMbOk);

// Fills `out` with bytes from the system's random source. False when none is there.
bool SystemRandomBytes(void* out, std::size_t size);

// The layer reports its own trouble (an unreadable registry file, ...) through one
// sink; the game points it at its console. By default lines go to standard error.
using LogSink = std::function<void(std::string_view line)>;
void SetLogSink(LogSink sink);
void Log(std::string_view line);

// Starts a program detached from this one (the processes started at exit). The
// program and its arguments are passed as they are, never through a shell.
bool StartProcess(const std::string& program, const std::vector<std::string>& args);

}  // namespace plat
