/*
 * Runs a child program with its standard input fed from a pipe and its standard output and
 * standard error merged into a second pipe, then collects what it prints into output_. Pump is the
 * single read step: it waits on the output pipe, appends one chunk, and reports when the pipe has
 * ended. WaitForLines and ReadToEnd repeat Pump against one deadline, using Left to get the time
 * remaining. WaitForExit polls the child and kills it when time runs out. The destructor calls it
 * with no time, so a child still running is killed and reaped.
 */
#include "tests/tools/console_process.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>

extern char** environ;

namespace toolstest {

namespace {
using Clock = std::chrono::steady_clock;
// Milliseconds left until `end`, clamped at 0 so poll never receives a negative timeout, which
// would make it wait forever.
int Left(Clock::time_point end) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
  return ms > 0 ? static_cast<int>(ms) : 0;
}
}  // namespace

bool ConsoleProcess::Start(const std::string& exe, const std::vector<std::pair<std::string, std::string>>& env,
                           const std::vector<std::string>& args) {
  int inPipe[2], outPipe[2];
  if (pipe(inPipe) != 0) return false;
  if (pipe(outPipe) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptors 1 and 2 share one pipe end, so stdout and stderr text is interleaved in the order
  // the child writes it.
  posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 2);
  // The child closes the parent's pipe ends; otherwise its standard input would never reach
  // end-of-file after CloseInput.
  posix_spawn_file_actions_addclose(&actions, inPipe[1]);
  posix_spawn_file_actions_addclose(&actions, outPipe[0]);
  std::vector<std::string> vars;
  for (char** e = environ; *e; ++e) vars.emplace_back(*e);
  // Extra variables come after the inherited ones; a name already present appears twice.
  for (const auto& [name, value] : env) vars.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (auto& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string path = exe;
  std::vector<std::string> words = args;
  std::vector<char*> argv{path.data()};
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const bool ok = posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0;
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops the child's ends, so read on out_ returns 0 once the child exits.
  close(inPipe[0]);
  close(outPipe[1]);
  in_ = inPipe[1];
  out_ = outPipe[0];
  if (!ok) pid_ = -1;
  // With SIGPIPE ignored, a write to an exited child fails and Type closes the input, instead of
  // the signal ending the test.
  signal(SIGPIPE, SIG_IGN);
  return ok;
}

ConsoleProcess::~ConsoleProcess() {
  if (pid_ > 0) WaitForExit(0);
  if (in_ >= 0) close(in_);
  if (out_ >= 0) close(out_);
}

void ConsoleProcess::Type(const std::string& bytes) {
  if (in_ >= 0 && write(in_, bytes.data(), bytes.size()) < 0) CloseInput();
}

void ConsoleProcess::CloseInput() {
  if (in_ >= 0) close(in_);
  in_ = -1;
}

bool ConsoleProcess::Pump(int timeoutMs) {
  if (out_ < 0) return false;
  pollfd p{out_, POLLIN, 0};
  // A timeout or poll error counts as not ended, so the calling loop checks its deadline again.
  if (poll(&p, 1, timeoutMs) <= 0) return true;
  char buf[4096];
  const ssize_t n = read(out_, buf, sizeof buf);
  if (n <= 0) {
    close(out_);
    out_ = -1;
    return false;
  }
  output_.append(buf, static_cast<size_t>(n));
  return true;
}

std::vector<std::string> ConsoleProcess::WaitForLines(size_t lines, int timeoutMs) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (SplitLines(output_).size() < lines && Left(end) > 0 && Pump(Left(end))) {
  }
  return SplitLines(output_);
}

std::string ConsoleProcess::ReadToEnd(int timeoutMs) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Left(end) > 0 && Pump(Left(end))) {
  }
  return output_;
}

int ConsoleProcess::WaitForExit(int timeoutMs) {
  if (pid_ <= 0) return -1;
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  int status = 0;
  for (;;) {
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) break;
    if (Left(end) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      pid_ = -1;
      return -1;
    }
    // The child is checked again every 2 ms.
    usleep(2000);
  }
  pid_ = -1;
  // A child killed by SIGTERM (15) gives 128 + 15 = 143.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void ConsoleProcess::Signal(int sig) {
  if (pid_ > 0) kill(pid_, sig);
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Text after the last newline is dropped: "a\nb" gives {"a"}.
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(text.substr(start, nl - start));
  return lines;
}

}  // namespace toolstest
