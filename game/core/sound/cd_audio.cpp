#include "game/core/sound/cd_audio.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/display/window.h"

CdAudioPlayer* g_cdAudio = nullptr;

namespace {

constexpr const char* kClassName = "CDAudioClass";
constexpr const char* kWindowTitle = "CD";
// Drives are named by letters from D on, as CD drives usually are.
constexpr char kFirstDriveLetter = 'D';
constexpr int kDriveLetterCount = 'Z' - kFirstDriveLetter + 1;

// The window class of the notification window (the layer's windows have no classes,
// so the player keeps its own). There is one per program: a second registration
// fails until the first owner unregisters it.
const char* s_registeredClass = nullptr;

bool RegisterPlayerClass() {
  if (s_registeredClass) return false;
  s_registeredClass = kClassName;
  return true;
}

void UnregisterPlayerClass() { s_registeredClass = nullptr; }

bool IsOpen(const CdAudioPlayer* player) { return player && player->deviceId != 0; }

// Every command's result is the player's last error.
std::uint32_t Note(CdAudioPlayer* player, std::uint32_t result) {
  player->lastError = result;
  return result;
}

// The range's end position, or none (the end of the disc) when its track lies above
// the disc.
std::optional<std::uint32_t> EndPosition(const CdAudioPlayer* player, std::uint32_t to) {
  if (std::int32_t(plat::CdTmsfTrack(to)) > player->trackCount) return std::nullopt;
  return to;
}

// Stops the open device (waiting) and closes it.
void CloseDevice(CdAudioPlayer* player) {
  player->device->Stop();
  player->paused = 0;
  // Whatever the device still holds is posted under this device's id, so that a
  // range that ended just before is never taken for one of the next device.
  player->device->Poll();
  player->device->Close();
  player->deviceId = 0;
  player->openDrive = -1;
  player->trackCount = 0;
}

// Once per pass of the message pump: the device's queued notices become messages to
// the notification window.
void PollDevice(void* context) {
  auto* player = static_cast<CdAudioPlayer*>(context);
  if (player->device) player->device->Poll();
}

plat::LResult CdAudioWndProc(plat::Window* window, std::uint32_t message, plat::WParam wParam,
                             plat::LParam lParam) {
  if (message == plat::kMsgCreate) {
    plat::WindowSetUserData(window, reinterpret_cast<void*>(lParam));
    return 0;
  }
  if (message != plat::kMsgMciNotify) return plat::DefaultWindowProc(window, message, wParam, lParam);
  auto* player = static_cast<CdAudioPlayer*>(plat::WindowUserData(window));
  // Only a range that played to its end counts; a notice of a device closed since
  // then belongs to nobody.
  if (!player || wParam != plat::kCdNoticeSuccessful || std::uint32_t(lParam) != player->deviceId) return 0;
  if (CdAudioEndCallback callback = player->endCallback) {
    void* context = player->callbackContext;
    const std::uint32_t from = player->from, to = player->to;
    if (callback(from, to, context) == 1) {
      CdAudioPlay(player, from, to, callback, context);
    } else {
      player->endCallback = nullptr;
    }
  }
  return 0;
}

}  // namespace

CdAudioPlayer* CdAudioInit(plat::Window* parent, plat::SoundDevice* sound, plat::CdAudio::Clock clock) {
  auto* player = new CdAudioPlayer;
  player->device = std::make_unique<plat::CdAudio>(sound, std::move(clock));

  if (!RegisterPlayerClass()) return player;
  player->classRegistered = 1;

  plat::WindowDesc desc;
  desc.title = kWindowTitle;
  desc.width = 1;  // never shown; the layer wants a size
  desc.height = 1;
  desc.flags = plat::kWindowHidden;
  desc.proc = CdAudioWndProc;
  desc.createParam = player;
  desc.owner = parent;
  player->window = plat::WindowCreate(desc);
  if (!player->window) return player;
  player->ready = 1;

  // Notices go to the window as messages, checked once per pump pass.
  const std::uint32_t* id = &player->deviceId;
  plat::Window* target = player->window;
  player->device->SetNoticeHandler([target, id](std::uint32_t notice) {
    plat::PostWindowMessage(target, plat::kMsgMciNotify, notice, plat::LParam(*id));
  });
  plat::AddPumpHook(PollDevice, player);

  const std::size_t drives = plat::CdDriveFolders().size();
  const int count = int(std::min<std::size_t>(drives, kDriveLetterCount));
  for (int i = 0; i < count; ++i) player->driveLetters[i] = char(kFirstDriveLetter + i);
  player->driveCount = std::int8_t(count);
  return player;
}

void CdAudioDestroy(CdAudioPlayer* player) {
  if (!player) return;
  if (IsOpen(player)) CloseDevice(player);
  plat::RemovePumpHook(PollDevice, player);
  player->device->SetNoticeHandler({});
  if (player->window) plat::WindowDestroy(player->window);
  player->window = nullptr;
  if (player->classRegistered) UnregisterPlayerClass();
  if (g_cdAudio == player) g_cdAudio = nullptr;
  delete player;
}

std::uint32_t CdAudioOpen(CdAudioPlayer* player, int index) {
  if (!player) return plat::kCdErrorNoDevice;
  if (IsOpen(player) && index == player->openDrive) return 0;
  if (index == -1) {
    for (int i = 0; i < player->driveCount; ++i)
      if (CdAudioOpen(player, i) == 0 && player->trackCount > 0) return std::uint32_t(i);
    return CdAudioOpen(player, 0);
  }
  if (index < 0 || index >= player->driveCount) return Note(player, plat::kCdErrorNoDevice);
  if (IsOpen(player)) CloseDevice(player);

  const int drive = player->driveLetters[index] - kFirstDriveLetter;
  if (const std::uint32_t e = player->device->Open(drive)) return Note(player, e);
  static std::uint32_t s_nextDeviceId = 0;
  if (++s_nextDeviceId == 0) ++s_nextDeviceId;  // 0 means none
  player->deviceId = s_nextDeviceId;
  player->openDrive = std::int8_t(index);
  player->device->SetTimeFormat(plat::CdTimeFormat::kTmsf);

  plat::CdMode mode;
  if (const std::uint32_t e = player->device->StatusMode(&mode)) return Note(player, e);
  std::uint32_t tracks = 0;
  player->trackCount = player->device->StatusTrackCount(&tracks) == 0 ? std::int32_t(tracks) : 0;
  return Note(player, 0);
}

void CdAudioClose(CdAudioPlayer* player) {
  if (IsOpen(player)) CloseDevice(player);
}

std::int32_t CdAudioReadTrackCount(CdAudioPlayer* player) {
  if (!player) return 0;
  std::uint32_t tracks = 0;
  const std::uint32_t e = IsOpen(player) ? player->device->StatusTrackCount(&tracks) : plat::kCdErrorNotReady;
  player->trackCount = Note(player, e) == 0 ? std::int32_t(tracks) : 0;
  return player->trackCount;
}

std::int32_t CdAudioReadTrackTable(CdAudioPlayer* player, std::uint32_t* table, std::int32_t capacity) {
  const std::int32_t count = CdAudioReadTrackCount(player);
  if (!table) return count;
  for (std::int32_t track = 1; track <= count && track <= capacity; ++track) {
    std::uint32_t length = 0;
    if (Note(player, player->device->StatusTrackLength(std::uint32_t(track), &length)) != 0) length = 0;
    table[track - 1] = length;
  }
  return count;
}

std::uint32_t CdAudioPlay(CdAudioPlayer* player, std::uint32_t from, std::uint32_t to, CdAudioEndCallback callback,
                          void* context) {
  if (!player) return plat::kCdErrorNotReady;
  player->paused = 0;
  if (!IsOpen(player)) return Note(player, plat::kCdErrorNotReady);
  if (std::int32_t(plat::CdTmsfTrack(from)) > player->trackCount) return plat::kCdErrorOutOfRange;
  const std::uint32_t e = Note(player, player->device->Play(from, EndPosition(player, to), true));
  if (e == 0) {
    player->endCallback = callback;
    player->callbackContext = context;
    player->from = from;
    player->to = to;
  }
  player->paused = 0;
  return e;
}

std::uint32_t CdAudioStop(CdAudioPlayer* player) {
  if (!IsOpen(player)) return 0;
  const std::uint32_t e = Note(player, player->device->Stop());
  player->paused = 0;
  return e;
}

std::uint32_t CdAudioPause(CdAudioPlayer* player) {
  if (!IsOpen(player) || player->paused || player->trackCount <= 0) return 0;
  // While paused no end is reported: the callback waits aside.
  player->savedCallback = player->endCallback;
  player->endCallback = nullptr;
  if (const std::uint32_t e = Note(player, player->device->Pause())) {
    player->endCallback = player->savedCallback;
    player->savedCallback = nullptr;
    return e;
  }
  player->paused = 1;
  return 0;
}

std::uint32_t CdAudioResume(CdAudioPlayer* player) {
  if (!player) return 0;
  if (!player->paused) {
    player->lastError = 0;
    return 0;
  }
  if (player->savedCallback && IsOpen(player)) {
    player->endCallback = player->savedCallback;
    // No start: the range goes on from where it paused.
    Note(player, player->device->Play(std::nullopt, EndPosition(player, player->to), true));
  }
  player->savedCallback = nullptr;
  player->paused = 0;
  return player->lastError;
}

std::uint32_t CdAudioMediaIdentity(CdAudioPlayer* player, char* buffer, std::uint32_t* length) {
  if (!player) return plat::kCdErrorNotReady;
  if (!buffer || !length || *length == 0) return Note(player, plat::kCdErrorOutOfRange);
  std::string identity;
  const std::uint32_t e = IsOpen(player) ? player->device->MediaIdentity(&identity) : plat::kCdErrorNotReady;
  if (Note(player, e) != 0) return e;
  const std::size_t n = std::min<std::size_t>(identity.size(), *length - 1);
  std::memcpy(buffer, identity.data(), n);
  buffer[n] = '\0';
  *length = std::uint32_t(n);
  return 0;
}

int CdAudioLoopForever(std::uint32_t, std::uint32_t, void*) { return 1; }
