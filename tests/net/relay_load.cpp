/*
 * Runs a timed loopback load against the game server, or against a minimal relay as a baseline. It
 * reports delivery, ordering, latency, server CPU and memory in a RelayLoadResult. RunRelayLoad
 * ticks the server on its own thread, joins the honest and hostile clients, counts the refused
 * late ones and has the leader start the game. DriveHonest then paces each honest client's sends,
 * runs the hostile step between rounds and calls Count. Count checks each peer's new messages
 * against per-sender sequence numbers or the band's expected order. RunBareRelay sends the same
 * honest traffic through a thread that only forwards whole messages.
 */
#include "tests/net/relay_load.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <thread>

#include "net/protocol/net_message.h"
#include "net/server/game_server.h"
#include "platform/net/socket.h"
#include "tests/net/net_test_support.h"

namespace nettest {
namespace {

// Twelve honest and three hostile clients fill the player limit of 15 set in RunRelayLoad, so the
// five extra connections are the ones refused.
constexpr int kHonest = 12;
constexpr int kHostile = 3;
constexpr int kRefused = 5;
constexpr double kSendIntervalMs = 1000.0 / 60.0;

using Clock = std::chrono::steady_clock;

// The value is truncated to 32 bits, so it wraps every 2^32 µs, about 71.6 minutes. Count
// subtracts as unsigned values, so a wrap between the stamp and its receipt still gives the true
// gap.
uint32_t NowUs() {
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count());
}

long RssKb() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  // The second field of statm counts resident pages; with 4096-byte pages, each page is 4 KB. A
  // missing or unreadable file gives 0.
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Measures CPU time of the calling thread only, so the server's thread reads it before and after
// its own loop.
double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

std::string PressBytes(int32_t sender, int32_t seq, uint32_t stampUs) {
  return Bytes().Header(2, 11).Int(sender).Int(seq).Int(static_cast<int32_t>(stampUs)).str();
}

// What a band's players send; the other clients send only presses (11).
bool IsBandCode(uint32_t code) {
  return code == net::Code(GameCode::kNoteHit) || code == net::Code(GameCode::kFretState) ||
         code == net::Code(GameCode::kEnergy) || code == net::Code(GameCode::kMiss) ||
         code == net::Code(GameCode::kScoreState) || code == net::Code(GameCode::kEnergyFlag);
}

bool SameMessage(const net::NetMessage& a, const net::NetMessage& b) {
  return a.type == b.type && a.code == b.code && a.a2 == b.a2 && a.a3 == b.a3 && a.a4 == b.a4 && a.a5 == b.a5 &&
         a.a6 == b.a6 && a.a7 == b.a7;
}

std::string Packed(const net::NetMessage& m) {
  std::string bytes(m.PackedSize(), '\0');
  size_t pos = 0;
  m.Pack(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size(), pos);
  return bytes;
}

// One honest client's view: what it has sent and what it got from each other.
struct Honest {
  std::unique_ptr<RawPeer> peer;
  int32_t index = 0;
  int32_t sent = 0;
  std::vector<int32_t> nextSeq = std::vector<int32_t>(kHonest, 0);
  size_t consumed = 0;  // messages of `seen` already counted
  double nextSendMs = 0;
  size_t bandNext = 0;  // the band: the next message to send, or to see
};

void Count(Honest& h, RelayLoadResult& r, const BandTraffic* band) {
  const uint32_t now = NowUs();
  for (; h.consumed < h.peer->seen.size(); ++h.consumed) {
    const net::NetMessage& m = h.peer->seen[h.consumed];
    if (band && m.type == 2 && IsBandCode(m.code)) {
      // A band message counts only if it equals the next one expected. Any other message counts as
      // out of step and bandNext stays put, so after one lost message every later band message is
      // out of step.
      if (h.bandNext < band->messages.size() && SameMessage(m, band->messages[h.bandNext].message)) {
        ++h.bandNext;
        ++r.bandReceived;
      } else {
        ++r.bandOutOfStep;
      }
      continue;
    }
    if (m.type != 2 || m.code != 11 || m.a2 < 0 || m.a2 >= kHonest) continue;
    int32_t& next = h.nextSeq[static_cast<size_t>(m.a2)];
    // A sequence number below the expected one was already seen. One above it is a gap: with next
    // at 5, a 7 counts as out of order and sets next to 8, so a late 6 then counts as a duplicate.
    if (m.a3 < next) {
      ++r.duplicates;
    } else {
      if (m.a3 != next) ++r.outOfOrder;
      next = m.a3 + 1;
      ++r.received;
      r.latencyMs.push_back(static_cast<double>(now - static_cast<uint32_t>(m.a4)) / 1000.0);
    }
  }
}

// The honest traffic for `seconds` (each client at 60 a second; with a band, the
// first client sends the band's messages instead), with the hostile clients' step
// between rounds; then waits for everything sent to arrive.
void DriveHonest(std::vector<Honest>& honest, double seconds, RelayLoadResult& r,
                 const std::function<void(double elapsedMs)>& hostileStep, const BandTraffic* band = nullptr) {
  const auto start = Clock::now();
  auto elapsedMs = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); };
  // Start times are staggered by 16.67/12 ms, about 1.39 ms, so the twelve clients do not all send
  // at the same instant.
  for (Honest& h : honest) h.nextSendMs = h.index * kSendIntervalMs / kHonest;
  while (elapsedMs() < seconds * 1000.0) {
    for (Honest& h : honest) {
      if (band && h.index == 0) {
        // Each frame's messages go together, as the game's client sends them.
        std::string frame;
        for (; h.bandNext < band->messages.size() && band->messages[h.bandNext].ms <= elapsedMs(); ++h.bandNext)
          frame += Packed(band->messages[h.bandNext].message);
        if (!frame.empty()) h.peer->Send(frame);
        continue;
      }
      // A slow round sends what fell due meanwhile, so every client keeps its rate.
      while (elapsedMs() >= h.nextSendMs && h.nextSendMs < seconds * 1000.0) {
        h.peer->Send(PressBytes(h.index, h.sent++, NowUs()));
        h.nextSendMs += kSendIntervalMs;
      }
    }
    if (hostileStep) hostileStep(elapsedMs());
    for (Honest& h : honest) {
      h.peer->Drain(0);
      Count(h, r, band);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(250));
  }
  r.wallSeconds = elapsedMs() / 1000.0;
  if (band) {
    // The band's last frame falls on the run's last instant.
    std::string rest;
    for (Honest& h = honest[0]; h.bandNext < band->messages.size(); ++h.bandNext)
      rest += Packed(band->messages[h.bandNext].message);
    if (!rest.empty()) honest[0].peer->Send(rest);
  }
  // Everything sent must arrive: wait for the rest, generously.
  int64_t expected = 0;
  for (const Honest& h : honest) expected += h.sent;
  // Each press should reach the other eleven honest clients. For example, one second at 60 presses
  // each for twelve clients is 720 presses, so 7920 receipts are expected.
  expected *= (kHonest - 1);
  r.expected = expected;
  if (band) r.bandExpected = static_cast<int64_t>(honest[0].bandNext) * (kHonest - 1);
  const auto end = Clock::now() + std::chrono::seconds(10);
  while ((r.received < expected || r.bandReceived < r.bandExpected) && Clock::now() < end) {
    for (Honest& h : honest) {
      h.peer->Drain(1);
      Count(h, r, band);
    }
  }
}

}  // namespace

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // Takes the nearest rank by truncation, clamped to the last element. With 10 values, p 50 picks
  // index 5, the sixth smallest; p 100 gives 10, clamped to 9.
  const size_t i = std::min(values.size() - 1, static_cast<size_t>(p / 100.0 * static_cast<double>(values.size())));
  return values[i];
}

RelayLoadResult RunRelayLoad(double seconds, const BandTraffic* band) {
  RelayLoadResult r;
  r.rssKbBefore = RssKb();
  net::GameServer server;
  server.SetPlayerLimit(15);
  const uint16_t port = FreePort();
  if (!server.StartServer(port, "load")) {
    r.failure = "server did not start";
    return r;
  }
  std::atomic<bool> stop{false};
  std::atomic<double> cpu{0};
  // The server runs on this thread, so the peers below are built without a pump.
  std::thread ticker([&] {
    const double before = ThreadCpuSeconds();
    // The loop of the Net thread and the dedicated server: a tick, then a wait for
    // socket data.
    while (!stop) {
      server.Tick();
      server.WaitForWork(20);
    }
    cpu = ThreadCpuSeconds() - before;
  });

  std::vector<Honest> honest(kHonest);
  std::vector<std::unique_ptr<RawPeer>> hostile;
  auto fail = [&](const std::string& why) {
    if (r.failure.empty()) r.failure = why;
  };
  for (int i = 0; i < kHonest && r.failure.empty(); ++i) {
    honest[static_cast<size_t>(i)].index = i;
    honest[static_cast<size_t>(i)].peer = std::make_unique<RawPeer>();
    RawPeer& p = *honest[static_cast<size_t>(i)].peer;
    // Slots are given out in join order, so client i must get slot i. The roster check below
    // relies on the honest clients holding slots 0 to 11.
    if (!p.Connect(port) || p.Join("H" + std::to_string(i), "load") != i) fail("honest join " + std::to_string(i));
    // Sends control 28 with a3 2, which is the roster state the leader later waits to see for
    // every honest slot.
    p.Send(ControlA3Bytes(28, 2));
  }
  for (int i = 0; i < kHostile && r.failure.empty(); ++i) {
    auto p = std::make_unique<RawPeer>();
    if (!p->Connect(port) || p->Join("X" + std::to_string(i), "load") < 0) fail("hostile join");
    hostile.push_back(std::move(p));
  }
  // Five more at the limit: each is told the server is full and closed.
  for (int i = 0; i < kRefused && r.failure.empty(); ++i) {
    RawPeer late;
    // Counted only when 1/105 arrives and the server, not this side, closes the connection.
    if (late.Connect(port) && late.WaitFor(1, 105, nullptr, 5000) && late.WaitClosed()) ++r.refused;
  }
  // The leader starts the game once every honest roster state is in.
  if (r.failure.empty()) {
    RawPeer& leader = *honest[0].peer;
    const auto until = Clock::now() + std::chrono::seconds(10);
    bool allLoaded = false;
    while (!allLoaded && Clock::now() < until) {
      leader.Drain(5);
      // The table is rebuilt each round from every roster message seen so far. A later entry for a
      // slot overwrites an earlier one, so the latest state wins.
      std::vector<int32_t> state(net::kServerSlots, -1);
      for (const net::NetMessage& m : OfCode(leader.seen, 2, 30))
        if (m.a3 >= 0 && m.a3 < net::kServerSlots) state[static_cast<size_t>(m.a3)] = m.a4;
      allLoaded = std::all_of(state.begin(), state.begin() + kHonest, [](int32_t s) { return s == 2; });
    }
    if (!allLoaded) fail("roster never showed every honest client loaded");
    leader.Send(ControlBytes(29));
    for (Honest& h : honest)
      if (!h.peer->WaitFor(1, 38, nullptr, 5000)) fail("honest client not in the game");
    // Marks setup traffic as already counted, so Count starts with the game's own messages.
    for (Honest& h : honest) h.consumed = h.peer->seen.size();
  }
  r.setupOk = r.failure.empty();
  r.honestClients = kHonest;

  if (r.setupOk) {
    std::mt19937 random(1234);
    std::string garbage(600, '\0');
    for (char& c : garbage) c = static_cast<char>(random());
    garbage[0] = 9;  // no message type
    double nextHostileMs = 0;
    // Fourteen bytes: a two-byte header and three four-byte fields, with sender 99, which Count
    // ignores.
    const std::string press = Bytes().Header(2, 11).Int(99).Int(0).Int(0).str();
    std::string flood;
    for (int i = 0; i < 300; ++i) flood += press;
    DriveHonest(honest, seconds, r, [&](double elapsedMs) {
      if (elapsedMs < nextHostileMs) return;
      nextHostileMs = elapsedMs + 20;
      if (hostile[0]->Open()) hostile[0]->Send(garbage);
      // Sends seven of the press's fourteen bytes: the header, the sender and one byte of the
      // sequence.
      if (hostile[1]->Open()) hostile[1]->Send(press.substr(0, 7));  // half a message, never finished
      if (hostile[2]->Open()) hostile[2]->Send(flood);
      // Reading the answers lets a peer notice the server's close; after that Open() is false and
      // the peer sends nothing more.
      for (auto& h : hostile) h->Drain(0);
    }, band);
  }
  // The ticker thread is joined before Stop, so no Tick runs during Stop. RSS is read while the
  // server still holds its connections.
  stop = true;
  ticker.join();
  r.serverCpuSeconds = cpu;
  r.rssKbAfter = RssKb();
  server.Stop();
  return r;
}

RelayLoadResult RunBareRelay(double seconds) {
  RelayLoadResult r;
  r.rssKbBefore = RssKb();
  const uint16_t port = FreePort();
  platform::net::ListenError error;
  const int listener = platform::net::Listen(port, error);
  if (listener < 0) {
    r.failure = "relay did not start";
    return r;
  }
  std::atomic<bool> stop{false};
  std::atomic<double> cpu{0};
  std::thread relay([&] {
    const double before = ThreadCpuSeconds();
    struct Conn {
      int fd;
      std::string in;
    };
    std::vector<Conn> conns;
    std::vector<net::NetMessage> out(net::kMaxNetMessages);
    while (!stop) {
      for (int fd; (fd = platform::net::Accept(listener)) >= 0;) conns.push_back({fd, {}});
      std::vector<pollfd> fds{{listener, POLLIN, 0}};
      for (const Conn& c : conns) fds.push_back({c.fd, POLLIN, 0});
      poll(fds.data(), fds.size(), 1);
      for (size_t i = 0; i < conns.size(); ++i) {
        char buf[net::kNetBufferSize];
        const platform::net::IoResult got = platform::net::Receive(conns[i].fd, buf, sizeof buf);
        if (got.kind != platform::net::IoResult::kDone) continue;
        conns[i].in.append(buf, got.bytes);
        int32_t count = 0;
        const size_t used = net::UnpackMessages(reinterpret_cast<const uint8_t*>(conns[i].in.data()),
                                                conns[i].in.size(), out.data(), out.size(), count);
        // Only the prefix of whole messages is forwarded, while the partial tail waits in in. This
        // way no receiver gets half of one sender's message followed by another sender's bytes.
        const std::string whole = conns[i].in.substr(0, used);
        conns[i].in.erase(0, used);
        for (size_t j = 0; j < conns.size(); ++j)
          if (j != i) platform::net::Send(conns[j].fd, whole.data(), whole.size());
      }
    }
    for (const Conn& c : conns) platform::net::Close(c.fd);
    cpu = ThreadCpuSeconds() - before;
  });
  std::vector<Honest> honest(kHonest);
  for (int i = 0; i < kHonest; ++i) {
    honest[static_cast<size_t>(i)].index = i;
    honest[static_cast<size_t>(i)].peer = std::make_unique<RawPeer>();
    if (!honest[static_cast<size_t>(i)].peer->Connect(port)) r.failure = "relay connect";
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let the relay take every connection
  r.setupOk = r.failure.empty();
  r.honestClients = kHonest;
  if (r.setupOk) DriveHonest(honest, seconds, r, {});
  stop = true;
  relay.join();
  platform::net::Close(listener);
  r.serverCpuSeconds = cpu;
  r.rssKbAfter = RssKb();
  return r;
}

}  // namespace nettest
