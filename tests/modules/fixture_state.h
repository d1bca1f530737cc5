// What the test screen module records of its calls, reached by the tests through its
// extra export "FixtureGetState".
#pragma once

#include "interface/screen_host.h"

struct FixtureState {
  int initCalls = 0;
  int destroyCalls = 0;
  int updateCalls = 0;
  int infoCalls = 0;
  int stubCalls = 0;
  ScreenHost* host = nullptr;  // as given to ScreenInit
  ScreenHost hostAtInit{};     // the block's contents when ScreenInit ran
  Result printResult = 0xFFFFFFFF;  // what host->print answered in ScreenInit
};

using FixtureGetStateFn = FixtureState* (*)();
