/*
 * Turns game situations into CD ranges and plays them through g_cdAudio. The cue setters only
 * write to g_music; MusicUpdate reads those cues, Choose weighs them against the current state,
 * and PlaySegment starts the winning range. When a range ends, MusicSegmentEnded puts the state
 * back to idle, so the next update chooses afresh, which is also how a lasting situation repeats
 * its segment. MusicStart must run first, because it fills the segments and takes the state out of
 * kMusicOff, where MusicUpdate does nothing.
 */
#include "game/core/sound/music.h"

#include <algorithm>
#include <cstring>

#include "game/core/sound/cd_audio.h"
#include "game/core/data/db_schema.h"
#include "game/core/sound/music_disc.h"
#include "game/core/data/ui_record.h"

MusicVariables g_music;
int g_musicEnabled = 1;

namespace {

// Null until SetMusicGameQuery is called; CurrentGame then answers kNone and MusicUpdate returns
// at once.
MusicGame (*s_gameQuery)() = nullptr;
MusicGame CurrentGame() { return s_gameQuery ? s_gameQuery() : MusicGame::kNone; }

// Real time in ms at the start of the frame.
std::uint32_t FrameClock() { return g_worldSettings.frameRealTimeMs; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A settings text of the section "music": two times.
template <std::size_t N>
MusicSegment ParseSegment(const char (&text)[N]) {
  // One byte longer than the field, because a text that fills all N characters has no terminator
  // of its own.
  char copy[N + 1];
  const std::size_t length = strnlen(text, N);
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  MusicSegment segment;
  // The answer points just past the first time, so the second call reads on from there: "2 3"
  // gives from track 2, to track 3. With one time only, to becomes 0.
  const char* rest = ParseTmsfTime(copy, &segment.from);
  ParseTmsfTime(rest, &segment.to);
  return segment;
}

void ReadGameDiscSegments() {
  const auto& m = g_worldSettings.music;
  // The table order must match the index MusicSetVehicle computes: type 16 gives 3, the tank.
  g_music.bunker = ParseSegment(m.bunker);
  g_music.vehicle[0] = ParseSegment(m.helicopter);
  g_music.vehicle[1] = ParseSegment(m.jet);
  g_music.vehicle[2] = ParseSegment(m.ptboat);
  g_music.vehicle[3] = ParseSegment(m.tank);
  g_music.vehicle[4] = ParseSegment(m.jeep);
  g_music.vehicle[5] = ParseSegment(m.asv);
  g_music.vehicle[6] = ParseSegment(m.jeep_flag);
  g_music.death[0] = ParseSegment(m.helicopter_death);
  g_music.death[1] = ParseSegment(m.jet_death);
  g_music.death[2] = ParseSegment(m.ptboat_death);
  g_music.death[3] = ParseSegment(m.tank_death);
  g_music.death[4] = ParseSegment(m.jeep_death);
  g_music.death[5] = ParseSegment(m.asv_death);
  g_music.death[6] = ParseSegment(m.jeep_flag_death);
  g_music.flagExposed = ParseSegment(m.flag_exposed);
  g_music.flagReturn = ParseSegment(m.flag_return);
  g_music.sub = ParseSegment(m.sub);
}

// A track of the player's own CD chosen in the options: the whole track, or the
// segment as it was for a negative word.
void OwnDiscTrack(std::int32_t word, MusicSegment* segment) {
  if (word < 0) return;
  const std::uint32_t track = std::uint32_t(word) & 0xFF;
  *segment = {track, (track + 1) & 0xFF};
}

void ReadOwnDiscSegments(const UiData& ui) {
  g_music.bunker = g_music.flagExposed = g_music.flagReturn = g_music.sub = MusicSegment{};
  OwnDiscTrack(ui.cdTrackBunker, &g_music.bunker);
  OwnDiscTrack(ui.cdTrackTank, &g_music.vehicle[3]);
  OwnDiscTrack(ui.cdTrackJeep, &g_music.vehicle[4]);
  OwnDiscTrack(ui.cdTrackJeep, &g_music.vehicle[6]);
  OwnDiscTrack(ui.cdTrackAsv, &g_music.vehicle[5]);
  OwnDiscTrack(ui.cdTrackJet, &g_music.vehicle[1]);
  OwnDiscTrack(ui.cdTrackHeli, &g_music.vehicle[0]);
  OwnDiscTrack(ui.cdTrackPtBoat, &g_music.vehicle[2]);
  // The stings are positions on the game's own CD; on another disc they would play
  // some stretch of an unrelated track, so there are none.
  for (MusicSegment& death : g_music.death) death = MusicSegment{};
}

// The game's music CD is the one whose first 22 track lengths are ours, among discs
// of exactly 23 tracks.
bool IsGameDisc() {
  std::uint32_t table[kGameDiscTrackCount] = {};
  // The count is not capped by the table size, so a disc of 30 tracks answers 30 and is refused.
  if (CdAudioReadTrackTable(g_cdAudio, table, kGameDiscTrackCount) != kGameDiscTrackCount) return false;
  return std::equal(table, table + kGameDiscComparedTracks, GameDiscTrackTable);
}

enum class Played { kEmpty, kStarted, kFailed };

Played PlaySegment(const MusicSegment& segment) {
  if (plat::CdTmsfTrack(segment.from) == 0) return Played::kEmpty;
  if (CdAudioPlay(g_cdAudio, segment.from, segment.to, MusicSegmentEnded, nullptr) == 0) return Played::kStarted;
  CdAudioReadTrackCount(g_cdAudio);
  // A failure at clock 10000 blocks updates until 14000. This matters after a failed start, which
  // leaves the state idle; a failure inside MusicUpdate switches the music off instead.
  g_music.retryTime = FrameClock() + MusicRetryDelay;
  g_music.failed = 1;
  return Played::kFailed;
}

// Plays the segment and, when it starts, enters `state`.
void PlayInto(const MusicSegment& segment, MusicState state) {
  if (PlaySegment(segment) == Played::kStarted) g_music.state = state;
}

void PlayJetSegment() {
  g_music.cueDeath = 0;
  g_music.segmentIndex = kMusicJet;
  PlayInto(g_music.vehicle[kMusicJet], kMusicVehicle);
}

// The most important situation whose state ranks above the current one starts its
// segment; an empty segment or a failed play leaves the state as it was.
void Choose() {
  MusicVariables& m = g_music;
  // The comparison is strict, so a cue raised again while its own segment plays does not start it
  // over.
  if (m.cueFlagReturn && m.state < kMusicFlagReturn) {
    PlayInto(m.flagReturn, kMusicFlagReturn);
  } else if (m.cueSub && m.state < kMusicSub) {
    PlayInto(m.sub, kMusicSub);
  } else if (m.cueFlagExposed && m.state < kMusicFlagExposed) {
    PlayInto(m.flagExposed, kMusicFlagExposed);
  } else if (m.cueDeath && (m.state == kMusicVehicle || m.state == kMusicFlagCarried) && m.vehicleIndex == -1) {
    // Reached only when no vehicle was named since the last reset. segmentIndex still tells which
    // vehicle's segment was started last, so it picks the matching sting. The cue is used up here,
    // or it could fire again later.
    m.cueDeath = 0;
    PlayInto(m.death[m.segmentIndex], kMusicDeath);
  } else if (m.cueFlagCarried && m.state < kMusicFlagCarried) {
    m.segmentIndex = kMusicJeepWithFlag;
    // Drops an older death, which would otherwise set off a sting for the vehicle now starting.
    m.cueDeath = 0;
    PlayInto(m.vehicle[kMusicJeepWithFlag], kMusicFlagCarried);
  } else if (m.vehicleIndex >= 0 && m.state < kMusicVehicle) {
    // Entry 6 belongs to the jeep with a flag and is reached only through its cue, so an index of
    // 6 or more falls back to 0.
    m.segmentIndex = m.vehicleIndex < kMusicJeepWithFlag ? m.vehicleIndex : 0;
    m.cueDeath = 0;
    PlayInto(m.vehicle[m.segmentIndex], kMusicVehicle);
  } else if (m.state < kMusicBunker) {
    PlayInto(m.bunker, kMusicBunker);
  }
}

// A situation that lasts only while its cue does has ended.
bool SituationGone() {
  const MusicVariables& m = g_music;
  // Bunker, death, flag exposed and flag return are not tested: they run to their end or until a
  // higher state takes over.
  return (m.state == kMusicVehicle && m.vehicleIndex == -1) || (m.state == kMusicFlagCarried && !m.cueFlagCarried) ||
         (m.state == kMusicSub && !m.cueSub);
}

}  // namespace

const char* ParseTmsfTime(const char* text, std::uint32_t* out) {
  if (!text) text = "";
  while (IsBlank(*text)) ++text;
  auto field = [&text]() {
    // Eight bits wide, so "300" wraps to 44.
    std::uint8_t value = 0;
    while (*text >= '0' && *text <= '9') value = std::uint8_t(value * 10 + (*text++ - '0'));
    return value;
  };
  std::uint8_t track = field(), minutes = 0, seconds = 0, frames = 0;
  // Each separator counts only after the one before it: "5.10" gives track 5 alone, and the rest
  // is skipped below.
  if (*text == ':') {
    ++text;
    minutes = field();
    if (*text == ':') {
      ++text;
      seconds = field();
      if (*text == '.') {
        ++text;
        frames = field();
      }
    }
  }
  while (*text && !IsBlank(*text)) ++text;
  if (out) *out = plat::CdTmsf(track, minutes, seconds, frames);
  return text;
}

void MusicStart() {
  MusicVariables& m = g_music;
  m.failed = 0;
  if (g_pUiData && g_pUiData->cdOwnDisc != 0) {
    CdAudioOpen(g_cdAudio, -1);
    m.cueFlagReturn = 0;
    m.segmentIndex = 0;
    ReadOwnDiscSegments(*g_pUiData);
  } else {
    bool found = false;
    const int drives = g_cdAudio ? g_cdAudio->driveCount : 0;
    for (int d = 0; d < drives && !found; ++d) found = CdAudioOpen(g_cdAudio, d) == 0 && IsGameDisc();
    // With the drive closed the track count below reads 0, which turns the music off.
    if (!found) CdAudioClose(g_cdAudio);
    ReadGameDiscSegments();
  }
  m.paused = 0;
  // Must be cleared before the first play below, which sets it again on failure.
  m.retryTime = 0;
  if (!g_musicEnabled || CdAudioReadTrackCount(g_cdAudio) == 0) {
    m.state = kMusicOff;
    return;
  }
  m.state = kMusicIdle;
  m.vehicleIndex = -1;
  m.cueFlagCarried = 0;
  m.cueSub = 0;
  if (CurrentGame() == MusicGame::kJetOnly) {
    PlayJetSegment();
  } else {
    PlayInto(m.bunker, kMusicBunker);
  }
}

void SetMusicGameQuery(MusicGame (*query)()) { s_gameQuery = query; }

void MusicUpdate() {
  MusicVariables& m = g_music;
  if (CurrentGame() == MusicGame::kNone || m.state == kMusicOff || FrameClock() < m.retryTime || m.paused) return;

  if (CurrentGame() == MusicGame::kJetOnly) {
    // The state falls below kMusicVehicle when the segment ends, so this test makes it loop.
    if (m.state < kMusicVehicle) PlayJetSegment();
    if (m.failed) m.state = kMusicOff;
    return;
  }

  // Forgets a failure from start-up, so that the check at the end sees only this update's plays.
  m.failed = 0;
  // Must come before the test for an ended situation: the death sting needs the state still at
  // vehicle or flag carried, and idle would lose it.
  Choose();
  // A situation that ended interrupts its segment, and the choice runs again at
  // once. The second choice cannot reach such a state again: each needs its cue.
  if (SituationGone()) {
    m.state = kMusicIdle;
    Choose();
  }
  if (m.failed) m.state = kMusicOff;
  // These two cues last for one update, whether used or not; the lasting ones are cleared by
  // MusicResetCues.
  m.cueFlagExposed = 0;
  m.cueFlagReturn = 0;
}

void MusicStop() {
  CdAudioStop(g_cdAudio);
  g_music.state = kMusicOff;
}

void MusicPause() {
  if (g_music.paused) return;
  if (g_musicEnabled) CdAudioPause(g_cdAudio);
  g_music.paused = 1;
}

void MusicResume() {
  if (!g_music.paused) return;
  if (g_musicEnabled) CdAudioResume(g_cdAudio);
  g_music.paused = 0;
}

void MusicSetVehicle(int vehicleType) {
  if (g_music.vehicleIndex == -1) g_music.vehicleIndex = vehicleType - kMusicFirstVehicleType;
}

void MusicResetCues() {
  g_music.vehicleIndex = -1;
  g_music.cueFlagCarried = 0;
  g_music.cueSub = 0;
}

void MusicCueDeath(int) { g_music.cueDeath = 1; }
void MusicCueFlagCarried() { g_music.cueFlagCarried = 1; }
void MusicCueFlagExposed() { g_music.cueFlagExposed = 1; }
void MusicCueFlagReturn() { g_music.cueFlagReturn = 1; }
void MusicCueSub() { g_music.cueSub = 1; }

void MusicRestart(int on) {
  if (g_musicEnabled && on == 0) {
    g_musicEnabled = 0;
    CdAudioStop(g_cdAudio);
    g_music.state = kMusicOff;
  } else if (!g_musicEnabled && on != 0) {
    // Set before MusicStart, which leaves the music off while this is 0.
    g_musicEnabled = on;
    MusicStart();
  }
}

int MusicEnabled() { return g_musicEnabled; }

void MusicBegin() {
  if (g_music.failed) MusicStart();
}

// Answers 0 as well when music is off or the segment never started, so a waiting caller is not
// held up.
int MusicEndReached() { return g_musicEnabled && g_music.state == kMusicFlagReturn ? 1 : 0; }

int MusicSegmentEnded(std::uint32_t, std::uint32_t, void*) {
  g_music.state = kMusicIdle;
  // 0 tells the player not to repeat the range itself; the choice is left to MusicUpdate.
  return 0;
}
