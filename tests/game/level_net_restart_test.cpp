// Another player's restart of a running online game, carried by the game server to
// this machine's game client and from it to the level, as the game plugs them: the
// order rebuilds the level of a machine that has players in it, and a machine with
// none is left where it is, with nothing stamped on the song as played.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "core/shell/shell_state.h"
#include "game/level/level_net.h"
#include "net/client/game_client.h"
#include "net/game_link.h"
#include "net/server/game_server.h"
#include "tests/game/level_test_harness.h"
#include "tests/net/net_test_support.h"

namespace {

using namespace leveltest;
using net::NetMessage;

NetMessage Control(SessionCode code, int32_t a3 = 0) {
  NetMessage m;
  m.type = 1;
  m.code = static_cast<uint32_t>(code);
  m.a3 = a3;
  return m;
}

// A server and two game clients over loopback: this machine's, plugged into the level
// as the game plugs it, and another player's, the leader.
struct LockedGame {
  LockedGame() : link(here) {}
  // Both clients sign in and say the song is loaded; the leader locks the game, so both
  // take part in it.
  bool Join() {
    server.SetPlayerLimit(15);
    const uint16_t port = nettest::FreePort();
    if (!server.StartServer(port, "pw")) return false;
    here.SetName(&hereName);
    other.SetName(&otherName);
    for (net::GameClient* c : {&other, &here}) {
      c->SetPassword("pw");
      if (!c->Connect(port, "127.0.0.1") || !Pump([c] { return c->Authenticated(); })) return false;
    }
    other.SetMessageHandler([](const NetMessage&) {});
    net::ConnectClientToLevel(here, link);
    for (net::GameClient* c : {&other, &here}) c->Send(Control(SessionCode::kRosterState, 2));
    if (!Pump([this] { return server.Slot(0).rosterState == 2 && server.Slot(1).rosterState == 2; })) return false;
    if (server.Leader() != 0) return false;
    other.Send(Control(static_cast<SessionCode>(net::control::kStartGame)));
    return Pump([this] { return server.Locked() && server.Slot(1).inGame; }) && !here.InLimbo();
  }
  bool Pump(const std::function<bool()>& done, int ms = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      server.Tick();
      here.Receive();
      other.Receive();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }

  net::GameServer server;
  net::GameClient here, other;
  std::string hereName = "Here", otherName = "Other";
  net::ClientGameLink link;
};

class RestartThroughServerTest : public ::testing::Test, public LevelTestBase {
 protected:
  RestartThroughServerTest() { songs[0].folder = WriteSongFolder(dir, "Song", ReferenceChart(), 0.0); }
  ~RestartThroughServerTest() override {
    Session().net = nullptr;
    Session().limbo = nullptr;
  }
  ChartBot bot;
};

TEST_F(RestartThroughServerTest, OnlyAMachineWithPlayersInTheLevelBuildsItAgain) {
  struct Case {
    const char* name;
    int32_t roster;   // players player select handed to the level here
    int32_t state;    // the game state after the order
    int32_t players;  // the level's players after it
  };
  const Case cases[] = {
      {"a player of this machine", 1, 4, 1},
      {"nobody joined here", 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    songs[0].folder = WriteSongFolder(dir, c.name, ReferenceChart(), 0.0);
    ResetLevelState();
    LevelSession& s = Session();
    s.rosterCount = c.roster;
    s.roster[0] = LevelSlot();
    s.roster[0].controller = &bot;
    shell::GameState.store(1);
    LockedGame game;
    ASSERT_TRUE(game.Join());
    menus.calls.clear();
    // The other player, in the song, restarts it; this machine's client is handed the
    // order, and a second order behind it marks when the first has been taken.
    Session().settings->COWBELL = 1;
    game.other.Send(Control(SessionCode::kRestart));
    game.other.Send(Control(static_cast<SessionCode>(net::control::kCrowdSound)));
    auto called = [this](const std::string& call) {
      return std::find(menus.calls.begin(), menus.calls.end(), call) != menus.calls.end();
    };
    ASSERT_TRUE(game.Pump([&] { return shell::GameState.load() != 1 || called("Crowd"); }));
    EXPECT_EQ(shell::GameState.load(), c.state);
    EXPECT_EQ(Level().playerCount, c.players);
    EXPECT_EQ(Level().clock != nullptr, c.state != 1) << "a level was set up";
    EXPECT_EQ(!IniValue(songs[0].folder, "last_play").empty(), c.players > 0) << "a play stamped on the song";
    EXPECT_EQ(called("PauseMenuMusic"), c.state != 1) << "the menu music stops only for a song";
    TeardownLevel(false);
    ResetLevelState();
    shell::GameState.store(1);
    Session().net = nullptr;
    Session().limbo = nullptr;
  }
}

}  // namespace
