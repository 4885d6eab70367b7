#include "core/log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <thread>
#include <vector>

#include "core/utils.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "tests/support/test_support.h"

namespace {

class LogTest : public ::testing::Test {
 protected:
  LogTest() {
    fake.clock.local = {2026, 12, 8, 7, 21, 36, 2, 341};
  }
  testsupport::TempDir dir;
  platform::ScopedFakeClock fake;
};

std::string Le(const std::string& ascii) {
  std::string out;
  for (char c : ascii) {
    out.push_back(c);
    out.push_back('\0');
  }
  return out;
}

}  // namespace

TEST_F(LogTest, LinesAreByteExact) {
  Log(1, u"");
  EXPECT_EQ(dir.ReadBytes("game_log.txt"), "\xFF\xFE");
  EXPECT_TRUE(Log(0, u"Config Loaded"));
  EXPECT_TRUE(LogEx(0, ""));
  EXPECT_EQ(dir.ReadBytes("game_log.txt"),
            "\xFF\xFE" + Le("Tue Dec 08 07:21:36 2026 - Config Loaded\r\n") + Le("Tue Dec 08 07:21:36 2026 - \r\n"));
}

// A new run whose log cannot be written leaves the last run's log whole: a full disk
// and a read-only folder each keep its bytes, and the reason follows them.
TEST_F(LogTest, ALogThatCannotStartAfreshKeepsThePreviousOne) {
  const std::string previous = "\xFF\xFE" + Le("Mon Dec 07 22:00:00 2026 - Entering Main Loop\r\n");
  dir.WriteBytes("game_log.txt", previous);
  platform::testing::FailWritesAfter(1);
  Log(1, u"");
  platform::testing::FailWritesAfter(-1);
  std::string now = dir.ReadBytes("game_log.txt");
  EXPECT_EQ(now.substr(0, previous.size()), previous);
  EXPECT_NE(dir.ReadUtf16("game_log.txt").find("Disk full, not saved: "), std::string::npos);

  ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
  Log(1, u"");
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  EXPECT_EQ(dir.ReadBytes("game_log.txt").substr(0, now.size()), now);
  EXPECT_NE(dir.ReadUtf16("game_log.txt").find("Folder is read-only, nothing is saved in it: "), std::string::npos);

  // Once it can be written, the new run starts a log of its own.
  Log(1, u"");
  EXPECT_EQ(dir.ReadBytes("game_log.txt"), "\xFF\xFE");
}

// Every call's text goes to standard output, whatever its mode does with the files: a
// start afresh writes only the mark to its file, and a mode that writes no file none.
TEST_F(LogTest, ModesPickFileAndActionAndEveryCallIsEchoed) {
  ::testing::internal::CaptureStdout();
  LogEx(3, "ignored");
  EXPECT_EQ(dir.ReadBytes("server_log.txt"), "\xFF\xFE");
  EXPECT_TRUE(LogEx(2, "Server Started"));
  EXPECT_EQ(dir.ReadUtf16("server_log.txt"), "Tue Dec 08 07:21:36 2026 - Server Started\r\n");

  // The wide entry never reaches the server log; a mode outside 0 to 3 writes no file
  // on either entry, 4 included (a peer's lines have an entry of their own).
  EXPECT_FALSE(Log(2, u"wide 2"));
  EXPECT_FALSE(Log(3, u"wide 3"));
  for (int32_t mode : {4, 5, -1}) {
    SCOPED_TRACE(mode);
    EXPECT_FALSE(Log(mode, u"wide " + ToWide(std::to_string(mode))));
    EXPECT_FALSE(LogEx(mode, "narrow " + std::to_string(mode)));
  }
  EXPECT_EQ(dir.ReadUtf16("server_log.txt"), "Tue Dec 08 07:21:36 2026 - Server Started\r\n");
  EXPECT_TRUE(dir.ReadBytes("game_log.txt").empty());
  Log(1, u"afresh");
  EXPECT_EQ(dir.ReadBytes("game_log.txt"), "\xFF\xFE");
  EXPECT_TRUE(Log(0, u"Config Loaded"));
  EXPECT_EQ(testsupport::SplitLines(::testing::internal::GetCapturedStdout()),
            (std::vector<std::string>{"ignored", "Server Started", "wide 2", "wide 3", "wide 4", "narrow 4", "wide 5",
                                      "narrow 5", "wide -1", "narrow -1", "afresh", "Config Loaded"}));

  // A console program that shows only its own lines turns the echo off, for every mode.
  SetLogEcho(false);
  ::testing::internal::CaptureStdout();
  Log(1, u"afresh");
  LogEx(-1, "narrow -1");
  Log(0, u"Config Loaded");
  SetLogEcho(true);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

using testsupport::CountOf;
using testsupport::HeldBack;

// Every event of the server is written, however alike: three clients joining within
// a few seconds give three of each of their lines. A burst of one line (a peer
// connecting and closing in a loop) is written 20 times, then counted, and its count
// follows as one line once the burst ends: the loop costs a few lines and no event is
// lost.
TEST_F(LogTest, TheServerLogWritesEveryEventAndFoldsABurstIntoItsCount) {
  LogEx(3, "");
  for (int client = 0; client < 3; ++client) {
    LogEx(2, "New Client Check:Client: " + std::to_string(client) + " connected!");
    LogEx(2, "New Client Check:Requesting Version");
    LogEx(2, "Recieve:User Authenticated");
    fake.clock.AdvanceMs(400);
  }
  auto lines = dir.ServerLogTexts();
  EXPECT_EQ(lines.size(), 9u);
  EXPECT_EQ(CountOf(lines, "New Client Check:Requesting Version"), 3u);
  EXPECT_EQ(CountOf(lines, "Recieve:User Authenticated"), 3u);

  const uint64_t before = dir.ReadBytes("server_log.txt").size();
  for (int i = 0; i < 10000; ++i) {
    LogEx(2, "New Client Check:Client: 3 connected!");
    LogEx(2, "New Client Check:Requesting Version");
    LogEx(2, "Recieve:Client:3 disconnected!");
    fake.clock.AdvanceMs(1);
  }
  EXPECT_LT(dir.ReadBytes("server_log.txt").size() - before, 12000u);
  // Five quiet seconds end the burst: the next line comes after its counts.
  fake.clock.AdvanceMs(5000);
  LogEx(2, "Server Running!");
  lines = dir.ServerLogTexts();
  EXPECT_EQ(lines.back(), "Server Running!");
  for (const char* line : {"New Client Check:Client: 3 connected!", "Recieve:Client:3 disconnected!"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(CountOf(lines, line), 20u);
    EXPECT_EQ(HeldBack(lines, line), 10000u - 20u);
  }
  // The three joins were still in this line's window: they count towards its 20.
  EXPECT_EQ(CountOf(lines, "New Client Check:Requesting Version"), 20u);
  EXPECT_EQ(HeldBack(lines, "New Client Check:Requesting Version"), 10003u - 20u);
  EXPECT_LT(dir.ReadBytes("server_log.txt").size() - before, 13000u);
}

// A burst that goes on has its count written each minute, and a server that stops
// writes the count it holds; a copy now and then (under 21 in the window) is never a
// burst.
TEST_F(LogTest, ALongBurstIsCountedEachMinuteAndAtTheServersStop) {
  LogEx(3, "");
  for (int i = 0; i < 60; ++i) {
    LogEx(2, "Recieve:Client:0 disconnected!");
    fake.clock.AdvanceMs(300);
  }
  EXPECT_EQ(CountOf(dir.ServerLogTexts(), "Recieve:Client:0 disconnected!"), 60u);

  for (int i = 0; i < 1800; ++i) {  // every 100 ms for three minutes
    LogEx(2, "New Data Count Overloaded!!!");
    fake.clock.AdvanceMs(100);
  }
  EndLogBursts();
  const auto lines = dir.ServerLogTexts();
  EXPECT_EQ(CountOf(lines, "New Data Count Overloaded!!!"), 20u);
  EXPECT_EQ(HeldBack(lines, "New Data Count Overloaded!!!"), 1780u);
  const size_t counts = static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.rfind("New Data Count Overloaded!!! (", 0) == 0;
  }));
  // The burst began at its 21st copy, two seconds in: a count a minute and two
  // minutes later, and the rest at the stop.
  EXPECT_EQ(counts, 2u + 1u);
}

// Past its size bound the file moves aside once, so the server's log stays bounded
// and its newest lines are kept.
TEST_F(LogTest, TheServerLogStaysBounded) {
  LogEx(3, "");
  SetLogBounds(4096, std::chrono::milliseconds(5000));
  for (int i = 0; i < 400; ++i) LogEx(2, "Client:" + std::to_string(i) + " joined");
  const std::string now = dir.ReadBytes("server_log.txt"), old = dir.ReadBytes("server_log.old.txt");
  EXPECT_LT(now.size(), 4096u + 200u);
  EXPECT_LT(old.size(), 4096u + 200u);
  EXPECT_EQ(now.substr(0, 2), "\xFF\xFE");
  EXPECT_NE(dir.ReadUtf16("server_log.txt").find("Client:399 joined\r\n"), std::string::npos);
  SetLogBounds(uint64_t(16) << 20, std::chrono::milliseconds(5000));
}

// Lines a peer's messages cause are held to the bounds in the game log too, while the
// game's own lines are all written, the same text included; standard output shows
// exactly what the file keeps.
TEST_F(LogTest, APeersLinesInTheGameLogFoldIntoACountButTheGamesOwnNever) {
  Log(kLogStartAfresh, u"");
  const std::string peer = "Receive:In Limbo TRUE";
  ::testing::internal::CaptureStdout();
  for (int i = 0; i < 5000; ++i) {
    LogFromPeer(peer);
    if (i % 100 == 0) LogNarrow("Frame " + std::to_string(i / 100));
    fake.clock.AdvanceMs(1);
  }
  for (int i = 0; i < 30; ++i) LogNarrow(peer);  // the game's own line of that text
  // Five quiet seconds end the burst: the game's next line comes after its count.
  fake.clock.AdvanceMs(5000);
  LogNarrow("Entering Main Loop");
  const std::string console = ::testing::internal::GetCapturedStdout();

  const auto lines = dir.GameLogTexts();
  EXPECT_EQ(CountOf(lines, peer), 20u + 30u);
  EXPECT_EQ(HeldBack(lines, peer), 5000u - 20u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(CountOf(lines, "Frame " + std::to_string(i)), 1u) << i;
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2].rfind(peer + " (", 0), 0u);
  EXPECT_EQ(lines.back(), "Entering Main Loop");

  EXPECT_EQ(testsupport::SplitLines(console), lines);
}

// Past its size bound the game log is not moved aside: its own lines go on being
// written, its peers' lines are left out, and their number is said once the game
// ends (or each minute while they come).
TEST_F(LogTest, PastItsSizeBoundTheGameLogTakesOnlyItsOwnLines) {
  Log(kLogStartAfresh, u"");
  SetLogBounds(4096, std::chrono::milliseconds(5000));
  for (int i = 0; i < 400; ++i) LogFromPeer("Recieve: Game Message " + std::to_string(i) + " Ignored");
  for (int i = 0; i < 10; ++i) LogNarrow("Song Loaded " + std::to_string(i));
  fake.clock.AdvanceMs(60000);
  LogFromPeer("Recieve: Game Message 400 Ignored");
  for (int i = 0; i < 99; ++i) LogFromPeer("Recieve: Game Message " + std::to_string(401 + i) + " Ignored");
  EndLogBursts();
  SetLogBounds(uint64_t(16) << 20, std::chrono::milliseconds(5000));

  const auto lines = dir.GameLogTexts();
  EXPECT_EQ(dir.ReadBytes("game_log.old.txt"), "");
  EXPECT_LT(dir.ReadBytes("game_log.txt").size(), 4096u + 2000u);
  size_t written = 0;
  std::vector<uint64_t> counts;
  const std::string countLine = "Lines from peers not written, game_log.txt being past its size bound: ";
  for (const std::string& l : lines) {
    if (l.rfind("Recieve: Game Message ", 0) == 0) ++written;
    if (l.rfind(countLine, 0) == 0) counts.push_back(std::stoull(l.substr(countLine.size())));
  }
  EXPECT_GT(written, 10u);
  // A count a minute after the first line left out, and the rest at the end.
  ASSERT_EQ(counts.size(), 2u);
  EXPECT_EQ(written + counts[0] + counts[1], 500u);
  EXPECT_EQ(counts[1], 100u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(CountOf(lines, "Song Loaded " + std::to_string(i)), 1u) << i;
}

TEST_F(LogTest, AppendToMissingFileHasNoByteOrderMark) {
  EXPECT_TRUE(LogNarrow("first"));
  EXPECT_EQ(dir.ReadBytes("game_log.txt"), Le("Tue Dec 08 07:21:36 2026 - first\r\n"));
}

TEST_F(LogTest, NarrowTextIsWidenedAsUtf8) {
  Log(1, u"");
  LogEx(0, "caf\xC3\xA9 \xE9");
  // Valid UTF-8 decodes; the stray byte 0xE9 is U+00E9.
  EXPECT_EQ(dir.ReadUtf16("game_log.txt"), "Tue Dec 08 07:21:36 2026 - caf\xC3\xA9 \xC3\xA9\r\n");
}

TEST_F(LogTest, DirectXErrorsOnlyForFailureCodes) {
  Log(1, u"");
  LogDirectXError(0);
  LogDirectXError(1);
  LogDirectXError(static_cast<int32_t>(0x8876086Cu));
  LogDirectXError(static_cast<int32_t>(0x80001234u));
  auto lines = dir.GameLogTexts();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "DirectX Reported Error: D3DERR_INVALIDCALL - Invalid call");
  EXPECT_EQ(lines[1], "DirectX Reported Error: 0x80001234 - Unknown error");
}

TEST_F(LogTest, UnwritableFolderIsSkippedSilently) {
  SetLogFolder(u"/nonexistent/folder");
  EXPECT_FALSE(Log(0, u"lost"));
  EXPECT_FALSE(LogEx(2, "lost"));
}

TEST_F(LogTest, ConcurrentLinesStayWhole) {
  Log(1, u"");
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 200; ++i) LogEx(0, "thread " + std::to_string(t) + " line " + std::to_string(i));
    });
  for (auto& th : threads) th.join();
  auto lines = dir.GameLogTexts();
  ASSERT_EQ(lines.size(), 1600u);
  std::set<std::string> unique(lines.begin(), lines.end());
  EXPECT_EQ(unique.size(), 1600u);
  for (const auto& l : lines) EXPECT_EQ(l.rfind("thread ", 0), 0u) << l;
}

TEST(LogFormat, CtimeFormPadsTheDay) {
  EXPECT_EQ(FormatCtime(2026, 1, 5, 0, 0, 9, 1), u"Mon Jan 05 00:00:09 2026");
  EXPECT_EQ(FormatCtime(1999, 12, 31, 23, 59, 59, 5), u"Fri Dec 31 23:59:59 1999");
}
