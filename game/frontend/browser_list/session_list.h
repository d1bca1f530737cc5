// The two small models behind the game browser: the games the session listing has
// reported, keyed by their instance id, and the ten TCP/IP host addresses used last,
// kept as the values "RecentTCPIPHost0" to "RecentTCPIPHost9".
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/net/connection/session_description.h"
#include "platform/net/net_play.h"

struct SessionListEntry {
  SessionDescription description;
};

// The games in the order the listing first reported them.
struct SessionList {
  std::vector<SessionListEntry> entries;
};

// Reads a listed game into the list: an entry with the same instance id takes the new
// description, another is appended. A name that is no game description (no two names)
// is passed over; another version's description is kept, so that joining it can say
// which side needs an update. True when the list holds it now.
bool SessionListUpdate(SessionList& list, const plat::NetSessionDesc& desc);
// The index of the entry with that id (0 the first) and the entry; -1 and null.
int SessionListFind(SessionList& list, const plat::NetGuid& instance, SessionListEntry** entry = nullptr);
// Null for a negative index or one past the end.
SessionListEntry* SessionListAt(SessionList& list, int index);
int SessionListCount(const SessionList& list);
void SessionListClear(SessionList& list);

// The listing callback of the game browser; the context is its SessionList. No context:
// false (stop). A game: read into the list, true. No game with the timed-out flag: the
// pass ends, false. No game otherwise (a new pass begins): the list is emptied, true.
bool SessionEnumCallback(const plat::NetSessionDesc* desc, std::uint32_t* timeOut, std::uint32_t flags,
                         void* context);

inline constexpr int kRecentHostSlots = 10;
inline constexpr const char* kRecentHostPrefix = "RecentTCPIPHost";

// Slot 0 the most recent host; empty slots are nullopt.
struct RecentHostList {
  std::array<std::optional<std::string>, kRecentHostSlots> slots;
  bool compareExactly = false;  // false: hosts compare without regard to letter case
};

void RecentHostListInit(RecentHostList& list, bool compareExactly);
// Reads prefix + "0" .. prefix + "9": slot i takes value i when it is not empty. The
// values are expected from value 0 on without gaps (as Save writes them), so the slots
// from the count of non-empty values on are emptied. 10 when all ten are filled, else 0.
int RecentHostListLoad(RecentHostList& list, const char* prefix);
// Writes all ten values, an empty text for an empty slot. False when one cannot be
// stored.
bool RecentHostListSave(const RecentHostList& list, const char* prefix);
// Puts the host first: the last slot equal to it is taken out and the gap closed (or,
// with all ten in use and none equal, the oldest falls off), then every slot moves one
// place down and slot 0 takes the host. A null host changes nothing.
void RecentHostListAdd(RecentHostList& list, const char* host);
int RecentHostListCount(const RecentHostList& list);
void RecentHostListFree(RecentHostList& list);
