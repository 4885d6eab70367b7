// The stop of the game's own server, as Host Game (over a running server) and leaving
// the lobby make it: the Net thread is asked to let go of the server and is waited for,
// with no time limit, until it answers or is found not running; only then is the
// server stopped here.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/shell/shell_state.h"
#include "net/screens/net_screen_services.h"
#include "net/server/game_server.h"
#include "net/shell_services.h"
#include "tests/app/composed_game.h"

namespace {

// A loopback port nothing listens on at the time of the call.
int32_t FreeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof at;
  int32_t port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size) == 0)
    port = ntohs(at.sin_port);
  ::close(fd);
  return port;
}

int RunWord(shell::ServerRun run) { return static_cast<int>(run); }

TEST(OwnServerStop, TheNetThreadsAnswerIsAwaitedUnlessItDoesNotRun) {
  composedgame::Game();
  net::NetScreenServices& screens = net::ScreenServices();
  shell::WakeWord& netThread = shell::ThreadRunFlag(shell::ThreadId::kNet);
  const int threadBefore = netThread.load();

  const struct {
    const char* what;
    bool threadRuns;  // the Net thread runs when the stop is asked
    bool endsInstead;  // it ends (the game closing) instead of answering
  } cases[] = {{"the thread answers", true, false}, {"the thread ends first", true, true}, {"no thread runs", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    net::HostSettings host;
    host.port = FreeLoopbackPort();
    host.isPrivate = true;
    ASSERT_EQ(screens.Host(host), net::HostResult::kListening);
    ASSERT_TRUE(net::Server().Running());
    // The Net thread's part is played here: it took the server over.
    shell::ServerRunState.store(RunWord(shell::ServerRun::kRunning));
    netThread.store(c.threadRuns ? shell::kThreadRunning : shell::kThreadStopped);

    std::atomic<bool> stopped{false};
    std::thread asker([&] {
      screens.StopHosting();
      stopped = true;
    });
    if (c.threadRuns) {
      // A bound on a broken run only: the request comes at once.
      const bool asked = shell::WaitForWords(
          [] { return shell::ServerRunState.load() == RunWord(shell::ServerRun::kStopRequested); },
          shell::WakeClock::now() + std::chrono::seconds(30));
      EXPECT_TRUE(asked);
      EXPECT_FALSE(stopped.load()) << "returned before the Net thread did anything";
      EXPECT_TRUE(net::Server().Running()) << "the server was stopped under the Net thread";
      if (c.endsInstead) {
        netThread.store(shell::kThreadStopRequested);
        netThread.store(shell::kThreadStopped);
      } else {
        int expected = RunWord(shell::ServerRun::kStopRequested);
        EXPECT_TRUE(shell::ServerRunState.compare_exchange_strong(expected, RunWord(shell::ServerRun::kStopped)));
      }
    }
    asker.join();
    EXPECT_TRUE(stopped.load());
    EXPECT_FALSE(net::Server().Running());
    EXPECT_EQ(shell::ServerRunState.load(), RunWord(shell::ServerRun::kStopped));
    EXPECT_FALSE(screens.Hosting());
  }
  netThread.store(threadBefore);
}

}  // namespace
