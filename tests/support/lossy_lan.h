// A lossy LAN for the network tests: each machine in a network namespace of its own,
// its tap device on its own virtual switch, each switch wired to one hub through a
// wire filter of 50 ± 15 ms and 2.5 % loss each way, so that two machines see about
// 100 ± 30 ms and 5 % between them. Everything is named with a prefix of this process
// and removed when the LAN ends. Where namespaces or the tools are missing the LAN is
// not built and `Unavailable` says why in one line.
#pragma once

#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace testsupport {

class LossyLan {
 public:
  explicit LossyLan(int machines);
  ~LossyLan();
  LossyLan(const LossyLan&) = delete;
  LossyLan& operator=(const LossyLan&) = delete;

  // Empty when the LAN is up; else why it could not be built.
  const std::string& Unavailable() const { return unavailable_; }
  // The words that run a program on machine `i` ("ip netns exec NAME").
  std::vector<std::string> Prefix(int i) const;
  // Machine `i`'s address on the LAN.
  std::string Address(int i) const;

 private:
  bool Run(const std::string& command);
  void TearDown();
  std::string prefix_;
  int machines_ = 0;
  int namespaces_ = 0;
  TempFolder sockets_;
  std::vector<std::string> pidFiles_;
  std::string unavailable_;
};

}  // namespace testsupport
