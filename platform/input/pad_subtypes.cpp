/*
 * Parses and queries a user table that maps a USB vendor and product pair to an XInput capability
 * subtype. Load reads the file whole and hands it to Parse, which fills entries_ line by line and
 * keeps going past bad lines. Has and Subtype look up the packed key vendor | product << 16.
 */
#include "platform/input/pad_subtypes.h"

#include <cctype>
#include <charconv>

#include "platform/file.h"

namespace platform::input {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Returns the next run of non-space characters and advances s past it, so repeated calls walk a
// line word by word; an empty result means the line is used up.
std::string_view NextWord(std::string_view& s) {
  s = Trim(s);
  size_t n = 0;
  while (n < s.size() && !std::isspace(static_cast<unsigned char>(s[n]))) ++n;
  std::string_view w = s.substr(0, n);
  s.remove_prefix(n);
  return w;
}

// The whole word must be a number in the given base and no more than max; "12x" and the empty word
// both fail.
bool ParseNumber(std::string_view w, int base, uint32_t max, uint32_t* out) {
  if (w.empty()) return false;
  uint32_t v = 0;
  const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v, base);
  if (ec != std::errc() || end != w.data() + w.size() || v > max) return false;
  *out = v;
  return true;
}

// One mebibyte, the size bound handed to ReadWholeFile.
constexpr size_t kMaxTableBytes = 1 << 20;

}  // namespace

bool PadSubtypeTable::Parse(std::string_view text, std::vector<std::string>* errors) {
  bool allRead = true;
  size_t lineNo = 0;
  auto refuse = [&](const std::string& why) {
    allRead = false;
    if (errors) errors->push_back("line " + std::to_string(lineNo) + ": " + why);
  };
  while (!text.empty()) {
    ++lineNo;
    const size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    // The comment is cut off before words are taken, so a name after the subtype may hold anything
    // except '#'.
    if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    if (Trim(line).empty()) continue;
    const std::string_view ids = NextWord(line);
    const size_t colon = ids.find(':');
    uint32_t vendor = 0, product = 0, subtype = 0;
    if (colon == std::string_view::npos || !ParseNumber(ids.substr(0, colon), 16, 0xFFFF, &vendor) ||
        !ParseNumber(ids.substr(colon + 1), 16, 0xFFFF, &product)) {
      refuse("expected <vendor>:<product> in hexadecimal, found \"" + std::string(ids) + "\"");
      continue;
    }
    const std::string_view sub = NextWord(line);
    // Hexadecimal applies only with a digit after the prefix: "0x13" reads as 19, while "0x" alone
    // goes to the decimal parse and is refused.
    const bool hex = sub.size() > 2 && sub[0] == '0' && (sub[1] == 'x' || sub[1] == 'X');
    if (!ParseNumber(hex ? sub.substr(2) : sub, hex ? 16 : 10, 0xFF, &subtype)) {
      refuse("expected a subtype from 0 to 255, found \"" + std::string(sub) + "\"");
      continue;
    }
    // A later line for the same ids overwrites the earlier one; words after the subtype are
    // ignored.
    entries_[vendor | product << 16] = static_cast<uint8_t>(subtype);
  }
  return allRead;
}

bool PadSubtypeTable::Load(std::string_view path, std::vector<std::string>* errors) {
  std::string text;
  if (!ReadWholeFile(path, text, kMaxTableBytes)) {
    if (errors) errors->push_back("cannot read " + std::string(path));
    return false;
  }
  // Parse's result is dropped, so refused lines are only reported; Load returns false only when
  // the file itself could not be read.
  Parse(text, errors);
  return true;
}

bool PadSubtypeTable::Has(uint16_t vendor, uint16_t product) const {
  return entries_.count(static_cast<uint32_t>(vendor) | static_cast<uint32_t>(product) << 16) != 0;
}

uint8_t PadSubtypeTable::Subtype(uint16_t vendor, uint16_t product) const {
  const auto it = entries_.find(static_cast<uint32_t>(vendor) | static_cast<uint32_t>(product) << 16);
  return it == entries_.end() ? kSubtypeGamepad : it->second;
}

}  // namespace platform::input
