// Helpers shared by the tests: a temporary folder that the program's file code is
// pointed at, UTF-16LE file fixtures, reading back the game log, and a clock the test
// moves while the program's own threads read it.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"

namespace testsupport {

// A fresh folder under the system's temporary folder, removed at the end. While it
// lives, the log files and the program folder point into it, and it is the current
// directory (restored afterwards).
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string Path(std::string_view relative) const { return path_ + "/" + std::string(relative); }
  std::u16string WPath(std::string_view relative) const;

  void WriteBytes(std::string_view relative, std::string_view bytes) const;
  // BOM + UTF-16LE of the UTF-8 text.
  void WriteUtf16(std::string_view relative, std::string_view utf8, bool withBom = true) const;
  std::string ReadBytes(std::string_view relative) const;
  // The file decoded from UTF-16LE (BOM dropped) and encoded as UTF-8.
  std::string ReadUtf16(std::string_view relative) const;
  void MakeDir(std::string_view relative) const;
  // What a file's path may hold: nothing, the file with `bytes`, a FIFO or a folder.
  // False when it could not be made.
  enum class Form { kNothing, kFile, kFifo, kFolder };
  bool Make(std::string_view relative, Form form, std::string_view bytes = {}) const;

  // The game log's lines without their time stamps.
  std::vector<std::string> GameLogTexts() const;
  std::vector<std::string> ServerLogTexts() const;

 private:
  std::vector<std::string> LogTexts(std::string_view file) const;
  std::string path_;
  std::string oldCwd_;
};

std::string Utf16Bytes(std::u16string_view text, bool withBom = true);

// The lines of a text (a program's console output), without their line ends.
std::vector<std::string> SplitLines(std::string_view text);
// How many of the lines are exactly `line`.
size_t CountOf(const std::vector<std::string>& lines, std::string_view line);
// The copies of `line` that the log's burst counts ("<line> (N more times in a burst,
// not written)") say were held back, summed over every such count.
uint64_t HeldBack(const std::vector<std::string>& lines, std::string_view line);

// `size` bytes of noise, as a damaged file holds, the same in every run: with zero
// bytes among them or with none (which a reader could take for text). Never begins
// with UTF-16LE's byte-order mark.
std::string DamagedBytes(size_t size, bool withZeros);

// The number of no living process: what a temporary file's name holds after the game
// that was saving it was killed.
long long EndedProcessId();

// The signature and header chunk of a PNG of that size, with no pixels after it: all a
// size check reads.
std::string PngHeader(uint32_t width, uint32_t height);

// A clock whose milliseconds move only when the test moves them, which threads of the
// program (a MIDI device's IO thread, say) may read meanwhile. It is put in over the
// clock source `under` (null: the real clock) before those threads start, and puts
// that back when it goes, after they have ended.
class SharedFakeClock : public platform::ClockSource {
 public:
  SharedFakeClock(uint32_t startMs, platform::ClockSource* under) : ms_(startMs), under_(under) {
    platform::SetClockSource(this);
  }
  ~SharedFakeClock() override { platform::SetClockSource(under_); }
  SharedFakeClock(const SharedFakeClock&) = delete;
  SharedFakeClock& operator=(const SharedFakeClock&) = delete;

  void AdvanceMs(uint32_t d) { ms_ += d; }
  uint32_t Milliseconds() override { return ms_.load(); }
  int64_t Nanoseconds() override { return static_cast<int64_t>(ms_.load()) * 1000000; }
  std::time_t CalendarTime() override { return static_cast<std::time_t>(ms_.load() / 1000); }
  platform::LocalDateTime LocalTime(std::time_t) override { return {}; }

 private:
  std::atomic<uint32_t> ms_;
  platform::ClockSource* const under_;
};

}  // namespace testsupport
