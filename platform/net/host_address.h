// The machine's own host name and its IPv4 addresses.
#pragma once

#include <string>
#include <vector>

namespace plat {

// The host name and each of its IPv4 addresses in dotted form. False when the name
// cannot be read or resolved (nothing is filled then).
bool HostNameAddresses(std::string& name, std::vector<std::string>& addresses);

}  // namespace plat
