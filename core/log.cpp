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

std::unordered_map<std::u16string, struct RecentLine>& RecentServerLines();

// The new log replaces the previous one only once it is on disk: a run that cannot
// write (a full disk, a read-only folder) leaves the last run's log whole, and its
// own lines, if any, go after it.
void StartAfresh(int32_t mode) {
  std::vector<DeferredLogLine> notices;
  {
    std::lock_guard<std::mutex> lock(g_logMutex);
    if (mode == kServerLogStartAfresh) RecentServerLines().clear();
    // The file layer's lines about this save wait until the log is free again.
    std::vector<DeferredLogLine>* previous = SetThreadLogBuffer(&notices);
    platform::AtomicFile fresh;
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
// gigabytes an hour. A line already written in the last minute is counted instead of
// written again (the count goes on its next written copy), and a log past its size
// bound is moved to "server_log.old.txt" and started afresh, so two files at most.
std::atomic<int64_t> g_repeatWindowMs{60000};
constexpr size_t kMaxRememberedLines = 256;
std::atomic<uint64_t> g_serverLogLimit{uint64_t(16) << 20};
struct RecentLine {
  std::chrono::steady_clock::time_point written;
  uint64_t repeats = 0;
};
std::unordered_map<std::u16string, RecentLine> g_recentServerLines;
std::unordered_map<std::u16string, RecentLine>& RecentServerLines() { return g_recentServerLines; }

// Under the log lock: false when the line is a repeat to be counted only; otherwise
// `text` gets the count of the copies not written since its last one.
bool ServerLineToWrite(std::u16string& text) {
  const auto now = std::chrono::steady_clock::now();
  auto it = g_recentServerLines.find(text);
  const std::chrono::milliseconds window{g_repeatWindowMs.load()};
  if (it != g_recentServerLines.end() && now - it->second.written < window) {
    ++it->second.repeats;
    return false;
  }
  uint64_t repeats = 0;
  if (it != g_recentServerLines.end()) {
    repeats = it->second.repeats;
    it->second = RecentLine{now, 0};
  } else {
    if (g_recentServerLines.size() >= kMaxRememberedLines) {
      std::erase_if(g_recentServerLines, [&](const auto& e) { return now - e.second.written >= window; });
    }
    if (g_recentServerLines.size() < kMaxRememberedLines) g_recentServerLines.emplace(text, RecentLine{now, 0});
  }
  if (repeats > 0) text += u" (and " + ToWide(std::to_string(repeats)) + u" times more before, not written)";
  return true;
}

bool Append(int32_t mode, const std::u16string& textIn) {
  platform::DebugOutput(textIn + u"\r\n");
  std::lock_guard<std::mutex> lock(g_logMutex);
  std::u16string text = textIn;
  if (mode == kServerLogAppend && !ServerLineToWrite(text)) return true;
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
  // Lines counted as repeats are repeats of the old folder's file, not of the new one's.
  if (folder != g_logFolder) g_recentServerLines.clear();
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

void SetServerLogBounds(uint64_t bytes, std::chrono::milliseconds repeatWindow) {
  g_serverLogLimit.store(bytes);
  g_repeatWindowMs.store(repeatWindow.count());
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

bool LogNarrow(std::string text) { return LogEx(kLogAppend, std::move(text)); }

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
