// The server under load on loopback: twelve honest clients relaying presses at 60 a
// second each, three hostile ones beside them and five refused at the limit; then the
// same with the first client carrying a full band's play instead. No honest message
// may be lost, repeated or reordered.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/net/band_traffic.h"
#include "tests/net/relay_load.h"
#include "tests/support/test_support.h"

namespace {

TEST(RelayLoad, HonestMessagesAllArriveInOrderBesideHostileClients) {
  testsupport::TempDir dir;
  const nettest::RelayLoadResult r = nettest::RunRelayLoad(5.0);
  ASSERT_TRUE(r.setupOk) << r.failure;
  EXPECT_EQ(r.refused, 5);
  EXPECT_GT(r.expected, 0);
  EXPECT_EQ(r.received, r.expected);
  EXPECT_EQ(r.outOfOrder, 0);
  EXPECT_EQ(r.duplicates, 0);
}


// The most an honest client sends (band_traffic.h): fifteen local players on pro keys
// judging a two-key chord every 50 ms, all pausing at once half-way. The host relays
// every message of it, in order, beside the hostile clients, and neither holds it back
// nor drops the client.
TEST(RelayLoad, AClientOfFifteenPlayersOnADenseChartStaysInsideItsBudget) {
  testsupport::TempDir dir;
  const nettest::BandTraffic band = nettest::PlayBand(5.0);
  ASSERT_EQ(band.hits, band.notes) << "every note hit";
  std::printf("[ band     ] %zu messages: %.0f a second in play, %d in the pause's frame, %d in the busiest second\n",
              band.messages.size(), band.meanPerSecond, band.pauseBurst, band.peakPerSecond);
  const nettest::RelayLoadResult r = nettest::RunRelayLoad(5.0, &band);
  ASSERT_TRUE(r.setupOk) << r.failure;
  std::printf("[ band     ] the server's thread: %.2f s of CPU in %.1f s\n", r.serverCpuSeconds, r.wallSeconds);
  EXPECT_EQ(r.bandExpected, static_cast<int64_t>(band.messages.size()) * 11) << "the band sent everything";
  EXPECT_EQ(r.bandReceived, r.bandExpected);
  EXPECT_EQ(r.bandOutOfStep, 0);
  EXPECT_EQ(r.received, r.expected) << "the other honest clients lost nothing";
  for (const std::string& line : dir.ServerLogTexts()) {
    EXPECT_EQ(line.find("Client:0 Over Its Relay Budget"), std::string::npos) << line;
    EXPECT_EQ(line.find("Client:0 Flooding"), std::string::npos) << line;
  }
}

}  // namespace
