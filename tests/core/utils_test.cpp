/*
 * Checks the free helpers of the core utilities: UTF-8 and UTF-16 conversion, path splitting and
 * folder names, a containment check for relative paths, paired "_on"/"_off" names, a random range,
 * line wrapping by byte width, time and digit formatting, holiday ids taken from the faked clock,
 * the stored command line, and the clipboard without a window system.
 */
#include "core/utils.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/clock.h"
#include "platform/random.h"

TEST(Utils, WidenAndNarrowAreUtf8) {
  EXPECT_EQ(ToWide("Caf\xC3\xA9"), u"Caf\u00E9");
  // A lone byte that is not valid UTF-8 becomes the character with that code instead of being
  // dropped.
  EXPECT_EQ(ToWide("\xE9"), u"\u00E9");
  EXPECT_EQ(ToNarrow(u"Caf\u00E9"), "Caf\xC3\xA9");
  EXPECT_EQ(ToNarrow(ToWide("plain ASCII 123")), "plain ASCII 123");
}

TEST(Utils, SplitPathAndFolderName) {
  // Both outputs start as "x", so the checks show that SplitPath really writes an empty folder.
  std::u16string folder = u"x", name = u"x";
  SplitPath(u"notes.mid", &folder, &name);
  EXPECT_EQ(folder, u"");
  EXPECT_EQ(name, u"notes.mid");
  // Backslashes split like '/', and the folder comes back with '/'. A trailing separator leaves
  // the name empty, and either output pointer may be null.
  SplitPath(u"songs\\Band\\notes.mid", &folder, &name);
  EXPECT_EQ(folder, u"songs/Band");
  EXPECT_EQ(name, u"notes.mid");
  SplitPath(u"songs/Band/", &folder, nullptr);
  EXPECT_EQ(folder, u"songs/Band");
  SplitPath(u"songs/Band/", nullptr, &name);
  EXPECT_EQ(name, u"");
  std::string nf, nn;
  SplitPathNarrow("a/b.txt", &nf, &nn);
  EXPECT_EQ(nf, "a");
  EXPECT_EQ(nn, "b.txt");

  // A song folder goes by the last part of its path; a '\' is part of a name.
  struct Case {
    const char16_t* path;
    const char16_t* name;
  } cases[] = {
      {u"/home/me/music/Band/", u"Band"}, {u"/home/me/music/Band", u"Band"}, {u"abc", u"abc"},
      {u"/", u""},  {u"/ab//", u"ab"},  {u"music/AC\\DC/", u"AC\\DC"},  {u"", u""},
  };
  // Trailing separators are ignored ("/ab//" gives "ab"). "/" and "" give an empty name.
  for (const Case& c : cases) EXPECT_EQ(FolderName(c.path), c.name) << ToNarrow(c.path);
}

// Paths read from downloaded files must not reach outside their own folder.
TEST(Utils, StaysInsideFolder) {
  // ".." is allowed as long as it never climbs above the starting folder: "a/b/../../x" stays
  // inside, while "a/../../x" does not. Names that merely contain dots are fine. Rooted paths, a
  // leading backslash and drive letters, with or without a separator, count as outside. The narrow
  // and wide overloads must agree.
  struct Case {
    const char* path;
    bool inside;
  } cases[] = {
      {"", true},          {"x.png", true},        {"images\\x.png", true},   {"a/../x.png", true},
      {"./x.png", true},   {"a/b/../../x", true},  {"a..b/x", true},          {"..x", true},
      {"../x.png", false}, {"..\\x.png", false},  {"a/../../x", false},      {"/etc/passwd", false},
      {"\\share\\x", false}, {"C:\\x.png", false}, {"c:x.png", false},        {"a/..", true},
      {"..", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StaysInsideFolder(std::string_view(c.path)), c.inside) << c.path;
    EXPECT_EQ(StaysInsideFolder(ToWide(c.path)), c.inside) << c.path;
  }
}

// A pair matches when the first name ends in "_on" and the second in "_off" and their non-empty
// stems are equal, compared without case. "_ON" does not count as "_off".
TEST(Utils, MatchSuffixedNames) {
  EXPECT_TRUE(MatchSuffixedNames("hover_on", "hover_off"));
  EXPECT_TRUE(MatchSuffixedNames("HOVER_on", "hover_off"));
  EXPECT_FALSE(MatchSuffixedNames("hover_on", "HOVER_ON"));
  EXPECT_FALSE(MatchSuffixedNames("hover_on", "select_off"));
  EXPECT_FALSE(MatchSuffixedNames("_on", "_off"));
  EXPECT_FALSE(MatchSuffixedNames("hover", "hover"));
}

// The bounds are passed high first, and every result still lies in [2, 5). The fixed seed makes
// the run repeatable.
TEST(Utils, RandomRangeStaysInRange) {
  platform::SRand(99);
  for (int i = 0; i < 10000; ++i) {
    float r = RandomRange(5.0f, 2.0f);
    ASSERT_GE(r, 2.0f);
    ASSERT_LT(r, 5.0f);
  }
}

// 40 + 1 + 29 = 70 bytes exceed the width of 60, so the break falls at the blank, which is
// dropped. A 130-byte run without blanks gives 60, 60 and 10. A line index past the end, or a
// negative one, gives "".
TEST(Utils, WrappedLines) {
  std::string text = std::string(40, 'a') + " " + std::string(29, 'b');
  EXPECT_EQ(GetWrappedLine(text, 60, 0), std::string(40, 'a'));
  EXPECT_EQ(GetWrappedLine(text, 60, 1), std::string(29, 'b'));
  EXPECT_EQ(GetWrappedLine(text, 60, 2), "");
  EXPECT_EQ(GetWrappedLine("short text", 60, 0), "short text");
  // A run without a blank is broken at the width instead of repeated on every line.
  std::string run(130, 'x');
  EXPECT_EQ(GetWrappedLine(run, 60, 0), std::string(60, 'x'));
  EXPECT_EQ(GetWrappedLine(run, 60, 1), std::string(60, 'x'));
  EXPECT_EQ(GetWrappedLine(run, 60, 2), std::string(10, 'x'));
  EXPECT_EQ(GetWrappedLine(run, 60, 3), "");
  EXPECT_EQ(GetWrappedLine(run, 60, -1), "");
  // A long path with accents is broken between characters, never inside one: each line
  // is whole UTF-8 and together they give the text back.
  const std::string path = "/home/joueur/.local/share/velorin/profiles/\xC3\xA9t\xC3\xA9/Cl\xC3\xA9ment.dat";
  std::string joined;
  for (int line = 0;; ++line) {
    const std::string piece = GetWrappedLine(path, 44, line);
    if (piece.empty()) break;
    ASSERT_LE(piece.size(), 44u);
    // A first byte of the form 10xxxxxx would be a UTF-8 continuation byte, meaning a character
    // was split.
    EXPECT_NE(static_cast<unsigned char>(piece[0]) & 0xC0u, 0x80u) << line;
    EXPECT_EQ(ToNarrow(ToWide(piece)), piece) << line;
    joined += piece;
  }
  EXPECT_EQ(joined, path);
}

TEST(Utils, TimeFormatting) {
  std::u16string h, m, s, c;
  // 3725050 ms is 3600000 + 120000 + 5000 + 50, which gives 1:02:05 and 05 hundredths. 59999 shows
  // .99, so milliseconds are cut, not rounded.
  SplitTimeMs(3725050, &h, &m, &s, &c);
  EXPECT_EQ(h + u":" + m + u":" + s + u"." + c, u"1:02:05.05");
  SplitTimeMs(59999, &h, &m, &s, &c);
  EXPECT_EQ(h + u":" + m + u":" + s + u"." + c, u"0:00:59.99");
  // 125.7 s gives 2:05 with the fraction dropped. Negative times show 0:00. Minutes do not roll
  // into hours, so 3600 s is 60:00.
  FormatMinutesSeconds(125.7f, &m, &s);
  EXPECT_EQ(m + u":" + s, u"2:05");
  FormatMinutesSeconds(-3.0f, &m, &s);
  EXPECT_EQ(m + u":" + s, u"0:00");
  FormatMinutesSeconds(3600.0f, &m, &s);
  EXPECT_EQ(m + u":" + s, u"60:00");
  // Times past what the minutes can count (a peer's report) stop at the largest count.
  for (float huge : {1e30f, std::numeric_limits<float>::max(), std::numeric_limits<float>::infinity()}) {
    FormatMinutesSeconds(huge, &m, &s);
    // The minute count stops at the largest 64-bit signed value. NaN shows 0:00.
    EXPECT_EQ(m + u":" + s, u"9223372036854775807:00") << huge;
  }
  FormatMinutesSeconds(std::numeric_limits<float>::quiet_NaN(), &m, &s);
  EXPECT_EQ(m + u":" + s, u"0:00");

  platform::ScopedFakeClock fake;
  // Each field is zero-padded. With true the time part uses colons; with false it has none.
  fake.clock.local = {2026, 3, 4, 5, 6, 7, 3, 62};
  EXPECT_EQ(GetTimeStamp(true), u"2026-03-04-05:06:07");
  EXPECT_EQ(GetTimeStamp(false), u"2026-03-04-050607");
}

// A comma goes between each group of three digits, counted from the right.
TEST(Utils, GroupDigits) {
  EXPECT_EQ(GroupDigits(0), u"0");
  EXPECT_EQ(GroupDigits(100), u"100");
  EXPECT_EQ(GroupDigits(999), u"999");
  EXPECT_EQ(GroupDigits(1000), u"1,000");
  EXPECT_EQ(GroupDigits(123456), u"123,456");
  EXPECT_EQ(GroupDigits(1234567), u"1,234,567");
}

// Some ids move with the year: 3 falls on 2012-11-22 and 2013-11-28 but not on 2012-11-15, and 8
// falls on dates that differ each year, checked as far as 2000 and 2100. Ids 1 and 4 span the same
// windows as the seasonal theme folders, and 5 spans the turn of the year.
TEST(Utils, HolidayIds) {
  struct Case {
    int year, month, day, id;
  } cases[] = {
      {2012, 11, 22, 3}, {2013, 11, 28, 3}, {2012, 11, 15, 0}, {2013, 3, 31, 8}, {2014, 4, 20, 8},
      {2018, 4, 1, 6},   {2026, 4, 5, 8},   {2026, 11, 5, 2},  {2026, 12, 31, 5}, {2027, 1, 1, 5},
      {2026, 7, 4, 7},   {2026, 2, 14, 9},  {2026, 10, 28, 0}, {2026, 10, 29, 1}, {2026, 11, 2, 1},
      {2026, 12, 18, 4}, {2026, 12, 30, 4}, {2026, 6, 15, 0},  {2000, 4, 23, 8},  {2100, 3, 28, 8},
  };
  // Only year, month and day are changed; the clock's other fields keep the fake's values.
  platform::ScopedFakeClock fake;
  for (const Case& c : cases) {
    fake.clock.local.year = c.year;
    fake.clock.local.month = c.month;
    fake.clock.local.day = c.day;
    EXPECT_EQ(GetHolidayId(), c.id) << c.year << "-" << c.month << "-" << c.day;
  }
}

// Indexes past the count, or negative ones, give "". SetCommandLine(0, nullptr) clears the stored
// arguments once the checks are done.
TEST(Utils, CommandLine) {
  const char* argv[] = {"/opt/velorin/velorin", "/songs/Band", "/P"};
  SetCommandLine(3, argv);
  EXPECT_EQ(GetCommandLineArgCount(), 3);
  EXPECT_EQ(GetCommandLineArg(1), u"/songs/Band");
  EXPECT_EQ(GetCommandLineArg(3), u"");
  EXPECT_EQ(GetCommandLineArg(-1), u"");
  SetCommandLine(0, nullptr);
  // The program folder comes from the running executable, whatever argument 0 says.
  std::u16string exe = GetExeFolder();
  ASSERT_FALSE(exe.empty());
  EXPECT_EQ(exe.back(), u'/');
}

TEST(Utils, ClipboardIsEmptyWithoutAWindowSystem) {
  EXPECT_EQ(GetClipboardText(), "");
  EXPECT_FALSE(SetClipboardText("x"));
}
