// Build tool: turns a UTF-8 text file into the form the game reads its UTF-16 texts
// in: a byte-order mark, then UTF-16LE code units, every line ended by CR LF.
//
//   velorin_utf16_text <input.txt> <output.txt>
//
// The source may have an optional UTF-8 byte-order mark and LF or CR LF line ends.
// Anything that is not valid UTF-8 (or a lone carriage return) is refused with its
// line number and no output is written, so a damaged source never turns into a game
// file that reads half right.
#include <iostream>
#include <string>

#include "utf16_encoding.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: velorin_utf16_text <input> <output>\n";
    return 2;
  }
  const std::string input = argv[1];
  std::string text, bytes;
  if (!velorin::content::ReadWholeFile(input, text)) return 1;
  if (!velorin::content::EncodeGameText(input, text, bytes)) return 1;
  return velorin::content::ReplaceFile(argv[2], bytes) ? 0 : 1;
}
