// The recording of what would be sent without a connection.
#include "game/net/net_session.h"

#include <algorithm>
#include <new>

#include "game/net/connection/net_connection.h"
#include "game/net/transport/net_transport.h"
#include "game/players/session/game_session.h"
#include "game/players/session/session.h"
#include "interface/player.h"

std::vector<NetSendRecord> g_netSendLog;
std::vector<NetBuildingChange> g_netBuildingChanges;

// Once the log holds kNetSendLogLimit records, a new one is dropped without notice, so the
// earliest stay.
void NetSendLogAppend(const char* kind, std::uint32_t target, std::vector<std::uint8_t> bytes) {
  if (g_netSendLog.size() < kNetSendLogLimit) g_netSendLog.push_back({kind, target, std::move(bytes)});
}

// Counts its own entries against the same limit, so a full send log does not stop building changes
// from being recorded.
void NetBuildingChangeLog(Complex* complex, int building, int damageNumber) {
  if (g_netBuildingChanges.size() < kNetSendLogLimit) g_netBuildingChanges.push_back({complex, building, damageNumber});
}
