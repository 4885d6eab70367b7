/*
 * Implements the platform clocks over a replaceable source. Each free function loads the current
 * source from an atomic pointer and asks it for the time. The real source reads CLOCK_MONOTONIC
 * for the millisecond clock and the nanosecond counter, and the system calendar shifted by the
 * date in the environment variable. SetClockSource swaps the pointer.
 */
#include "platform/clock.h"

#include <time.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace platform {

namespace {

int64_t MonotonicNs() {
  timespec ts {};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Set during static initialization; Milliseconds counts from here and wraps after 2^32 ms, about
// 49.7 days.
const int64_t g_startNs = MonotonicNs();

class RealClock : public ClockSource {
 public:
  uint32_t Milliseconds() override { return static_cast<uint32_t>((MonotonicNs() - g_startNs) / 1000000); }
  int64_t Nanoseconds() override { return MonotonicNs(); }
  std::time_t CalendarTime() override {
    static const std::time_t shift = ShiftToDate(std::getenv(kDateVariable), std::time(nullptr));
    return std::time(nullptr) + shift;
  }
  LocalDateTime LocalTime(std::time_t t) override {
    std::tm tm {};
    localtime_r(&t, &tm);
    LocalDateTime d;
    d.year = tm.tm_year + 1900;
    d.month = tm.tm_mon + 1;
    d.day = tm.tm_mday;
    d.hour = tm.tm_hour;
    d.minute = tm.tm_min;
    d.second = tm.tm_sec;
    d.weekday = tm.tm_wday;
    d.yearDay = tm.tm_yday;
    return d;
  }
};

RealClock g_real;

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // m must be 1..12; ShiftToDate checks the month before calling this.
  return m == 2 && IsLeapYear(y) ? 29 : days[m - 1];
}
std::atomic<ClockSource*> g_source{&g_real};

}  // namespace

uint32_t TimeGetTime() { return g_source.load()->Milliseconds(); }
int64_t PerformanceCounter() { return g_source.load()->Nanoseconds(); }
std::time_t CalendarTime() { return g_source.load()->CalendarTime(); }
LocalDateTime ToLocal(std::time_t t) { return g_source.load()->LocalTime(t); }
LocalDateTime LocalNow() {
  // One load, so the calendar reading and its conversion use the same source even if it is swapped
  // meanwhile.
  ClockSource* s = g_source.load();
  return s->LocalTime(s->CalendarTime());
}

std::time_t ShiftToDate(const char* date, std::time_t now) {
  int year = 0, month = 0, day = 0, used = 0;
  // The %n count and the end-of-text check make a valid date with any trailing character give 0.
  if (!date || std::sscanf(date, "%4d-%2d-%2d%n", &year, &month, &day, &used) != 3 || date[used] != '\0') return 0;
  if (year < 1970 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return 0;
  std::tm then {};
  localtime_r(&now, &then);
  then.tm_year = year - 1900;
  then.tm_mon = month - 1;
  then.tm_mday = day;
  then.tm_isdst = -1;  // the other day may be on the other side of a clock change
  const std::time_t moved = mktime(&then);
  // The shift keeps the time of day: a date three days ahead gives 259200 seconds, give or take an
  // hour across a clock change.
  return moved == static_cast<std::time_t>(-1) ? 0 : moved - now;
}

void SleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void SetClockSource(ClockSource* source) { g_source = source ? source : &g_real; }

}  // namespace platform
