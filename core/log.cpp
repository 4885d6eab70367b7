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

// The file a mode writes: the server log's modes, or the game log's.
bool IsServerMode(int32_t mode) { return mode == kServerLogAppend || mode == kServerLogStartAfresh; }

const char16_t* FileNameOfMode(int32_t mode) { return IsServerMode(mode) ? u"server_log.txt" : u"game_log.txt"; }

std::u16string LogPath(int32_t mode) {
  std::u16string folder = GetLogFolder();
  if (!folder.empty() && folder.back() != u'/') folder += u'/';
  return folder + FileNameOfMode(mode);
}

void ForgetBursts(int32_t mode);

// A call's text on standard output alone: a start afresh, or a mode that writes no file.
void EchoOnly(const std::u16string& text) {
  std::lock_guard<std::mutex> lock(g_logMutex);
  if (g_echo.load()) platform::ConsoleWriteLine(text);
}

// The new log replaces the previous one only once it is on disk: a run that cannot
// write (a full disk, a read-only folder) leaves the last run's log whole, and its
// own lines, if any, go after it.
void StartAfresh(int32_t mode, const std::u16string& text) {
  std::vector<DeferredLogLine> notices;
  {
    std::lock_guard<std::mutex> lock(g_logMutex);
    if (g_echo.load()) platform::ConsoleWriteLine(text);
    ForgetBursts(mode);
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

// Peers decide how often some lines are written: a loop connecting and closing wrote
// gigabytes an hour to the server log, a server repeating one message hundreds of
// megabytes a minute to the game log. Such lines (every server log line, and the game
// log's lines from peers) are all written, except a burst: once the same line has
// come more than kBurstLines times within the burst window (a peer connecting in a
// loop, a flood), its further copies are counted instead, and the count is written as
// one line when the burst has ended (a window without a copy), or once a minute while
// it goes on. A server log past its size bound is moved to "server_log.old.txt" and
// started afresh, so two files at most. The game log is never moved (the start of a
// run is what a report of a fault needs); past the bound it takes no more lines from
// peers, only their count.
constexpr uint32_t kBurstLines = 20;
constexpr int64_t kBurstReportNs = int64_t(60) * 1000000000;
constexpr size_t kMaxRememberedLines = 256;
std::atomic<int64_t> g_burstWindowNs{int64_t(5) * 1000000000};
std::atomic<uint64_t> g_logLimit{uint64_t(16) << 20};
struct RecentLine {
  int64_t windowStart = 0;  // the first copy counted in the current window
  int64_t lastSeen = 0;
  int64_t lastReport = 0;   // when the burst's count was last written
  uint32_t inWindow = 0;    // copies since windowStart
  uint64_t held = 0;        // copies of the burst counted, not yet written
  bool burst = false;
};
// The lines of one file that the bounds hold.
struct BoundedLines {
  int32_t fileMode = kLogAppend;  // the append mode of the file written
  std::unordered_map<std::u16string, RecentLine> recent;
  uint64_t pastBound = 0;         // lines left out since the file passed its bound
  int64_t pastBoundReport = 0;    // when that count was last written
};
BoundedLines g_serverLines{kServerLogAppend, {}, 0, 0};
BoundedLines g_peerLines{kLogAppend, {}, 0, 0};

BoundedLines& BoundedOfFile(int32_t mode) { return IsServerMode(mode) ? g_serverLines : g_peerLines; }

void ForgetBursts(BoundedLines& b) {
  b.recent.clear();
  b.pastBound = 0;
}
void ForgetBursts(int32_t mode) { ForgetBursts(BoundedOfFile(mode)); }

uint64_t FileSize(int32_t mode) {
  std::error_code error;
  const uint64_t size = std::filesystem::file_size(platform::PathToNative(LogPath(mode)), error);
  return error ? 0 : size;
}

// Writes one line to the file of the mode, and echoes it; under the log lock.
bool WriteLine(int32_t mode, const std::u16string& text) {
  if (g_echo.load()) platform::ConsoleWriteLine(text);
  platform::DebugOutput(text + u"\r\n");
  const std::time_t now = platform::CalendarTime();
  if (mode == kServerLogAppend && FileSize(mode) > g_logLimit.load()) {
    const std::string path = platform::PathToNative(LogPath(mode));
    std::string old = path;
    old.replace(old.size() - 4, 4, ".old.txt");
    std::rename(path.c_str(), old.c_str());
    if (FILE* fresh = platform::OpenFile(LogPath(mode), "wb")) {
      static const unsigned char bom[2] = {0xFF, 0xFE};
      std::fwrite(bom, 1, 2, fresh);
      std::fclose(fresh);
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

void WritePastBoundCount(BoundedLines& b, int64_t now) {
  WriteLine(b.fileMode, std::u16string(u"Lines from peers not written, ") + FileNameOfMode(b.fileMode) +
                            u" being past its size bound: " + ToWide(std::to_string(b.pastBound)));
  b.pastBound = 0;
  b.pastBoundReport = now;
}

// Under the log lock: writes the counts of the bursts that have ended by `now` (all of
// them when `all`), and forgets lines not seen for a window.
void EndBursts(BoundedLines& b, int64_t now, bool all = false) {
  const int64_t window = g_burstWindowNs.load();
  for (auto it = b.recent.begin(); it != b.recent.end();) {
    RecentLine& r = it->second;
    if (!all && now - r.lastSeen < window) {
      ++it;
      continue;
    }
    if (r.held > 0) WriteLine(b.fileMode, WithCount(it->first, r.held));
    it = b.recent.erase(it);
  }
  if (b.pastBound > 0 && (all || now - b.pastBoundReport >= kBurstReportNs)) WritePastBoundCount(b, now);
}

// Under the log lock: whether this copy of a bounded line is written, or counted in a
// burst (and the burst's count written when a minute has passed).
bool BoundedLineToWrite(BoundedLines& b, const std::u16string& text) {
  const int64_t now = platform::PerformanceCounter();
  EndBursts(b, now);
  if (b.fileMode == kLogAppend && FileSize(kLogAppend) > g_logLimit.load()) {
    // The first line left out starts the minute of its count.
    if (b.pastBound++ == 0 && now - b.pastBoundReport >= kBurstReportNs) b.pastBoundReport = now;
    return false;
  }
  auto it = b.recent.find(text);
  if (it == b.recent.end()) {
    // Lines no burst has repeated yet are remembered while there is room; past that,
    // a line is written as it comes.
    if (b.recent.size() < kMaxRememberedLines) b.recent.emplace(text, RecentLine{now, now, 0, 1});
    return true;
  }
  RecentLine& r = it->second;
  r.lastSeen = now;
  if (r.burst) {
    ++r.held;
    if (now - r.lastReport >= kBurstReportNs) {
      WriteLine(b.fileMode, WithCount(text, r.held));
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
  std::lock_guard<std::mutex> lock(g_logMutex);
  if (mode == kServerLogAppend) {
    if (!BoundedLineToWrite(g_serverLines, text)) return true;
  } else {
    // The game's own line comes after the counts of the peers' bursts that have ended.
    EndBursts(g_peerLines, platform::PerformanceCounter());
  }
  return WriteLine(mode, text);
}

bool AppendFromPeer(const std::u16string& text) {
  std::lock_guard<std::mutex> lock(g_logMutex);
  if (!BoundedLineToWrite(g_peerLines, text)) return true;
  return WriteLine(kLogAppend, text);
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
  if (folder != g_logFolder) {
    ForgetBursts(g_serverLines);
    ForgetBursts(g_peerLines);
  }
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

void SetLogBounds(uint64_t bytes, std::chrono::milliseconds burstWindow) {
  g_logLimit.store(bytes);
  g_burstWindowNs.store(std::chrono::duration_cast<std::chrono::nanoseconds>(burstWindow).count());
}

void EndLogBursts() {
  std::lock_guard<std::mutex> lock(g_logMutex);
  const int64_t now = platform::PerformanceCounter();
  EndBursts(g_serverLines, now, true);
  EndBursts(g_peerLines, now, true);
}

std::vector<DeferredLogLine>* SetThreadLogBuffer(std::vector<DeferredLogLine>* buffer) {
  std::vector<DeferredLogLine>* previous = t_deferred;
  t_deferred = buffer;
  return previous;
}

void ReplayLogLines(const std::vector<DeferredLogLine>& lines) {
  for (const DeferredLogLine& line : lines) {
    if (line.fromPeer) LogFromPeer(line.text);
    else if (line.narrow) LogEx(line.mode, line.narrowText);
    else Log(line.mode, line.text);
  }
}

bool Log(int32_t mode, std::u16string text) {
  if (t_deferred) {
    t_deferred->push_back(DeferredLogLine{mode, false, false, std::move(text), {}});
    return true;
  }
  switch (mode) {
    case kLogAppend:
      return Append(mode, text);
    case kLogStartAfresh:
      StartAfresh(mode, text);
      return false;
    default:
      EchoOnly(text);
      return false;
  }
}

bool LogEx(int32_t mode, std::string text) {
  if (t_deferred) {
    t_deferred->push_back(DeferredLogLine{mode, true, false, {}, std::move(text)});
    return true;
  }
  switch (mode) {
    case kLogAppend:
    case kServerLogAppend:
      return Append(mode, ToWide(text));
    case kLogStartAfresh:
    case kServerLogStartAfresh:
      StartAfresh(mode, ToWide(text));
      return false;
    default:
      EchoOnly(ToWide(text));
      return false;
  }
}

bool LogNarrow(std::string text) { return LogEx(0, std::move(text)); }

bool LogFromPeer(std::u16string text) {
  if (t_deferred) {
    t_deferred->push_back(DeferredLogLine{kLogAppend, false, true, std::move(text), {}});
    return true;
  }
  return AppendFromPeer(text);
}

bool LogFromPeer(std::string text) { return LogFromPeer(ToWide(text)); }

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
