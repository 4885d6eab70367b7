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
#include <vector>

#include "tests/shell/game_process.h"
#include "tests/shell/priority_service_stand_in.h"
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

// What a run of the game as an ordinary user showed once its main loop ran.
struct GameRun {
  std::string skip;  // why it cannot run here
  std::map<std::string, Level> levels;
  std::string threads;  // every thread, for failure messages
  std::vector<std::string> log;
};

void RunGameAsOrdinaryUser(const testsupport::TempDir& dir, GameRun* run, const std::vector<std::string>& env = {}) {
  const fs::path copy = CopyRunFolder(dir.path());
  ASSERT_FALSE(copy.empty()) << "build the velorin target first";
  dir.MakeDir("home");
  std::string why;
  const pid_t pid = StartGameAsOrdinaryUser((copy / "velorin").string(), copy.string(), dir.Path("home"), &why, env);
  // Root inside a user namespace that has no user 65534 cannot become it.
  if (pid < 0 && why.rfind("becoming user", 0) == 0) {
    run->skip = "cannot run as an ordinary user here: " + why;
    return;
  }
  ASSERT_GT(pid, 0) << why;

  // The Ctrl thread starts during the start-up load; wait for the main loop after it,
  // then for each thread to be there under its name.
  const std::string log = (copy / "game_log.txt").string();
  const bool ready = WaitForLogLine(log, "SFX Report:");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    run->threads.clear();
    run->levels = ThreadLevels(pid, &run->threads);
    bool all = true;
    for (const char* name : {"main", "vl-music", "vl-task", "vl-ctrl", "vl-net"}) all = all && run->levels.count(name);
    if (all || !ready || std::chrono::steady_clock::now() > deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGTERM);
  long long elapsed = 0;
  EXPECT_EQ(WaitForExit(pid, 3 * kShutdownBoundMs, &elapsed), 0);
  ASSERT_TRUE(ready) << "the game did not reach its main loop";
  run->log = LogTexts(log);
}

// The three above the main and Net threads, and one line naming the way (the first
// line that begins so), which must not say "Not" and must give the three's level.
void ExpectOrderAndWay(GameRun& run, const std::string& way) {
  SCOPED_TRACE(run.threads);
  for (const char* critical : {"vl-music", "vl-task", "vl-ctrl"}) {
    for (const char* other : {"main", "vl-net"}) {
      ASSERT_TRUE(run.levels.count(critical) && run.levels.count(other)) << critical << " or " << other << " missing";
      EXPECT_LT(run.levels[critical].rank, run.levels[other].rank) << critical << " does not run above " << other;
    }
  }
  const std::string* line = FindLine(run.log, "Thread Priority ");
  ASSERT_NE(line, nullptr) << "no line names the way taken";
  EXPECT_EQ(line->rfind(way, 0), 0u) << *line;
  EXPECT_EQ(line->find("Not"), std::string::npos) << *line;
  EXPECT_NE(line->find("at nice " + std::to_string(run.levels["vl-music"].nice) + ","), std::string::npos) << *line;
  EXPECT_EQ(FindLine(run.log, "Thread Priority Not Raised"), nullptr);
}

}  // namespace

// No service answers on this kind of machine (a desktop's may: then the line names it).
TEST(GameThreadPriority, AsAnOrdinaryUserMusicTaskAndCtrlRunAboveTheMainAndNetThreads) {
  testsupport::TempDir dir;
  GameRun run;
  RunGameAsOrdinaryUser(dir, &run);
  if (!run.skip.empty()) GTEST_SKIP() << run.skip;
  const std::string* line = FindLine(run.log, "Thread Priority ");
  const bool service = line && line->rfind("Thread Priority Raised By The System's Priority Service", 0) == 0;
  ExpectOrderAndWay(run, service ? "Thread Priority Raised By The System's Priority Service"
                                 : "Thread Priority Kept By Lowering The Other Threads");
}

// Where the system's priority service runs, the game asks it (through SDL) and the
// three go one step below the process's level while the others keep it.
TEST(GameThreadPriority, AsAnOrdinaryUserTheGameAsksThePriorityServiceWhereOneRuns) {
  testsupport::TempDir dir;
  PriorityServiceStandIn service(dir.path());
  if (!service.Error().empty()) GTEST_SKIP() << "no stand-in priority service: " << service.Error();
  GameRun run;
  // SDL reaches the service on the system bus; it also wants a session bus.
  RunGameAsOrdinaryUser(
      dir, &run, {"DBUS_SYSTEM_BUS_ADDRESS=" + service.Address(), "DBUS_SESSION_BUS_ADDRESS=" + service.Address()});
  if (!run.skip.empty()) GTEST_SKIP() << run.skip;
  ExpectOrderAndWay(run, "Thread Priority Raised By The System's Priority Service");
  EXPECT_EQ(run.levels["vl-music"].nice, run.levels["main"].nice - 1);
  // The plan's probe, the Music and the Task thread asked; the Ctrl thread inherited.
  EXPECT_EQ(service.Granted(), 3);
}
