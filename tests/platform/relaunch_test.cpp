// Starting the program again in place: the process becomes the new program (its exit
// status is the new program's), and a path that cannot be run leaves the caller
// running with a false answer. Started either way, the new program begins at the
// level the process began at, whatever level the starting thread took since.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/relaunch.h"
#include "tests/support/test_support.h"

namespace {

int RunInChild(const std::string& path) {
  const pid_t pid = fork();
  if (pid == 0) {
    platform::ReplaceProcess(path);
    _exit(42);  // still the old program: the start failed
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Relaunch, TheProcessBecomesTheNewProgram) {
  EXPECT_EQ(RunInChild("/bin/true"), 0);
  EXPECT_EQ(RunInChild("/bin/false"), 1);
}

TEST(Relaunch, APathThatCannotRunReturnsToTheCaller) {
  EXPECT_FALSE(platform::ReplaceProcess(""));
  EXPECT_FALSE(platform::ReplaceProcess("/no/such/program"));
  EXPECT_EQ(RunInChild("/no/such/program"), 42);
}

TEST(Relaunch, StartProgramStartsAProgram) {
  testsupport::TempDir dir;
  // A missing program cannot start.
  EXPECT_FALSE(platform::StartProgram(dir.Path("no_such_program")));
  EXPECT_TRUE(platform::StartProgram("/bin/true"));
}

int ThreadNice() { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())); }

// In a child: the level is kept, the thread then goes one nice step up (which needs
// no privilege and cannot be undone without it), and starts a program that writes its
// own nice value to a file, in place (exec) or as a process of its own (spawn). The
// nice value the program wrote, or below -20 when it wrote none.
int NiceOfRestartedProgram(const testsupport::TempDir& dir, bool inPlace) {
  const std::string name = inPlace ? "exec" : "spawn";
  const std::string report = dir.Path(name + "_nice");
  dir.WriteBytes(name + ".sh", "#!/bin/sh\nnice > '" + report + ".tmp' && mv '" + report + ".tmp' '" + report + "'\n");
  const std::string program = dir.Path(name + ".sh");
  ::chmod(program.c_str(), 0755);
  const pid_t pid = fork();
  if (pid == 0) {
    platform::KeepStartLevel();
    if (::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), ThreadNice() + 1) != 0) _exit(40);
    if (inPlace) {
      platform::ReplaceProcess(program);
      _exit(41);
    }
    _exit(platform::StartProgram(program) ? 0 : 42);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -100;
  // A spawned program runs on after the child ended: its report is waited for.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::string text;
  while ((text = dir.ReadBytes(name + "_nice")).empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return text.empty() ? -100 : std::stoi(text);
}

TEST(Relaunch, TheNewProgramBeginsAtTheLevelTheProcessBeganAt) {
  const int start = ThreadNice();
  if (start >= 19) GTEST_SKIP() << "the tests run at the lowest level already; no step up is left";
  testsupport::TempDir dir;
  EXPECT_EQ(NiceOfRestartedProgram(dir, true), start);
  EXPECT_EQ(NiceOfRestartedProgram(dir, false), start);
}

}  // namespace
