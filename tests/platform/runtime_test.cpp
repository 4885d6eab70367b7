#include <gtest/gtest.h>

#include <ctime>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/random.h"
#include "platform/threads.h"

using namespace platform;

TEST(Random, MatchesTheMsvcSequence) {
  // The MSVC generator steps state * 214013 + 2531011 and returns bits 16 to 30. From seed 1 the
  // state becomes 2745024, and 2745024 >> 16 is 41.
  SRand(1);
  // The first values of the MSVC generator after srand(1).
  EXPECT_EQ(Rand(), 41);
  EXPECT_EQ(Rand(), 18467);
  EXPECT_EQ(Rand(), 6334);
  SRand(12345);
  for (int i = 0; i < 100000; ++i) {
    int r = Rand();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, kRandMax);
  }
}

TEST(Random, EachThreadHasItsOwnState) {
  SRand(7);
  int mine = Rand();
  int other = -1;
  std::thread([&] { other = Rand(); }).join();  // a new thread starts at seed 1
  EXPECT_EQ(other, 41);
  // Reseeding with 7 repeats the first draw, so the other thread's Rand() left this thread's state
  // alone.
  SRand(7);
  EXPECT_EQ(Rand(), mine);
}

TEST(Clock, FakeClockDrivesEveryReading) {
  {
    ScopedFakeClock fake;
    fake.clock.ms = 0xFFFFFF00u;
    fake.clock.local.year = 2026;
    fake.clock.local.month = 12;
    fake.clock.local.day = 8;
    EXPECT_EQ(TimeGetTime(), 0xFFFFFF00u);
    // 0xFFFFFF00 + 0x200 is 0x100000100, and 32 bits keep only 0x100.
    fake.clock.AdvanceMs(0x200);
    EXPECT_EQ(TimeGetTime(), 0x100u);  // wrapped
    EXPECT_EQ(LocalNow().day, 8);
  }
  // The real clock counts from process start.
  EXPECT_LT(TimeGetTime(), 24u * 3600u * 1000u);
  int64_t a = PerformanceCounter();
  SleepMs(2);
  EXPECT_GE(PerformanceCounter() - a, 1000000);
}

// A run put on another day keeps its time of day; what is not a date moves nothing.
TEST(Clock, ShiftToDateMovesTheLocalDateOnly) {
  std::tm noon {};
  noon.tm_year = 2026 - 1900;
  noon.tm_mon = 11;
  noon.tm_mday = 12;
  noon.tm_hour = 13;
  noon.tm_min = 7;
  noon.tm_isdst = -1;
  // tm_mon is zero-based (11 is December) and tm_isdst -1 lets mktime choose daylight saving, so
  // now is 13:07 local on 2026-12-12.
  const std::time_t now = mktime(&noon);
  struct Case {
    const char* date;
    int year, month, day;
  } moved[] = {{"2026-12-24", 2026, 12, 24}, {"2026-10-31", 2026, 10, 31}, {"2024-02-29", 2024, 2, 29},
               {"2027-01-01", 2027, 1, 1},   {"2026-12-12", 2026, 12, 12}};
  for (const Case& c : moved) {
    // The cases cross a month, a year and a leap day. The same date must leave the day unchanged.
    const LocalDateTime t = ToLocal(now + ShiftToDate(c.date, now));
    EXPECT_EQ(t.year, c.year) << c.date;
    EXPECT_EQ(t.month, c.month) << c.date;
    EXPECT_EQ(t.day, c.day) << c.date;
    EXPECT_EQ(t.hour, 13) << c.date;
    EXPECT_EQ(t.minute, 7) << c.date;
  }
  for (const char* bad : {"", "christmas", "2026-13-01", "2026-02-29", "2026-12-00", "2026-12-24x", "24-12-2026",
                          "1969-12-31"}) {
    // A date that is not accepted yields no shift. These include month 13, 29 February in a
    // non-leap year, day 00, trailing text and reversed fields.
    EXPECT_EQ(ShiftToDate(bad, now), 0) << bad;
  }
  EXPECT_EQ(ShiftToDate(nullptr, now), 0);
}

TEST(NamedMutex, OpenByNameAndRecursive) {
  ClearNamedMutexes();
  EXPECT_EQ(OpenNamedMutex("Song Load Mutex"), nullptr);
  MutexHandle created = CreateNamedMutex("Song Load Mutex");
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(OpenNamedMutex("Song Load Mutex"), created);
  EXPECT_EQ(CreateNamedMutex("Song Load Mutex"), created);

  // The owner may take it again; another thread waits until both releases.
  created->Wait();
  created->Wait();
  bool other = false;
  std::thread t([&] {
    NamedLock lock(OpenNamedMutex("Song Load Mutex"));
    other = true;
  });
  // After one release the mutex is still held once, so the thread must still be waiting.
  SleepMs(20);
  created->Release();
  SleepMs(20);
  EXPECT_FALSE(other);
  created->Release();
  t.join();
  EXPECT_TRUE(other);
  ClearNamedMutexes();
}

TEST(NamedMutex, GuardsSharedCountsAcrossThreads) {
  ClearNamedMutexes();
  CreateNamedMutex("Ctrl Mutex");
  int counter = 0;
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&] {
      for (int k = 0; k < 1000; ++k) {
        NamedLock lock(OpenNamedMutex("Ctrl Mutex"));
        // 4000 comes out only if no increment from the four threads is lost.
        ++counter;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 4000);
  ClearNamedMutexes();
}
