// Until the jet's own step is built: the jet is given no input.
#include "game/players/computer/air/air_flight.h"

void CPUFlyJet(Brain*) {}
namespace {
bool g_canFlyJet = false;
}  // namespace

bool CPUCanFlyJet() { return g_canFlyJet; }
void CPUSetCanFlyJet(bool can) { g_canFlyJet = can; }
