// Small free functions used all over the program: text conversion, paths, the
// command line, formatting, dates, random numbers and the clipboard. Paths use '/'.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"

// Narrow text is UTF-8: widening decodes it (a stray byte is taken as Latin-1),
// narrowing encodes UTF-8. ASCII is unchanged either way.
std::u16string ToWide(std::string_view text);
std::string ToNarrow(std::u16string_view text);

bool EqualsNoCase(std::string_view a, std::string_view b);
bool EqualsNoCaseW(std::u16string_view a, std::u16string_view b);

// The current folder, without a trailing '/'.
std::u16string GetCurrentFolder();

// The command line as the program received it; argument 0 is the program's path.
void SetCommandLine(int argc, const char* const* argv);
int GetCommandLineArgCount();
std::u16string GetCommandLineArg(int n);

// The folder of the running executable, ending in '/'.
std::u16string GetExeFolder();
// Tests run the program's file code in a folder of their own.
void SetExeFolderOverride(std::u16string folder);

// '\' becomes '/'; folder is everything before the last '/', name the rest.
void SplitPath(std::u16string_view path, std::u16string* folder, std::u16string* name);
// The last part of a folder path, trailing '/' ignored ("a/b/c/" gives "c").
std::u16string FolderName(std::u16string_view folderPath);
void SplitPathNarrow(std::string_view path, std::string* folder, std::string* name);

// True when a path written in a file (a theme document, a model, song.ini) stays
// inside the folder it is joined to: not absolute ("/x", "\\x", "C:x"), and no ".."
// climbs above where it started ('\' and '/' both separate).
bool StaysInsideFolder(std::u16string_view relative);
bool StaysInsideFolder(std::string_view relative);

// "hover_on" and "hover_off": same prefix before the last '_', different suffix.
bool MatchSuffixedNames(std::string_view a, std::string_view b);

// lo + rand()/32768 * (hi - lo).
float RandomRange(float a, float b);

// Line n of the UTF-8 text wrapped at w bytes. A run without a blank longer than
// the width is broken hard at the last character that starts within w bytes.
std::string GetWrappedLine(std::string_view text, int width, int line);

void SplitTimeMs(uint32_t ms, std::u16string* hours, std::u16string* minutes, std::u16string* seconds,
                 std::u16string* hundredths);
void FormatMinutesSeconds(float seconds, std::u16string* minutesText, std::u16string* secondsText);

// Local time as "%Y-%m-%d-%H:%M:%S" (flag true) or "%Y-%m-%d-%H%M%S" (false).
std::u16string GetTimeStamp(bool withColons);

// 1234567 gives "1,234,567".
std::u16string GroupDigits(int64_t value);

// The holiday of today's local date: 0 none, 1 Halloween (29 Oct - 2 Nov), 2 5 Nov,
// 3 the fourth Thursday of November, 4 18-30 Dec, 5 New Year, 6 1 Apr, 7 4 Jul,
// 8 Easter Sunday, 9 14 Feb.
int GetHolidayId();
int HolidayIdOf(const platform::LocalDateTime& date);

// Clipboard text (UTF-8); empty when the clipboard holds none or there is none.
std::string GetClipboardText();
bool SetClipboardText(std::string_view text);
