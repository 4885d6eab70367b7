// The jukebox's pause of the composed game's Music thread: asked only while the thread
// runs, and then waited for until the thread answers, however long that takes; a stop
// written meanwhile ends the wait as well.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/shell/shell_state.h"
#include "menus/menu_context.h"
#include "menus/shell_services.h"
#include "tests/app/composed_game.h"

namespace {

TEST(JukeboxPause, TheMusicThreadIsAskedOnlyWhileItRunsAndItsAnswerDecides) {
  composedgame::Game();
  menus::SessionActions& session = menus::Context()->session();
  shell::WakeWord& flag = shell::ThreadRunFlag(shell::ThreadId::kMusic);

  // Stopped, or paused by someone else: not asked, and left as it is.
  for (int state : {shell::kThreadStopped, shell::kThreadPaused}) {
    flag.store(state);
    EXPECT_FALSE(session.PauseMusicThread()) << state;
    EXPECT_EQ(flag.load(), state);
  }

  // Running: the request is written and the answer awaited. The thread either pauses,
  // or is stopped before it answers (the game closing), and then holds nothing.
  const struct {
    const char* what;
    bool stopInstead;
    bool paused;
  } cases[] = {{"paused", false, true}, {"stopped", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    flag.store(shell::kThreadRunning);
    std::atomic<int> result{-1};
    std::thread asker([&] { result = session.PauseMusicThread() ? 1 : 0; });
    // A bound on a broken run only: the request comes at once.
    const bool asked = shell::WaitForWords([&] { return flag.load() == shell::kThreadPauseRequested; },
                                           shell::WakeClock::now() + std::chrono::seconds(30));
    EXPECT_TRUE(asked);
    EXPECT_EQ(result.load(), -1) << "answered before the thread did";
    if (c.stopInstead) {
      flag.store(shell::kThreadStopRequested);
      flag.store(shell::kThreadStopped);
    } else {
      flag.store(shell::kThreadPaused);
    }
    asker.join();
    EXPECT_EQ(result.load(), c.paused ? 1 : 0);
  }
  flag.store(shell::kThreadStopped);
}

}  // namespace
