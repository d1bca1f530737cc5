#include "game/world/game_object.h"

ObjectManager* g_vehicleRoster = nullptr;
ObjectManager* g_wreckManager = nullptr;
ObjectManager* g_manManager = nullptr;
ObjectManager* g_carrierManager = nullptr;
ObjectManager* g_mineManager = nullptr;

std::uint8_t g_lastAttackerColour = kNoColour;
