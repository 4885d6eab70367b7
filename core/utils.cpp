/*
 * Thin wrappers over the platform layer, plus small helpers of their own. The command-line
 * arguments and the executable-folder override share one mutex, so a reader on any thread sees
 * either the old set or the whole new one. The path helpers turn '\' into '/' first. The time,
 * number and date helpers build their text from plain arithmetic.
 */
#include "core/utils.h"

#include <cmath>
#include <limits>
#include <mutex>
#include <vector>

#include "platform/clipboard.h"
#include "platform/paths.h"
#include "platform/random.h"
#include "platform/text.h"

namespace {
std::mutex g_cmdMutex;
std::vector<std::u16string> g_args;
std::u16string g_exeOverride;

// Pads 0 to 9 to two digits: 7 gives "07", while 42 stays "42".
std::u16string TwoDigits(uint32_t v) {
  std::u16string s = platform::FormatIntW(v);
  return v < 10 ? u"0" + s : s;
}
}  // namespace

std::u16string ToWide(std::string_view text) { return platform::Utf8ToUtf16(text); }
std::string ToNarrow(std::u16string_view text) { return platform::Utf16ToUtf8(text); }

bool EqualsNoCase(std::string_view a, std::string_view b) { return platform::EqualsNoCaseAscii(a, b); }
bool EqualsNoCaseW(std::u16string_view a, std::u16string_view b) { return platform::EqualsNoCaseAscii(a, b); }

std::u16string GetCurrentFolder() { return platform::PathFromNative(platform::CurrentDirectory()); }

void SetCommandLine(int argc, const char* const* argv) {
  std::lock_guard<std::mutex> lock(g_cmdMutex);
  g_args.clear();
  for (int i = 0; i < argc; ++i) g_args.push_back(platform::PathFromNative(argv[i] ? argv[i] : ""));
}

int GetCommandLineArgCount() {
  std::lock_guard<std::mutex> lock(g_cmdMutex);
  return static_cast<int>(g_args.size());
}

std::u16string GetCommandLineArg(int n) {
  std::lock_guard<std::mutex> lock(g_cmdMutex);
  if (n < 0 || n >= static_cast<int>(g_args.size())) return std::u16string();
  return g_args[static_cast<size_t>(n)];
}

std::u16string GetExeFolder() {
  {
    std::lock_guard<std::mutex> lock(g_cmdMutex);
    // The lock is let go before the platform is asked, so only the override is read under it.
    if (!g_exeOverride.empty()) return g_exeOverride;
  }
  return platform::PathFromNative(platform::ExecutableFolder());
}

void SetExeFolderOverride(std::u16string folder) {
  std::lock_guard<std::mutex> lock(g_cmdMutex);
  // A missing trailing '/' is added, so "tests/tmp" becomes "tests/tmp/" like the folder
  // GetExeFolder returns otherwise; an empty folder clears the override.
  if (!folder.empty() && folder.back() != u'/') folder += u'/';
  g_exeOverride = std::move(folder);
}

// "a\b/c.txt" gives folder "a/b" and name "c.txt"; a path with no '/' has an empty folder and is
// all name.
void SplitPath(std::u16string_view path, std::u16string* folder, std::u16string* name) {
  std::u16string p = platform::ToSlashes(path);
  size_t slash = p.rfind(u'/');
  if (slash == std::u16string::npos) {
    if (folder) folder->clear();
    if (name) *name = p;
    return;
  }
  if (folder) *folder = p.substr(0, slash);
  if (name) *name = p.substr(slash + 1);
}

std::u16string FolderName(std::u16string_view folderPath) {
  while (!folderPath.empty() && folderPath.back() == u'/') folderPath.remove_suffix(1);
  const size_t cut = folderPath.rfind(u'/');
  return std::u16string(cut == std::u16string_view::npos ? folderPath : folderPath.substr(cut + 1));
}

void SplitPathNarrow(std::string_view path, std::string* folder, std::string* name) {
  std::string p = platform::ToSlashes(path);
  size_t slash = p.rfind('/');
  if (slash == std::string::npos) {
    if (folder) folder->clear();
    if (name) *name = p;
    return;
  }
  if (folder) *folder = p.substr(0, slash);
  if (name) *name = p.substr(slash + 1);
}

bool StaysInsideFolder(std::u16string_view relative) {
  if (relative.empty()) return true;
  if (relative[0] == u'/' || relative[0] == u'\\') return false;
  if (relative.size() >= 2 && relative[1] == u':') return false;  // a drive, as written on another system
  int depth = 0;
  size_t pos = 0;
  // Each part between separators changes a depth count: a name adds one, ".." takes one away, and
  // "." or an empty part does nothing. "a/../b" stays inside, but "a/../../b" reaches -1 at the
  // second ".." and fails. The <= bound lets the part after the final separator be checked too.
  while (pos <= relative.size()) {
    size_t next = relative.find_first_of(u"/\\", pos);
    if (next == std::u16string_view::npos) next = relative.size();
    const std::u16string_view part = relative.substr(pos, next - pos);
    if (part == u"..") {
      if (--depth < 0) return false;
    } else if (!part.empty() && part != u".") {
      ++depth;
    }
    pos = next + 1;
  }
  return true;
}

bool StaysInsideFolder(std::string_view relative) { return StaysInsideFolder(ToWide(relative)); }

bool MatchSuffixedNames(std::string_view a, std::string_view b) {
  const size_t i = a.rfind('_');
  const size_t j = b.rfind('_');
  // A name starting with '_' never matches. For "hover_on" and "Hover_off" the prefixes agree
  // without case and the suffixes differ, so the result is true; two equal names give false.
  if (i == 0 || j == 0) return false;
  std::string_view prefixA = i == std::string_view::npos ? a : a.substr(0, i);
  std::string_view prefixB = j == std::string_view::npos ? b : b.substr(0, j);
  if (!EqualsNoCase(prefixA, prefixB)) return false;
  std::string_view suffixA = i == std::string_view::npos ? a : a.substr(i + 1);
  std::string_view suffixB = j == std::string_view::npos ? b : b.substr(j + 1);
  return !EqualsNoCase(suffixA, suffixB);
}

float RandomRange(float a, float b) {
  // The bounds may come in either order: (5, 1) draws the same as (1, 5).
  const float lo = a < b ? a : b;
  const float hi = a < b ? b : a;
  const float r = static_cast<float>(platform::Rand()) / 32768.0f;
  return lo + r * (hi - lo);
}

std::string GetWrappedLine(std::string_view text, int width, int line) {
  if (width < 1 || line < 0) return std::string();
  const size_t w = static_cast<size_t>(width);
  size_t p = 0;
  int k = 0;
  while (p + w < text.size()) {
    std::string_view window = text.substr(p, w + 1);
    size_t s = window.rfind(' ');
    std::string_view piece;
    if (s == std::string_view::npos) {
      // FAULT-FIX: a word longer than the width. Taking the whole rest of the text as
      // the line without moving on would make every later line repeat that same rest
      // (a plainly wrong result: the phrase's tail shown over and over); the word is
      // broken at the width instead and the text goes on from there.
      // The text is UTF-8: a hard break steps back to the start of a character, so no
      // character is split over two lines (unless one is wider than the whole line).
      size_t cut = w;
      while (cut > 1 && (static_cast<unsigned char>(text[p + cut]) & 0xC0u) == 0x80u) --cut;
      piece = text.substr(p, cut);
      p += cut;
    } else {
      piece = text.substr(p, s);
      p += s + 1;
    }
    if (k == line) return std::string(piece);
    ++k;
  }
  // What remains fits in w bytes and is the last line; asking for a line past it gives empty text.
  if (k == line) return std::string(text.substr(p));
  return std::string();
}

void SplitTimeMs(uint32_t ms, std::u16string* hours, std::u16string* minutes, std::u16string* seconds,
                 std::u16string* hundredths) {
  // For 3723456 ms this gives 1 hour, 2 minutes and 3 seconds, and the 456 ms left give hundredths
  // 45. Hours are not padded.
  const uint32_t h = ms / 3600000u;
  const uint32_t m = (ms % 3600000u) / 60000u;
  const uint32_t s = (ms % 60000u) / 1000u;
  const uint32_t c = (ms - ((h * 60u + m) * 60u + s) * 1000u) / 10u;
  if (hours) *hours = platform::FormatIntW(h);
  if (minutes) *minutes = TwoDigits(m);
  if (seconds) *seconds = TwoDigits(s);
  if (hundredths) *hundredths = TwoDigits(c);
}

void FormatMinutesSeconds(float t, std::u16string* minutesText, std::u16string* secondsText) {
  // Negative times and NaN both fail the test and become 0.
  if (!(t > 0)) t = 0;
  const double total = static_cast<double>(t);
  // HARDENING: a time a peer reports can be any float, infinity included; its minute
  // count is bounded to what a long long holds before it is converted (past 2^63 the
  // conversion is undefined), and an infinite time has no seconds.
  const double wholeMinutes = std::floor(total / 60.0);
  const long long minutes = wholeMinutes < 9223372036854775808.0 ? static_cast<long long>(wholeMinutes)
                                                                  : std::numeric_limits<long long>::max();
  const double secs = std::fmod(total, 60.0);
  if (minutesText) *minutesText = platform::FormatIntW(minutes);
  // 125.7 gives "2" and "05"; the seconds are cut, not rounded.
  if (secondsText) *secondsText = TwoDigits(secs >= 0.0 && secs < 60.0 ? static_cast<uint32_t>(secs) : 0u);
}

std::u16string GetTimeStamp(bool withColons) {
  const platform::LocalDateTime t = platform::LocalNow();
  char buf[81];
  std::snprintf(buf, sizeof buf, withColons ? "%04d-%02d-%02d-%02d:%02d:%02d" : "%04d-%02d-%02d-%02d%02d%02d", t.year,
                t.month, t.day, t.hour, t.minute, t.second);
  return ToWide(buf);
}

std::u16string GroupDigits(int64_t value) {
  const bool negative = value < 0;
  std::u16string digits = platform::FormatIntW(negative ? -value : value);
  std::u16string out;
  const size_t n = digits.size();
  for (size_t i = 0; i < n; ++i) {
    // A comma goes before each digit that has a multiple of three digits after it; for 7 digits
    // that is before the 2nd and the 5th.
    if (i > 0 && (n - i) % 3 == 0) out.push_back(u',');
    out.push_back(digits[i]);
  }
  return negative ? u"-" + out : out;
}

namespace {
int WeekdayOf(int year, int month, int day) {
  // Sakamoto's method: 0 Sunday .. 6 Saturday.
  static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // January and February count as months of the year before, so a leap day falls at the end of the
  // counting year; month must be 1 to 12.
  if (month < 3) year -= 1;
  return (year + year / 4 - year / 100 + year / 400 + t[month - 1] + day) % 7;
}

void EasterSunday(int y, int& month, int& day) {
  const int c = y / 100;
  const int n = y % 19;
  const int k = (c - 17) / 25;
  int i = c - c / 4 - (c - k) / 3 + 19 * n + 15;
  i = i % 30;
  i = i - (i / 28) * (1 - (i / 28) * (29 / (i + 1)) * ((21 - n) / 11));
  const int j = (y + y / 4 + i + 2 - c + c / 4) % 7;
  const int l = i - j;
  // month comes out as 3 or 4; in April month / 4 is 1, and 31 is taken off the March-based day.
  month = 3 + (l + 40) / 44;
  day = l + 28 - 31 * (month / 4);
}
}  // namespace

int HolidayIdOf(const platform::LocalDateTime& date) {
  const int d = date.day;
  const int m = date.month;
  if (m == 10 && d >= 29) return 1;
  if (m == 11 && d <= 2) return 1;
  if (m == 11 && d == 5) return 2;
  if (m == 11) {
    const int w = WeekdayOf(date.year, 11, 1);
    // The first Thursday is 1 + (11 - w) % 7, where 11 - w is 4 - w kept positive; the fourth
    // comes 21 days later. With Nov 1 on a Wednesday (w 3), this gives the 23rd.
    if (d == 22 + (11 - w) % 7) return 3;
  }
  if (m == 12 && d >= 18 && d <= 30) return 4;
  if (m == 12 && d == 31) return 5;
  if (m == 1 && d == 1) return 5;
  if (m == 4 && d == 1) return 6;
  if (m == 7 && d == 4) return 7;
  // Easter is only worked out in March and April, the months it can fall in.
  if (m == 3 || m == 4) {
    int em = 0, ed = 0;
    EasterSunday(date.year, em, ed);
    if (em == m && ed == d) return 8;
  }
  if (m == 2 && d == 14) return 9;
  return 0;
}

int GetHolidayId() { return HolidayIdOf(platform::LocalNow()); }

std::string GetClipboardText() { return platform::ClipboardGetText(); }
bool SetClipboardText(std::string_view text) { return platform::ClipboardSetText(text); }
