// The lobby plug-in's exports. The lobby client calls them to show the game offer in
// its window, to pass on offers changed elsewhere and, just before it launches the
// game, to prepare the launch: the plug-in never calls the game, it hands the settings
// over through two registry values and the console script "Lobby.cfg".
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "lobbylink/lobby_exports.h"
#include "lobbylink/lobbylink_state.h"
#include "lobbylink/offer_window.h"
#include "lobbylink/settings_dialog.h"
#include "platform/system/files.h"
#include "platform/system/module.h"
#include "platform/system/registry.h"

#define LOBBY_EXPORT extern "C" __attribute__((visibility("default")))

namespace lobby {

OfferWindow* g_offerWindow = nullptr;

namespace {

// Where the library lies (its resources are there), found at its first use.
ModuleInstance& Instance() {
  static ModuleInstance instance = [] {
    const std::string path = plat::ModulePathOfAddress(reinterpret_cast<const void*>(&Instance));
    const std::size_t slash = path.find_last_of('/');
    return ModuleInstance{slash == std::string::npos ? std::string(".") : path.substr(0, slash)};
  }();
  return instance;
}

// The library's entry point keeps the module's place as it loads.
__attribute__((constructor)) void AttachModule() { Instance(); }

// The key the game reads its settings from, with the plug-in's major version.
constexpr int kMajorVersion = 1;

std::string ProgramKeyName() {
  char key[64];
  std::snprintf(key, sizeof key, "Software\\Quendral\\TarvexII\\%d.0", kMajorVersion);
  return key;
}

}  // namespace

void CopyText(char* out, int size, const char* text) {
  if (!out || size <= 0) return;
  const std::size_t n = text ? std::min(std::strlen(text), std::size_t(size - 1)) : 0;
  if (n) std::memcpy(out, text, n);
  out[n] = '\0';
}

void SetModuleFolder(const std::string& folder) { Instance().folder = folder; }

}  // namespace lobby

using lobby::CopyText;
using lobby::Instance;
using lobby::g_offerWindow;
using lobby::OfferSettings;

LOBBY_EXPORT int MPOpenOffer(plat::Window* parent, const char* gameFolder, OfferSettings* offer, int* offerSize,
                             char* errorText, int errorTextSize) {
  if (g_offerWindow) return 0;  // already open: nothing changes
  if (!gameFolder || !*gameFolder) {
    // No folder is no installation: never a folder of the developers' machine.
    if (offer) *offer = lobby::DefaultOffer();
    if (offerSize) *offerSize = lobby::kOfferSize;
    CopyText(errorText, errorTextSize, lobby::kNoFolderText);
    return 1;
  }
  std::unique_ptr<lobby::OfferWindow> window =
      lobby::OfferWindow::OfferWindowInit(parent, lobby::Instance(), gameFolder);
  if (offer) *offer = window->offer();
  if (offerSize) *offerSize = lobby::kOfferSize;
  if (window->window()) {
    g_offerWindow = window.release();
    return 0;
  }
  window->GetOfferError(errorText, errorTextSize);
  return 1;
}

LOBBY_EXPORT int MPCloseOffer() {
  delete g_offerWindow;
  g_offerWindow = nullptr;
  return 0;
}

LOBBY_EXPORT int MPOnOfferChanged(void*, const OfferSettings* offer, int size) {
  if (size != lobby::kOfferSize || !offer || !g_offerWindow) return 1;
  // Another player's bytes: shown only when every field is one the window knows.
  const OfferSettings changed = lobby::OfferFromBytes(reinterpret_cast<const std::uint8_t*>(offer));
  if (!lobby::OfferIsSound(changed)) return 1;
  g_offerWindow->SetOffer(changed);
  return 0;
}

LOBBY_EXPORT int MPModifyOffer(void*, OfferSettings* offer) {
  if (!g_offerWindow) return 0;
  // The settings dialog edits a working copy; only its OK hands it to the caller.
  if (lobby::RunSettingsDialog(*g_offerWindow) == 0 && offer) *offer = g_offerWindow->offer();
  return 0;
}

LOBBY_EXPORT int MPPrelaunchOffer(void*, const char* gameFolder, const char* text, char* textOut, void*,
                                  const OfferSettings* offer) {
  // 1. The text, bounded: the caller's buffer holds 259 characters and the zero.
  CopyText(textOut, lobby::kPrelaunchTextMax + 1, text);
  if (!offer || !gameFolder || !*gameFolder) return 1;
  const OfferSettings launch = lobby::OfferFromBytes(reinterpret_cast<const std::uint8_t*>(offer));
  // 2. The map name ends up in a console script: a plain base name or nothing is written.
  if (!lobby::PlainMapName(launch.mapName, lobby::kMapNameSize)) return 1;
  // 3. The registry values; a launch the game would not know about is no launch.
  const bool choosing = launch.gameType == lobby::kGameTeam && !lobby::AutoAssign(launch);
  const std::uint32_t team = choosing ? std::uint32_t(lobby::g_lobbyTeamChoice) : 0;
  auto key = plat::RegistryKey::Open(lobby::ProgramKeyName(), plat::RegAccess::Full);
  if (!key || !key->SetDword("Lobby", 1) || !key->SetDword("LobbyTeam", team)) return 1;
  // 4.-5. The launch script with its terminator, written whole.
  const std::string path = std::string(gameFolder) + "\\data\\config\\Lobby.cfg";
  const std::string script = lobby::LaunchScript(launch);
  return plat::WriteFileAtomic(plat::ResolvePath(path), script.c_str(), script.size() + 1) ? 0 : 1;
}

// The game needs no negotiation between players: one body for both exports.
static int NoNegotiation() { return 0; }
LOBBY_EXPORT int MPNegotiationRequired() { return NoNegotiation(); }
LOBBY_EXPORT int MPShutdownNegotiation() { return NoNegotiation(); }
