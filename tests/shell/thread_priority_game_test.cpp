// The built game run as a default account runs it: no privilege and no nice allowance
// (RLIMIT_NICE 0). The Music, Task and Ctrl threads must still end above the main and
// Net threads, as the system shows each thread's level, and one log line names the
// way that was taken.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "tests/shell/game_process.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using namespace gametest;

namespace {

// A thread's scheduling level as /proc shows it: its nice value, or, for a real-time
// policy, a value below every nice value. Smaller runs first.
struct Level {
  int nice = 0;
  int policy = 0;
  int rank = 0;
};

// The level of each thread of the process by its name; the main thread (whose id is
// the process's) under "main". A thread that names nothing shows the name of the
// thread that started it, which was there before it: of several threads of one name
// the first (the lowest id) is the one that chose it. `all` lists every thread.
std::map<std::string, Level> ThreadLevels(pid_t pid, std::string* all) {
  std::map<std::string, Level> levels;
  std::map<std::string, long> firstId;
  std::error_code error;
  const fs::path tasks = fs::path("/proc") / std::to_string(pid) / "task";
  for (const auto& task : fs::directory_iterator(tasks, error)) {
    std::ifstream statFile(task.path() / "stat");
    const std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    const size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::string name = stat.substr(open + 1, close - open - 1);
    const long id = std::stol(task.path().filename().string());
    if (id == pid) name = "main";
    // After the name: the state is field 3, the nice value field 19, the real-time
    // priority field 40 and the policy field 41.
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    Level l;
    int rtPriority = 0;
    for (int i = 3; i <= 41 && fields >> field; ++i) {
      if (i == 19) l.nice = std::stoi(field);
      if (i == 40) rtPriority = std::stoi(field);
      if (i == 41) l.policy = std::stoi(field);
    }
    const bool realTime = l.policy == 1 || l.policy == 2;
    l.rank = realTime ? -100 - rtPriority : l.nice;
    *all += std::to_string(id) + " " + name + " nice " + std::to_string(l.nice) + " policy " +
            std::to_string(l.policy) + "\n";
    if (firstId.count(name) && firstId[name] < id) continue;
    firstId[name] = id;
    levels[name] = l;
  }
  return levels;
}

}  // namespace

TEST(GameThreadPriority, AsAnOrdinaryUserMusicTaskAndCtrlRunAboveTheMainAndNetThreads) {
  testsupport::TempDir dir;
  const fs::path copy = CopyRunFolder(dir.path());
  ASSERT_FALSE(copy.empty()) << "build the velorin target first";
  dir.MakeDir("home");
  std::string why;
  const pid_t pid = StartGameAsOrdinaryUser((copy / "velorin").string(), copy.string(), dir.Path("home"), &why);
  // Root inside a user namespace that has no user 65534 cannot become it.
  if (pid < 0 && why.rfind("becoming user", 0) == 0) GTEST_SKIP() << "cannot run as an ordinary user here: " << why;
  ASSERT_GT(pid, 0) << why;

  // The Ctrl thread starts during the start-up load; wait for the main loop after it,
  // then for each thread to be there under its name.
  const std::string log = (copy / "game_log.txt").string();
  const bool ready = WaitForLogLine(log, "SFX Report:");
  std::map<std::string, Level> levels;
  std::string seen;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    seen.clear();
    levels = ThreadLevels(pid, &seen);
    bool all = true;
    for (const char* name : {"main", "vl-music", "vl-task", "vl-ctrl", "vl-net"}) all = all && levels.count(name);
    if (all || !ready || std::chrono::steady_clock::now() > deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGTERM);
  long long elapsed = 0;
  EXPECT_EQ(WaitForExit(pid, 3 * kShutdownBoundMs, &elapsed), 0);
  ASSERT_TRUE(ready) << "the game did not reach its main loop";

  SCOPED_TRACE(seen);
  for (const char* critical : {"vl-music", "vl-task", "vl-ctrl"}) {
    for (const char* other : {"main", "vl-net"}) {
      ASSERT_TRUE(levels.count(critical) && levels.count(other)) << critical << " or " << other << " missing";
      EXPECT_LT(levels[critical].rank, levels[other].rank) << critical << " does not run above " << other;
    }
  }
  const auto lines = LogTexts(log);
  const std::string* line = FindLine(lines, "Thread Priority ");
  ASSERT_NE(line, nullptr) << "no line names the way taken";
  EXPECT_EQ(line->find("Not"), std::string::npos) << *line;
  EXPECT_NE(line->find("at nice " + std::to_string(levels["vl-music"].nice) + ","), std::string::npos) << *line;
  EXPECT_EQ(FindLine(lines, "Thread Priority Not Raised"), nullptr);
}
