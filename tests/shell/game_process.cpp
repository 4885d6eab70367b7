/*
 * Starts the built game as a child process for the tests that check it whole, and watches it from
 * outside. The three starters differ in how they give the child its environment. StartGame edits
 * this process's own environment and passes environ on. The other two copy environ into a private
 * list, drop the names they replace and add their own. CopyRunFolder gives a fresh run folder to
 * start in, WaitForExit reaps the child under a time limit, and LogTexts, FindLine and
 * WaitForLogLine reread the game's UTF-16 log until an expected line turns up.
 */
#include "tests/shell/game_process.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <vector>

#include "platform/file.h"
#include "platform/text.h"

// The environment that the spawn and exec calls below hand on or copy from; it is declared by hand
// because POSIX does not require unistd.h to declare it.
extern char** environ;

namespace gametest {

// Standard output and error are reopened on /dev/null in the child only. The chdir action is a
// glibc extension and is added only for a non-empty folder, so an empty `fromFolder` keeps this
// process's working folder.
pid_t StartGame(const std::string& exe, const std::string& fromFolder, bool silentAudio) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!fromFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, fromFolder.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // A mutable copy, because posix_spawn takes argv as char* const*; argv[0] points into it for the
  // whole call.
  std::string path = exe;
  char* argv[] = {path.data(), nullptr};
  // These setenv calls change this process's own environment, which the child inherits through
  // environ. They stay set after the call; only VELORIN_AUDIO is removed again once the spawn is
  // done.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  // Mesa's software rasterizer runs its own worker threads, which ThreadSanitizer
  // cannot see into; one thread renders just as well for these tests.
  setenv("LP_NUM_THREADS", "0", 1);
  // The OpenGL driver keeps allocations until it is unloaded, after which the leak
  // checker of a sanitizer build cannot tell them from the game's; the in-process
  // tests check the shell's own allocations.
  setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
  if (silentAudio) setenv("VELORIN_AUDIO", "null", 1);
  pid_t pid = -1;
  // posix_spawn reports failure as a non-zero error number rather than -1, so any failure is
  // mapped to -1 here.
  if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  if (silentAudio) unsetenv("VELORIN_AUDIO");
  return pid;
}

// Unlike StartGame, this leaves this process's environment alone: the child gets a filtered copy.
// Standard error goes to a file that is created or truncated with mode 0644, so a test can read
// what the game printed when it found no display.
pid_t StartGameWithoutDisplay(const std::string& exe, const std::string& stderrPath) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> env;
  // An entry's name is what comes before its first '=', so these names are dropped whatever their
  // value, including an inherited ASAN_OPTIONS that is replaced below.
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "SDL_VIDEODRIVER" || name == "ASAN_OPTIONS") continue;
    env.push_back(entry);
  }
  env.push_back("ASAN_OPTIONS=detect_leaks=0");
  env.push_back("VELORIN_AUDIO=null");
  // envp points into the strings of env, so env must not change or go away before posix_spawn has
  // used them.
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string path = exe;
  char* argv[] = {path.data(), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

pid_t StartGameAsOrdinaryUser(const std::string& exe, const std::string& runFolder, const std::string& home,
                              std::string* why, const std::vector<std::string>& extraEnv) {
  namespace fs = std::filesystem;
  const bool root = ::geteuid() == 0;
  if (root) {
    // Nobody owns the folders the game writes to, and can reach them.
    std::error_code error;
    // The two top folders go through chown, which follows a symlink, while the entries below use
    // lchown, so a link changes owner and its target is left alone. With an error_code, a top
    // folder that cannot be opened gives an empty walk instead of an exception.
    for (const std::string& top : {home, runFolder}) {
      if (::chown(top.c_str(), kNobody, kNobody) != 0) {
        *why = "cannot give " + top + " to user " + std::to_string(kNobody) + ": " + std::strerror(errno);
        return -1;
      }
      for (const auto& entry : fs::recursive_directory_iterator(top, error))
        if (::lchown(entry.path().c_str(), kNobody, kNobody) != 0) {
          *why = "cannot give " + entry.path().string() + " away: " + std::strerror(errno);
          return -1;
        }
    }
    // Each ancestor of the run folder, from its parent up to but not including the root, gets
    // search permission for others where it lacks it, so nobody can still reach the folder. With
    // runFolder /tmp/a/run, /tmp/a and then /tmp are checked. A folder that stat cannot read is
    // passed over.
    for (fs::path p = fs::path(runFolder).parent_path(); !p.empty() && p != p.root_path(); p = p.parent_path()) {
      struct stat st {};
      if (::stat(p.c_str(), &st) == 0 && !(st.st_mode & S_IXOTH) && ::chmod(p.c_str(), st.st_mode | S_IXOTH) != 0) {
        *why = "cannot let user " + std::to_string(kNobody) + " through " + p.string();
        return -1;
      }
    }
  }
  // An entry of `extraEnv` stands in for the one of that name it would have had.
  auto given = [&extraEnv](const std::string& entry) {
    // The name keeps its '=', so "HOME=" matches an extraEnv entry HOME=... but not HOMEDIR=....
    // Names are compared as prefixes with rfind at position 0.
    const std::string name = entry.substr(0, entry.find('=') + 1);
    for (const std::string& e : extraEnv)
      if (e.rfind(name, 0) == 0) return true;
    return false;
  };
  // The environment, envp and argv are all built before the fork, so the child needs no allocation
  // between fork and exec.
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    // The starting user's runtime folder and home are not the ordinary user's.
    if (name == "HOME" || name == "XDG_RUNTIME_DIR" || name == "SDL_VIDEODRIVER" || name == "LP_NUM_THREADS" ||
        name == "ASAN_OPTIONS" || name == "VELORIN_AUDIO" || name == "DBUS_SYSTEM_BUS_ADDRESS" ||
        name == "DBUS_SESSION_BUS_ADDRESS" || given(entry))
      continue;
    env.push_back(entry);
  }
  // Each default is added only when extraEnv gives a value of that name. HOME is taken from
  // `home`, and the extraEnv entries go last.
  for (const char* add : {"SDL_VIDEODRIVER=offscreen", "LP_NUM_THREADS=0", "ASAN_OPTIONS=detect_leaks=0",
                          "VELORIN_AUDIO=null"})
    if (!given(add)) env.emplace_back(add);
  env.push_back("HOME=" + home);
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string path = exe;
  char* argv[] = {path.data(), nullptr};
  // The child says which step failed through this pipe; it closes unread at the exec.
  int report[2];
  // Both ends are close-on-exec: a successful execve closes the child's write end, so the parent's
  // read returns no bytes. A failure instead writes two bytes: the step letter and errno cut down
  // to a char.
  if (::pipe2(report, O_CLOEXEC) != 0) {
    *why = "pipe failed";
    return -1;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only calls that are safe between fork and exec in a process with threads.
    auto fail = [&](char step) {
      const int error = errno;
      char msg[2] = {step, static_cast<char>(error)};
      (void)!::write(report[1], msg, 2);
      ::_exit(127);
    };
    const struct rlimit none {0, 0};
    // RLIMIT_NICE is lowered whether or not this process is root.
    if (::setrlimit(RLIMIT_NICE, &none) != 0) fail('l');
    // Groups and group ids are dropped before the user id, while the process is still root; once
    // setresuid has made it nobody, it could no longer change them.
    if (root && (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
                 ::setresuid(kNobody, kNobody, kNobody) != 0))
      fail('u');
    // The chdir comes after the switch to nobody, so it relies on the ownership and search rights
    // granted above.
    if (::chdir(runFolder.c_str()) != 0) fail('c');
    const int null = ::open("/dev/null", O_WRONLY);
    if (null < 0 || ::dup2(null, 1) < 0 || ::dup2(null, 2) < 0) fail('o');
    ::execve(path.c_str(), argv, envp.data());
    // execve returns only on failure, with errno set, which fail then reports as the last step.
    fail('x');
  }
  ::close(report[1]);
  // The parent closes its own write end first, or the read below would never see end of file. The
  // read blocks until the child execs or fails; after a failed fork there is nothing to read.
  char msg[2];
  const ssize_t got = pid > 0 ? ::read(report[0], msg, 2) : 0;
  ::close(report[0]);
  if (pid < 0) {
    *why = "fork failed";
    return -1;
  }
  // Two bytes mean the child reported a failure and exited with 127, so it is reaped here. msg[0]
  // picks the step and msg[1] the errno passed to strerror.
  if (got == 2) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    const char* step = msg[0] == 'l' ? "lowering RLIMIT_NICE to 0"
                       : msg[0] == 'u' ? "becoming user 65534"
                       : msg[0] == 'c' ? "entering the run folder"
                       : msg[0] == 'o' ? "opening /dev/null"
                                       : "starting the program";
    *why = std::string(step) + " failed: " + std::strerror(msg[1]);
    return -1;
  }
  // On success the child is still running the game, and the caller must reap it, for example
  // through WaitForExit.
  return pid;
}

std::string CopyRunFolder(const std::string& into) {
  namespace fs = std::filesystem;
  // VELORIN_RUN_DIR is used when it is set and not empty, otherwise the built-in
  // VELORIN_SHELL_RUN_DIR. Without a velorin file in that folder, nothing is copied and the result
  // is empty.
  const char* runDir = std::getenv("VELORIN_RUN_DIR");
  if (!runDir || !*runDir) runDir = VELORIN_SHELL_RUN_DIR;
  if (!fs::exists(fs::path(runDir) / "velorin")) return std::string();
  const fs::path copy = fs::path(into) / "run";
  // This fs::copy overload has no error_code, so a failed copy throws filesystem_error.
  fs::copy(runDir, copy, fs::copy_options::recursive);
  // fs::remove returns false for a missing file instead of throwing, so a run folder that has no
  // log or settings file yet is fine.
  fs::remove(copy / "game_log.txt");
  fs::remove(copy / "settings" / "config.ini");
  return copy.string();
}

// Polls with WNOHANG every 2 ms instead of blocking, so the time limit can be kept; elapsedMs is
// refreshed on each pass. A child ended by SIGTERM (15) yields 128 + 15 = 143.
int WaitForExit(pid_t pid, int timeoutMs, long long* elapsedMs) {
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    *elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (*elapsedMs > timeoutMs) {
      // On time-out the child is killed and then reaped with a blocking waitpid, so it never
      // outlives the call; the result is -1 whatever its status.
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    usleep(2000);
  }
}

std::vector<std::string> LogTexts(const std::string& path) {
  std::string bytes;
  // A file that cannot be read, or is shorter than two bytes, gives no lines. The two leading
  // bytes are skipped, and the rest is decoded as UTF-16LE and then converted to UTF-8.
  if (!platform::ReadWholeFile(path, bytes) || bytes.size() < 2) return {};
  std::istringstream in(platform::Utf16ToUtf8(platform::DecodeUtf16LE(bytes.substr(2))));
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line, '\n')) {
    // getline splits on '\n' only, so a CRLF line keeps a trailing '\r', which is dropped here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t dash = line.find(" - ");
    // Only the first " - " ends the time stamp, so "a - b - c" becomes "b - c"; a line without one
    // is kept whole.
    lines.push_back(dash == std::string::npos ? line : line.substr(dash + 3));
  }
  return lines;
}

// The result points into `lines`, so it is valid only while that vector lives.
const std::string* FindLine(const std::vector<std::string>& lines, const std::string& prefix) {
  for (const std::string& l : lines)
    if (l.rfind(prefix, 0) == 0) return &l;
  return nullptr;
}

bool WaitForLogLine(const std::string& logPath, const std::string& prefix) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStateWaitMs);
  // The whole log is reread and parsed every 50 ms, and a missing or too short file counts as no
  // match. The temporary vector dies at once, which is fine because only null is tested.
  while (FindLine(LogTexts(logPath), prefix) == nullptr) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    usleep(50000);
  }
  return true;
}

}  // namespace gametest
