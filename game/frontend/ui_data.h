// The record of menu choices and options that the game and the screen module read.
// Until the front end is built this is minimal: the record's bytes, all zero.
#pragma once

#include <cstdint>

struct UiData {
  std::uint8_t bytes[1188];
};

extern UiData* g_pUiData;
