// The game's log: "game_log.txt" and "server_log.txt" in the program folder,
// UTF-16LE with a byte-order mark, one time-stamped line per call. Every call's text
// also goes to standard output (a start afresh's and a mode's that writes no file
// included, but not the copies the bounds below hold back), and every line the file
// keeps to the debugger channel.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// Modes: 0 append to the game log, 1 start it afresh, 2 append to the server log,
// 3 start it afresh. Any other mode writes no file and returns false. The result is
// true when a line was appended to a file (or, for a peer's line, counted by the
// bounds below).
constexpr int32_t kLogAppend = 0, kLogStartAfresh = 1, kServerLogAppend = 2, kServerLogStartAfresh = 3;
bool Log(int32_t mode, std::u16string text);     // modes 0 and 1
bool LogEx(int32_t mode, std::string text);      // modes 0 to 3
bool LogNarrow(std::string text);                // mode 0
void LogDirectXError(int32_t result);            // failure codes only
// Appends to the game log a line that a peer's message caused: held to the bounds
// below, as the server log is (the game's own lines never are).
bool LogFromPeer(std::u16string text);
bool LogFromPeer(std::string text);

// The folder the log files are written to (default: the program folder). Tests
// point it at a folder of their own.
void SetLogFolder(std::u16string folder);
// Whether log calls also go to standard output (on by default). A console tool whose
// output is its own lines turns it off.
void SetLogEcho(bool on);
std::u16string GetLogFolder();
// The server log, and the game log's lines from peers, write every line but a burst:
// a line that comes more than 20 times within the burst window (5 s by default) is
// counted from then on, and the count written as one line once the burst has ended
// (or each minute while it goes on). Past its size bound (16 MB by default) the
// server log is moved to "server_log.old.txt" and begun afresh; the game log keeps
// its lines, and from then on its lines from peers are counted instead of written,
// the count written as one line each minute while they come. Tests set small bounds.
void SetLogBounds(uint64_t bytes, std::chrono::milliseconds burstWindow);
// Writes the counts still held (a server that stops, a game that ends).
void EndLogBursts();

// "Www Mmm dd hh:mm:ss yyyy" of a local time (the C runtime's ctime form, without
// its newline; the day always has two digits).
std::u16string FormatCtime(int year, int month, int day, int hour, int minute, int second, int weekday);

// A log call held back on a worker thread, to be written later in a set order.
struct DeferredLogLine {
  int32_t mode = 0;
  bool narrow = false;    // made by LogEx / LogNarrow
  bool fromPeer = false;  // made by LogFromPeer
  std::u16string text;
  std::string narrowText;
};
// While a buffer is set for the calling thread, its log calls (and the file layer's
// notices) go into it instead of the log, and report true; null ends that. Returns
// the buffer set before. Work spread over threads keeps the log in the order a
// single thread would write it.
std::vector<DeferredLogLine>* SetThreadLogBuffer(std::vector<DeferredLogLine>* buffer);
// Writes held-back lines as the calls that made them would have.
void ReplayLogLines(const std::vector<DeferredLogLine>& lines);
