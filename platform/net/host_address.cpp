/*
 * Asks the system for the host name, resolves it to IPv4 addresses, and hands both out only when
 * every step has worked.
 */
#include "platform/net/host_address.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace plat {

bool HostNameAddresses(std::string& name, std::vector<std::string>& addresses) {
  char host[256] = {};
  // One byte less than the array, so the last zero stays as terminator even if the name is cut.
  if (gethostname(host, sizeof host - 1) != 0) return false;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  // Naming one socket type keeps the resolver from listing an address once per type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &list) != 0 || !list) return false;
  std::vector<std::string> found;
  for (addrinfo* a = list; a; a = a->ai_next) {
    if (a->ai_family != AF_INET || !a->ai_addr) continue;
    char text[INET_ADDRSTRLEN] = {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
    if (!inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) continue;
    // One line per address, in the order the resolver gives them.
    if (std::find(found.begin(), found.end(), text) == found.end()) found.emplace_back(text);
  }
  freeaddrinfo(list);
  name = host;
  addresses = std::move(found);
  return true;
}

}  // namespace plat
