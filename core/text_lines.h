// A short history of text lines, newest last: the game client keeps its status lines
// in one for the network screens, and the lobby its chat. The logging append writes
// each line to the game log first; the quiet one only keeps it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct TextLines {
  static constexpr int32_t kCapacity = 50;
  static constexpr int32_t kDefaultLimit = 10;

  // Empties every line; the default number of lines is kept, none in use.
  void Reset();
  // Writes the text to the game log, then appends it as AppendQuiet does. A line that
  // a peer's message caused is logged under the log's bounds for such lines, so that a
  // peer repeating a message cannot fill the disk; the history takes it all the same.
  bool AddLine(std::string text, bool fromPeer = false);
  // Appends a line without logging it; at the limit the oldest line is dropped.
  void AppendQuiet(std::string line);

  std::array<std::string, kCapacity> lines;
  int32_t limit = 0;  // the lines kept (Reset sets the default)
  int32_t count = 0;  // lines in use
};

// Text for a log line: bytes below 0x20 and 0x7F as \xNN, so that text a peer chose
// cannot forge lines.
std::string LogSafe(const std::string& text);
