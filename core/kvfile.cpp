/*
 * Reads and writes key-value line files. A read takes the whole file, then ParseKeyValueBytes
 * picks the encoding from its first bytes and cuts the text into lines: CR LF lines for UTF-16LE
 * through ReadIniLine, LF lines for UTF-8. SplitIniLine turns each line into the key and value
 * handed to the callback. KeyValueWriter writes the mark, then one WriteIniLine per pair.
 */
#include "core/kvfile.h"

#include "core/log.h"
#include "platform/text.h"

namespace {
// Four units long; SplitIniLine's offsets p + 3 (this quote) and p + 4 (the value's start) depend
// on that length.
const std::u16string kSeparator = u" = \"";
}

std::u16string ReadIniLine(const char16_t* buffer, int32_t count, int32_t& cursor) {
  if (!buffer || cursor >= count || cursor < 0) return std::u16string();
  // Stops one short of count so buffer[i + 1] stays inside the buffer; a lone CR or LF stays in
  // the line.
  for (int32_t i = cursor; i < count - 1; ++i) {
    if (buffer[i] == u'\r' && buffer[i + 1] == u'\n') {
      std::u16string line(buffer + cursor, buffer + i);
      cursor = i + 2;
      return line;
    }
  }
  std::u16string line(buffer + cursor, buffer + count);
  cursor = count;
  return line;
}

bool SplitIniLine(std::u16string line, std::u16string& key, std::u16string& value) {
  const size_t p = line.find(kSeparator);
  // The separator holds a '"' at p + 3, so q is never before it: `A = "b"` gives p = 1, q = 6 and
  // the value "b".
  const size_t q = line.rfind(u'"');
  if (p == std::u16string::npos || q == std::u16string::npos) return false;
  key = line.substr(0, p);
  // When the only quote is the opening one, as in `A = "b`, the value runs to the line's end.
  if (q == p + 3) value = line.substr(p + 4);
  else value = line.substr(p + 4, q - (p + 4));
  return true;
}

void WriteIniLine(platform::AtomicFile& file, std::u16string_view key, std::u16string_view value) {
  std::u16string line(key);
  line += kSeparator;
  for (size_t i = 0; i < value.size(); ++i) {
    // The value x CR LF y is written as "x  y"; the ++i keeps the LF from being copied as well.
    if (value[i] == u'\r' && i + 1 < value.size() && value[i + 1] == u'\n') {
      line += u"  ";
      ++i;
    } else {
      line.push_back(value[i]);
    }
  }
  line += u"\"\r\n";
  file.Write(platform::EncodeUtf16LE(line));
}

const char16_t* BoolToText(bool value) { return value ? u"TRUE" : u"FALSE"; }

KeyValueRead ReadKeyValueFile(std::u16string_view path,
                              const std::function<void(const std::u16string&, const std::u16string&)>& onPair,
                              KeyValueText text) {
  std::string bytes;
  if (!platform::ReadWholeFile(path, bytes, kMaxKeyValueFileBytes)) return KeyValueRead::kCannotOpen;
  return ParseKeyValueBytes(bytes, onPair, text);
}

namespace {

// UTF-8 text, one key-value line per LF (a CR before it dropped).
void ParseUtf8Lines(std::string_view text,
                    const std::function<void(const std::u16string&, const std::u16string&)>& onPair) {
  std::u16string key, value;
  size_t start = 0;
  while (start < text.size()) {
    // A final LF leaves start at the size, so no empty line follows it; the last line may lack its
    // LF.
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (SplitIniLine(platform::Utf8ToUtf16(line), key, value)) onPair(key, value);
    start = end + 1;
  }
}

}  // namespace

KeyValueRead ParseKeyValueBytes(std::string_view bytes,
                                const std::function<void(const std::u16string&, const std::u16string&)>& onPair,
                                KeyValueText text) {
  // Fewer than two bytes hold neither the mark nor one UTF-16 unit.
  if (bytes.size() < 2) return KeyValueRead::kEmpty;
  const bool utf16 = static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE;
  if (!utf16 && text == KeyValueText::kMarkedUtf16) return KeyValueRead::kNoByteOrderMark;
  if (!utf16) {
    // Text saved by an editor: UTF-8, its mark optional. Zero bytes mean UTF-16
    // without its mark or no text at all; neither is guessed at.
    if (bytes.find('\0') != std::string_view::npos) return KeyValueRead::kNoByteOrderMark;
    if (static_cast<unsigned char>(bytes[0]) == 0xFE && static_cast<unsigned char>(bytes[1]) == 0xFF)
      return KeyValueRead::kNoByteOrderMark;  // big-endian UTF-16's mark
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    ParseUtf8Lines(bytes, onPair);
    return KeyValueRead::kOk;
  }
  const std::u16string units = platform::DecodeUtf16LE(bytes);
  const int32_t count = static_cast<int32_t>(units.size());
  // Unit 0 is the decoded byte-order mark, so lines start at unit 1.
  int32_t cursor = 1;
  std::u16string key, value;
  // ReadIniLine always moves a cursor that is below count forward, so the loop ends.
  while (cursor < count) {
    std::u16string line = ReadIniLine(units.data(), count, cursor);
    if (SplitIniLine(std::move(line), key, value)) onPair(key, value);
  }
  return KeyValueRead::kOk;
}

bool KeepUnreadFile(std::u16string_view path) {
  if (platform::KeepDamagedCopy(path)) return true;
  Log(0, u"File not saved, its old content could not be kept: " + std::u16string(path));
  return false;
}

int32_t ClampToRange(const ValueRange* table, size_t rows, std::u16string_view key, int32_t value) {
  for (size_t i = 0; i < rows; ++i) {
    const ValueRange& r = table[i];
    if (key != r.key) continue;
    // Only the first row with the key counts: a row of 0..100 turns 150 into 100 and -5 into 0,
    // logging each.
    if (value >= r.min && value <= r.max) return value;
    // A hand-edited value the game cannot use is held to its range, and the line
    // names the key that was changed.
    const int32_t held = value < r.min ? r.min : r.max;
    Log(0, u"Value out of range, " + std::u16string(key) + u" set to " + platform::FormatIntW(held));
    return held;
  }
  return value;
}

bool KeyValueWriter::Open(std::u16string_view path) {
  // A refusal is logged by the file layer itself, once.
  if (!file_.Open(path)) return false;
  // FF FE is the UTF-16LE mark that a kMarkedUtf16 read requires before it takes any line.
  static const char bom[2] = {static_cast<char>(0xFF), static_cast<char>(0xFE)};
  file_.Write(bom, 2);
  return true;
}

void KeyValueWriter::Int(std::u16string_view key, int32_t value) { Line(key, platform::FormatIntW(value)); }
