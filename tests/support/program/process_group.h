// Several programs at once, for the network tests: each member runs with a user folder
// (TARVEX_HOME), a port (TARVEX_NET_PORT, 0 unless given), a run script
// (TARVEX_RUN_SCRIPT) and a trace (TARVEX_TRACE) of its own, its output captured in a
// file. Members are stopped by process id: one at a time, or all when the group ends.
#pragma once

#include <sys/types.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/temp_folder.h"

namespace testsupport {

// The file a test writes `what` into for a look when TARVEX_TEST_DUMP names a prefix:
// "<prefix>.<suite>.<test>.<what>", so that the tests sharing one dump folder keep
// their files apart; empty when TARVEX_TEST_DUMP is not set.
std::string TestDumpFile(const std::string& what);

class ProcessGroup {
 public:
  ProcessGroup() = default;
  ~ProcessGroup();
  ProcessGroup(const ProcessGroup&) = delete;
  ProcessGroup& operator=(const ProcessGroup&) = delete;

  // Starts `program` with `script` as its run script; `prefix` runs it through another
  // program (such as "ip netns exec NAME"); `args` are the program's own words.
  // Answers the member's index.
  int Start(const std::string& program, std::string_view script, const std::map<std::string, std::string>& env = {},
            const std::vector<std::string>& prefix = {}, const std::vector<std::string>& args = {});

  // Waits up to `seconds` for a line of the member's output beginning with `prefix`
  // and answers it (empty when none came).
  std::string WaitForLine(int member, std::string_view prefix, int seconds);
  // Waits up to `seconds` for the member to end; answers its exit code, or 124 when it
  // was ended at the time limit.
  int Wait(int member, int seconds);
  // Ends a member at once (SIGKILL to its process id).
  void Kill(int member);
  // Ends every member still running: SIGTERM, then SIGKILL to any left.
  void StopAll();

  std::string Output(int member) const;
  std::vector<std::string> Lines(int member) const;
  std::string Trace(int member) const;
  pid_t Pid(int member) const { return members_[member]->pid; }
  int size() const { return int(members_.size()); }

 private:
  struct Member {
    TempFolder home;
    TempFolder work;
    pid_t pid = -1;
    bool ended = false;
    int exitCode = -1;
  };
  bool Reap(Member& m, bool block);
  std::vector<std::unique_ptr<Member>> members_;
};

}  // namespace testsupport
