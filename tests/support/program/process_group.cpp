/*
 * Starts programs with fork and exec and follows each one through the files in its own work
 * folder. Start records a Member whose index the other calls take; output and trace are read
 * afresh from disk on every query, so a running member can be watched. Reap is the one place that
 * collects an exit status, and the waiting, killing and stopping calls go through it, so a process
 * id is not signalled after it has been reaped.
 */
#include "tests/support/program/process_group.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/program/run_program.h"

namespace testsupport {
namespace {

// A file that does not exist yet reads as an empty string, so a member can be asked for output
// before it has written any.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

// Slashes are replaced only after the prefix, which may therefore name a folder: prefix
// "dumps/run", suite "Net/Join", test "Runs/0" and `what` "a.txt" give
// "dumps/run.Net_Join.Runs_0.a.txt".
std::string TestDumpFile(const std::string& what) {
  const char* prefix = std::getenv("TARVEX_TEST_DUMP");
  if (!prefix || !*prefix) return {};
  std::string name = std::string(prefix) + ".";
  if (const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info())
    name += std::string(test->test_suite_name()) + "." + test->name() + ".";
  // A parameterised test's name holds a '/'.
  for (std::size_t i = std::string(prefix).size(); i < name.size(); ++i)
    if (name[i] == '/') name[i] = '_';
  return name + what;
}

ProcessGroup::~ProcessGroup() { StopAll(); }

int ProcessGroup::Start(const std::string& program, std::string_view script,
                        const std::map<std::string, std::string>& env, const std::vector<std::string>& prefix,
                        const std::vector<std::string>& args) {
  auto m = std::make_unique<Member>();
  const std::string scriptPath = m->work.Write("script.txt", script);
  const std::string out = (m->work.path() / "out.txt").string();
  std::map<std::string, std::string> all = {
      {"TARVEX_HOME", m->home.str()},
      {"TARVEX_NET_PORT", "0"},
      {"TARVEX_RUN_SCRIPT", scriptPath},
      {"TARVEX_TRACE", (m->work.path() / "trace.txt").string()},
  };
  // The caller's values replace the defaults of the same name, so each variable is passed once.
  for (const auto& [k, v] : env) all[k] = v;
  std::vector<std::string> words = prefix;
  // The environment goes through env(1), so that it also passes a prefix program.
  words.push_back("env");
  for (const auto& [k, v] : all) words.push_back(k + "=" + v);
  words.push_back(program);
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into the strings of `words`, which must stay unchanged from here until the exec.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = open("/dev/null", O_RDONLY);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
    }
    if (in >= 0) dup2(in, 0);
    execvp(argv[0], argv.data());
    // Reached only when the exec fails; _exit keeps the child from running the test process's exit
    // handlers or flushing its copied buffers.
    _exit(127);
  }
  m->pid = pid;
  members_.push_back(std::move(m));
  return int(members_.size()) - 1;
}

bool ProcessGroup::Reap(Member& m, bool block) {
  // A failed fork leaves pid at -1 and counts as ended with exit code -1. This also keeps kill
  // from being called with -1, which would signal every process it may.
  if (m.ended || m.pid <= 0) return true;
  int status = 0;
  const pid_t r = waitpid(m.pid, &status, block ? 0 : WNOHANG);
  if (r != m.pid) return false;
  m.ended = true;
  // Death by a signal is reported the way a shell does: SIGKILL (9) gives 137, SIGTERM (15) gives
  // 143.
  m.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return true;
}

std::string ProcessGroup::WaitForLine(int member, std::string_view prefix, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (true) {
    for (const std::string& line : Lines(member))
      if (line.rfind(prefix, 0) == 0) return line;
    // The member may write its line and end between the read above and this check, so the output
    // is read once more before giving up.
    if (std::chrono::steady_clock::now() > end || Reap(*members_[member], false)) {
      for (const std::string& line : Lines(member))  // output written just before the end
        if (line.rfind(prefix, 0) == 0) return line;
      return "";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

int ProcessGroup::Wait(int member, int seconds) {
  Member& m = *members_[member];
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!Reap(m, false)) {
    if (std::chrono::steady_clock::now() > end) {
      kill(m.pid, SIGKILL);
      Reap(m, true);
      // Replaces the 137 that Reap has just stored; later calls to Wait answer 124 as well.
      m.exitCode = 124;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return m.exitCode;
}

void ProcessGroup::Kill(int member) {
  Member& m = *members_[member];
  if (Reap(m, false)) return;
  kill(m.pid, SIGKILL);
  Reap(m, true);
}

void ProcessGroup::StopAll() {
  for (auto& m : members_)
    if (!Reap(*m, false)) kill(m->pid, SIGTERM);
  // One deadline serves all members, so the grace period stays two seconds in total however many
  // there are.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  for (auto& m : members_) {
    while (!Reap(*m, false) && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!Reap(*m, false)) {
      kill(m->pid, SIGKILL);
      Reap(*m, true);
    }
  }
}

std::string ProcessGroup::Output(int member) const { return ReadAll(members_[member]->work.path() / "out.txt"); }

std::vector<std::string> ProcessGroup::Lines(int member) const { return SplitLines(Output(member)); }

std::string ProcessGroup::Trace(int member) const { return ReadAll(members_[member]->work.path() / "trace.txt"); }

}  // namespace testsupport
