// The game client against a server in this process: the status lines of a join and
// of each refusal, game messages only after authentication, the server going away,
// a server that sends what cannot be a message, and one that repeats its messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "core/log.h"
#include "net/client/game_client.h"
#include "net/server/game_server.h"
#include "platform/clock.h"
#include "tests/net/net_test_support.h"
#include "tests/support/test_support.h"

namespace {

using net::NetMessage;

std::vector<std::string> Lines(const TextLines& t) {
  return std::vector<std::string>(t.lines.begin(), t.lines.begin() + t.count);
}

using testsupport::CountOf;
using testsupport::HeldBack;

// The connection the listener takes within five seconds, or none.
int AcceptWithin(int listener) {
  int peer = platform::net::kNoSocket;
  for (int i = 0; i < 5000 && peer == platform::net::kNoSocket; ++i) {
    peer = platform::net::Accept(listener);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return peer;
}

class ClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.SetPlayerLimit(15);
    port = nettest::FreePort();
    ASSERT_TRUE(server.StartServer(port, "secret"));
    client.SetName(&name);
    client.SetPassword("secret");
    client.SetMessageHandler([this](const NetMessage& m) { handled.push_back(m); });
  }

  template <typename F>
  bool Step(F done, int ms = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      server.Tick();
      client.Receive();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }

  testsupport::TempDir dir;
  net::GameServer server;
  net::GameClient client;
  std::string name = "Ann";
  uint16_t port = 0;
  std::vector<NetMessage> handled;
};

TEST_F(ClientTest, AJoinShowsItsStepsInOrder) {
  ASSERT_TRUE(client.Connect(port, "127.0.0.1"));
  ASSERT_TRUE(Step([&] { return client.Authenticated() && client.Status().count >= 8; }));
  EXPECT_EQ(Lines(client.Status()),
            (std::vector<std::string>{"Connect:Connected To Server", "Connect:Computer Name Sent",
                                      "Receive:Version Request", "Receive:Version Sent", "Receive:Password Request",
                                      "Receive:Password Sent", "Receive:Authenticated", "Receive:In Limbo FALSE"}));
  EXPECT_EQ(client.OwnId(), 0);
  EXPECT_FALSE(client.InLimbo());
  EXPECT_EQ(server.Slot(0).name, "Ann");
  // The lobby's game messages reach the handler: leader, roster, joined notice.
  ASSERT_TRUE(Step([&] { return handled.size() >= 4; }));
  EXPECT_EQ(handled[0].code, 26u);
  EXPECT_EQ(handled[2].code, 30u);
  EXPECT_EQ(handled[2].str1, "Ann");
  const auto log = dir.GameLogTexts();
  EXPECT_NE(std::find(log.begin(), log.end(), "Receive:Authenticated"), log.end());
}

TEST_F(ClientTest, RefusalsAndFailuresEndInTheLobbyWithTheirLine) {
  struct Case {
    const char* what;
    std::string host;
    std::string password;
    int limit;
    const char* line;
  };
  const Case cases[] = {
      {"wrong password", "127.0.0.1", "guess", 15, "Receive:Wrong Password"},
      {"server full", "127.0.0.1", "secret", 1, "Receive:The Server Is Full"},
      {"unknown host", "nohost.invalid", "secret", 15, "Connect:Failed to resolve hostname!"},
  };
  net::GameClient host;
  host.SetName(&name);
  host.SetPassword("secret");
  ASSERT_TRUE(host.Connect(port, "127.0.0.1"));
  ASSERT_TRUE(Step([&] {
    host.Receive();
    return host.Authenticated();
  }));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server.SetPlayerLimit(c.limit);
    client.SetPassword(c.password);
    const bool connected = client.Connect(port, c.host);
    if (connected) {
      EXPECT_TRUE(Step([&] {
        host.Receive();
        return client.BackToLobby();
      }));
    }
    const auto lines = Lines(client.Status());
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end());
    EXPECT_FALSE(client.Connected());
    EXPECT_FALSE(client.Authenticated());
  }
  // Nothing is sent, nor reported, while not connected.
  const int32_t count = client.Status().count;
  NetMessage m;
  m.type = 2;
  m.code = 25;
  client.Send(m);
  EXPECT_EQ(client.Status().count, count);
}

TEST_F(ClientTest, AConnectionRefusedFailsWithinItsTime) {
  const uint16_t closed = nettest::FreePort();
  EXPECT_FALSE(client.Connect(closed, "127.0.0.1"));
  EXPECT_EQ(Lines(client.Status()).back(), "Connect:Failed to establish connection with server");
}

TEST_F(ClientTest, GameMessagesBeforeAuthenticationAreNotHandled) {
  // A raw server that sends a game message before the handshake, then 1/5.
  server.Stop();
  const int listener = [&] {
    platform::net::ListenError e;
    return platform::net::Listen(port, e);
  }();
  ASSERT_NE(listener, platform::net::kNoSocket);
  ASSERT_TRUE(client.Connect(port, "127.0.0.1"));
  const int peer = AcceptWithin(listener);
  ASSERT_NE(peer, platform::net::kNoSocket);
  const std::string bytes = nettest::Bytes().Header(2, 25).Str("early").str() +
                            nettest::Bytes().Header(1, 5).Int(3).str() +
                            nettest::Bytes().Header(2, 25).Str("late").str();
  platform::net::Send(peer, bytes.data(), bytes.size());
  ASSERT_TRUE(Step([&] { return !handled.empty(); }));
  ASSERT_EQ(handled.size(), 1u);
  EXPECT_EQ(handled[0].str1, "late");
  EXPECT_EQ(client.OwnId(), 3);

  // The server closing its side ends the connection and asks for the lobby.
  platform::net::Close(peer);
  ASSERT_TRUE(Step([&] { return client.BackToLobby(); }));
  EXPECT_EQ(Lines(client.Status()).back(), "Disconnect:Disconnected From Server!");
  platform::net::Close(listener);
}

// A listener that takes the connection and never says a word: once the handshake's
// time has passed the client closes the socket, says so in its status lines, asks for
// the network screen, and a later join of a real server goes through.
TEST_F(ClientTest, AServerThatNeverAnswersIsGivenUpAfterTheHandshakesTime) {
  const uint16_t silentPort = nettest::FreePort();
  platform::net::ListenError e;
  const int listener = platform::net::Listen(silentPort, e);
  ASSERT_NE(listener, platform::net::kNoSocket);
  client.SetHandshakeTimeout(300);
  ASSERT_TRUE(client.Connect(silentPort, "127.0.0.1"));
  const int peer = AcceptWithin(listener);
  ASSERT_NE(peer, platform::net::kNoSocket);
  ASSERT_TRUE(Step([&] { return !client.Connected(); }));
  EXPECT_TRUE(client.BackToLobby());
  const auto lines = Lines(client.Status());
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "Connect:The Server Did Not Answer");
  EXPECT_EQ(lines.back(), "Disconnect:Disconnected From Server!");
  // The silent side sees its connection closed.
  char byte = 0;
  platform::net::IoResult r{};
  for (int i = 0; i < 5000; ++i) {
    r = platform::net::Receive(peer, &byte, 1);
    if (r.kind != platform::net::IoResult::kWouldBlock) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_NE(r.kind, platform::net::IoResult::kWouldBlock);
  platform::net::Close(peer);
  platform::net::Close(listener);

  // Joining again works, and a server that lets the client in is not given up.
  client.SetHandshakeTimeout(net::kHandshakeTimeoutMs);
  client.ClearBackToLobby();
  ASSERT_TRUE(client.Connect(port, "127.0.0.1"));
  ASSERT_TRUE(Step([&] { return client.Authenticated(); }));
}

TEST_F(ClientTest, AServerStreamThatCannotBeAMessageDisconnects) {
  server.Stop();
  platform::net::ListenError e;
  const int listener = platform::net::Listen(port, e);
  ASSERT_TRUE(client.Connect(port, "127.0.0.1"));
  const int peer = AcceptWithin(listener);
  ASSERT_NE(peer, platform::net::kNoSocket);
  // A chat line that says it is longer than any buffer.
  const std::string bytes = nettest::Bytes().Header(2, 25).U32(100000).Raw(std::string(2500, 'x')).str();
  platform::net::Send(peer, bytes.data(), bytes.size());
  ASSERT_TRUE(Step([&] { return client.BackToLobby(); }));
  const auto lines = Lines(client.Status());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Receive:Protocol error"), lines.end());
  platform::net::Close(peer);
  platform::net::Close(listener);
}

// A server that lets the game in, then sends version requests as fast as the socket
// takes them, and the limbo pair over and over. The request is answered only before
// the game is let in, so the flood gets no answer and no line; the limbo lines fold
// into their counts; standard output shows what the log keeps. The join before it
// has the lines of a join in order.
TEST_F(ClientTest, AServerRepeatingItsMessagesCannotFillTheGameLog) {
  platform::ScopedFakeClock fake;  // neither the handshake's time nor a burst's window passes
  server.Stop();
  platform::net::ListenError e;
  const int listener = platform::net::Listen(port, e);
  ASSERT_NE(listener, platform::net::kNoSocket);
  ASSERT_TRUE(client.Connect(port, "127.0.0.1"));
  const int peer = AcceptWithin(listener);
  ASSERT_NE(peer, platform::net::kNoSocket);

  std::string fromClient;
  const auto pump = [&] {
    client.Receive();
    char buffer[8192];
    platform::net::IoResult r;
    while ((r = platform::net::Receive(peer, buffer, sizeof buffer)).kind == platform::net::IoResult::kDone &&
           r.bytes > 0)
      fromClient.append(buffer, r.bytes);
  };
  const auto sent = [&] {
    std::vector<NetMessage> out(100000);
    int32_t count = 0;
    net::UnpackMessages(reinterpret_cast<const uint8_t*>(fromClient.data()), fromClient.size(), out.data(),
                        out.size(), count);
    out.resize(static_cast<size_t>(count));
    return out;
  };
  const auto answered = [&](uint32_t code) { return !nettest::OfCode(sent(), 1, code).empty(); };
  const auto sendAll = [&](const std::string& bytes) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (size_t at = 0; at < bytes.size();) {
      const platform::net::IoResult r = platform::net::Send(peer, bytes.data() + at, bytes.size() - at);
      if (r.kind == platform::net::IoResult::kDone) at += r.bytes;
      else if (r.kind != platform::net::IoResult::kWouldBlock) return false;
      pump();
      if (std::chrono::steady_clock::now() > end) return false;
    }
    return true;
  };
  const auto pumpUntil = [&](auto done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      pump();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  };

  using nettest::Bytes;
  ASSERT_TRUE(sendAll(Bytes().Header(1, 10).str()));
  ASSERT_TRUE(pumpUntil([&] { return answered(11); }));
  ASSERT_TRUE(sendAll(Bytes().Header(1, 12).str()));
  ASSERT_TRUE(pumpUntil([&] { return answered(13); }));
  ASSERT_TRUE(sendAll(Bytes().Header(1, 5).Int(0).str() + Bytes().Header(1, 38).str()));
  ASSERT_TRUE(pumpUntil([&] { return client.Authenticated() && client.Status().count >= 8; }));

  constexpr int kRequests = 20000, kPairs = 10000;
  std::string flood;
  for (int i = 0; i < kRequests; ++i) flood += Bytes().Header(1, 10).str();
  for (int i = 0; i < kPairs; ++i) flood += Bytes().Header(1, 37).str() + Bytes().Header(1, 38).str();
  // The score of the session status ends it: no line, and seen once all before it is.
  NetMessage status;
  status.type = 1;
  status.code = 39;
  status.SetA6Float(42.0f);
  uint8_t packed[net::kNetBufferSize];
  size_t packedSize = 0;
  ASSERT_TRUE(status.Pack(packed, sizeof packed, packedSize));
  flood.append(reinterpret_cast<const char*>(packed), packedSize);
  ::testing::internal::CaptureStdout();
  const bool flooded = sendAll(flood) && pumpUntil([&] { return client.LastGameScore() == 42.0f; });
  EndLogBursts();
  const std::string console = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(flooded);
  EXPECT_TRUE(client.Authenticated());
  EXPECT_EQ(nettest::OfCode(sent(), 1, 11).size(), 1u);

  const auto log = dir.GameLogTexts();
  std::vector<std::string> join;
  for (const std::string& line : log)
    if (join.size() < 8 && (line.rfind("Connect:", 0) == 0 || line.rfind("Receive:", 0) == 0)) join.push_back(line);
  EXPECT_EQ(join, (std::vector<std::string>{"Connect:Connected To Server", "Connect:Computer Name Sent",
                                            "Receive:Version Request", "Receive:Version Sent",
                                            "Receive:Password Request", "Receive:Password Sent",
                                            "Receive:Authenticated", "Receive:In Limbo FALSE"}));
  EXPECT_EQ(CountOf(log, "Receive:Version Request"), 1u);
  EXPECT_EQ(CountOf(log, "Receive:Version Sent"), 1u);
  // The join's own copy of "FALSE" counts in the same window.
  EXPECT_EQ(CountOf(log, "Receive:In Limbo TRUE"), 20u);
  EXPECT_EQ(HeldBack(log, "Receive:In Limbo TRUE"), uint64_t(kPairs) - 20u);
  EXPECT_EQ(CountOf(log, "Receive:In Limbo FALSE"), 20u);
  EXPECT_EQ(HeldBack(log, "Receive:In Limbo FALSE"), uint64_t(kPairs) + 1u - 20u);
  EXPECT_LT(dir.ReadBytes("game_log.txt").size(), 12000u);

  const std::vector<std::string> echoed = testsupport::SplitLines(console);
  EXPECT_EQ(CountOf(echoed, "Receive:In Limbo TRUE"), 20u);
  EXPECT_EQ(CountOf(echoed, "Receive:Version Request"), 0u);
  EXPECT_LT(console.size(), 4000u);
  platform::net::Close(peer);
  platform::net::Close(listener);
}

}  // namespace
