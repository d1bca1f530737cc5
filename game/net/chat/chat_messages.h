// The chat's network messages and its help file: the chat line (6), the forget notice
// (7) and the announcement (10), built in g_SendBuffer and sent only in a network
// game; the rules by which a received line is shown here; the displayed line with its
// colour marks (byte 3 and a letter: "a" plus the player's colour, "!" the view's own);
// the entries of "DATA\CHAT.TXT".
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/result.h"

class NetMessageBuffer;

inline constexpr std::uint8_t kNetMsgChat = 6;
inline constexpr std::uint8_t kNetMsgForgetNotice = 7;
inline constexpr std::uint8_t kNetMsgAnnounce = 10;

// The kind byte of a chat line: an open line, or a private one (whisper, team, group).
inline constexpr int kChatKindOpen = 0;
inline constexpr int kChatKindPrivate = 1;

// A displayed chat line: 255 characters and its 0 byte.
inline constexpr int kChatFormatted = 256;

// Writes the displayed line into `out` (kChatFormatted bytes): "(sender) text", or
// with addressees "(sender) To names: text", a private line "(sender) Whispers to
// names: text", each name behind its colour mark; trailing invisible characters go.
const char* FormatChatLine(char* out, const char* sender, const char* addressees, const char* text, int isPrivate);

// Whether a received line is shown here: not from a forgotten sender; a line to
// everybody or an open line is shown, a private line only when one of its addressees
// is this player's whole name (case ignored), which also makes it personal.
bool ChatAcceptLine(const char* addressees, const char* sender, int kind, bool* personal);

// A received chat line: shown (with the message views) when ChatAcceptLine takes it.
void ChatShowLine(const char* sender, const char* addressees, const char* text, int kind);

// Sends message 6: the line (cut to 254 characters, a line feed added) from
// LocalPlayerName(0) to `addressees` ("" everybody). An open line goes to the game's
// group, a private line only to the machines of its addressees. Records the activity
// and sets the chat shown; nothing is sent without a network game.
Result ChatSendLineTo(const char* text, const char* addressees, int kind);
// Sends message 10 with a printed line / message 7 with the forget list.
void ChatSendAnnouncement(const char* text);
void ChatSendForgetNotice(const char* forgetList);

// Whether `name` belongs to the machine of session member `member`: a participant of
// the current game at that member, or the member's player name in the session (its
// first four letters); whole names, case ignored.
bool ChatSenderIs(const char* name, std::uint32_t member);
// Whether a participant in the current game at member `member` carries `name` (whole,
// case ignored); false without a game.
bool ChatSenderPlays(const char* name, std::uint32_t member);

// A received message 6 or 10 (its type byte first, its sender's id in `sender`): the
// fields are read inside the message; one past its length, a kind byte not 0 or 1,
// addressees over 255 characters or a sender name that is not its machine's drop it
// with a "Warning: " line (one a second at most). True when it was read.
bool ChatReceiveMessage(NetMessageBuffer* message);

// The help file: at most 40 entries of at most 75 characters.
inline constexpr int kChatFileEntries = 40;
inline constexpr int kChatFileEntryChars = 75;
// Reads the entries from a file's bytes: a line feed ends an entry; a character that
// finds the entry full ends it and is skipped; a last line without a line feed is
// not kept; carriage returns are dropped. Answers the entries kept.
int ChatFileRead(const char* data, std::size_t size);
int ChatFileEntryCount();
// An entry (null past the last).
const char* ChatFileEntry(int index);
