/*
 * Collects the games a listing reports and remembers the hosts used last. For each listed game
 * SessionEnumCallback calls SessionListUpdate, which parses the description and either overwrites
 * the entry SessionListFind returns or appends a new one. The host list is separate: it is loaded
 * from and saved to numbered registry values, and RecentHostListAdd keeps it ordered by last use.
 * Both models belong to the caller.
 */
#include "game/frontend/browser_list/session_list.h"

#include <cstdio>
#include <strings.h>

#include <utility>

#include "common/registry.h"
#include "game/net/connection/net_connection.h"

bool SessionListUpdate(SessionList& list, const plat::NetSessionDesc& desc) {
  SessionDescription parsed;
  const bool current = SessionDescriptionParse(&parsed, desc);
  // A failed read of this version's text, or a text without its two names, is no game
  // of ours; a text that names its version but is another's is kept.
  const bool otherVersion = !current && (parsed.versionMajor != 1 || parsed.versionMinor != 2) &&
                            (parsed.versionMajor != 0 || parsed.versionMinor != 0);
  // After a failed parse, a description naming version 1.3 is kept, while one left at 1.2 or 0.0
  // is dropped.
  if (!current && !otherVersion) return false;
  SessionListEntry* entry = nullptr;
  if (SessionListFind(list, desc.instance, &entry) >= 0) {
    // Overwriting in place keeps the entry's index, so the rows do not jump when a game reports
    // again.
    entry->description = parsed;
  } else {
    list.entries.push_back(SessionListEntry{parsed});
  }
  return true;
}

// The entry pointer goes into the vector: appending or clearing can invalidate it, so it must not
// be kept across updates.
int SessionListFind(SessionList& list, const plat::NetGuid& instance, SessionListEntry** entry) {
  for (std::size_t i = 0; i < list.entries.size(); ++i)
    if (list.entries[i].description.instance == instance) {
      if (entry) *entry = &list.entries[i];
      return int(i);
    }
  if (entry) *entry = nullptr;
  return -1;
}

SessionListEntry* SessionListAt(SessionList& list, int index) {
  if (index < 0 || std::size_t(index) >= list.entries.size()) return nullptr;
  return &list.entries[std::size_t(index)];
}

int SessionListCount(const SessionList& list) { return int(list.entries.size()); }

void SessionListClear(SessionList& list) { list.entries.clear(); }

bool SessionEnumCallback(const plat::NetSessionDesc* desc, std::uint32_t*, std::uint32_t flags, void* context) {
  if (!context) return false;
  auto& list = *static_cast<SessionList*>(context);
  if (desc) {
    // The result is ignored so that one unusable description does not stop the listing.
    SessionListUpdate(list, *desc);
    return true;
  }
  if (flags & kNetEnumTimedOut) return false;
  SessionListClear(list);
  return true;
}

void RecentHostListInit(RecentHostList& list, bool compareExactly) {
  for (auto& slot : list.slots) slot.reset();
  list.compareExactly = compareExactly;
}

int RecentHostListLoad(RecentHostList& list, const char* prefix) {
  int filled = 0;
  for (int i = 0; i < kRecentHostSlots; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "%s%d", prefix ? prefix : "", i);
    const char* value = RegGetString(name, nullptr);
    if (value && *value) {
      list.slots[std::size_t(i)] = std::string(value);
      ++filled;
    }
  }
  // 0 does not mean nothing was loaded: with values 0 to 3 present, slots 0 to 3 are filled and 4
  // to 9 emptied.
  if (filled == kRecentHostSlots) return kRecentHostSlots;
  for (int i = filled; i < kRecentHostSlots; ++i) list.slots[std::size_t(i)].reset();
  return 0;
}

bool RecentHostListSave(const RecentHostList& list, const char* prefix) {
  bool ok = true;
  for (int i = 0; i < kRecentHostSlots; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "%s%d", prefix ? prefix : "", i);
    const auto& slot = list.slots[std::size_t(i)];
    // The write stands before "&& ok", so the remaining values are still stored after one fails.
    ok = RegSetString(name, slot ? slot->c_str() : "") && ok;
  }
  return ok;
}

void RecentHostListAdd(RecentHostList& list, const char* host) {
  if (!host) return;
  auto equal = [&](const std::string& s) {
    return list.compareExactly ? s == host : strcasecmp(s.c_str(), host) == 0;
  };
  int found = -1;
  for (int i = 0; i < kRecentHostSlots; ++i)
    if (list.slots[std::size_t(i)] && equal(*list.slots[std::size_t(i)])) found = i;
  // With no match in a full list, the oldest slot is treated as the match and removed by the same
  // steps.
  if (found < 0 && RecentHostListCount(list) == kRecentHostSlots) found = kRecentHostSlots - 1;
  if (found >= 0) {
    for (int i = found; i + 1 < kRecentHostSlots; ++i)
      list.slots[std::size_t(i)] = std::exchange(list.slots[std::size_t(i + 1)], std::nullopt);
    list.slots[kRecentHostSlots - 1].reset();
  }
  // Runs from the end so that no host is overwritten before it has moved; the last slot is already
  // free. Adding B to A, B, C first leaves A, C and then gives B, A, C.
  for (int i = kRecentHostSlots - 1; i > 0; --i) list.slots[std::size_t(i)] = std::exchange(list.slots[std::size_t(i - 1)], std::nullopt);
  list.slots[0] = std::string(host);
}

int RecentHostListCount(const RecentHostList& list) {
  int n = 0;
  for (const auto& slot : list.slots) n += slot ? 1 : 0;
  return n;
}

void RecentHostListFree(RecentHostList& list) {
  for (auto& slot : list.slots) slot.reset();
}
