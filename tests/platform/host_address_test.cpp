// This machine's host name and IPv4 addresses: dotted addresses, each once, and on a
// failure nothing the caller holds is changed.
#include "platform/net/host_address.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

TEST(HostAddress, GivesThisMachinesNameAndEachAddressOnceInDottedForm) {
  std::string name = "unchanged";
  std::vector<std::string> addresses = {"old"};
  const bool found = plat::HostNameAddresses(name, addresses);
  char host[256] = {};
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  if (!found) {
    // A machine whose own name does not resolve: the caller's values stay.
    EXPECT_EQ(name, "unchanged");
    EXPECT_EQ(addresses, std::vector<std::string>{"old"});
    return;
  }
  EXPECT_EQ(name, host);
  for (const std::string& a : addresses) {
    in_addr parsed{};
    EXPECT_EQ(inet_pton(AF_INET, a.c_str(), &parsed), 1) << a;
    EXPECT_EQ(std::count(addresses.begin(), addresses.end(), a), 1) << a;
  }
}

}  // namespace
