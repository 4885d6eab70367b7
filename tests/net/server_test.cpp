// The game server in this process over loopback sockets, driven by scripted raw
// clients: the handshake and its refusals, roles and relay rules, player numbers,
// the lock and start signal, and connections that misbehave.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "net/server/game_server.h"
#include "platform/clock.h"
#include "tests/net/net_test_support.h"
#include "tests/support/test_support.h"

namespace {

using net::NetMessage;
using nettest::Bytes;
using nettest::OfCode;
using nettest::RawPeer;

class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.SetPlayerLimit(15);
    port = nettest::FreePort();
    ASSERT_TRUE(server.StartServer(port, "pw"));
  }

  std::unique_ptr<RawPeer> Peer() {
    auto p = std::make_unique<RawPeer>([this] { server.Tick(); });
    EXPECT_TRUE(p->Connect(port));
    return p;
  }

  std::unique_ptr<RawPeer> Joined(const std::string& name) {
    auto p = Peer();
    EXPECT_GE(p->Join(name, "pw"), 0);
    return p;
  }

  // Ticks until the condition holds (generous bound).
  template <typename F>
  bool TickUntil(F done, int ms = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      server.Tick();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }

  std::vector<std::string> ServerLog() const { return dir.ServerLogTexts(); }

  bool Logged(const std::string& line) const {
    const auto log = ServerLog();
    return std::find(log.begin(), log.end(), line) != log.end();
  }

  // Three authenticated clients; a and b in the locked game, c waiting in limbo.
  void LockedGameOfThree(std::unique_ptr<RawPeer>& a, std::unique_ptr<RawPeer>& b, std::unique_ptr<RawPeer>& c) {
    a = Joined("A");
    b = Joined("B");
    c = Joined("C");
    a->Send(nettest::ControlA3Bytes(28, 2));
    b->Send(nettest::ControlA3Bytes(28, 2));
    c->Send(nettest::ControlA3Bytes(28, 1));
    ASSERT_TRUE(TickUntil([&] { return server.Slot(2).rosterState == 1; }));
    a->Send(nettest::ControlBytes(29));
    ASSERT_TRUE(c->WaitFor(1, 37));
    ASSERT_TRUE(b->WaitFor(1, 38));
    ASSERT_TRUE(server.Locked());
  }

  testsupport::TempDir dir;
  net::GameServer server;
  uint16_t port = 0;
};

TEST_F(ServerTest, HandshakeLeadsToTheLobbyInOrder) {
  auto a = Peer();
  ASSERT_EQ(a->Join("Ann", "pw"), 0);
  a->Drain(50);
  std::vector<std::pair<uint32_t, uint32_t>> order;
  for (const NetMessage& m : a->seen) order.emplace_back(m.type, m.code);
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {{1, 10}, {1, 12}, {1, 5},  {2, 26},
                                                               {2, 29}, {2, 30}, {2, 39}, {1, 38}};
  EXPECT_EQ(order, expected);
  const auto entry = OfCode(a->seen, 2, 30);
  ASSERT_EQ(entry.size(), 1u);
  EXPECT_EQ(entry[0].str1, "Ann");
  EXPECT_EQ(OfCode(a->seen, 2, 26)[0].a3, 0);
  EXPECT_EQ(server.Leader(), 0);
  for (const char* line : {"Server Running!", "New Client Check:Client: 0 connected!", "New Client Check:Requesting Version",
                           "Recieve:Client: 0 ComputerName:Ann", "Recieve:Requesting Password", "Recieve:User Authenticated"}) {
    EXPECT_TRUE(Logged(line)) << line;
  }
  // The password is never written to the log.
  for (const std::string& line : ServerLog()) EXPECT_EQ(line.find("pw"), std::string::npos) << line;
}

TEST_F(ServerTest, RefusalsDropTheConnection) {
  struct Case {
    const char* what;
    std::string bytes;
    uint32_t answer;
  };
  const Case cases[] = {
      {"version twice", nettest::VersionBytes() + nettest::VersionBytes(), 101},
      {"another version", nettest::VersionBytes(1.2700001f), 101},
      {"password before version", nettest::PasswordBytes("pw"), 103},
      {"wrong password", nettest::VersionBytes() + nettest::PasswordBytes("nope"), 103},
      {"empty password", nettest::VersionBytes() + nettest::PasswordBytes(""), 103},
      {"password with a tail", nettest::VersionBytes() + nettest::PasswordBytes("pw "), 103},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto p = Peer();
    ASSERT_TRUE(p->WaitFor(1, 10));
    p->Send(c.bytes);
    EXPECT_TRUE(p->WaitFor(1, c.answer));
    EXPECT_TRUE(p->WaitFor(1, 2));  // the farewell
    EXPECT_TRUE(p->WaitClosed());
    EXPECT_TRUE(OfCode(p->seen, 1, 5).empty());
    EXPECT_TRUE(TickUntil([&] { return server.ConnectedCount() == 0; }));
  }
}

// Wrong passwords from one address: below the limit a right one still joins and
// clears the count; at the limit every try is answered "wrong password" unchecked,
// said once in the log, until the lock-out has passed; failures older than the window
// are forgotten.
TEST_F(ServerTest, AnAddressGuessingPasswordsIsRefusedForAWhile) {
  platform::ScopedFakeClock fake;
  fake.clock.ms = 1000000;
  const auto attempt = [&](const std::string& password) {
    auto p = Peer();
    const bool joined = p->Join("Eve", password) >= 0;
    if (!joined) {
      EXPECT_EQ(OfCode(p->seen, 1, 103).size(), 1u) << password;
    }
    EXPECT_TRUE(TickUntil([&] { return server.ConnectedCount() == 0 || joined; }));
    if (joined) p->Close();
    EXPECT_TRUE(TickUntil([&] { return server.ConnectedCount() == 0; }));
    return joined;
  };
  const std::string locked = "Recieve:Too Many Wrong Passwords From 127.0.0.1, Refused For 60 Seconds";
  const auto lines = [&](const std::string& line) {
    const auto log = ServerLog();
    return std::count(log.begin(), log.end(), line);
  };
  const auto lockLines = [&] { return lines(locked); };

  for (int i = 0; i < 4; ++i) EXPECT_FALSE(attempt("guess" + std::to_string(i)));
  EXPECT_TRUE(attempt("pw"));  // four are not enough, and the right one clears them
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(attempt("guess" + std::to_string(i)));
  fake.clock.AdvanceMs(net::kPasswordFailureWindowMs);  // the four have left the window
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(attempt("again" + std::to_string(i)));
  EXPECT_EQ(lockLines(), 0);
  EXPECT_FALSE(attempt("fifth"));
  EXPECT_EQ(lockLines(), 1);
  // Locked: the right password is refused like a wrong one, and nothing more is logged.
  const auto failedBefore = lines("Recieve:Password Failed");
  EXPECT_FALSE(attempt("pw"));
  EXPECT_FALSE(attempt("wrong"));
  fake.clock.AdvanceMs(net::kPasswordLockoutMs - 1);
  EXPECT_FALSE(attempt("pw"));
  EXPECT_EQ(lockLines(), 1);
  EXPECT_EQ(lines("Recieve:Password Failed"), failedBefore);
  fake.clock.AdvanceMs(1);
  EXPECT_TRUE(attempt("pw"));
}

// Each event of the server has its line: three clients that join within a second
// give three of each line of their joins.
TEST_F(ServerTest, ClientsJoiningTogetherEachHaveTheirLines) {
  auto a = Joined("A");
  auto b = Joined("B");
  auto c = Joined("C");
  const auto log = ServerLog();
  const auto count = [&](const std::string& line) { return std::count(log.begin(), log.end(), line); };
  EXPECT_EQ(count("New Client Check:Requesting Version"), 3);
  EXPECT_EQ(count("Recieve:Requesting Password"), 3);
  EXPECT_EQ(count("Recieve:User Authenticated"), 3);
  for (int slot = 0; slot < 3; ++slot)
    EXPECT_EQ(count("New Client Check:Client: " + std::to_string(slot) + " connected!"), 1);
}

// A peer that connects and closes in a loop: 10,000 rounds grow the log by a few
// lines of each kind and the counts of the rest, written when the server stops.
TEST_F(ServerTest, AConnectLoopGrowsTheLogByAFewKilobytes) {
  const size_t before = dir.ReadBytes("server_log.txt").size();
  constexpr int kRounds = 10000;
  for (int i = 0; i < kRounds; ++i) {
    RawPeer p([this] { server.Tick(); });
    ASSERT_TRUE(p.Connect(port)) << i;
    ASSERT_TRUE(TickUntil([&] { return server.ConnectedCount() == 1; })) << i;
    p.Close();
    ASSERT_TRUE(TickUntil([&] { return server.ConnectedCount() == 0; })) << i;
  }
  const size_t grown = dir.ReadBytes("server_log.txt").size() - before;
  EXPECT_LT(grown, 16000u);
  std::printf("%d connect rounds grew the server log by %zu bytes\n", kRounds, grown);
  server.Stop();
  const auto log = ServerLog();
  const std::string line = "New Client Check:Requesting Version";
  uint64_t events = 0;
  for (const std::string& l : log) {
    if (l == line) ++events;
    if (l.rfind(line + " (", 0) == 0) events += std::stoull(l.substr(line.size() + 2));
  }
  EXPECT_EQ(events, uint64_t(kRounds));
}

TEST_F(ServerTest, AnEmptyServerPasswordTakesOnlyAnEmptyText) {
  server.Stop();
  server.Reset();
  port = nettest::FreePort();
  ASSERT_TRUE(server.StartServer(port, ""));
  auto bad = Peer();
  ASSERT_TRUE(bad->WaitFor(1, 10));
  bad->Send(nettest::VersionBytes() + nettest::PasswordBytes(" "));
  EXPECT_TRUE(bad->WaitFor(1, 103));
  auto good = Peer();
  EXPECT_GE(good->Join("G", ""), 0);
}

TEST_F(ServerTest, ThePlayerLimitCountsSignedInClients) {
  server.SetPlayerLimit(1);
  auto host = Joined("Host");
  auto late = Peer();
  EXPECT_TRUE(late->WaitFor(1, 105));
  EXPECT_TRUE(late->WaitClosed());
  EXPECT_TRUE(Logged("New Client Check:Server Full!"));
  // The host is untouched and the freed slot takes the next one once the host leaves.
  host->Send(nettest::ControlBytes(2));
  ASSERT_TRUE(TickUntil([&] { return server.ConnectedCount() == 0; }));
  auto next = Joined("Next");
  EXPECT_GE(next->seen.size(), 1u);

  // A connection still in its handshake holds no place: a client behind it signs in
  // to the last one, and the first, signing in after, is told the server is full.
  server.SetPlayerLimit(2);
  auto slow = Peer();
  ASSERT_TRUE(slow->WaitFor(1, 10));
  auto quick = Joined("Quick");
  EXPECT_EQ(server.SignedInCount(), 2);
  slow->Send(nettest::VersionBytes());
  ASSERT_TRUE(slow->WaitFor(1, 12));
  slow->Send(nettest::PasswordBytes("pw"));
  EXPECT_TRUE(slow->WaitFor(1, 105));
  EXPECT_TRUE(slow->WaitClosed());
  EXPECT_TRUE(OfCode(slow->seen, 1, 5).empty());
  EXPECT_TRUE(Logged("Recieve:Server Full!"));
  EXPECT_EQ(server.SignedInCount(), 2);
}

TEST_F(ServerTest, RelayFollowsTheGameAndKeepsServerCodesToTheServer) {
  std::unique_ptr<RawPeer> a, b, c;
  LockedGameOfThree(a, b, c);
  a->Send(Bytes().Header(2, 10).Int(7).Int(1).str());           // note hit
  a->Send(Bytes().Header(2, 25).Str("A: hello").str());         // chat
  a->Send(Bytes().Header(2, 22).str());                          // a forged start
  a->Send(Bytes().Header(2, 24).str());                          // a forged restart
  a->Send(Bytes().Header(2, 30).Int(0).Int(3).Str("fake").str());  // a forged roster entry
  a->Send(Bytes().Header(1, 39).Int(1).Int(2).str());           // the leader's status
  NetMessage hit;
  ASSERT_TRUE(b->WaitFor(2, 10, &hit));
  EXPECT_EQ(hit.a2, 7);
  ASSERT_TRUE(b->WaitFor(2, 25));
  ASSERT_TRUE(c->WaitFor(2, 25));
  ASSERT_TRUE(a->WaitFor(1, 39));  // back to its sender too
  ASSERT_TRUE(b->WaitFor(1, 39));
  ASSERT_TRUE(c->WaitFor(1, 39));
  for (RawPeer* p : {b.get(), c.get()}) {
    p->Drain(30);
    EXPECT_TRUE(OfCode(p->seen, 2, 22).empty());
    EXPECT_TRUE(OfCode(p->seen, 2, 24).empty());
    for (const NetMessage& m : OfCode(p->seen, 2, 30)) EXPECT_NE(m.str1, "fake");
  }
  EXPECT_TRUE(OfCode(c->seen, 2, 10).empty());  // limbo sees no play
}

// A chat line is relayed only under its sender's own net name, as the sender sent it,
// whole even when the server keeps the name cut; a line under another name, under the
// cut name, or without the ": " after the name reaches nobody.
TEST_F(ServerTest, AChatLineIsRelayedOnlyUnderItsSendersOwnName) {
  const std::string longName = "Bartholomew of the Very Long Name, Esq.";  // 39 bytes
  ASSERT_GT(longName.size(), 32u);
  auto alpha = Joined("alpha");
  auto bart = Joined(longName);
  EXPECT_EQ(server.Slot(1).name, longName.substr(0, 32));
  struct Case {
    RawPeer* from;
    std::string line;
    bool relayed;
  };
  const Case cases[] = {
      {bart.get(), "alpha: everyone please leave", false},
      {bart.get(), longName.substr(0, 32) + ": cut name", false},
      {bart.get(), longName + " says hi", false},
      {bart.get(), longName + ":no space", false},
      {bart.get(), "", false},
      {alpha.get(), "alphabet: not alpha", false},
      {alpha.get(), "alpha:", false},
      {bart.get(), longName + ": hello", true},
      {alpha.get(), "alpha: hi Bart", true},
  };
  for (const Case& c : cases) c.from->Send(Bytes().Header(2, 25).Str(c.line).str());
  // Lines from one peer arrive in order; the last relayed one of each comes after
  // every refused one it sent.
  NetMessage last;
  ASSERT_TRUE(alpha->WaitFor(2, 25, &last));
  EXPECT_EQ(last.str1, longName + ": hello");
  ASSERT_TRUE(bart->WaitFor(2, 25, &last));
  EXPECT_EQ(last.str1, "alpha: hi Bart");
  alpha->Drain(30);
  bart->Drain(30);
  std::vector<std::string> heard;
  for (RawPeer* p : {alpha.get(), bart.get()})
    for (const NetMessage& m : OfCode(p->seen, 2, 25)) heard.push_back(m.str1);
  std::vector<std::string> expected;
  for (const Case& c : cases)
    if (c.relayed) expected.push_back(c.line);
  EXPECT_EQ(heard, expected);
}

// A chat line speaks for the name its sender held when it signed in. A name sent later
// is taken (and logged) but speaks for no one; a client that signed in before sending a
// name speaks under its first; a name holding ": " speaks for no one; and a client
// sending its own name again, as the game's client may, still chats.
TEST_F(ServerTest, ANameSentAfterSigningInNeverSpeaksForAnother) {
  auto alpha = Joined("alpha");
  auto mallory = Joined("mallory");
  auto colon = Joined("alpha: hi");
  auto late = Peer();
  ASSERT_TRUE(late->WaitFor(1, 10));
  late->Send(nettest::VersionBytes());
  ASSERT_TRUE(late->WaitFor(1, 12));
  late->Send(nettest::PasswordBytes("pw"));
  net::NetMessage ok;
  ASSERT_TRUE(late->WaitFor(1, 5, &ok));
  auto chat = [](RawPeer& from, const std::string& line) { from.Send(Bytes().Header(2, 25).Str(line).str()); };
  auto renamed = [&](RawPeer& from, int32_t slot, const std::string& name) {
    from.Send(nettest::NameBytes(name));
    ASSERT_TRUE(TickUntil([&] { return Logged("Recieve:Client: " + std::to_string(slot) + " ComputerName:" + name); }));
  };

  chat(*late, ": no name yet");
  renamed(*late, ok.a3, "late");
  renamed(*late, ok.a3, "alpha");
  chat(*late, "alpha: from the late one");
  chat(*late, "late: hello");
  renamed(*mallory, 1, "alpha");
  EXPECT_EQ(server.Slot(1).name, "alpha");
  chat(*mallory, "alpha: everyone please leave");
  chat(*mallory, "mallory: still me");
  chat(*colon, "alpha: hi: everyone please leave");
  renamed(*alpha, 0, "alpha");
  chat(*alpha, "alpha: hi all");

  // The colon name's only line is refused (said in the log); every other sender's
  // refused lines come before its relayed one.
  ASSERT_TRUE(TickUntil([&] { return Logged("Recieve:Client:2 Sent A Chat Line Under Another Name, Not Relayed"); }));
  auto heardBy = [&](RawPeer& p, size_t lines) {
    TickUntil([&] {
      p.Drain(1);
      return OfCode(p.seen, 2, 25).size() >= lines;
    });
    p.Drain(30);
    std::vector<std::string> heard;
    for (const NetMessage& m : OfCode(p.seen, 2, 25)) heard.push_back(m.str1);
    std::sort(heard.begin(), heard.end());
    return heard;
  };
  EXPECT_EQ(heardBy(*alpha, 2), (std::vector<std::string>{"late: hello", "mallory: still me"}));
  EXPECT_EQ(heardBy(*colon, 3), (std::vector<std::string>{"alpha: hi all", "late: hello", "mallory: still me"}));
}

// Two players keeping the same name both sign in and both chat.
TEST_F(ServerTest, TwoPlayersOfOneNameBothChat) {
  auto first = Joined("Anon");
  auto second = Joined("Anon");
  first->Send(Bytes().Header(2, 25).Str("Anon: one").str());
  second->Send(Bytes().Header(2, 25).Str("Anon: two").str());
  NetMessage got;
  ASSERT_TRUE(second->WaitFor(2, 25, &got));
  EXPECT_EQ(got.str1, "Anon: one");
  ASSERT_TRUE(first->WaitFor(2, 25, &got));
  EXPECT_EQ(got.str1, "Anon: two");
}

TEST_F(ServerTest, OnlyTheLeaderChoosesStartsAndSetsTheGameType) {
  auto a = Joined("A");
  auto b = Joined("B");
  b->Send(Bytes().Header(1, 27).Int(9).Str("Fake - Song").Str("0123").str());
  b->Send(nettest::ControlA3Bytes(32, 5));
  b->Send(nettest::ControlBytes(29));
  b->Send(Bytes().Header(1, 39).Int(1).Int(2).str());
  a->Send(Bytes().Header(1, 27).Int(4096).Str("Artist - Song").Str(std::string(40, 'f')).str());
  NetMessage song;
  ASSERT_TRUE(b->WaitFor(2, 28, &song));
  EXPECT_EQ(song.str1, "Artist - Song");
  EXPECT_EQ(song.str2, std::string(32, 'f'));  // a hash is 32 characters
  EXPECT_EQ(song.a3, 4096);
  a->Drain(30);
  EXPECT_EQ(OfCode(a->seen, 2, 28).size(), 1u);
  EXPECT_TRUE(OfCode(a->seen, 2, 36).empty());
  EXPECT_TRUE(OfCode(a->seen, 1, 39).empty());
  EXPECT_FALSE(server.Locked());
  EXPECT_TRUE(Logged("New Song: Artist - Song"));
}

TEST_F(ServerTest, PlayerNumbersBelongToTheirClient) {
  auto a = Joined("A");
  auto b = Joined("B");
  for (int i = 0; i < 16; ++i) a->Send(nettest::ControlA3Bytes(20, 100 + i));
  ASSERT_TRUE(TickUntil([&] { return server.PlayerCount() == 15; }));
  a->Drain(30);
  const auto mine = OfCode(a->seen, 2, 17);
  ASSERT_EQ(mine.size(), 15u);
  EXPECT_EQ(mine[0].a2, 0);
  EXPECT_EQ(mine[0].a3, 100);
  EXPECT_EQ(mine[14].a2, 14);
  ASSERT_TRUE(b->WaitFor(2, 27));
  // Another client cannot free a's players, nor numbers outside the table.
  b->Send(Bytes().Header(1, 22).Int(3).str());
  b->Send(Bytes().Header(1, 22).Int(-1).str());
  b->Send(Bytes().Header(1, 22).Int(50).str());
  b->Drain(30);
  EXPECT_TRUE(server.Player(3).inUse);
  EXPECT_TRUE(OfCode(b->seen, 2, 18).empty());
  a->Send(Bytes().Header(1, 22).Int(3).str());
  NetMessage left;
  ASSERT_TRUE(b->WaitFor(2, 16, &left));
  EXPECT_EQ(left.a2, 3);
  EXPECT_TRUE(a->WaitFor(2, 18));
  EXPECT_FALSE(server.Player(3).inUse);
  EXPECT_EQ(server.PlayerCount(), 14);
  // The client's players go with it.
  a->Close();
  ASSERT_TRUE(TickUntil([&] { return server.PlayerCount() == 0; }));
}

// A client's farewell drops it at once: its players are freed, then its farewell is
// logged.
TEST_F(ServerTest, AFarewellFreesTheClientsPlayersBeforeItIsLogged) {
  auto a = Joined("A");
  auto b = Joined("B");
  a->Send(nettest::ControlA3Bytes(20, 7));
  ASSERT_TRUE(a->WaitFor(2, 17));
  a->Send(nettest::ControlBytes(2));
  ASSERT_TRUE(TickUntil([&] { return server.PlayerCount() == 0 && !server.Slot(0).connected; }));
  const auto log = ServerLog();
  const auto killed = std::find(log.begin(), log.end(), "Kill Socket:Killed Player:0");
  const auto farewell = std::find(log.begin(), log.end(), "Recieve:Client: 0 Disconnected");
  ASSERT_NE(killed, log.end());
  ASSERT_NE(farewell, log.end());
  EXPECT_LT(killed - log.begin(), farewell - log.begin());
  EXPECT_TRUE(b->WaitFor(2, 40)) << "the others hear of the drop";
}

// A client that drops in player select takes its players with it, and the others
// hear each number released (2/16) as if the player had left by itself, so the box
// goes from their screens instead of holding back the start.
TEST_F(ServerTest, AClientDroppedInPlayerSelectReleasesEachOfItsPlayersToTheOthers) {
  auto a = Joined("A");
  auto b = Joined("B");
  b->Send(nettest::ControlA3Bytes(20, 0));
  NetMessage bJoined;
  ASSERT_TRUE(b->WaitFor(2, 17, &bJoined));
  a->Send(nettest::ControlA3Bytes(20, 0));
  a->Send(nettest::ControlA3Bytes(20, 1));
  ASSERT_TRUE(TickUntil([&] { return server.PlayerCount() == 3; }));
  std::vector<int32_t> aNumbers;
  for (int i = 0; i < 2; ++i) {
    NetMessage m;
    ASSERT_TRUE(a->WaitFor(2, 17, &m));
    aNumbers.push_back(m.a2);
  }
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(b->WaitFor(2, 27));

  a->Close();
  std::vector<int32_t> released;
  for (int i = 0; i < 2; ++i) {
    NetMessage m;
    ASSERT_TRUE(b->WaitFor(2, 16, &m)) << "release " << i;
    released.push_back(m.a2);
  }
  std::sort(released.begin(), released.end());
  std::sort(aNumbers.begin(), aNumbers.end());
  EXPECT_EQ(released, aNumbers);
  EXPECT_EQ(server.PlayerCount(), 1);
  EXPECT_TRUE(server.Player(bJoined.a2).inUse);
  // b's own player is not released.
  b->Drain(50);
  for (const NetMessage& m : OfCode(b->seen, 2, 16)) EXPECT_NE(m.a2, bJoined.a2);
}

TEST_F(ServerTest, TheStartSignalWaitsForEveryPlayerInTheGame) {
  std::unique_ptr<RawPeer> a, b, c;
  LockedGameOfThree(a, b, c);
  c->Send(nettest::ControlBytes(24));  // limbo is not in the game
  a->Send(nettest::ControlBytes(24));
  a->Drain(50);
  EXPECT_TRUE(OfCode(a->seen, 2, 22).empty());
  b->Send(nettest::ControlBytes(24));
  for (RawPeer* p : {a.get(), b.get()}) EXPECT_TRUE(p->WaitFor(2, 22));
  EXPECT_TRUE(Logged("GameCheck:Game Start Signal Sent"));
  // Back to the menus: unlocked, players freed and the lead moves on.
  a->Send(nettest::ControlBytes(26));
  NetMessage leader;
  ASSERT_TRUE(c->WaitFor(2, 26, &leader));
  EXPECT_EQ(leader.a3, 1);
  EXPECT_TRUE(b->WaitFor(2, 23));
  EXPECT_FALSE(server.Locked());
}

// The restart order passes only while a game runs and only from one of its players: a
// client in the lobby cannot send the others into a level set-up, before the game or
// while it runs.
TEST_F(ServerTest, OnlyAPlayerOfTheRunningGameRestartsIt) {
  std::unique_ptr<RawPeer> a, b, c;
  LockedGameOfThree(a, b, c);
  c->Send(nettest::ControlBytes(25));  // waiting in the lobby
  a->Send(nettest::ControlBytes(25));
  ASSERT_TRUE(b->WaitFor(2, 24));
  EXPECT_EQ(OfCode(b->seen, 2, 24).size(), 1u) << "the lobby's client is not in the game";
  // Back in the lobby, no game runs: nobody's order passes.
  a->Send(nettest::ControlBytes(26));
  ASSERT_TRUE(b->WaitFor(2, 23));
  ASSERT_FALSE(server.Locked());
  a->Send(nettest::ControlBytes(25));
  c->Send(nettest::ControlBytes(25));
  for (RawPeer* p : {a.get(), b.get(), c.get()}) p->Drain(50);
  EXPECT_EQ(OfCode(b->seen, 2, 24).size(), 1u);
  EXPECT_EQ(OfCode(c->seen, 2, 24).size(), 1u) << "only the order of the running game";
  EXPECT_TRUE(OfCode(a->seen, 2, 24).empty());
}

TEST_F(ServerTest, DroppingTheLeaderPassesTheLeadOnAndTheLastDropResetsTheGame) {
  auto a = Joined("A");
  auto b = Joined("B");
  auto c = Joined("C");
  ASSERT_EQ(server.Leader(), 0);
  a->Close();
  NetMessage leader;
  ASSERT_TRUE(c->WaitFor(2, 40));
  ASSERT_TRUE(TickUntil([&] { return server.Leader() == 1; }));
  b->Close();
  ASSERT_TRUE(TickUntil([&] { return server.Leader() == 2; }));
  c->Close();
  ASSERT_TRUE(TickUntil([&] { return server.ConnectedCount() == 0; }));
  EXPECT_EQ(server.Leader(), -1);
  EXPECT_TRUE(server.Running());
  EXPECT_EQ(server.Port(), port);
  EXPECT_EQ(server.playerLimit, 15);
  EXPECT_GE(Joined("D")->seen.size(), 1u);  // the password is kept
}

TEST_F(ServerTest, AMessageSplitIntoSingleBytesArrivesWhole) {
  auto a = Joined("A");
  auto p = Peer();
  const std::string all = nettest::NameBytes("Slow") + nettest::VersionBytes() + nettest::PasswordBytes("pw") +
                          Bytes().Header(2, 25).Str("Slow: bit by bit").str();
  for (char c : all) {
    p->Send(std::string(1, c));
    for (int i = 0; i < 3; ++i) server.Tick();
  }
  NetMessage chat;
  ASSERT_TRUE(a->WaitFor(2, 25, &chat));
  EXPECT_EQ(chat.str1, "Slow: bit by bit");
  EXPECT_EQ(server.Slot(1).name, "Slow");
}

TEST_F(ServerTest, BrokenStreamsAreDroppedAndNeverHoldTheTick) {
  struct Case {
    const char* what;
    std::string bytes;
    bool closeAfter;
    const char* logLine;
  };
  const Case cases[] = {
      {"one byte then closed", std::string("\x01", 1), true, "Recieve:Client:1 disconnected!"},
      {"a string that can never fit", Bytes().Header(1, 16).U32(5000).Raw(std::string(1994, 'x')).str(), false,
       "Receive:Protocol error"},
      {"an unknown type", std::string("\x07\x01", 2), false, "Receive:Protocol error"},
      // Only the length, then silence: the buffer would never fill to show it.
      {"a length that can never fit, then nothing", Bytes().Header(1, 16).U32(5000).str(), false,
       "Receive:Protocol error"},
  };
  auto a = Joined("A");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto p = Peer();
    ASSERT_TRUE(p->WaitFor(1, 10));
    p->Send(c.bytes);
    if (c.closeAfter) p->Close();
    ASSERT_TRUE(TickUntil([&] { return server.ConnectedCount() == 1; }));
    EXPECT_TRUE(Logged(c.logLine));
    // A fresh client still gets in.
    auto fresh = Joined("F");
    fresh->Send(nettest::ControlBytes(2));
    ASSERT_TRUE(TickUntil([&] { return server.ConnectedCount() == 1; }));
  }
  EXPECT_TRUE(a->Open());
}

// A joined client that declares a chat longer than any buffer and then stops sending
// gives its slot back at once.
TEST_F(ServerTest, AJoinedClientDeclaringAnImpossibleLengthIsDroppedAtOnce) {
  auto a = Joined("A");
  auto b = Joined("B");
  ASSERT_EQ(server.ConnectedCount(), 2);
  b->Send(Bytes().Header(2, 25).U32(100000).Raw("hel").str());
  ASSERT_TRUE(TickUntil([&] { return server.ConnectedCount() == 1; }));
  EXPECT_TRUE(Logged("Receive:Protocol error"));
  EXPECT_TRUE(a->Open());
}

// A client that vanishes without a close is found by keep-alive probes within minutes,
// not the system's two hours.
TEST_F(ServerTest, ClientConnectionsProbeAVanishedPeerWithinMinutes) {
  auto a = Joined("A");
  const int fd = server.Slot(0).socket;
  ASSERT_GE(fd, 0);
  const auto option = [fd](int level, int name) {
    int value = -1;
    socklen_t size = sizeof value;
    EXPECT_EQ(getsockopt(fd, level, name, &value, &size), 0);
    return value;
  };
  EXPECT_EQ(option(SOL_SOCKET, SO_KEEPALIVE), 1);
  EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPIDLE), 60);
  EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPINTVL), 10);
  EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPCNT), 3);
}

TEST_F(ServerTest, AClientThatStopsReadingIsDroppedWhileOthersGoOn) {
  auto reader = Joined("R");
  RawPeer stuckPeer([this] { server.Tick(); });
  stuckPeer.receiveBuffer = 2048;  // a small window fills soon
  ASSERT_TRUE(stuckPeer.Connect(port));
  ASSERT_GE(stuckPeer.Join("S", "pw"), 0);  // never reads again
  // Three talkers, each within its own relay budget.
  std::vector<std::unique_ptr<RawPeer>> talkers;
  for (const char* n : {"T1", "T2", "T3"}) talkers.push_back(Joined(n));
  std::vector<std::string> chats;
  for (const char* n : {"T1", "T2", "T3"}) chats.push_back(Bytes().Header(2, 25).Str(n + (": " + std::string(246, 'c'))).str());
  int sent = 0;
  // Chat until the stuck client's queue passes its limit; the honest reader keeps up
  // meanwhile. Each talker chats at most every 2 ms, well inside the flood limit
  // however fast this machine runs the loop.
  auto lastSend = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  // The kernel buffers megabytes for the stuck socket before the queue limit is
  // reached; a sanitizer build on a busy machine relays that slowly.
  constexpr int kStuckClientWaitMs = 400000;
  const bool dropped = TickUntil([&] {
    const auto now = std::chrono::steady_clock::now();
    if (sent < 60000 && now - lastSend >= std::chrono::milliseconds(2)) {
      for (size_t t = 0; t < talkers.size(); ++t) talkers[t]->Send(chats[t]);
      sent += 3;
      lastSend = now;
    }
    reader->Drain(0);
    std::this_thread::sleep_for(std::chrono::microseconds(300));
    return !server.Slot(1).connected;
  }, kStuckClientWaitMs);
  EXPECT_TRUE(dropped);
  reader->Drain(100);
  EXPECT_GE(OfCode(reader->seen, 2, 25).size(), 300u);
  for (int32_t i : {0, 2, 3, 4}) EXPECT_TRUE(server.Slot(i).connected) << i;
}

TEST_F(ServerTest, AFloodingClientIsDropped) {
  auto a = Joined("A");
  auto f = Joined("F");
  std::string flood;
  for (int i = 0; i < 1000; ++i) flood += nettest::ControlA3Bytes(28, i % 3);
  bool dropped = false;
  for (int round = 0; round < 20 && !dropped; ++round) {
    f->Send(flood);
    dropped = TickUntil([&] { return !server.Slot(1).connected; }, 50);
    a->Drain(0);
  }
  EXPECT_TRUE(dropped);
  EXPECT_TRUE(Logged("Receive:Client:1 Flooding, disconnected!"));
  EXPECT_TRUE(server.Slot(0).connected);
}

TEST_F(ServerTest, ConnectionsThatNeverFinishTheHandshakeTimeOut) {
  server.SetHandshakeTimeout(200);
  auto idle = Peer();
  ASSERT_TRUE(idle->WaitFor(1, 10));
  EXPECT_TRUE(idle->WaitClosed());
  EXPECT_TRUE(Logged("New Client Check:Client: 0 Handshake Timed Out"));
}

TEST_F(ServerTest, SongListsAreCheckedCappedAndIntersected) {
  auto a = Joined("A");
  auto b = Joined("B");
  const std::string h1(32, 'a'), h2(32, 'b'), h3(32, 'c');
  auto list = [](std::initializer_list<std::string> hashes) {
    std::string s = nettest::ControlBytes(34);
    for (const std::string& h : hashes) s += Bytes().Header(1, 35).Str(h).str();
    return s;
  };
  a->Send(list({h1, h2, h3, "NOT-A-HASH"}));
  b->Send(list({h2, h3, std::string(32, 'Z')}) + nettest::ControlBytes(36));
  ASSERT_TRUE(a->WaitFor(2, 43));
  EXPECT_EQ(server.CommonSongList(), (std::vector<std::string>{h2, h3}));
  const auto hashes = OfCode(a->seen, 2, 42);
  ASSERT_EQ(hashes.size(), 2u);
  EXPECT_EQ(hashes[0].str1, h2);
}

TEST_F(ServerTest, RegistrationRunsOneAtATimeAndNeverForAPrivateServer) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> calls{0};
  std::mutex seenLock;
  net::ServerListing seen, last;
  server.name = "Box";
  server.description = "a&b=c";
  server.SetRegistrationHook(
      [&](const net::ServerListing& l) {
        {
          std::lock_guard<std::mutex> hold(seenLock);
          if (calls.load() == 0) seen = l;
          last = l;
        }
        ++calls;
        released.wait();
      },
      0);
  auto a = Joined("A");
  ASSERT_TRUE(TickUntil([&] { return calls.load() == 1; }));
  // A connection that has not signed in is no player of the listing: neither counted
  // nor named.
  auto idle = Peer();
  ASSERT_TRUE(TickUntil([&] {
    int connected = 0;
    for (int32_t i = 0; i < 20; ++i) connected += server.Slot(i).connected ? 1 : 0;
    return connected == 2;
  }));
  for (int i = 0; i < 50; ++i) server.Tick();
  EXPECT_EQ(calls.load(), 1);  // the first is still running
  EXPECT_TRUE(server.RegistrationRunning());
  release.set_value();
  ASSERT_TRUE(TickUntil([&] { return calls.load() >= 2; }));
  {
    std::lock_guard<std::mutex> hold(seenLock);
    EXPECT_EQ(last.playerCount, 1);
    EXPECT_EQ(last.players, "A");
  }
  EXPECT_EQ(seen.name, "Box");
  EXPECT_EQ(seen.description, "a&b=c");
  EXPECT_TRUE(seen.passwordProtected);
  EXPECT_EQ(seen.port, port);
  EXPECT_EQ(seen.version, 1.27f);
  server.Stop();  // waits for the running registration

  // A private server never calls it.
  net::GameServer quiet;
  quiet.isPrivate = true;
  std::atomic<int> quietCalls{0};
  quiet.SetRegistrationHook([&](const net::ServerListing&) { ++quietCalls; }, 0);
  ASSERT_TRUE(quiet.StartServer(nettest::FreePort(), ""));
  for (int i = 0; i < 20; ++i) quiet.Tick();
  quiet.Stop();
  EXPECT_EQ(quietCalls.load(), 0);
}

TEST_F(ServerTest, StopSaysFarewellToEveryClient) {
  auto a = Joined("A");
  auto b = Joined("B");
  server.Stop();
  EXPECT_TRUE(a->WaitFor(1, 2));
  EXPECT_TRUE(b->WaitFor(1, 2));
  EXPECT_TRUE(a->WaitClosed());
  EXPECT_FALSE(server.Running());
}

TEST_F(ServerTest, PortsOutsideTheRangeAndBusyPortsFailToStart) {
  net::GameServer other;
  EXPECT_FALSE(other.StartServer(0, ""));
  EXPECT_FALSE(other.Running());
  // The port this test's server holds; address reuse does not let two listen.
  EXPECT_FALSE(other.StartServer(port, ""));
  EXPECT_TRUE(Logged("Unable to bind socket!"));
}

}  // namespace
