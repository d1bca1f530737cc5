// The machines of a network run test: programs on loopback side by side, each with its
// own user folder and game port, finding each other by one broadcast port.
#pragma once

#include <unistd.h>

#include <map>
#include <string>

#include "tests/support/program/scripted_program.h"

namespace testsupport {

// The first of ten ports from `first` on that belong to this test process alone: run
// tests run side by side, each in a process of its own.
inline int TenPortsOfThisProcess(int first) { return first + (getpid() % 1500) * 10; }

// The loopback broadcast address on `port`.
inline std::string LoopbackBroadcast(int port) { return "127.255.255.255:" + std::to_string(port); }

// A machine's environment: the program's user folder, no window or sound device, its
// game port, the broadcast the machines find each other by and its generator seed.
// Machines are stopped rather than left to end, so leaks are not reported.
inline std::map<std::string, std::string> NetMachineEnv(const ScriptedProgram& program, int port,
                                                        const std::string& broadcast, int seed) {
  return {{"TARVEX_HOME", program.home().string()},
          {"SDL_VIDEODRIVER", "offscreen"},
          {"SDL_AUDIODRIVER", "dummy"},
          {"TARVEX_NET_PORT", std::to_string(port)},
          {"TARVEX_NET_BROADCAST", broadcast},
          {"TARVEX_SEED", std::to_string(seed)},
          {"ASAN_OPTIONS", "detect_leaks=0:intercept_tls_get_addr=0"}};
}

}  // namespace testsupport
