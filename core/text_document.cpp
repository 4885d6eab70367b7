/*
 * Loads a whole UTF-16LE file that must begin with the byte-order mark, then walks it forward with
 * one cursor. ReadTo is the step every reader is built on: it returns the text up to a delimiter
 * and moves past that delimiter. NextTag, NextValue and NextQuoted each pair such steps, while
 * CountTags scans the whole text without moving the cursor.
 */
#include "core/text_document.h"

#include "core/log.h"
#include "platform/file.h"

namespace {
// Theme and language documents are small; anything this large is not one.
constexpr size_t kMaxDocumentBytes = size_t(256) << 20;

bool EndsInDashes(const std::u16string& s) { return s.size() >= 2 && s[s.size() - 2] == u'-' && s.back() == u'-'; }
}  // namespace

namespace {
char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }
}  // namespace

int64_t TextDocument::CountTags(std::initializer_list<std::u16string_view> names, int64_t limit) const {
  int64_t found = 0;
  const size_t end = text_.size();
  for (size_t i = 0; i < end && found < limit; ++i) {
    if (text_[i] != u'<') continue;
    for (std::u16string_view name : names) {
      // The unit right after the name must be '>', so "<song>" counts but "<song id=1>" does not;
      // only the document's side is lowered, so a name given with capitals never matches.
      if (i + 1 + name.size() >= end || text_[i + 1 + name.size()] != u'>') continue;
      bool same = true;
      for (size_t k = 0; k < name.size() && same; ++k) same = AsciiLower(text_[i + 1 + k]) == name[k];
      if (same) {
        ++found;
        break;
      }
    }
  }
  return found;
}

bool TextDocument::Load(std::u16string_view path) {
  Free();
  std::string bytes;
  if (!platform::ReadWholeFile(path, bytes, kMaxDocumentBytes)) return false;
  byteSize = static_cast<int32_t>(bytes.size());
  // An odd last byte is dropped; the mark at unit 0 is why the cursor starts at 1.
  count = byteSize / 2;
  if (count < 1) {
    Log(0, u"Empty File:" + std::u16string(path));
    return false;
  }
  std::u16string units = platform::DecodeUtf16LE(bytes);
  if (units[0] != 0xFEFF) {
    Log(0, u"ERROR:Not Unicode Document:" + std::u16string(path));
    Free();
    return false;
  }
  text_.assign(units.begin(), units.end());
  cursor = 1;
  return true;
}

void TextDocument::Free() {
  text_.clear();
  text_.shrink_to_fit();
  byteSize = 0;
  count = 0;
  cursor = 0;
}

std::u16string TextDocument::ReadTo(char16_t delimiter) {
  if (cursor >= count || cursor < 0) return std::u16string();
  int32_t i = cursor;
  while (i < count && text_[static_cast<size_t>(i)] != delimiter) ++i;
  std::u16string out(text_.begin() + cursor, text_.begin() + i);
  cursor = i + 1;
  return out;
}

std::u16string TextDocument::NextTag() {
  ReadTo(u'<');
  std::u16string tag = ReadTo(u'>');
  // A tag beginning "!--" is a comment and gives empty text once a piece read up to '>' ends in
  // "--"; if the document ends first, the last piece read is returned.
  if (tag.compare(0, 3, u"!--") != 0) return tag;
  if (EndsInDashes(tag)) return std::u16string();
  std::u16string piece = tag;
  for (;;) {
    if (cursor >= count) return piece;
    piece = ReadTo(u'>');
    if (EndsInDashes(piece)) return std::u16string();
  }
}

std::u16string TextDocument::NextValue() {
  std::u16string value = ReadTo(u'<');
  ReadTo(u'>');
  return value;
}

std::u16string TextDocument::NextQuoted() {
  ReadTo(u'"');
  return ReadTo(u'"');
}
