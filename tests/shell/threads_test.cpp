// The Music thread's pause handshake and the thread stop, as the level code and
// shutdown use them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/settings.h"
#include "core/shell/shell.h"
#include "core/shell/shell_internal.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/threads.h"
#include "tests/shell/harness.h"

using namespace shelltest;
using shell::ThreadId;

namespace {

class ThreadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_Settings.SetDefaults();
    shell::AttachForTesting(nullptr, MakeServices(world_));
    shell::SetSingletonsForTesting({true, true, true, true, true, true, true, true});
    shell::GameState = 8;  // nothing for the Task thread to do
    mainNiceAtStart_ = platform::CurrentThreadNice();
    shell::StartLoadingScreen();
    // Each thread takes its flag to 1 as it starts.
    for (ThreadId id : {ThreadId::kMusic, ThreadId::kTask, ThreadId::kNet}) WaitForFlag(id, 1);
  }
  void TearDown() override { shell::AttachForTesting(nullptr, shell::Services()); }
  static bool WaitForFlag(ThreadId id, int value, int timeoutMs = 5000) {
    for (int waited = 0; waited < timeoutMs; waited += 5) {
      if (shell::ThreadRunFlag(id).load() == value) return true;
      platform::SleepMs(5);
    }
    return false;
  }
  testsupport::TempDir dir_;
  FakeWorld world_;
  int mainNiceAtStart_ = 0;
};

long long MsSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

namespace {

// The nice value the system shows for the process's thread of that name, or 99.
int NiceOfThread(const std::string& name) {
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string seen;
    if (!std::getline(comm, seen) || seen != name) continue;
    std::ifstream statFile(task.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    // The fields after the name: state is the third field, the nice value the 19th.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 19 && fields >> field; ++i) {
      if (i == 19) return std::stoi(field);
    }
  }
  return 99;
}

}  // namespace

// The Music, Task and Ctrl threads run a step above the others (the Ctrl thread too,
// though a raised thread starts it), by whichever way this process may take: the
// process's plan records it, and the system shows each thread's level. The Net thread
// and the main thread run at the ordinary level. (Run as an ordinary user, the game's
// own test in thread_priority_game_test.cpp checks the way a default account takes.)
TEST_F(ThreadsTest, MusicTaskAndCtrlThreadsRunAStepAboveTheOthersByThePlansWay) {
  const platform::PriorityPlan* plan = platform::MadePriorityPlan();
  ASSERT_NE(plan, nullptr);
  // Where the others were lowered, the main thread cannot come back from the ordinary
  // level an earlier start in this process left it at, and the threads it starts
  // inherit that (ctest runs each test in a process of its own).
  if (plan->way == platform::PriorityWay::kOthersLowered && mainNiceAtStart_ > plan->raised)
    GTEST_SKIP() << "an earlier test of this process left the main thread at the ordinary level";
  // The start-up load starts the Ctrl thread from the Task thread, as in the game.
  shell::TaskStep = 3;
  ASSERT_TRUE(WaitForFlag(ThreadId::kCtrl, 1));
  if (plan->way != platform::PriorityWay::kNone) {
    EXPECT_LT(plan->raised, plan->ordinary);
  }
  for (const char* name : {"vl-music", "vl-task", "vl-ctrl"}) EXPECT_EQ(NiceOfThread(name), plan->raised) << name;
  EXPECT_EQ(NiceOfThread("vl-net"), plan->ordinary);
  EXPECT_EQ(platform::CurrentThreadNice(), plan->ordinary);  // the main thread
  shell::Shutdown();
}

TEST_F(ThreadsTest, APauseIsAnsweredWithinAPassAndResumeRestartsService) {
  shell::GameState = 2;  // the Music thread services the current song
  ASSERT_TRUE(world_.rec.WaitFor("updateSongAudio(0)", 2000));
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(shell::PauseMusicThread());
  EXPECT_LT(MsSince(start), 500);
  EXPECT_EQ(shell::ThreadRunFlag(ThreadId::kMusic).load(), 5);
  const int serviced = world_.rec.Count("updateSongAudio(0)");
  platform::SleepMs(200);
  EXPECT_EQ(world_.rec.Count("updateSongAudio(0)"), serviced);  // nothing while paused
  shell::ResumeMusicThread();
  EXPECT_EQ(shell::ThreadRunFlag(ThreadId::kMusic).load(), 1);
  platform::SleepMs(200);
  EXPECT_GT(world_.rec.Count("updateSongAudio(0)"), serviced);
  shell::Shutdown();
}

TEST_F(ThreadsTest, AStopWhilePausedEndsTheThreadAndAResumeCannotRestartIt) {
  ASSERT_TRUE(shell::PauseMusicThread());
  std::thread stopper([] { shell::Shutdown(); });
  stopper.join();
  // A requester that resumes after shutdown leaves the stopped thread stopped.
  shell::ResumeMusicThread();
  EXPECT_EQ(shell::ThreadRunFlag(ThreadId::kMusic).load(), 0);
  EXPECT_FALSE(shell::ThreadStarted(ThreadId::kMusic));
  // And a pause of a stopped thread does not wait.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(shell::PauseMusicThread());
  EXPECT_LT(MsSince(start), 100);
}

TEST_F(ThreadsTest, APauseRequestedWhileTheThreadIsStoppingDoesNotHang) {
  std::atomic<bool> result{true};
  std::atomic<bool> finished{false};
  std::thread requester([&] {
    platform::SleepMs(20);
    result = shell::PauseMusicThread();
    finished = true;
  });
  shell::Shutdown();
  requester.join();
  EXPECT_TRUE(finished.load());
  // Either paused before the stop, or told the thread is gone; never stuck.
  EXPECT_EQ(shell::ThreadRunFlag(ThreadId::kMusic).load(), 0);
  (void)result.load();
}

TEST_F(ThreadsTest, TheServerRunWordIsAnsweredByTheNetThread) {
  shell::ServerRunState = 3;
  for (int i = 0; i < 200 && shell::ServerRunState.load() != 1; ++i) platform::SleepMs(2);
  EXPECT_EQ(shell::ServerRunState.load(), 1);
  shell::ServerRunState = 2;
  for (int i = 0; i < 200 && shell::ServerRunState.load() != 0; ++i) platform::SleepMs(2);
  EXPECT_EQ(shell::ServerRunState.load(), 0);
  shell::Shutdown();
  EXPECT_TRUE(world_.rec.Has("serverCloseListener"));
  EXPECT_TRUE(world_.rec.Has("serverReset"));
}

TEST_F(ThreadsTest, ALevelLoadRequestIsPickedUpAndReported) {
  world_.calibrationSong = true;
  dir_.MakeDir("settings");
  g_Settings.configPath = u"settings/config.ini";
  g_Settings.AUDIOCALIBRATION = 90;
  g_Settings.VIDEOCALIBRATION = 30;
  shell::TaskStep = 1;
  for (int i = 0; i < 300 && shell::TaskStep.load() != 2; ++i) platform::SleepMs(5);
  EXPECT_EQ(shell::TaskStep.load(), 2);
  shell::Shutdown();
  // The calibration song starts from the default delays, saved before it starts.
  EXPECT_EQ(g_Settings.AUDIOCALIBRATION, 45);
  EXPECT_EQ(g_Settings.VIDEOCALIBRATION, 0);
  const std::string config = dir_.ReadUtf16("settings/config.ini");
  EXPECT_NE(config.find("AUDIOCALIBRATION = \"45\""), std::string::npos);
  EXPECT_NE(config.find("VIDEOCALIBRATION = \"0\""), std::string::npos);
  const auto log = dir_.GameLogTexts();
  EXPECT_LT(FindLog(log, "Loading Song"), FindLog(log, "Load Complete"));
}

// The calibration's reset delays cannot be saved (a full disk): the level still loads,
// the file layer's line alone tells it, and the file keeps the player's delays.
TEST_F(ThreadsTest, ACalibrationResetThatCannotBeSavedLogsOnlyTheFileLayersLine) {
  world_.calibrationSong = true;
  dir_.MakeDir("settings");
  g_Settings.configPath = u"settings/config.ini";
  g_Settings.AUDIOCALIBRATION = 90;
  ASSERT_TRUE(g_Settings.Save());
  platform::testing::FailWritesAfter(4);
  shell::TaskStep = 1;
  for (int i = 0; i < 300 && shell::TaskStep.load() != 2; ++i) platform::SleepMs(5);
  platform::testing::FailWritesAfter(-1);
  EXPECT_EQ(shell::TaskStep.load(), 2);
  shell::Shutdown();
  EXPECT_EQ(g_Settings.AUDIOCALIBRATION, 45);
  EXPECT_NE(dir_.ReadUtf16("settings/config.ini").find("AUDIOCALIBRATION = \"90\""), std::string::npos);
  EXPECT_EQ(LogLinesWith(dir_.GameLogTexts(), "config.ini"),
            std::vector<std::string>{"Disk full, not saved: settings/config.ini"});
}

namespace {

template <class Pred>
bool WaitUntil(Pred pred, int timeoutMs = 10000) {
  for (int waited = 0; waited < timeoutMs; waited += 2) {
    if (pred()) return true;
    platform::SleepMs(2);
  }
  return pred();
}

// The same threads with the hosted server's socket wait filled in.
class ServerWaitTest : public ThreadsTest {
 protected:
  void SetUp() override {
    world_.withServerWait = true;
    ThreadsTest::SetUp();
  }
};

}  // namespace

// Blocking threads must still take every hand-over word at once: each change below
// is seen only because writing the word wakes the thread waiting for it.
TEST_F(ThreadsTest, BlockedThreadsWakeForEveryHandOverAndStopPromptly) {
  // The Task thread sleeps until a job is asked for, twice in a row.
  for (int round = 0; round < 2; ++round) {
    shell::SetTask(shell::Task::kLevelLoadRequested);
    ASSERT_TRUE(WaitUntil([] { return shell::CurrentTask() == shell::Task::kLevelLoadDone; })) << round;
    shell::SetTask(shell::Task::kIdle);
  }
  // The Music thread, idle in state 8, answers a pause and a resume.
  ASSERT_TRUE(shell::PauseMusicThread());
  shell::ResumeMusicThread();
  // Shutdown wakes every sleeping thread.
  const auto start = std::chrono::steady_clock::now();
  shell::Shutdown();
  EXPECT_LT(MsSince(start), 5000);
  for (ThreadId id : {ThreadId::kMusic, ThreadId::kTask, ThreadId::kNet}) {
    EXPECT_FALSE(shell::ThreadStarted(id));
    EXPECT_EQ(shell::ThreadRunFlag(id).load(), 0);
  }
}

// A pause written just after the Music thread looked at its flag must still be
// answered: back-to-back pauses and resumes land in every gap of its pass.
TEST_F(ThreadsTest, PausesAndResumesBackToBackAreAllAnswered) {
  constexpr int kRounds = 3000;
  std::atomic<int> answered{0};
  std::atomic<bool> done{false};
  std::thread requester([&] {
    for (int i = 0; i < kRounds; ++i) {
      if (!shell::PauseMusicThread()) break;
      answered.fetch_add(1);
      shell::ResumeMusicThread();
    }
    done = true;
  });
  // A lost wake-up leaves the requester waiting; the stop below frees it either way.
  WaitUntil([&done] { return done.load(); }, 60000);
  shell::Shutdown();
  requester.join();
  EXPECT_EQ(answered.load(), kRounds);
}

TEST_F(ThreadsTest, WithoutPadsTheCtrlThreadSleepsUntilADeviceChange) {
  world_.padsConnected = false;
  shell::internal::StartThread(ThreadId::kCtrl);
  ASSERT_TRUE(WaitForFlag(ThreadId::kCtrl, 1));
  ASSERT_TRUE(WaitUntil([this] { return world_.polls.load() >= 1; }));
  // Polling every millisecond would make hundreds of passes here; a sleeping thread
  // makes none, or one more for each second of its safety re-check.
  const int before = world_.polls.load();
  const auto start = std::chrono::steady_clock::now();
  platform::SleepMs(300);
  EXPECT_LE(world_.polls.load() - before, 2 + MsSince(start) / 1000);

  // A pad arrives: the device-change message wakes the thread, which polls again.
  world_.padsConnected = true;
  bool noFurther = false;
  shell::MsgProc(nullptr, platform::gfx::WM_DEVICECHANGE, platform::gfx::DBT_DEVNODES_CHANGED, 0, &noFurther);
  const int woken = world_.polls.load();
  EXPECT_TRUE(WaitUntil([this, woken] { return world_.polls.load() >= woken + 20; }));

  // And it ends when told, whether it polls or sleeps.
  world_.padsConnected = false;
  shell::Shutdown();
  EXPECT_FALSE(shell::ThreadStarted(ThreadId::kCtrl));
  EXPECT_EQ(shell::ThreadRunFlag(ThreadId::kCtrl).load(), 0);
}

// A stop asked of a running server is answered within about a millisecond: the Net
// thread never waits on the sockets longer than that. The time each stop took is
// printed; only that it was seen is asserted, so a busy machine cannot fail it.
TEST_F(ServerWaitTest, AStopRequestIsSeenWithinAboutAMillisecond) {
  using Clock = std::chrono::steady_clock;
  std::vector<long long> stopsUs;
  for (int round = 0; round < 20; ++round) {
    shell::ServerRunState = static_cast<int>(shell::ServerRun::kStartRequested);
    ASSERT_TRUE(WaitUntil([] { return shell::ServerRunState.load() == 1; })) << round;
    const int ticks = world_.serverTicks.load();
    ASSERT_TRUE(WaitUntil([this, ticks] { return world_.serverTicks.load() >= ticks + 2; })) << round;
    const Clock::time_point asked = Clock::now();
    shell::ServerRunState = static_cast<int>(shell::ServerRun::kStopRequested);
    // Watched without sleeping, so that the figure is the thread's and not the watch's.
    while (shell::ServerRunState.load() != 0 && Clock::now() - asked < std::chrono::seconds(10))
      std::this_thread::yield();
    ASSERT_EQ(shell::ServerRunState.load(), 0) << "the stop was never seen";
    stopsUs.push_back(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - asked).count());
  }
  std::sort(stopsUs.begin(), stopsUs.end());
  std::printf("[ stop seen ] after %lld us (median of %zu), %lld us at most\n", stopsUs[stopsUs.size() / 2],
              stopsUs.size(), stopsUs.back());
  RecordProperty("StopMedianUs", std::to_string(stopsUs[stopsUs.size() / 2]));
  RecordProperty("StopMaxUs", std::to_string(stopsUs.back()));
  EXPECT_EQ(world_.lastServerWaitMs.load(), 1);
  shell::Shutdown();
}

TEST_F(ServerWaitTest, AStoppedServerIsNotTickedAndARunningOneWaitsOnItsSockets) {
  platform::SleepMs(50);
  EXPECT_EQ(world_.serverTicks.load(), 0);
  EXPECT_EQ(world_.serverWaits.load(), 0);

  shell::ServerRunState = static_cast<int>(shell::ServerRun::kStartRequested);
  ASSERT_TRUE(WaitUntil([] { return shell::ServerRunState.load() == 1; }));
  ASSERT_TRUE(WaitUntil([this] { return world_.serverTicks.load() >= 3 && world_.serverWaits.load() >= 3; }));
  // A running server is ticked every millisecond: no wait for its sockets is longer.
  EXPECT_EQ(world_.lastServerWaitMs.load(), 1);

  shell::ServerRunState = static_cast<int>(shell::ServerRun::kStopRequested);
  ASSERT_TRUE(WaitUntil([] { return shell::ServerRunState.load() == 0; }));
  const int ticks = world_.serverTicks.load();
  platform::SleepMs(50);
  EXPECT_EQ(world_.serverTicks.load(), ticks);  // a tick under way ends before the stop is answered
  shell::Shutdown();
}
