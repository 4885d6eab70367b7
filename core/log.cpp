#include "core/log.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <unordered_map>

#include "core/utils.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file.h"
#include "platform/paths.h"

namespace {

std::mutex g_logMutex;
std::u16string g_logFolder;  // empty: the program folder
std::atomic<bool> g_echo{true};
thread_local std::vector<DeferredLogLine>* t_deferred = nullptr;

const char16_t* FileNameOfMode(int32_t mode) {
  return (mode == kServerLogAppend || mode == kServerLogStartAfresh) ? u"server_log.txt" : u"game_log.txt";
}

std::u16string LogPath(int32_t mode) {
  std::u16string folder = GetLogFolder();
  if (!folder.empty() && folder.back() != u'/') folder += u'/';
  return folder + FileNameOfMode(mode);
}

void ForgetServerBursts();

// The new log replaces the previous one only once it is on disk: a run that cannot
// write (a full disk, a read-only folder) leaves the last run's log whole, and its
// own lines, if any, go after it.
void StartAfresh(int32_t mode) {
  std::vector<DeferredLogLine> notices;
  {
    std::lock_guard<std::mutex> lock(g_logMutex);
    if (mode == kServerLogStartAfresh) ForgetServerBursts();
    // The file layer's lines about this save wait until the log is free again.
    std::vector<DeferredLogLine>* previous = SetThreadLogBuffer(&notices);
    platform::AtomicFile fresh;
    fresh.LogFailuresOnly();
    if (fresh.Open(LogPath(mode))) {
      static const char bom[2] = {static_cast<char>(0xFF), static_cast<char>(0xFE)};
      fresh.Write(bom, 2);
      fresh.Commit();
    }
    SetThreadLogBuffer(previous);
  }
  ReplayLogLines(notices);
}

// The server log is written by peers' doings: a loop connecting and closing wrote
// gigabytes an hour. Every event is written, except a burst: once the same line has
// come more than kBurstLines times within the burst window (a peer connecting in a
// loop, a client flooding), its further copies are counted instead, and the count is
// written as one line when the burst has ended (a window without a copy), or once a
// minute while it goes on. A log past its size bound is moved to
// "server_log.old.txt" and started afresh, so two files at most.
constexpr uint32_t kBurstLines = 20;
constexpr int64_t kBurstReportNs = int64_t(60) * 1000000000;
constexpr size_t kMaxRememberedLines = 256;
std::atomic<int64_t> g_burstWindowNs{int64_t(5) * 1000000000};
std::atomic<uint64_t> g_serverLogLimit{uint64_t(16) << 20};
struct RecentLine {
  int64_t windowStart = 0;  // the first copy counted in the current window
  int64_t lastSeen = 0;
  int64_t lastReport = 0;   // when the burst's count was last written
  uint32_t inWindow = 0;    // copies since windowStart
  uint64_t held = 0;        // copies of the burst counted, not yet written
  bool burst = false;
};
std::unordered_map<std::u16string, RecentLine> g_recentServerLines;
void ForgetServerBursts() { g_recentServerLines.clear(); }

// Writes one line to the file of the mode; under the log lock.
bool WriteLine(int32_t mode, const std::u16string& text) {
  const std::time_t now = platform::CalendarTime();
  if (mode == kServerLogAppend) {
    const std::string path = platform::PathToNative(LogPath(mode));
    std::error_code error;
    const uint64_t size = std::filesystem::file_size(path, error);
    if (!error && size > g_serverLogLimit.load()) {
      std::string old = path;
      old.replace(old.size() - 4, 4, ".old.txt");
      std::rename(path.c_str(), old.c_str());
      if (FILE* fresh = platform::OpenFile(LogPath(mode), "wb")) {
        static const unsigned char bom[2] = {0xFF, 0xFE};
        std::fwrite(bom, 1, 2, fresh);
        std::fclose(fresh);
      }
    }
  }
  FILE* f = platform::OpenFile(LogPath(mode), "ab");
  if (!f) return false;
  const platform::LocalDateTime t = platform::ToLocal(now);
  std::u16string line = FormatCtime(t.year, t.month, t.day, t.hour, t.minute, t.second, t.weekday);
  line += u" - ";
  line += text;
  line += u"\r\n";
  const std::string bytes = platform::EncodeUtf16LE(line);
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

std::u16string WithCount(const std::u16string& text, uint64_t held) {
  return text + u" (" + ToWide(std::to_string(held)) + u" more times in a burst, not written)";
}

// Under the log lock: writes the counts of the bursts that have ended by `now` (all of
// them when `all`), and forgets lines not seen for a window.
void EndServerBursts(int64_t now, bool all = false) {
  const int64_t window = g_burstWindowNs.load();
  for (auto it = g_recentServerLines.begin(); it != g_recentServerLines.end();) {
    RecentLine& r = it->second;
    if (!all && now - r.lastSeen < window) {
      ++it;
      continue;
    }
    if (r.held > 0) WriteLine(2, WithCount(it->first, r.held));
    it = g_recentServerLines.erase(it);
  }
}

// Under the log lock: whether this copy of a server line is written, or counted in a
// burst (and the burst's count written when a minute has passed).
bool ServerLineToWrite(const std::u16string& text) {
  const int64_t now = platform::PerformanceCounter();
  EndServerBursts(now);
  auto it = g_recentServerLines.find(text);
  if (it == g_recentServerLines.end()) {
    // Lines no burst has repeated yet are remembered while there is room; past that,
    // a line is written as it comes.
    if (g_recentServerLines.size() < kMaxRememberedLines) g_recentServerLines.emplace(text, RecentLine{now, now, 0, 1});
    return true;
  }
  RecentLine& r = it->second;
  r.lastSeen = now;
  if (r.burst) {
    ++r.held;
    if (now - r.lastReport >= kBurstReportNs) {
      WriteLine(2, WithCount(text, r.held));
      r.held = 0;
      r.lastReport = now;
    }
    return false;
  }
  if (now - r.windowStart >= g_burstWindowNs.load()) {
    r.windowStart = now;
    r.inWindow = 0;
  }
  if (++r.inWindow <= kBurstLines) return true;
  r.burst = true;
  r.held = 1;
  r.lastReport = now;
  return false;
}

bool Append(int32_t mode, const std::u16string& text) {
  platform::DebugOutput(text + u"\r\n");
  std::lock_guard<std::mutex> lock(g_logMutex);
  if (mode == kServerLogAppend && !ServerLineToWrite(text)) return true;
  return WriteLine(mode, text);
}

struct ErrorText {
  uint32_t code;
  const char* name;
  const char* description;
};

// The failure codes the platform layer reports, with their names and descriptions.
const ErrorText kErrorTexts[] = {
    {0x80004001u, "E_NOTIMPL", "Not implemented"},
    {0x80004002u, "E_NOINTERFACE", "No such interface supported"},
    {0x80004003u, "E_POINTER", "Invalid pointer"},
    {0x80004004u, "E_ABORT", "Operation aborted"},
    {0x80004005u, "E_FAIL", "Unspecified error"},
    {0x8000FFFFu, "E_UNEXPECTED", "Catastrophic failure"},
    {0x80070005u, "E_ACCESSDENIED", "General access denied error"},
    {0x8007000Eu, "E_OUTOFMEMORY", "Ran out of memory"},
    {0x80070057u, "E_INVALIDARG", "One or more arguments are invalid"},
    {0x8876017Cu, "D3DERR_OUTOFVIDEOMEMORY", "Out of video memory"},
    {0x88760868u, "D3DERR_DEVICELOST", "Device lost"},
    {0x88760869u, "D3DERR_DEVICENOTRESET", "Device not reset"},
    {0x8876086Au, "D3DERR_NOTAVAILABLE", "Not available"},
    {0x8876086Cu, "D3DERR_INVALIDCALL", "Invalid call"},
    {0x88760B59u, "D3DXERR_INVALIDDATA", "Invalid data"},
};

}  // namespace

void SetLogFolder(std::u16string folder) {
  std::lock_guard<std::mutex> lock(g_logMutex);
  // A burst counted for the old folder's file is not one of the new one's.
  if (folder != g_logFolder) ForgetServerBursts();
  g_logFolder = std::move(folder);
}

std::u16string GetLogFolder() {
  // Read without the lock only by the log calls, which already hold it.
  return g_logFolder.empty() ? GetExeFolder() : g_logFolder;
}

std::u16string FormatCtime(int year, int month, int day, int hour, int minute, int second, int weekday) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s %s %02d %02d:%02d:%02d %04d", kDays[((weekday % 7) + 7) % 7],
                kMonths[((month - 1) % 12 + 12) % 12], day, hour, minute, second, year);
  return ToWide(buf);
}

void SetLogEcho(bool on) { g_echo.store(on); }

void SetServerLogBounds(uint64_t bytes, std::chrono::milliseconds burstWindow) {
  g_serverLogLimit.store(bytes);
  g_burstWindowNs.store(std::chrono::duration_cast<std::chrono::nanoseconds>(burstWindow).count());
}

void EndServerLogBursts() {
  std::lock_guard<std::mutex> lock(g_logMutex);
  EndServerBursts(platform::PerformanceCounter(), true);
}

std::vector<DeferredLogLine>* SetThreadLogBuffer(std::vector<DeferredLogLine>* buffer) {
  std::vector<DeferredLogLine>* previous = t_deferred;
  t_deferred = buffer;
  return previous;
}

void ReplayLogLines(const std::vector<DeferredLogLine>& lines) {
  for (const DeferredLogLine& line : lines) {
    if (line.narrow) LogEx(line.mode, line.narrowText);
    else Log(line.mode, line.text);
  }
}

bool Log(int32_t mode, std::u16string text) {
  if (t_deferred) {
    t_deferred->push_back(DeferredLogLine{mode, false, std::move(text), {}});
    return true;
  }
  if (g_echo.load()) platform::ConsoleWriteLine(text);
  if (mode == kLogAppend) return Append(kLogAppend, text);
  if (mode == kLogStartAfresh) StartAfresh(kLogStartAfresh);
  return false;
}

bool LogEx(int32_t mode, std::string text) {
  if (t_deferred) {
    t_deferred->push_back(DeferredLogLine{mode, true, {}, std::move(text)});
    return true;
  }
  if (g_echo.load()) platform::ConsoleWriteLine(text);
  switch (mode) {
    case kLogAppend:
    case kServerLogAppend:
      return Append(mode, ToWide(text));
    case kLogStartAfresh:
    case kServerLogStartAfresh:
      StartAfresh(mode);
      return false;
    default:
      return false;
  }
}

bool LogNarrow(std::string text) { return LogEx(0, std::move(text)); }

namespace {
// What the file layer refuses or sets aside goes to the game log, from the moment
// the log is linked in.
[[maybe_unused]] const bool g_fileNoticesLogged = [] {
  platform::SetFileNoticeSink([](const std::string& line) { LogNarrow(line); });
  return true;
}();
}  // namespace

void LogDirectXError(int32_t result) {
  if (result >= 0) return;
  const uint32_t code = static_cast<uint32_t>(result);
  std::string name, description;
  for (const ErrorText& e : kErrorTexts) {
    if (e.code == code) {
      name = e.name;
      description = e.description;
    }
  }
  if (name.empty()) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%08X", code);
    name = buf;
    description = "Unknown error";
  }
  LogEx(0, "DirectX Reported Error: " + name + " - " + description);
}
