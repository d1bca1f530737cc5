// Virtual CDs for the CD player and music tests: disc folders written into a
// temporary folder, and a CD player over them whose silent play runs on a clock the
// test moves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/core/sound/cd_audio.h"
#include "platform/media/cd_audio.h"
#include "platform/media/sound.h"
#include "platform/media/wave_file.h"
#include "platform/display/window.h"
#include "tests/support/temp_folder.h"

namespace cdtest {

// 750 Hz, 8-bit mono: ten sample frames per CD frame, so lengths are exact and tiny.
inline constexpr std::uint32_t kRate = 750;

inline std::uint32_t MsfFrames(std::uint32_t msf) {
  return ((msf & 0xFF) * 60 + ((msf >> 8) & 0xFF)) * 75 + ((msf >> 16) & 0xFF);
}

// Writes a disc of tracks of the given lengths (MSF packing) into root/folder.
inline void WriteDisc(const testsupport::TempFolder& root, const std::string& folder,
                      const std::vector<std::uint32_t>& msfLengths, const std::string& identity = "TESTDISC") {
  for (std::size_t t = 0; t < msfLengths.size(); ++t) {
    const std::vector<std::uint8_t> pcm(std::size_t(MsfFrames(msfLengths[t])) * (kRate / 75), std::uint8_t(128 + t));
    const auto file = plat::BuildWave(plat::SoundFormat{kRate, 1, 8}, pcm);
    root.Write(folder + "/" + plat::CdTrackFileName(int(t + 1)),
               std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
  }
  root.Write(folder + "/" + plat::kCdManifestName, plat::BuildDiscManifest({identity, int(msfLengths.size())}));
}

// `count` tracks of `seconds` each.
inline std::vector<std::uint32_t> Tracks(int count, std::uint32_t seconds) {
  return std::vector<std::uint32_t>(std::size_t(count), plat::CdMsf(0, seconds, 0));
}

// A player over the given drive folders, playing silently on `clock`.
struct PlayerFixture {
  explicit PlayerFixture(std::vector<std::string> drives) {
    plat::SetCdDriveFolders(std::move(drives));
    player = CdAudioInit(nullptr, nullptr, [this] { return now; });
  }
  ~PlayerFixture() {
    CdAudioDestroy(player);
    plat::ResetCdDriveFolders();
  }
  PlayerFixture(const PlayerFixture&) = delete;
  PlayerFixture& operator=(const PlayerFixture&) = delete;

  // Moves the clock on and pumps the messages, as a frame of the program does.
  void Advance(std::uint32_t ms) {
    now += ms;
    plat::PumpWindowMessages();
  }
  // Where the device plays now (TMSF).
  std::uint32_t Position() {
    std::uint32_t p = 0;
    player->device->StatusPosition(&p);
    return p;
  }
  plat::CdMode Mode() {
    plat::CdMode mode{};
    player->device->StatusMode(&mode);
    return mode;
  }

  std::uint32_t now = 100000;
  CdAudioPlayer* player = nullptr;
};

}  // namespace cdtest
