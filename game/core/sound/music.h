// Music by game situation.
//
// During a game the music follows the local player: bunker music while a vehicle is
// chosen, a segment per vehicle kind, a short sting when the vehicle is destroyed, a
// segment while a jeep carries a flag, and segments for a flag being exposed, the
// submarine and a flag coming home. Every piece is a segment: a range of CD positions
// on the game's music CD (the settings' section "music"), or whole tracks of the
// player's own audio CD chosen in the options. Game code raises cues; MusicUpdate,
// run every frame, starts the segment of the most important situation, and a more
// important situation interrupts a less important one. The state's number is its
// priority.
//
// Everything plays through g_cdAudio; without a player, a drive or a matching disc
// the music stays off, silently.
#pragma once

#include <cstdint>

// A range of two TMSF positions. A segment whose from has track 0 is empty: asking for
// it plays nothing.
struct MusicSegment {
  std::uint32_t from = 0;
  std::uint32_t to = 0;
  bool operator==(const MusicSegment&) const = default;
};

enum MusicState : std::uint32_t {
  kMusicOff = 0,          // nothing is managed
  kMusicIdle = 1,         // nothing chosen yet; the next update chooses
  kMusicBunker = 2,
  kMusicVehicle = 3,
  kMusicFlagCarried = 4,
  kMusicDeath = 5,
  kMusicFlagExposed = 6,
  kMusicSub = 7,
  kMusicFlagReturn = 8,
};

// After a failed play at start-up the next try waits this long (ms of the frame clock).
inline constexpr std::uint32_t MusicRetryDelay = 4000;

// Vehicle indexes: the vehicle's object type minus 13 (helicopter, jet, PT boat,
// tank, jeep, ASV), and 6 for the jeep carrying a flag.
inline constexpr int kMusicVehicleCount = 7;
inline constexpr int kMusicJet = 1;
inline constexpr int kMusicJeepWithFlag = 6;
inline constexpr int kMusicFirstVehicleType = 13;

struct MusicVariables {
  MusicState state = kMusicOff;
  MusicSegment bunker;
  MusicSegment vehicle[kMusicVehicleCount];
  MusicSegment death[kMusicVehicleCount];
  MusicSegment flagExposed;
  MusicSegment flagReturn;
  MusicSegment sub;
  int vehicleIndex = -1;  // this tick's vehicle kind, -1 none
  int segmentIndex = 0;   // vehicle-table index of the vehicle segment last started
  std::uint8_t cueDeath = 0;
  std::uint8_t cueFlagCarried = 0;
  std::uint8_t cueFlagExposed = 0;
  std::uint8_t cueFlagReturn = 0;
  std::uint8_t cueSub = 0;
  std::uint8_t failed = 0;     // a play failed since the last MusicStart
  std::uint32_t retryTime = 0; // frame clock before which nothing is tried
  std::uint8_t paused = 0;
};

extern MusicVariables g_music;
// 1 while music is wanted (the "cdaudio" setting); 1 at start.
extern int g_musicEnabled;

// Reads one time "track:minutes:seconds.frames" (blanks and tabs first; a missing
// field is 0; each field 8 bits wide, wrapping) as a TMSF value into `out`, and
// answers the position of the next blank, tab or end of the text.
const char* ParseTmsfTime(const char* text, std::uint32_t* out);

// What the music asks of the game: whether one is in play and whether it is for jets
// only (then only the jet's segment plays). The game session fills the question in at
// start-up; until then there is no game.
enum class MusicGame { kNone, kMixed, kJetOnly };
void SetMusicGameQuery(MusicGame (*query)());

// Sets up the segments, finds the disc and starts the first segment. Called when a
// game starts, by MusicRestart and by MusicBegin.
void MusicStart();
// The state machine; every frame before the screen update.
void MusicUpdate();
// Stops the CD; state Off. When a game ends.
void MusicStop();
void MusicPause();
void MusicResume();
// The first caller in a tick names the vehicle kind (its object type).
void MusicSetVehicle(int vehicleType);
// At the start of each game tick: no vehicle kind, no flag carried, no submarine.
void MusicResetCues();
void MusicCueDeath(int vehicleType);
void MusicCueFlagCarried();
void MusicCueFlagExposed();
void MusicCueFlagReturn();
void MusicCueSub();
// on 0 turns the music off, nonzero turns it on again (and starts it).
void MusicRestart(int on);
int MusicEnabled();
// Sets up again when a play has failed.
void MusicBegin();
// 1 while the flag-return segment plays (the end screen waits for it).
int MusicEndReached();
// The end callback of every segment: the next update chooses again.
int MusicSegmentEnded(std::uint32_t from, std::uint32_t to, void* context);
