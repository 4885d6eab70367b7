// The game's UTF-16 texts made from UTF-8 sources, for the build tools that write them
// (language files, theme documents): a byte-order mark, then UTF-16LE code units, every
// line ended by CR LF.
#pragma once

#include <filesystem>
#include <string>

namespace velorin::content {

// Converts UTF-8 text (an optional byte-order mark, LF or CR LF line ends) to the game's
// form. Anything that is not valid UTF-8, or a lone carriage return, is refused: false,
// with "<name>:<line>: <what>" on standard error, so that a damaged source never turns
// into a game file that reads half right.
bool EncodeGameText(const std::string& name, const std::string& utf8, std::string& out);

// Reads a whole file; false with a message on standard error.
bool ReadWholeFile(const std::filesystem::path& path, std::string& bytes);

// Writes the bytes beside the path and renames them over it, so that an interrupted
// build never leaves half a file; false with a message on standard error.
bool ReplaceFile(const std::filesystem::path& path, const std::string& bytes);

}  // namespace velorin::content
