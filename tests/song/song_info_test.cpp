// "song.ini": reading the files people actually have, and writing single keys
// without disturbing anything else of the user's file.
#include "song/song_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/paths.h"
#include "song/instrument.h"
#include "tests/support/test_support.h"

namespace {

// Compares whole log lines, so a line that only contains the text, or holds more after it, does
// not count.
bool LogHas(const testsupport::TempDir& dir, const std::string& text) {
  const auto lines = dir.GameLogTexts();
  return std::find(lines.begin(), lines.end(), text) != lines.end();
}

// Splits bytes into lines that keep their own line end, so callers can compare CR LF and LF
// exactly; "a\nb" gives "a\n" and "b", and empty input gives no lines.
std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t nl = bytes.find('\n', start);
    // Pointing at the last byte makes nl + 1 equal the size, so an unended final line is still
    // taken whole and the loop then stops.
    if (nl == std::string::npos) nl = bytes.size() - 1;
    out.push_back(bytes.substr(start, nl + 1 - start));
    start = nl + 1;
  }
  return out;
}

class SongIniTest : public ::testing::Test {
 protected:
  // Write failures armed by a test are switched off here, so they cannot spill into the next test.
  void TearDown() override { platform::testing::FailWritesAfter(-1); }
  void Write(const std::string& bytes) const {
    dir.WriteBytes("song/song.ini", bytes);
    // The path cache is cleared after each write, so the reads that follow do not rely on path
    // state from before the write.
    platform::InvalidatePathCache();
  }
  std::string Read() const { return dir.ReadBytes("song/song.ini"); }
  std::u16string Folder() const { return dir.WPath("song/"); }
  // Reading is expected to succeed even for files without a header; those cases show up only in
  // iniRead and the error name.
  SongInfo ReadInfo() const {
    SongInfo info;
    EXPECT_TRUE(info.ReadIni(Folder()));
    return info;
  }

  testsupport::TempDir dir;
};

TEST_F(SongIniTest, ReadsTheFilesPeopleHave) {
  struct Case {
    const char* what;
    std::string bytes;
    std::function<void(const SongInfo&)> check;
  };
  // All cases share one file path and overwrite it in turn; each case checks its own fields, and
  // the loop also checks iniFound for every case.
  const Case cases[] = {
      {"canonical", "[song]\nname = Song A\nartist = Band\ndelay = -120\ndiff_guitar = 4\ncount = 7\n",
       [](const SongInfo& i) {
         EXPECT_EQ(i.name, "Song A");
         EXPECT_EQ(i.artist, "Band");
         EXPECT_EQ(i.delay, -120);
         EXPECT_EQ(i.diff_guitar, 4);
         EXPECT_EQ(i.count, 7);
         // Keys absent from the file leave the defaults, here kit_type 1 and preview_start_time
         // -1.
         EXPECT_EQ(i.kit_type, 1);  // untouched defaults
         EXPECT_EQ(i.preview_start_time, -1);
       }},
      {"byte-order mark, CR LF, [Song], loose spacing",
       "\xEF\xBB\xBF[Song]\r\nname=Foo Bar\r\n\r\ngenre =\r\nartist   =   The Band  \r\nyear = 1999\r\n",
       [](const SongInfo& i) {
         // The byte-order mark, CR LF ends and the "[Song]" spelling all still count as the
         // header.
         EXPECT_TRUE(i.iniRead);
         EXPECT_EQ(i.name, "Foo Bar");
         // A key with nothing after the '=' reads as an empty string, and spaces around the value
         // are trimmed on both sides.
         EXPECT_EQ(i.genre, "");
         EXPECT_EQ(i.artist, "The Band");
         EXPECT_EQ(i.year, "1999");
       }},
      {"blank lines before the header, tabs", "\n  \n\t[SONG]  \nname\t=\tTabbed\n",
       [](const SongInfo& i) { EXPECT_EQ(i.name, "Tabbed"); }},
      {"keys ignore case, last one wins, frets is the charter",
       "[song]\nName = First\nNAME = Second\nfrets = Someone\n",
       [](const SongInfo& i) {
         EXPECT_EQ(i.name, "Second");
         EXPECT_EQ(i.charter, "Someone");
       }},
      {"rating is clamped, numbers read as atoi", "[song]\nrating = 9\ndelay = 12abc\ncount = abc\n",
       [](const SongInfo& i) {
         // A rating of 9 is held to 5 (and -3 to 0), while "12abc" gives 12 and "abc" gives 0, as
         // leading-digit parsing does.
         EXPECT_EQ(i.rating, 5);
         EXPECT_EQ(i.delay, 12);
         EXPECT_EQ(i.count, 0);
       }},
      {"negative rating", "[song]\nrating = -3\n", [](const SongInfo& i) { EXPECT_EQ(i.rating, 0); }},
      {"true-text switches", "[song]\nsysex_slider = true\nsysex_rimshot = TRUE\nsysex_open_bass = 1\nfive_lane_drums = True\r\n",
       [](const SongInfo& i) {
         EXPECT_TRUE(i.sysex_slider);
         EXPECT_TRUE(i.sysex_rimshot);
         EXPECT_FALSE(i.sysex_open_bass);  // only the text True counts
         EXPECT_TRUE(i.five_lane_drums);   // CR LF does not leave "True\r"
       }},
      {"number switches", "[song]\nvideo_loop = 0\neighthnote_hopo = 1\nvl_calibrator = True\n",
       [](const SongInfo& i) {
         EXPECT_FALSE(i.video_loop);
         EXPECT_TRUE(i.eighthnote_hopo);
         EXPECT_TRUE(i.vl_calibrator);  // chart tools write True for these as well
       }},
      {"tunings with and without a trailing blank",
       "[song]\nreal_guitar_tuning = 0 -2 0 0 0 0 \nreal_bass_tuning = 1 2 3 4 5 -6\n",
       [](const SongInfo& i) {
         // A blank after the sixth value adds no seventh and does not stop the parse.
         EXPECT_EQ(i.real_guitar_tuning, (std::array<int32_t, 6>{0, -2, 0, 0, 0, 0}));
         EXPECT_EQ(i.real_bass_tuning, (std::array<int32_t, 6>{1, 2, 3, 4, 5, -6}));
       }},
      {"lines without a key are skipped", "[song]\n; a comment\n= orphan\njust text\nname = Kept\n",
       [](const SongInfo& i) { EXPECT_EQ(i.name, "Kept"); }},
      {"no header", "name = Lost\n[song]\n", [](const SongInfo& i) {
         // A key above the header is not taken; the file counts as found but not read, and the
         // name becomes the error text.
         EXPECT_EQ(i.name, "song.ini Error");
         EXPECT_TRUE(i.iniFound);
         EXPECT_FALSE(i.iniRead);
       }},
      {"empty file", "", [](const SongInfo& i) {
         EXPECT_EQ(i.name, "song.ini Error");
         EXPECT_TRUE(i.iniFound);
       }},
      {"binary junk", std::string("\0\xFF\x01[song]\0", 9), [](const SongInfo& i) {
         // "[song]" with other bytes before it on the same line is not taken as the header.
         EXPECT_EQ(i.name, "song.ini Error");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write(c.bytes);
    const SongInfo info = ReadInfo();
    EXPECT_TRUE(info.iniFound);
    c.check(info);
  }
}

// The folder is given without a trailing '/'; the path gains one, while the name is the folder
// path without it.
TEST_F(SongIniTest, WithoutAFileTheNameIsTheFolder) {
  dir.MakeDir("song");
  SongInfo info;
  info.name = "old";
  // With no song.ini at all, ReadIni still returns true; only iniFound tells the two cases apart.
  EXPECT_TRUE(info.ReadIni(dir.WPath("song")));  // a folder given without its '/'
  EXPECT_FALSE(info.iniFound);
  EXPECT_EQ(info.path, dir.WPath("song/"));
  EXPECT_EQ(info.name, dir.Path("song"));
  // The default -1 stays because no file was read.
  EXPECT_EQ(info.video_end_time, -1);
}

// ParseTuning returns true only when six values are read. With fewer, the slots it did not reach
// keep their old values, as with "1 2" giving {1,2,9,9,9,9}; values past the sixth are ignored.
TEST(ParseTuningTest, TakesUpToSixValues) {
  std::array<int32_t, 6> t{9, 9, 9, 9, 9, 9};
  EXPECT_FALSE(ParseTuning(t, "1 2"));
  EXPECT_EQ(t, (std::array<int32_t, 6>{1, 2, 9, 9, 9, 9}));
  EXPECT_TRUE(ParseTuning(t, "  -1  -2 -3 -4 -5 -6 7"));
  EXPECT_EQ(t, (std::array<int32_t, 6>{-1, -2, -3, -4, -5, -6}));
  EXPECT_FALSE(ParseTuning(t, ""));
}

// Each instrument rates by its own key: the advanced drums and keys by the "_real"
// keys, the real drums and keys by the "_real_vl" ones, rhythm by "diff_rhythm".
TEST(SongInfoTest, EachInstrumentTakesTheRatingOfItsKey) {
  SongInfo info;
  // The keys are listed with values 10 upward in instrument order, so kind k must read 10 + k;
  // diff_band 99 belongs to no instrument.
  info.ParseIni(
      "[song]\ndiff_drums = 10\ndiff_bass = 11\ndiff_guitar = 12\ndiff_keys = 13\ndiff_vocals = 14\n"
      "diff_drums_real = 15\ndiff_bass_real = 16\ndiff_guitar_real = 17\ndiff_keys_real = 18\n"
      "diff_vocals_harm = 19\ndiff_rhythm = 20\ndiff_guitar_coop = 21\ndiff_dance = 22\n"
      "diff_drums_real_vl = 23\ndiff_keys_real_vl = 24\ndiff_band = 99\n");
  for (int32_t kind = 0; kind < kInstrumentCount; ++kind) EXPECT_EQ(info.InstrumentDifficulty(kind), 10 + kind) << kind;
  // Kinds outside 0 to kInstrumentCount - 1 give 0 rather than reading past the table.
  EXPECT_EQ(info.InstrumentDifficulty(-1), 0);
  EXPECT_EQ(info.InstrumentDifficulty(kInstrumentCount), 0);
}

TEST_F(SongIniTest, ChangesOnlyTheLineOfTheKey) {
  struct Case {
    const char* what;
    std::string before;
    const char* key;
    const char* value;
    std::string after;
  };
  // The rewritten line takes the key as the caller spells it ("COUNT") and the form "key = value".
  // A new key goes after the last non-blank line, ahead of trailing blank lines. A file with no
  // line end to copy gets CR LF. A line end inside a value becomes two spaces.
  const Case cases[] = {
      {"key in another case", "[song]\ncount = 3\n", "COUNT", "4", "[song]\nCOUNT = 4\n"},
      {"absent key goes after the last line", "[song]\nname = A\n", "count", "1", "[song]\nname = A\ncount = 1\n"},
      {"every matching line", "[song]\ncount = 1\nname = A\nCount=2\n", "count", "9",
       "[song]\ncount = 9\nname = A\ncount = 9\n"},
      {"blank lines and CR LF stay", "[song]\r\n\r\nname = A\r\n\r\n", "count", "1",
       "[song]\r\n\r\nname = A\r\ncount = 1\r\n\r\n"},
      {"no line end at the end", "[song]\nname = A", "count", "1", "[song]\nname = A\ncount = 1\n"},
      {"only the header, no line end", "[song]", "count", "1", "[song]\r\ncount = 1\r\n"},
      {"same value leaves the line as typed", "[song]\nCount=5\n", "count", "5", "[song]\nCount=5\n"},
      {"a line end in the value stays on one line", "[song]\n", "name", "a\r\nb", "[song]\nname = a  b\n"},
      {"byte-order mark kept", "\xEF\xBB\xBF[song]\nname = A\n", "name", "B", "\xEF\xBB\xBF[song]\nname = B\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write(c.before);
    // Each case starts from a fresh file and makes one call.
    EXPECT_TRUE(SetSongIniValue(Folder(), c.key, c.value));
    EXPECT_EQ(Read(), c.after);
  }
}

// A file as chart tools and people leave it: every line but the written one stays
// byte for byte.
TEST_F(SongIniTest, KeepsEveryOtherLineOfARealFile) {
  // The count line sits at index 8 of the split, after the mark-and-header line at 0, so only that
  // entry may differ.
  const std::string file =
      "\xEF\xBB\xBF[Song]\r\n"
      "name=Night Drive\r\n"
      "artist = The Examples \r\n"
      "; charted by hand\r\n"
      "album_track = 3\r\n"
      "pro_drums = True\r\n"
      "\r\n"
      "playlist_track=\r\n"
      "count = 12\r\n"
      "preview_end_time = 45000\r\n"
      "tags = cover,live\r\n"
      "Modchart = 0\r\n";
  Write(file);
  ASSERT_TRUE(SetSongIniValue(Folder(), "count", "13"));
  // An unchanged line count shows that nothing was added or dropped around the rewrite.
  const std::vector<std::string> before = Lines(file), after = Lines(Read());
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    if (i == 8) {
      EXPECT_EQ(after[i], "count = 13\r\n");
    } else {
      EXPECT_EQ(after[i], before[i]) << "line " << i;
    }
  }
  const SongInfo info = ReadInfo();
  EXPECT_EQ(info.count, 13);
  EXPECT_EQ(info.name, "Night Drive");
}

TEST_F(SongIniTest, LongFilesKeepAllTheirLines) {
  std::string file = "[song]\n";
  // The header plus 149 keys makes 150 lines, and custom_key_N sits at index N.
  for (int i = 1; i < 150; ++i) file += "custom_key_" + std::to_string(i) + " = value " + std::to_string(i) + "\n";
  Write(file);
  ASSERT_TRUE(SetSongIniValue(Folder(), "custom_key_140", "changed"));
  std::vector<std::string> lines = Lines(Read());
  ASSERT_EQ(lines.size(), 150u);
  EXPECT_EQ(lines[140], "custom_key_140 = changed\n");
  EXPECT_EQ(lines[149], "custom_key_149 = value 149\n");
  // An absent key becomes a 151st line, so a long file is neither cut nor reordered.
  ASSERT_TRUE(SetSongIniValue(Folder(), "song_length", "183000"));
  lines = Lines(Read());
  ASSERT_EQ(lines.size(), 151u);
  EXPECT_EQ(lines[150], "song_length = 183000\n");
}

TEST_F(SongIniTest, FilesItCannotReadAreNeverWritten) {
  // No file: nothing is created.
  dir.MakeDir("song");
  // With no file, SetSongIniValue returns false and creates nothing, and a record read from the
  // missing file cannot be saved either.
  EXPECT_FALSE(SetSongIniValue(Folder(), "count", "1"));
  EXPECT_FALSE(platform::PathExists(dir.Path("song/song.ini")));
  SongInfo missing = ReadInfo();
  EXPECT_FALSE(missing.SaveIni());
  EXPECT_FALSE(platform::PathExists(dir.Path("song/song.ini")));
  // Nothing was there to lose, so nothing is said.
  EXPECT_FALSE(LogHas(dir, "song.ini not saved, it was not read: " + dir.Path("song/song.ini")));

  // A file without its header, as a UTF-16 file looks to a byte reader.
  const std::string foreign = std::string("\xFF\xFE[\0s\0o\0n\0g\0]\0\r\0\n\0n\0=\0x\0", 24);
  Write(foreign);
  // Unlike the plain-text files in the next test, this byte sequence gets no header added: the
  // call fails, logs, and leaves every byte in place.
  EXPECT_FALSE(SetSongIniValue(Folder(), "count", "1"));
  EXPECT_EQ(Read(), foreign);
  EXPECT_TRUE(LogHas(dir, "song.ini not changed, it has no [song] line: " + dir.Path("song/song.ini")));

  // The record read from it holds only defaults and the error name: saving it is refused.
  SongInfo failed = ReadInfo();
  EXPECT_EQ(failed.name, "song.ini Error");
  // A record whose file was found but not read holds only defaults, so saving it would overwrite
  // the user's lines; SaveIni refuses and logs.
  EXPECT_FALSE(failed.SaveIni());
  EXPECT_EQ(Read(), foreign);
  EXPECT_TRUE(LogHas(dir, "song.ini not saved, it was not read: " + dir.Path("song/song.ini")));
}

// A text file without its "[song]" line gets one with the new value, so the play
// count is kept from then on; the mark and the line ends stay as they were.
TEST_F(SongIniTest, AFileWithoutItsHeaderGetsOne) {
  struct Case {
    const char* name;
    std::string before, after;
  };
  // The "[song]" line goes first, after a byte-order mark if there is one, and takes the file's
  // own line end; a file with no line end gets CR LF. With another section first, count is
  // appended after that section's lines and still reads back as 4.
  const Case cases[] = {
      {"LF", "name = A\ncount = 3\n", "[song]\nname = A\ncount = 4\n"},
      {"CR LF, no count yet", "name = A\r\n\r\n", "[song]\r\nname = A\r\ncount = 4\r\n\r\n"},
      {"mark, last line unended", "\xEF\xBB\xBFname = A", "\xEF\xBB\xBF[song]\r\nname = A\r\ncount = 4\r\n"},
      {"another section first", "[other]\nname = A\n", "[song]\n[other]\nname = A\ncount = 4\n"},
      {"empty", "", "[song]\r\ncount = 4\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(c.before);
    EXPECT_TRUE(SetSongIniValue(Folder(), "count", "4"));
    EXPECT_EQ(Read(), c.after);
    SongInfo info = ReadInfo();
    EXPECT_EQ(info.count, 4);
  }
}

TEST_F(SongIniTest, AFailedWriteKeepsTheOldFile) {
  const std::string file = "[song]\nname = A\ncount = 3\n";
  Write(file);
  // With writes made to fail, the call returns false and logs, and the file keeps its earlier
  // bytes rather than a partial write.
  platform::testing::FailWritesAfter(5);
  EXPECT_FALSE(SetSongIniValue(Folder(), "count", "4"));
  EXPECT_EQ(Read(), file);
  EXPECT_TRUE(LogHas(dir, "song.ini could not be written: " + dir.Path("song/song.ini")));
}

// Read, change, save, read again: the program's keys come back, the user's other
// lines stay, and values already right keep the user's spelling.
TEST_F(SongIniTest, SaveIniRoundTrip) {
  // "Name=Old Name" shows SaveIni rewriting a changed key in the program's spelling, while the
  // user's own key and the blank line keep their places.
  Write("[song]\nName=Old Name\nartist = A\nmy_own_key = keep me\nreal_guitar_tuning = 0 0 0 0 0 -2\n\ncount = 2\n");
  SongInfo info = ReadInfo();
  EXPECT_EQ(info.real_guitar_tuning[5], -2);
  info.name = "New Name";
  info.count = 3;
  info.rating = 4;
  info.video_loop = false;
  info.real_bass_tuning = {1, 2, 3, 4, 5, 6};
  info.last_play = "2024-03-01-20:15:00";
  ASSERT_TRUE(info.SaveIni());

  const std::string saved = Read();
  const std::vector<std::string> lines = Lines(saved);
  EXPECT_EQ(lines[0], "[song]\n");
  EXPECT_EQ(lines[1], "name = New Name\n");
  EXPECT_EQ(lines[2], "artist = A\n");
  EXPECT_EQ(lines[3], "my_own_key = keep me\n");
  EXPECT_EQ(lines[5], "\n");
  EXPECT_EQ(lines[6], "count = 3\n");
  // Tunings are written with a blank after every value, the sixth included, and false switches are
  // written as 0.
  EXPECT_NE(saved.find("real_bass_tuning = 1 2 3 4 5 6 \n"), std::string::npos);
  EXPECT_NE(saved.find("video_loop = 0\n"), std::string::npos);

  const SongInfo back = ReadInfo();
  EXPECT_EQ(back.name, "New Name");
  EXPECT_EQ(back.artist, "A");
  EXPECT_EQ(back.count, 3);
  EXPECT_EQ(back.rating, 4);
  EXPECT_FALSE(back.video_loop);
  EXPECT_EQ(back.real_guitar_tuning, info.real_guitar_tuning);
  EXPECT_EQ(back.real_bass_tuning, info.real_bass_tuning);
  EXPECT_EQ(back.last_play, info.last_play);
  // kit_type was never in the file and still reads as its default of 1 after the save.
  EXPECT_EQ(back.kit_type, 1);

  // Saving the same record again changes nothing.
  ASSERT_TRUE(back.SaveIni());
  EXPECT_EQ(Read(), saved);
}

}  // namespace
