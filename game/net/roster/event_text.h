// Game event announcements: one line of text in the chat message view of every
// machine for a flag found or taken, a vehicle destroyed, a player joining or
// leaving, a capture. The text of an event kind comes from the language file (an
// English built-in default otherwise), one of its variants chosen at random; its "@"
// tokens name the event's colours, their teams and vehicles and play sounds.
//
// Tokens (n a digit 1..9 naming the nth colour argument; one beyond the arguments
// given stands for colour 16):
//   @@     one @
//   @np    the colour's participant name, framed for the message view (0x04, 'a' +
//          colour, the name, the suffix, 0x06); colour 16 and above: "someone"
//   @nt    the colour's team (0x03, 'a' + team, "Team #", team + 1, the suffix, 0x06);
//          in a game without teams, or for colour 16 and above, as @np
//   @nv    the kind of the colour's current vehicle ("vehicle" for none)
//   @nscm  plays sound c (a alert, d ding, f flag_nabbed, w fuel_warning) and writes
//          nothing; m '+' only where the colour is played at this machine (or is 16
//          and above), '-' only where it is not; any other m always plays and stays
// A ' right behind p or t is taken and makes the suffix "'s". Any other @ is
// dropped and the character behind it stays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class GameSession;

inline constexpr int kEventKinds = 12;
// The longest announced line, in characters.
inline constexpr std::size_t kEventLineMax = 255;
// The language-file text that gives every kind's number of variants.
inline constexpr int kEventVariantCountText = 1700;

// The first text number and the built-in text of an event kind (0..11); 0 and null
// for any other kind.
int EventFirstTextNumber(int kind);
const char* EventBuiltInText(int kind);

// The text of an event kind: the variant count (text 1700, built-in 1) and a variant
// drawn by a generator of its own seeded with `seconds`, so that two events of one
// kind within one second choose alike and the program's generator is not touched.
// Written to `buffer`; null for a kind outside 0..11.
const char* EventTextChoose(int kind, std::uint32_t seconds, char* buffer, std::size_t size);
// The same at the current time.
const char* EventTextChoose(int kind, char* buffer, std::size_t size);

// The highest argument digit (1..9) that a token of the text uses, 0 for none.
int EventTextHighestArgument(const char* text);

// What the expansion knows of the 16 colours: the participant's name (empty: no
// participant name), its team (16 none), the object type of its current vehicle (0
// none) and whether this machine plays it; whether the game has no teams; and the
// texts 225..233 as the language file gives them.
struct EventColours {
  char names[16][8] = {};
  std::uint8_t teams[16] = {16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16};
  std::int32_t vehicleTypes[16] = {};
  bool playedHere[16] = {};
  bool noTeams = false;
  std::string texts[9];  // 225 helicopter .. 230 ASV, 231 vehicle, 232 "Team #", 233 someone
};
// The current game's colours (all empty without a game) and the language file's texts.
EventColours EventColoursOf(const GameSession* game);

// Expands the tokens of `text` with `count` colour arguments into a line of at most
// 255 characters. Each sound a token asks for is handed to `playSound` (its letter),
// in token order, while the line is built.
std::string EventTextBuild(const char* text, const std::uint8_t* args, int count, const EventColours& colours,
                           void (*playSound)(char letter));

// Expands the text for the game, plays its sounds, shows the chat messages and hands
// the line to the chat's announcement (shown here, sent to the other machines).
void EventTextExpand(GameSession* game, const char* text, int count, const std::uint8_t* args);

// The line with its colour marks taken out (the control bytes and the letter behind
// 0x03 and 0x04): what a trace or a console line shows of it.
std::string EventLinePlain(const char* line);
