#include "core/text_lines.h"

#include <algorithm>

#include "core/log.h"

void TextLines::Reset() {
  for (std::string& line : lines) line.clear();
  limit = kDefaultLimit;
  count = 0;
}

bool TextLines::AddLine(std::string text, bool fromPeer) {
  if (fromPeer) LogFromPeer(LogSafe(text));
  else LogEx(kLogAppend, LogSafe(text));
  AppendQuiet(std::move(text));
  return true;
}

void TextLines::AppendQuiet(std::string line) {
  // A limit of 0 (a record never reset) would store the line before the first slot,
  // and one past the slots beyond the last: the lines kept stay inside the array.
  const int32_t kept = std::clamp(limit, 1, kCapacity);
  count = std::clamp(count, 0, kept);
  if (count < kept) {
    lines[static_cast<size_t>(count++)] = std::move(line);
    return;
  }
  for (int32_t i = 1; i < kept; ++i) lines[static_cast<size_t>(i - 1)] = std::move(lines[static_cast<size_t>(i)]);
  lines[static_cast<size_t>(count - 1)] = std::move(line);
}

std::string LogSafe(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += c;
    }
  }
  return out;
}
