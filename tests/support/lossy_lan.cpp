/*
 * Builds a virtual LAN out of shell commands: after checking for the tools and root, the
 * constructor starts the hub, then gives each machine a namespace, a switch inside it, a wire to
 * the hub and an address. What gets started is noted in pidFiles_ and namespaces_, and TearDown
 * works from those notes alone, both after a failed step and in the destructor.
 */
#include "tests/support/lossy_lan.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace testsupport {
namespace {

// Counts the LANs of this process, so that two alive at once get different namespace names under
// the same process id.
std::atomic<int> g_lans{0};

bool Have(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Polls every 10 ms, 300 times, so a daemon has about 3 seconds to write its pid file before the
// step counts as failed.
bool WaitForFile(const std::string& path) {
  for (int i = 0; i < 300; ++i) {
    if (std::filesystem::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace

LossyLan::LossyLan(int machines) : machines_(machines) {
  prefix_ = "tx88l" + std::to_string(getpid()) + "n" + std::to_string(g_lans++);
  for (const char* tool : {"ip", "vde_switch", "wirefilter"}) {
    if (!Have(tool)) {
      unavailable_ = std::string("no ") + tool + " here";
      return;
    }
  }
  if (geteuid() != 0) {
    unavailable_ = "network namespaces need root";
    return;
  }
  const std::string dir = sockets_.str();
  const std::string hub = dir + "/hub";
  // Noted before the start, so that TearDown finds the process even when the wait for its file
  // runs out.
  pidFiles_.push_back(dir + "/hub.pid");
  if (!Run("vde_switch --hub -d -p " + dir + "/hub.pid -s " + hub) || !WaitForFile(dir + "/hub.pid")) {
    unavailable_ = "cannot start a virtual hub";
    TearDown();
    return;
  }
  for (int i = 0; i < machines; ++i) {
    const std::string ns = prefix_ + "m" + std::to_string(i);
    if (!Run("ip netns add " + ns)) {
      unavailable_ = "cannot make network namespaces";
      TearDown();
      return;
    }
    // Counted only once made; TearDown deletes the numbers 0 to namespaces_ - 1.
    ++namespaces_;
    const std::string sw = dir + "/sw" + std::to_string(i);
    pidFiles_.push_back(sw + ".pid");
    pidFiles_.push_back(sw + ".wire.pid");
    const std::string in = "ip netns exec " + ns + " ";
    // The switch runs inside the namespace so that tap0 appears there, and the address can only be
    // added once it has. The wire filter runs outside, since it reaches both switches through
    // socket paths in the shared folder.
    if (!Run(in + "ip link set lo up") || !Run(in + "vde_switch -d -p " + sw + ".pid -s " + sw + " -tap tap0") ||
        !WaitForFile(sw + ".pid") ||
        !Run("wirefilter --daemon --pidfile " + sw + ".wire.pid -v " + sw + ":" + hub + " -d 50+15U -l 2.5") ||
        !WaitForFile(sw + ".wire.pid") || !Run(in + "ip addr add " + Address(i) + "/24 dev tap0") ||
        !Run(in + "ip link set tap0 up")) {
      unavailable_ = "cannot wire machine " + std::to_string(i) + " to the hub";
      TearDown();
      return;
    }
  }
}

LossyLan::~LossyLan() { TearDown(); }

std::vector<std::string> LossyLan::Prefix(int i) const {
  return {"ip", "netns", "exec", prefix_ + "m" + std::to_string(i)};
}

std::string LossyLan::Address(int i) const { return "10.88.0." + std::to_string(i + 1); }

bool LossyLan::Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

void LossyLan::TearDown() {
  // Stops what the LAN started by process id, then removes its namespaces.
  for (const std::string& file : pidFiles_) {
    std::ifstream in(file);
    long pid = 0;
    // A missing or empty file leaves pid at 0, which kill would take as the whole process group;
    // hence the lower bound.
    if (in >> pid && pid > 1) kill(pid_t(pid), SIGTERM);
  }
  pidFiles_.clear();
  for (int i = 0; i < namespaces_; ++i) Run("ip netns delete " + prefix_ + "m" + std::to_string(i));
  namespaces_ = 0;
}

}  // namespace testsupport
