// The computer player's checks of the map and of its routes: line-of-sight and water
// lines, the distance estimate, compounds, home routes (movement_checks.h,
// home_routes.h), the aim points and the scans of an area (area_scans.h).
#pragma once

#include "game/players/computer/checks/area_scans.h"
#include "game/players/computer/checks/home_routes.h"
#include "game/players/computer/checks/movement_checks.h"
