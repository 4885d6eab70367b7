/*
 * Turns UTF-8 text into the game's text form (the FF FE byte-order mark, then UTF-16LE code units,
 * each line ended by CR LF), reads a whole file into bytes, and writes bytes over a file through a
 * temporary sibling and a rename. EncodeGameText walks the input one byte or sequence at a time
 * and hands each decoded code point to PutCodePoint, which splits code points above the basic
 * plane into surrogate pairs before PutUnit writes them. The tools call ReadWholeFile, then
 * EncodeGameText, then ReplaceFile, and each of the three reports its own failure on standard
 * error.
 */
#include "utf16_encoding.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

namespace velorin::content {

namespace {

bool Fail(const std::string& input, size_t line, const std::string& what) {
  std::cerr << input << ":" << line << ": " << what << "\n";
  return false;
}

// Low byte first, which makes each unit little-endian.
void PutUnit(std::string& out, uint32_t unit) {
  out.push_back(static_cast<char>(unit & 0xFF));
  out.push_back(static_cast<char>((unit >> 8) & 0xFF));
}

// Example: U+1F600 leaves 0xF600 after the subtraction, so it is written as the high unit 0xD800 +
// 0x3D = 0xD83D followed by the low unit 0xDC00 + 0x200 = 0xDE00.
void PutCodePoint(std::string& out, uint32_t cp) {
  if (cp < 0x10000) {
    PutUnit(out, cp);
  } else {
    cp -= 0x10000;
    PutUnit(out, 0xD800 + (cp >> 10));
    PutUnit(out, 0xDC00 + (cp & 0x3FF));
  }
}

}  // namespace

// Strict UTF-8 decoding: no overlong forms, no surrogates, nothing above U+10FFFF.
bool EncodeGameText(const std::string& name, const std::string& in, std::string& out) {
  // `out` is overwritten rather than appended to, and its mark is written before any input is
  // read.
  out.assign("\xFF\xFE", 2);
  size_t i = 0, line = 1;
  // A source mark is skipped and not copied, because the output already starts with its own.
  if (in.compare(0, 3, "\xEF\xBB\xBF") == 0) i = 3;
  while (i < in.size()) {
    const unsigned char c = static_cast<unsigned char>(in[i]);
    if (c == '\n') {
      PutUnit(out, '\r');
      PutUnit(out, '\n');
      ++line;
      ++i;
      continue;
    }
    if (c == '\r') {
      if (i + 1 >= in.size() || in[i + 1] != '\n') return Fail(name, line, "carriage return without line feed");
      ++i;  // the LF that follows writes the line end
      continue;
    }
    if (c < 0x80) {
      PutUnit(out, c);
      ++i;
      continue;
    }
    size_t len = 0;
    uint32_t cp = 0, min = 0;
    // The lead byte fixes the sequence length. `min` is the smallest code point that needs that
    // length, so an overlong form such as C0 80 (which decodes to 0) fails the check below.
    if ((c & 0xE0) == 0xC0) {
      len = 2, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4, cp = c & 0x07, min = 0x10000;
    } else {
      return Fail(name, line, "invalid UTF-8 byte");
    }
    if (i + len > in.size()) return Fail(name, line, "truncated UTF-8 sequence");
    for (size_t k = 1; k < len; ++k) {
      const unsigned char cc = static_cast<unsigned char>(in[i + k]);
      if ((cc & 0xC0) != 0x80) return Fail(name, line, "invalid UTF-8 sequence");
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
      return Fail(name, line, "invalid UTF-8 code point");
    PutCodePoint(out, cp);
    i += len;
  }
  return true;
}


bool ReadWholeFile(const std::filesystem::path& path, std::string& bytes) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    std::cerr << path.string() << ": cannot open: " << std::strerror(errno) << "\n";
    return false;
  }
  std::ostringstream buffer;
  buffer << f.rdbuf();
  // Only a hard read error counts as failure here. An empty file gives empty bytes.
  if (f.bad()) {
    std::cerr << path.string() << ": read error\n";
    return false;
  }
  bytes = buffer.str();
  return true;
}

bool ReplaceFile(const std::filesystem::path& path, const std::string& bytes) {
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  // The bytes are written to "<path>.tmp" first, so the target changes only at the rename. On
  // either failure the temporary file is removed.
  const std::filesystem::path temp = path.string() + ".tmp";
  {
    std::ofstream o(temp, std::ios::binary | std::ios::trunc);
    o.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    o.close();
    if (!o) {
      std::cerr << path.string() << ": cannot write\n";
      std::filesystem::remove(temp, ec);
      return false;
    }
  }
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::cerr << path.string() << ": cannot replace: " << ec.message() << "\n";
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

}  // namespace velorin::content
