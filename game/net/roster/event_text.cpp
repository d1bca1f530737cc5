/*
 * Turns a game event into one line of chat text. EventAnnounce picks a text variant, fills as many
 * colour arguments as the text uses and calls EventTextExpand. That takes a snapshot of names,
 * teams and vehicles with EventColoursOf, lets EventTextBuild replace the @ tokens, and announces
 * the result. The building step reads only the snapshot and hands sounds to a callback, so it
 * needs no running game. Colour 16 stands for an unknown participant all the way through.
 */
#include "game/net/roster/event_text.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "common/math/random.h"
#include "game/frontend/string_table.h"
#include "game/net/chat/chat.h"
#include "game/net/connection/net_connection.h"
#include "game/net/net_session.h"
#include "game/players/local/local_player.h"
#include "game/players/session/game_session.h"
#include "interface/player.h"
#include "interface/vehicle.h"
#include "game/core/data/db_schema.h"

namespace {

struct EventKindText {
  int firstNumber;
  const char* builtIn;
};
// Indexed by event kind, so the order of rows is fixed even though the text numbers do not ascend.
constexpr EventKindText kKinds[kEventKinds] = {
    {1001, "@2sd-@1t' flag has been revealed by @2p."},
    {1101, "@2sd-@1t' flag has been obtained by @2p' @2v."},
    {1401, "@1p has joined the game."},
    {1501, "@1p has exited the game."},
    {1601, "The host has exited the game."},
    {1201, "@1p' @1v has been destroyed by @2p' side."},
    {1301, "@1p has been destroyed."},
    {1701, "That will teach @1p to hang around @2p' base!"},
    {1801, "@1p has captured @2t' flag."},
    {1901, "@1t' flag has been hidden again."},
    {2001, "@1t needs only one more flag to win."},
    {2101, "@1p has returned to the game."},
};

// Texts 225..233 and their built-in defaults.
constexpr int kFirstWordText = 225;
// The first six follow the object types from kObjectHeli to kObjectAsv, because AddVehicle uses
// the distance from kObjectHeli as the index.
constexpr const char* kWordDefaults[9] = {"helicopter", "jet", "PT boat", "tank", "jeep",
                                          "ASV", "vehicle", "Team #", "someone"};
constexpr int kWordVehicle = 6, kWordTeam = 7, kWordSomeone = 8;

// Variants beyond this would reach the next kind's texts.
constexpr int kMaxVariants = 99;

bool IsDigit(char c) { return c >= '1' && c <= '9'; }
bool IsTokenLetter(char c) { return c == 'p' || c == 't' || c == 'v' || c == 's'; }

// The line being built: characters past the limit are dropped.
struct Line {
  std::string text;
  void Add(char c) {
    if (text.size() < kEventLineMax) text.push_back(c);
  }
  void Add(const std::string& s) {
    for (char c : s) Add(c);
  }
};

// The suffix goes inside the frame, so it belongs to the marked name: colour 2 named Bob with "'s"
// gives 0x04, 'c', "Bob's", 0x06.
void AddName(Line& out, const EventColours& colours, int colour, const char* suffix) {
  if (colour >= 16) {
    out.Add(colours.texts[kWordSomeone]);
    out.Add(suffix);
    return;
  }
  out.Add('\x04');
  out.Add(char('a' + colour));
  const char* name = colours.names[colour];
  // The length is bounded by the array, so a name that fills it without a terminator is not read
  // past its end.
  out.Add(name[0] ? std::string(name, strnlen(name, sizeof colours.names[colour])) : std::string("????"));
  out.Add(suffix);
  out.Add('\x06');
}

void AddTeam(Line& out, const EventColours& colours, int colour, const char* suffix) {
  if (colours.noTeams || colour >= 16) {
    AddName(out, colours, colour, suffix);
    return;
  }
  // A colour without a participant name gets an unframed "Team #?" instead of a team number.
  if (!colours.names[colour][0]) {
    out.Add(colours.texts[kWordTeam]);
    out.Add('?');
    out.Add(suffix);
    return;
  }
  const int team = colours.teams[colour];
  out.Add('\x03');
  out.Add(char('a' + team));
  out.Add(colours.texts[kWordTeam]);
  out.Add(std::to_string(team + 1));
  out.Add(suffix);
  out.Add('\x06');
}

void AddVehicle(Line& out, const EventColours& colours, int colour) {
  int word = kWordVehicle;
  if (colour < 16) {
    const int type = colours.vehicleTypes[colour];
    // Type 0, no vehicle, and types outside the range keep the general word.
    if (type >= int(kObjectHeli) && type <= int(kObjectAsv)) word = type - int(kObjectHeli);
  }
  out.Add(colours.texts[word]);
}

void PlayEventSound(char letter) {
  Sound* sound = nullptr;
  switch (letter) {
    case 'a': sound = g_worldSettings.sfx.alert; break;
    case 'd': sound = g_worldSettings.sfx.ding; break;
    case 'f': sound = g_worldSettings.sfx.flag_nabbed; break;
    case 'w': sound = g_worldSettings.sfx.fuel_warning; break;
    default: return;
  }
  PlayPlayerSound(sound);
}

}  // namespace

int EventFirstTextNumber(int kind) { return kind >= 0 && kind < kEventKinds ? kKinds[kind].firstNumber : 0; }

const char* EventBuiltInText(int kind) { return kind >= 0 && kind < kEventKinds ? kKinds[kind].builtIn : nullptr; }

const char* EventTextChoose(int kind, std::uint32_t seconds, char* buffer, std::size_t size) {
  if (kind < 0 || kind >= kEventKinds || !buffer || size == 0) return nullptr;
  char count[16];
  GetString(kEventVariantCountText, count, sizeof count, "1");
  int variants = std::atoi(count);
  // A count text that is not a number reads as 0; raising it to 1 keeps the modulo below from
  // dividing by zero.
  if (variants < 1) variants = 1;
  // With 99 variants the kind starting at 1601 ends at 1699, just before the count text 1700.
  if (variants > kMaxVariants) variants = kMaxVariants;
  RandomGenerator pick(seconds);
  const int variant = pick.Next() % variants;
  return GetString(kKinds[kind].firstNumber + variant, buffer, size, kKinds[kind].builtIn);
}

const char* EventTextChoose(int kind, char* buffer, std::size_t size) {
  return EventTextChoose(kind, std::uint32_t(std::time(nullptr)), buffer, size);
}

// Must recognise tokens exactly as EventTextBuild does, or an argument would be missing there.
// Sound tokens count too, and "@@1p" holds none, since both @ are skipped together.
int EventTextHighestArgument(const char* text) {
  int highest = 0;
  for (const char* c = text; c && *c; ++c) {
    if (*c != '@') continue;
    if (c[1] == '@') {
      ++c;
    } else if (IsDigit(c[1]) && IsTokenLetter(c[2])) {
      if (c[1] - '0' > highest) highest = c[1] - '0';
      c += 2;
    }
  }
  return highest;
}

EventColours EventColoursOf(const GameSession* game) {
  EventColours colours;
  for (int i = 0; i < 9; ++i) {
    char text[64];
    colours.texts[i] = GetString(kFirstWordText + i, text, sizeof text, kWordDefaults[i]);
  }
  if (!game) return colours;
  colours.noTeams = (game->info.mode & kGameNoTeams) != 0;
  for (int c = 0; c < 16; ++c) {
    const Participant& p = game->participants[c];
    // Copies at most four characters into a zeroed array of eight, so the name stays terminated; a
    // free place keeps an empty name.
    if (!ParticipantIsFree(p)) std::memcpy(colours.names[c], p.name, strnlen(p.name, 4));
    colours.teams[c] = p.team;
    colours.vehicleTypes[c] = p.currentVehicle ? p.currentVehicle->type : 0;
    colours.playedHere[c] = p.player != nullptr;
  }
  return colours;
}

std::string EventTextBuild(const char* text, const std::uint8_t* args, int count, const EventColours& colours,
                           void (*playSound)(char letter)) {
  Line out;
  if (!text) return out.text;
  auto colourOf = [&](char digit) -> int {
    const int n = digit - '1';
    // An argument that was not given becomes colour 16 rather than a read past the array.
    if (n >= count || !args) return 16;
    return args[n] >= 16 ? 16 : args[n];
  };
  const char* c = text;
  // A full line ends the whole scan, so sound tokens behind that point are not played either.
  while (*c && out.text.size() < kEventLineMax) {
    if (*c != '@') {
      out.Add(*c++);
      continue;
    }
    if (c[1] == '@') {
      out.Add('@');
      c += 2;
      continue;
    }
    if (!IsDigit(c[1]) || !IsTokenLetter(c[2])) {
      // A stray @ is dropped; what follows it stays as text.
      ++c;
      continue;
    }
    const int colour = colourOf(c[1]);
    const char letter = c[2];
    // Now at what follows the token: a possible ' for p and t, the sound letter for s.
    c += 3;
    if (letter == 'p' || letter == 't') {
      const char* suffix = "";
      if (*c == '\'') {
        suffix = "'s";
        ++c;
      }
      if (letter == 'p')
        AddName(out, colours, colour, suffix);
      else
        AddTeam(out, colours, colour, suffix);
    } else if (letter == 'v') {
      AddVehicle(out, colours, colour);
    } else {
      const char sound = *c;
      if (!sound) break;
      ++c;
      bool play = true;
      // In "@2sd-" the letter d is followed by '-', so the ding sounds only where the second
      // argument's colour is not played.
      const bool here = colour >= 16 || colours.playedHere[colour];
      if (*c == '+') {
        play = here;
        ++c;
      } else if (*c == '-') {
        play = !here;
        ++c;
      }
      if (play && playSound) playSound(sound);
    }
  }
  return out.text;
}

void EventTextExpand(GameSession* game, const char* text, int count, const std::uint8_t* args) {
  // The sounds are played while the line is built, before anything is shown.
  const std::string line = EventTextBuild(text, args, count, EventColoursOf(game), PlayEventSound);
  ChatShowMessages();
  // Passed as an argument, not as the format, so a % in a participant's name is plain text.
  ChatAnnounce("%s", line.c_str());
}

std::string EventLinePlain(const char* line) {
  std::string plain;
  for (const char* c = line; c && *c; ++c) {
    if (*c == '\x03' || *c == '\x04') {
      // Skips the colour letter, which would otherwise appear in the text; the test keeps the loop
      // from stepping over the end of a cut line.
      if (c[1]) ++c;
      continue;
    }
    // Without the cast, characters from 0x80 up would be negative where char is signed and be
    // dropped as control bytes.
    if (static_cast<unsigned char>(*c) < 0x20) continue;
    plain.push_back(*c);
  }
  return plain;
}

// ---------------------------------------------------------------------------
// The announcement

void EventAnnounce(GameSession* game, int kind, int, const std::uint8_t* colours, std::size_t count) {
  char buffer[kEventLineMax + 1];
  const char* text = EventTextChoose(kind, buffer, sizeof buffer);
  if (!text) return;
  const int wanted = EventTextHighestArgument(text);
  std::uint8_t args[9];
  // Nine places are enough because a token names its argument with one digit; those the caller did
  // not give become 16.
  for (int i = 0; i < wanted; ++i) args[i] = colours && std::size_t(i) < count ? colours[i] : 16;
  EventTextExpand(game ? game : g_currentGame, text, wanted, args);
  // The trace (and, without a connection, the recording that tests read) keeps the
  // kind and its colours, not the text: the variant depends on the wall clock.
  if (GameTraceActive()) {
    std::string line = "event " + std::to_string(kind);
    // The trace stops at nine colours, while the recording below keeps all of them.
    for (std::size_t i = 0; colours && i < count && i < 9; ++i) line += " " + std::to_string(colours[i]);
    GameTraceText(line.c_str());
  }
  if (!g_netConnection.isConnected || !g_netConnection.directPlay)
    NetSendLogAppend("event", std::uint32_t(kind),
                     colours ? std::vector<std::uint8_t>(colours, colours + count) : std::vector<std::uint8_t>{});
}
