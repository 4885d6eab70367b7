// Starting the program again in place: the process becomes the new program (its exit
// status is the new program's), and a path that cannot be run leaves the caller
// running with a false answer.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/relaunch.h"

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

}  // namespace
