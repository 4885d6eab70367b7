/*
 * Implements the shared test helpers. TempDir creates a unique folder with mkdtemp, makes it the
 * current directory and points the log and program folders at it, and its destructor undoes each
 * step and deletes the folder. The file helpers resolve names against that folder and convert
 * UTF-16LE through the platform text functions. The free functions parse console and log lines,
 * find an unused process id, and build repeatable noise and bare PNG headers.
 */
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/log.h"
#include "core/utils.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace testsupport {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "velorin_test_XXXXXX").string();
  // mkdtemp fills in the trailing XXXXXX in place, so it needs a writable, null-terminated buffer.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  const char* made = ::mkdtemp(buf.data());
  EXPECT_NE(made, nullptr);
  path_ = made ? made : "";
  // The old directory is saved before the change so that the destructor can go back to it.
  oldCwd_ = platform::CurrentDirectory();
  platform::SetCurrentDirectory(path_);
  SetLogFolder(platform::PathFromNative(path_));
  SetExeFolderOverride(platform::PathFromNative(path_));
}

TempDir::~TempDir() {
  SetLogFolder(u"");
  SetExeFolderOverride(u"");
  // The overrides are cleared before the old directory is restored, which reverses the
  // constructor's order.
  platform::SetCurrentDirectory(oldCwd_);
  platform::InvalidatePathCache();
  std::error_code ec;
  // The error_code overload keeps remove_all from throwing in a destructor. A folder that cannot
  // be removed is left in place without notice.
  std::filesystem::remove_all(path_, ec);
}

std::u16string TempDir::WPath(std::string_view relative) const { return platform::PathFromNative(Path(relative)); }

void TempDir::MakeDir(std::string_view relative) const { std::filesystem::create_directories(Path(relative)); }

bool TempDir::Make(std::string_view relative, Form form, std::string_view bytes) const {
  switch (form) {
    // kNothing creates nothing and only reports that the path is absent. The last return covers
    // values outside the enum.
    case Form::kNothing: return !std::filesystem::exists(Path(relative));
    case Form::kFile: WriteBytes(relative, bytes); return std::filesystem::is_regular_file(Path(relative));
    // mkfifo makes no parent folders and fails on an existing path, so either case returns false.
    case Form::kFifo: return ::mkfifo(Path(relative).c_str(), 0644) == 0;
    case Form::kFolder: MakeDir(relative); return std::filesystem::is_directory(Path(relative));
  }
  return false;
}

void TempDir::WriteBytes(std::string_view relative, std::string_view bytes) const {
  std::filesystem::path p = Path(relative);
  // Parent folders are made first, so a fixture can name a nested path directly.
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void TempDir::WriteUtf16(std::string_view relative, std::string_view utf8, bool withBom) const {
  WriteBytes(relative, Utf16Bytes(platform::Utf8ToUtf16(utf8), withBom));
}

std::string TempDir::ReadBytes(std::string_view relative) const {
  std::ifstream f(Path(relative), std::ios::binary);
  std::ostringstream os;
  os << f.rdbuf();
  return os.str();
}

std::string TempDir::ReadUtf16(std::string_view relative) const {
  std::u16string units = platform::DecodeUtf16LE(ReadBytes(relative));
  // A leading byte-order mark is dropped. A file without one decodes the same way.
  if (!units.empty() && units[0] == 0xFEFF) units.erase(0, 1);
  return platform::Utf16ToUtf8(units);
}

std::vector<std::string> TempDir::GameLogTexts() const { return LogTexts("game_log.txt"); }
std::vector<std::string> TempDir::ServerLogTexts() const { return LogTexts("server_log.txt"); }

std::vector<std::string> TempDir::LogTexts(std::string_view file) const {
  std::vector<std::string> out;
  std::string all = ReadUtf16(file);
  size_t pos = 0;
  // Lines end in "\r\n" and pos skips both characters. A last line with no ending moves pos past
  // the size, and a trailing "\r\n" adds no empty entry. A 30-character line keeps its last 3
  // characters, and a line under 27 is kept whole.
  while (pos < all.size()) {
    size_t end = all.find("\r\n", pos);
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(pos, end - pos);
    // "Www Mmm dd hh:mm:ss yyyy - " is 27 characters.
    out.push_back(line.size() >= 27 ? line.substr(27) : line);
    pos = end + 2;
  }
  return out;
}

std::string Utf16Bytes(std::u16string_view text, bool withBom) {
  std::string bytes = withBom ? std::string("\xFF\xFE", 2) : std::string();
  return bytes + platform::EncodeUtf16LE(text);
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> out;
  // Only '\n' splits, so a '\r' stays in the line. "a\n\nb" gives "a", "" and "b", and empty text
  // gives no lines.
  for (size_t at = 0, end; at < text.size(); at = end + 1) {
    end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    out.emplace_back(text.substr(at, end - at));
  }
  return out;
}

size_t CountOf(const std::vector<std::string>& lines, std::string_view line) {
  return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

uint64_t HeldBack(const std::vector<std::string>& lines, std::string_view line) {
  const std::string prefix = std::string(line) + " (";
  uint64_t held = 0;
  for (const std::string& l : lines)
    if (l.rfind(prefix, 0) == 0 && l.ends_with(" more times in a burst, not written)"))
      held += std::stoull(l.substr(prefix.size()));
  return held;
}

long long EndedProcessId() {
  // The highest numbers are handed out last: one of them that names no process now
  // stands for a process that has ended. No child is made, which sanitizers dislike.
  long long highest = 32768;
  // If the file cannot be read, 32768 is used.
  if (std::ifstream max("/proc/sys/kernel/pid_max"); max) max >> highest;
  for (long long pid = highest - 1; pid > 1; --pid)
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return pid;
  return -1;
}

std::string DamagedBytes(size_t size, bool withZeros) {
  std::string bytes;
  // The fixed seeds and the linear congruential step give the same bytes on every run, and each
  // byte is the state's top byte.
  uint32_t state = withZeros ? 0x2545F491u : 0x9E3779B9u;
  while (bytes.size() < size) {
    state = state * 1664525u + 1013904223u;
    const auto b = static_cast<unsigned char>(state >> 24);
    if (b == 0 && !withZeros) continue;
    bytes.push_back(static_cast<char>(b));
  }
  // This forces at least one zero even if the generator drew none.
  if (withZeros && size > 3) bytes[3] = '\0';
  if (size >= 2 && bytes.compare(0, 2, "\xFF\xFE") == 0) bytes[0] = 'x';
  return bytes;
}

std::string PngHeader(uint32_t width, uint32_t height) {
  std::string out("\x89PNG\r\n\x1A\n", 8);
  auto put32 = [&](uint32_t v) {
    // Each value is written most significant byte first, as PNG requires.
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  put32(13);
  out += "IHDR";
  put32(width);
  put32(height);
  out += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA, no interlace
  put32(0);                                          // checksum (not checked for a size)
  return out;
}

}  // namespace testsupport
