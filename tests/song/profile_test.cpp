// Player profiles: every key written and read back, the file's exact form, the
// achievements value, the two lists, read-only and unreadable files, and file names
// made from player names.
#include "song/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/kvfile.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "song/xor_scramble.h"
#include "tests/support/test_support.h"

namespace {

// Whole-line match against the game log, as in the MIDI tests.
bool LogHas(const testsupport::TempDir& dir, const std::string& text) {
  const auto lines = dir.GameLogTexts();
  return std::find(lines.begin(), lines.end(), text) != lines.end();
}

// Splits text at CRLF only; a lone LF stays inside its line. A trailing CRLF adds no empty line
// because the loop ends when start reaches the end: "a\r\nb\r\n" gives {"a", "b"}.
std::vector<std::string> Utf8Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Every field away from its default.
Profile Unusual() {
  Profile p;
  // A UTF-8 ë and two double quotes inside the name test that a quote inside the value survives a
  // format with no escapes.
  p.PLAYERNAME = "Zo\xC3\xAB \"Q\"";
  p.NECK = u"Flames";
  p.LEFTY = p.LEFTYDRUMS = p.LEFTYKEYS = true;
  // Sets the int fields to 100, 101, 102 and so on in list order, so every field differs from the
  // others and from its default before some are overridden below.
  int32_t v = 100;
  for (int32_t* f :
       {&p.LEGACYDRUMLANECOUNT, &p.REALDRUMLAYOUT, &p.NECKSPEED, &p.NECKSPEEDREALGUITAR, &p.FAVOURITEGUITAR,
        &p.FAVOURITEREALGUITAR, &p.FAVOURITEDRUMS, &p.FAVOURITEKEYS, &p.FAVOURITEBASSSKILL, &p.FAVOURITEGUITARSKILL,
        &p.FAVOURITEDRUMSSKILL, &p.FAVOURITEKEYSSKILL, &p.FAVOURITEREALKEYSSKILL, &p.FAVOURITEREALBASSSKILL,
        &p.FAVOURITEREALGUITARSKILL, &p.FAVOURITEREALDRUMSSKILL, &p.FAVOURITEADVANCEDDRUMSSKILL, &p.DRUMSASSIST,
        &p.GUITARASSIST, &p.KEYSASSIST, &p.DANCEASSIST, &p.NECKANGLE, &p.WHAMMYFX, &p.WHAMMYDIRECTION,
        &p.REALGUITARLEGACYCUTOFF, &p.REALGUITARLEGACYSTRINGFILTER, &p.REALGUITARFRETCOUNT, &p.BLINDMODE,
        &p.REALKEYSLANECOUNT, &p.RIDECRASHFLIP, &p.VELOCITYMODE, &p.OPPOSITEHANDGHOSTING, &p.BOTSKILL,
        &p.FOURLANEFREESTYLETYPE, &p.LEGACYKEYSFINGERLAYOUT, &p.AUTOMIDILINK, &p.MIDILINKPROFILE, &p.MIDILINKTYPE,
        &p.BASSDRUMCAMERASHAKE, &p.GUITARTILT}) {
    *f = v++;
  }
  // Some fields on values the editor offers; none keeps its default.
  p.NECKSPEED = 7, p.NECKSPEEDREALGUITAR = 8, p.FAVOURITEGUITAR = 1, p.FAVOURITEREALGUITAR = 6;
  p.FAVOURITEDRUMS = 13, p.FAVOURITEKEYS = 14, p.FAVOURITEBASSSKILL = 0, p.FAVOURITEGUITARSKILL = 1;
  p.FAVOURITEDRUMSSKILL = 2, p.FAVOURITEKEYSSKILL = 4, p.FAVOURITEREALKEYSSKILL = 4, p.FAVOURITEREALBASSSKILL = 1;
  p.FAVOURITEREALGUITARSKILL = 2, p.FAVOURITEREALDRUMSSKILL = 0, p.FAVOURITEADVANCEDDRUMSSKILL = 1;
  p.NECKANGLE = 9, p.REALGUITARLEGACYCUTOFF = 119, p.REALGUITARLEGACYSTRINGFILTER = 6, p.REALGUITARFRETCOUNT = 22;
  p.LEGACYDRUMLANECOUNT = 4, p.REALDRUMLAYOUT = 1, p.BLINDMODE = 5, p.REALKEYSLANECOUNT = 61, p.BOTSKILL = 5;
  // A negative value, which must be written back with its sign.
  p.MIDILINKPROFILE = -7;
  p.MIDILINKNAME = u"USB MIDI Keys \u00e9";
  // Three achievements spread over the range, including 99, the highest index these tests use.
  p.achievements[3] = p.achievements[17] = p.achievements[99] = true;
  // A 32-character entry; it appears later as the first value on the ACHIEVEMENTS2 line.
  p.lists[0][0] = "0123456789abcdef0123456789abcdef";
  p.lists[0][1] = "second";
  p.listCounts[0] = 2;
  p.lists[1][0] = "other";
  p.listCounts[1] = 1;
  return p;
}

// Compares every stored field except path. Lists are compared only up to each count, since entries
// above the count are not written.
void ExpectSameStoredFields(const Profile& a, const Profile& b) {
  EXPECT_EQ(a.PLAYERNAME, b.PLAYERNAME);
  EXPECT_EQ(a.NECK, b.NECK);
  EXPECT_EQ(a.LEFTY, b.LEFTY);
  EXPECT_EQ(a.LEFTYDRUMS, b.LEFTYDRUMS);
  EXPECT_EQ(a.LEFTYKEYS, b.LEFTYKEYS);
  EXPECT_EQ(a.READONLY, b.READONLY);
  // Member pointers let one loop compare all the int fields and name a failing one by its index in
  // this array.
  const int32_t Profile::*ints[] = {
      &Profile::LEGACYDRUMLANECOUNT, &Profile::REALDRUMLAYOUT, &Profile::NECKSPEED, &Profile::NECKSPEEDREALGUITAR,
      &Profile::FAVOURITEGUITAR, &Profile::FAVOURITEREALGUITAR, &Profile::FAVOURITEDRUMS, &Profile::FAVOURITEKEYS,
      &Profile::FAVOURITEBASSSKILL, &Profile::FAVOURITEGUITARSKILL, &Profile::FAVOURITEDRUMSSKILL,
      &Profile::FAVOURITEKEYSSKILL, &Profile::FAVOURITEREALKEYSSKILL, &Profile::FAVOURITEREALBASSSKILL,
      &Profile::FAVOURITEREALGUITARSKILL, &Profile::FAVOURITEREALDRUMSSKILL, &Profile::FAVOURITEADVANCEDDRUMSSKILL,
      &Profile::DRUMSASSIST, &Profile::GUITARASSIST, &Profile::KEYSASSIST, &Profile::DANCEASSIST,
      &Profile::NECKANGLE, &Profile::WHAMMYFX, &Profile::WHAMMYDIRECTION, &Profile::REALGUITARLEGACYCUTOFF,
      &Profile::REALGUITARLEGACYSTRINGFILTER, &Profile::REALGUITARFRETCOUNT, &Profile::BLINDMODE,
      &Profile::REALKEYSLANECOUNT, &Profile::RIDECRASHFLIP, &Profile::VELOCITYMODE, &Profile::OPPOSITEHANDGHOSTING,
      &Profile::BOTSKILL, &Profile::FOURLANEFREESTYLETYPE, &Profile::LEGACYKEYSFINGERLAYOUT, &Profile::AUTOMIDILINK,
      &Profile::MIDILINKPROFILE, &Profile::MIDILINKTYPE, &Profile::BASSDRUMCAMERASHAKE, &Profile::GUITARTILT};
  for (size_t i = 0; i < std::size(ints); ++i) EXPECT_EQ(a.*ints[i], b.*ints[i]) << "int field " << i;
  EXPECT_EQ(a.MIDILINKNAME, b.MIDILINKNAME);
  EXPECT_EQ(a.achievements, b.achievements);
  EXPECT_EQ(a.listCounts, b.listCounts);
  for (int l = 0; l < 2; ++l)
    for (int i = 0; i < a.listCounts[l]; ++i) EXPECT_EQ(a.lists[l][i], b.lists[l][i]);
}

class ProfileTest : public ::testing::Test {
 protected:
  // Each test starts with an empty profiles folder inside its own temporary folder.
  void SetUp() override { dir.MakeDir("profiles"); }
  // Resets the write-failure hook so that a failure set in one test cannot make a later test's
  // saves fail.
  void TearDown() override { platform::testing::FailWritesAfter(-1); }
  testsupport::TempDir dir;
};

TEST_F(ProfileTest, EveryKeyRoundTripsInTheWritersOrder) {
  Profile p = Unusual();
  p.path = u"profiles/Zoe.dat";
  ASSERT_TRUE(p.Save());

  const std::string bytes = dir.ReadBytes("profiles/Zoe.dat");
  ASSERT_GE(bytes.size(), 4u);
  // The file opens with the UTF-16LE byte-order mark FF FE, and no second mark follows it.
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  EXPECT_NE(bytes.substr(2, 2), "\xFF\xFE");  // one byte-order mark only
  const std::vector<std::string> lines = Utf8Lines(dir.ReadUtf16("profiles/Zoe.dat"));
  // The order in which Save writes the keys, 50 in all. It differs from the order of the fields in
  // Unusual (REALKEYSLANECOUNT comes before BLINDMODE, for example), so the test pins the writer's
  // own order.
  const char* order[] = {
      "PLAYERNAME", "NECK", "LEFTY", "LEFTYDRUMS", "LEFTYKEYS", "NECKSPEED", "NECKSPEEDREALGUITAR",
      "FAVOURITEGUITAR", "FAVOURITEREALGUITAR", "FAVOURITEDRUMS", "FAVOURITEKEYS", "FAVOURITEBASSSKILL",
      "FAVOURITEGUITARSKILL", "FAVOURITEDRUMSSKILL", "FAVOURITEKEYSSKILL", "FAVOURITEREALKEYSSKILL",
      "FAVOURITEREALDRUMSSKILL", "FAVOURITEADVANCEDDRUMSSKILL", "FAVOURITEREALBASSSKILL",
      "FAVOURITEREALGUITARSKILL", "DRUMSASSIST", "GUITARASSIST", "KEYSASSIST", "DANCEASSIST", "REALKEYSLANECOUNT",
      "BLINDMODE", "NECKANGLE", "LEGACYDRUMLANECOUNT", "REALDRUMLAYOUT", "REALGUITARLEGACYCUTOFF",
      "REALGUITARLEGACYSTRINGFILTER", "REALGUITARFRETCOUNT", "VELOCITYMODE", "OPPOSITEHANDGHOSTING",
      "RIDECRASHFLIP", "BOTSKILL", "FOURLANEFREESTYLETYPE", "WHAMMYFX", "WHAMMYDIRECTION", "LEGACYKEYSFINGERLAYOUT",
      "MIDILINKPROFILE", "MIDILINKTYPE", "AUTOMIDILINK", "MIDILINKNAME", "BASSDRUMCAMERASHAKE", "GUITARTILT",
      "READONLY", "ACHIEVEMENTS", "ACHIEVEMENTS2", "ACHIEVEMENTS3"};
  ASSERT_EQ(lines.size(), std::size(order));
  // The key is everything before the first ` = "` on the line.
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].substr(0, lines[i].find(" = \"")), order[i]);
  // The quotes inside the name are written as they are, between the outer quotes.
  EXPECT_EQ(lines[0], "PLAYERNAME = \"Zo\xC3\xAB \"Q\"\"");
  EXPECT_EQ(lines[2], "LEFTY = \"TRUE\"");
  // Index 40 in the order above is MIDILINKPROFILE.
  EXPECT_EQ(lines[40], "MIDILINKPROFILE = \"-7\"");
  EXPECT_EQ(lines[46], "READONLY = \"FALSE\"");
  // List 0 is written as ACHIEVEMENTS2, with its entries joined by commas in order.
  EXPECT_EQ(lines[48], "ACHIEVEMENTS2 = \"0123456789abcdef0123456789abcdef,second\"");

  Profile back;
  ASSERT_TRUE(back.Load(u"profiles/Zoe.dat"));
  ExpectSameStoredFields(p, back);
  EXPECT_EQ(back.path, u"profiles/Zoe.dat");
  // Every key that was written was recognised on load, since none was reported as unknown.
  EXPECT_FALSE(LogHas(dir, "Unknown Profile Variable!"));
}

TEST_F(ProfileTest, AchievementsLineHasTheKnownForm) {
  Profile p;
  p.achievements[0] = p.achievements[5] = p.achievements[42] = true;
  // Achievements 0, 5 and 42 give exactly this scrambled value, so any change to the encoding
  // fails here.
  EXPECT_EQ(p.BuildAchievements(), "ayxnq`");
  p.path = u"profiles/A.dat";
  ASSERT_TRUE(p.Save());
  const std::string bytes = dir.ReadBytes("profiles/A.dat");
  // The line as it sits in the saved file: UTF-16 bytes ending in CRLF.
  const std::string line = testsupport::Utf16Bytes(u"ACHIEVEMENTS = \"ayxnq`\"\r\n", false);
  EXPECT_NE(bytes.find(line), std::string::npos);

  Profile back;
  ASSERT_TRUE(back.Load(u"profiles/A.dat"));
  // Only the three set achievements come back true.
  for (int i = 0; i < Profile::kAchievementCount; ++i) EXPECT_EQ(back.achievements[i], i == 0 || i == 5 || i == 42) << i;

  Profile none;
  // With no achievements set, the value is empty.
  EXPECT_EQ(none.BuildAchievements(), "");
}

// The file format has no escapes, so the scrambled value must never hold a byte that
// ends the line or moves the value's end; and whatever it holds must come back.
TEST_F(ProfileTest, EveryAchievementSetSurvivesTheFile) {
  std::vector<std::vector<int>> sets;
  // 103 sets in all: each single achievement, none, all 100, and nine spread out.
  for (int i = 0; i < 100; ++i) sets.push_back({i});
  sets.push_back({});
  std::vector<int> all;
  for (int i = 0; i < 100; ++i) all.push_back(i);
  sets.push_back(all);
  sets.push_back({1, 22, 33, 44, 55, 66, 77, 88, 98});
  for (size_t n = 0; n < sets.size(); ++n) {
    Profile p;
    for (int i : sets[n]) p.achievements[i] = true;
    const std::string value = p.BuildAchievements();
    for (unsigned char c : value) {
      // Every byte must lie in 0x60 to 0x7F. That range holds no CR, LF or double quote, so no
      // value can end its line or its quotes early.
      ASSERT_TRUE(c >= 0x60 && c <= 0x7F) << int(c);
    }
    // Only n = 0, 10, …, 90 and the three sets from 100 on are saved: 13 round trips through the
    // file.
    if (n % 10 != 0 && n < 100) continue;  // every value is checked; a sample goes through the file
    p.path = u"profiles/S.dat";
    ASSERT_TRUE(p.Save());
    Profile back;
    ASSERT_TRUE(back.Load(u"profiles/S.dat"));
    EXPECT_EQ(back.achievements, p.achievements);
  }
}

TEST_F(ProfileTest, AchievementTokensFollowAtoi) {
  // ParseAchievements takes the scrambled form, so each plain list is first scrambled with the
  // same key.
  auto scrambled = [](const std::string& plain) { return XorScramble(plain, Profile::kAchievementKey); };
  Profile p;
  // 150 and -1 fall outside 0 to 99 and are ignored; only 7 is set.
  p.ParseAchievements(scrambled("150,-1,7"));
  for (int i = 0; i < 100; ++i) EXPECT_EQ(p.achievements[i], i == 7) << i;
  p.ParseAchievements(scrambled("x"));  // no digits reads as 0
  EXPECT_TRUE(p.achievements[0]);
  p.ParseAchievements(scrambled("12"));  // only ever sets
  EXPECT_TRUE(p.achievements[7]);
  // An empty value changes nothing, so 12 stays set.
  p.ParseAchievements("");
  EXPECT_TRUE(p.achievements[12]);
}

TEST_F(ProfileTest, ListsSplitAtCommas) {
  Profile p;
  // An empty value gives no entries, not one empty entry.
  p.ParseList("", 0);
  EXPECT_EQ(p.listCounts[0], 0);
  EXPECT_EQ(p.BuildList(0), "");
  // Empty text between commas is kept as an entry, so "a,,b" has three entries and is rebuilt
  // unchanged.
  p.ParseList("a,,b", 0);
  ASSERT_EQ(p.listCounts[0], 3);
  EXPECT_EQ(p.lists[0][1], "");
  EXPECT_EQ(p.BuildList(0), "a,,b");
  std::string many;
  for (int i = 0; i < 120; ++i) many += (i ? "," : "") + std::to_string(i);
  // 120 entries are cut to the first 100, "0" through "99".
  p.ParseList(many, 1);
  EXPECT_EQ(p.listCounts[1], 100);
  EXPECT_EQ(p.lists[1][99], "99");
  p.ParseList("x", 1);  // entries above the count keep their text
  EXPECT_EQ(p.listCounts[1], 1);
  EXPECT_EQ(p.lists[1][1], "1");
  // Only lists 0 and 1 exist; list 2 builds nothing and matches nothing.
  EXPECT_EQ(p.BuildList(2), "");
  EXPECT_TRUE(p.HasListEntry("x", 1));
  EXPECT_FALSE(p.HasListEntry("1", 1));  // beyond the count
  EXPECT_FALSE(p.HasListEntry("x", 2));
}

TEST_F(ProfileTest, AddListEntrySavesAndStopsAtAHundred) {
  Profile p;
  p.path = u"profiles/L.dat";
  // Grows list 0 one entry at a time by reparsing its own built text plus one more entry, reaching
  // 99 entries, h0 to h98.
  for (int i = 0; i < 99; ++i) p.ParseList(p.BuildList(0) + (i ? "," : "") + "h" + std::to_string(i), 0);
  ASSERT_EQ(p.listCounts[0], 99);
  // The 100th entry fits, and adding it saves the profile, as the load below shows.
  EXPECT_TRUE(p.AddListEntry(0, "last"));
  Profile back;
  ASSERT_TRUE(back.Load(u"profiles/L.dat"));
  EXPECT_EQ(back.listCounts[0], 100);
  EXPECT_TRUE(back.HasListEntry("last", 0));

  const std::string before = dir.ReadBytes("profiles/L.dat");
  p.NECK = u"changed";
  // A 101st entry is refused without a save, so the changed NECK never reaches the file.
  EXPECT_FALSE(p.AddListEntry(0, "one more"));
  EXPECT_EQ(dir.ReadBytes("profiles/L.dat"), before);  // no save
  EXPECT_EQ(p.listCounts[0], 100);
  EXPECT_FALSE(p.AddListEntry(2, "x"));
}

TEST_F(ProfileTest, ReadOnlyProfilesAreNeverWritten) {
  // A hand-written profile marked READONLY, with a NECKSPEED of 40.
  dir.WriteUtf16("profiles/R.dat", "PLAYERNAME = \"Ro\"\r\nREADONLY = \"TRUE\"\r\nNECKSPEED = \"40\"\r\n");
  const std::string before = dir.ReadBytes("profiles/R.dat");
  Profile p;
  ASSERT_TRUE(p.Load(u"profiles/R.dat"));
  EXPECT_TRUE(p.READONLY);
  EXPECT_EQ(p.NECKSPEED, 40);
  p.NECKSPEED = 50;
  // Save refuses because of READONLY, even though a field changed.
  EXPECT_FALSE(p.Save());
  // AddListEntry still adds to the list in memory and returns true, while the file stays byte for
  // byte as it was.
  EXPECT_TRUE(p.AddListEntry(0, "kept in memory"));
  EXPECT_EQ(dir.ReadBytes("profiles/R.dat"), before);
}

TEST_F(ProfileTest, UnreadableFilesKeepTheirContent) {
  // Missing: defaults, the path kept, and the next save creates the file.
  Profile p;
  p.PLAYERNAME = "x";
  // Load returns false for a missing file, but it resets the fields to their defaults (overwriting
  // the "x" above) and keeps the path for the next save.
  EXPECT_FALSE(p.Load(u"profiles/New.dat"));
  EXPECT_EQ(p.PLAYERNAME, "No Name");
  EXPECT_EQ(p.path, u"profiles/New.dat");
  EXPECT_TRUE(p.Save());
  EXPECT_TRUE(platform::PathExists(dir.Path("profiles/New.dat")));

  // Not UTF-16LE after its mark, whatever it holds (saved as UTF-8 by a text editor,
  // with or without UTF-8's mark; noise with or without zero bytes; UTF-16 without its
  // mark): logged, defaults, and the file kept beside the new one at the next save.
  const std::string editor = "PLAYERNAME = \"H\xC3\xA4nd\"\nNECKSPEED = \"44\"\r\n";
  const std::string unread[] = {editor, "\xEF\xBB\xBF" + editor, testsupport::DamagedBytes(200, false),
                                testsupport::DamagedBytes(200, true),
                                testsupport::Utf16Bytes(u"PLAYERNAME = \"Hand\"\r\n", false)};
  for (const std::string& bytes : unread) {
    // The file names Hand0 to Hand4 come from each entry's index in the array.
    const std::string file = "profiles/Hand" + std::to_string(&bytes - unread) + ".dat";
    SCOPED_TRACE(file);
    dir.WriteBytes(file, bytes);
    Profile h;
    EXPECT_FALSE(h.Load(platform::Utf8ToUtf16(file)));
    EXPECT_TRUE(LogHas(dir, "Profile Error. No BOM Found!. Please Use UNICODE:" + file));
    EXPECT_EQ(h.PLAYERNAME, "No Name");
    EXPECT_EQ(h.NECKSPEED, Profile().NECKSPEED);
    EXPECT_EQ(h.path, platform::Utf8ToUtf16(file));
    h.achievements[1] = true;
    // Save succeeds even though the load failed; the unreadable original is kept aside as .bad.
    EXPECT_TRUE(h.Save());
    // The .bad copy holds exactly the original bytes.
    EXPECT_EQ(dir.ReadBytes(file + ".bad"), bytes);
    EXPECT_TRUE(LogHas(dir, "Damaged file kept as: " + file + ".bad"));
    Profile back;
    // The newly written file loads and carries the achievement set before the save.
    ASSERT_TRUE(back.Load(platform::Utf8ToUtf16(file)));
    EXPECT_TRUE(back.achievements[1]);
  }
  Profile back;
  // Hand0 is now a readable profile, and it is used below for the read-only check.
  ASSERT_TRUE(back.Load(u"profiles/Hand0.dat"));

  // Too large to be a profile: the same.
  const std::string huge(kMaxKeyValueFileBytes + 1, 'x');
  dir.WriteBytes("profiles/Huge.dat", huge);
  Profile g;
  EXPECT_FALSE(g.Load(u"profiles/Huge.dat"));
  EXPECT_TRUE(g.Save());
  // The whole oversized file is kept as .bad, and the file written in its place then loads.
  EXPECT_EQ(dir.ReadBytes("profiles/Huge.dat.bad").size(), huge.size());
  EXPECT_TRUE(g.Load(u"profiles/Huge.dat"));

  // A file its owner made read-only is never replaced (the mode's write bits decide,
  // so this holds when the tests run as root).
  const std::string kept = dir.ReadBytes("profiles/Hand0.dat");
  // Mode 0444 leaves no write bit, so Save refuses, logs, and leaves the file unchanged.
  ASSERT_EQ(::chmod(dir.Path("profiles/Hand0.dat").c_str(), 0444), 0);
  back.NECKSPEED = 20;
  EXPECT_FALSE(back.Save());
  EXPECT_EQ(dir.ReadBytes("profiles/Hand0.dat"), kept);
  EXPECT_TRUE(LogHas(dir, "File is read-only, not saved: profiles/Hand0.dat"));
  // Restores the write bits so the file can be written again.
  ASSERT_EQ(::chmod(dir.Path("profiles/Hand0.dat").c_str(), 0644), 0);

  // A file too short to hold a mark is logged the same way; nothing in it to lose.
  dir.WriteBytes("profiles/Short.dat", "P");
  Profile s;
  EXPECT_FALSE(s.Load(u"profiles/Short.dat"));
  EXPECT_TRUE(LogHas(dir, "Profile Error. No BOM Found!. Please Use UNICODE:profiles/Short.dat"));
  EXPECT_TRUE(s.Save());

  // A failed write keeps the old file.
  Profile w = Unusual();
  w.path = u"profiles/New.dat";
  const std::string before = dir.ReadBytes("profiles/New.dat");
  // The hook makes writes fail partway through saving Unusual's content; the previous file must
  // survive intact.
  platform::testing::FailWritesAfter(20);
  EXPECT_FALSE(w.Save());
  EXPECT_EQ(dir.ReadBytes("profiles/New.dat"), before);

  // Never loaded: no path, nothing written.
  Profile fresh;
  // Without a Load or a set path, Save has nowhere to write and returns false.
  EXPECT_FALSE(fresh.Save());
}

TEST_F(ProfileTest, UnknownKeysAreReportedAndIgnored) {
  // Keys match case-sensitively, so "neckspeed" is unknown and its 99 is ignored, NECKSPEED sets
  // 41, and BOGUS is unknown. A line with no ` = "` is skipped without an unknown-key report.
  dir.WriteUtf16("profiles/K.dat", "neckspeed = \"99\"\r\nNECKSPEED = \"41\"\r\nBOGUS = \"1\"\r\nnot a pair\r\n");
  Profile p;
  // Unknown keys do not make Load fail.
  ASSERT_TRUE(p.Load(u"profiles/K.dat"));
  EXPECT_EQ(p.NECKSPEED, 41);
  const auto lines = dir.GameLogTexts();
  // One line per key that matches none ("neckspeed" and "BOGUS").
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Unknown Profile Variable!"), 2);
}

// A number is kept as the file holds it, whether or not any row offers it: read, then
// written back, the ends of the integer and a count no row has alike.
TEST_F(ProfileTest, NumbersAreKeptAsStored) {
  struct Case {
    const char* text;
    int32_t value;
  };
  // Text beyond the integer's range, such as 99999999999, is clamped to INT32_MAX instead of
  // wrapping. The other values are kept as they are.
  const Case cases[] = {
      {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN}, {"99999999999", INT32_MAX}, {"24", 24}, {"1", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text;
    // The same text is written under seven keys in one file.
    for (const char* key : {"NECKSPEED", "NECKANGLE", "REALGUITARFRETCOUNT", "REALDRUMLAYOUT", "BOTSKILL",
                            "FAVOURITEDRUMS", "REALKEYSLANECOUNT"})
      text += std::string(key) + " = \"" + c.text + "\"\r\n";
    dir.WriteUtf16("profiles/N.dat", text);
    Profile p;
    ASSERT_TRUE(p.Load(u"profiles/N.dat"));
    for (int32_t field : {p.NECKSPEED, p.NECKANGLE, p.REALGUITARFRETCOUNT, p.REALDRUMLAYOUT, p.BOTSKILL,
                          p.FAVOURITEDRUMS, p.REALKEYSLANECOUNT})
      EXPECT_EQ(field, c.value);
    // Each loaded value is saved and read back unchanged.
    ASSERT_TRUE(p.Save());
    Profile back;
    ASSERT_TRUE(back.Load(u"profiles/N.dat"));
    ExpectSameStoredFields(p, back);
  }
}

TEST_F(ProfileTest, FileNamesStayInTheProfilesFolder) {
  struct Case {
    const char* name;
    const char16_t* path;
    // Default folder, with its trailing slash.
    const char16_t* folder = u"profiles/";
  };
  // Path separators, the characters : * ? " < > |, tab and newline each become '_' while dots
  // stay, so "a/../x" gives "a_.._x" and ".." gives "...dat". A folder without a trailing
  // separator gets '/', and a trailing '\' becomes '/'.
  const Case cases[] = {
      {"Guest", u"profiles/Guest.dat"},
      {"Kim", u"/games/vl/players/Kim.dat", u"/games/vl/players"},
      {"Kim", u"players/Kim.dat", u"players\\"},
      {"Zo\xC3\xAB", u"profiles/Zo\u00eb.dat"},
      {"a/../x", u"profiles/a_.._x.dat"},
      {"../../etc/passwd", u"profiles/.._.._etc_passwd.dat"},
      {"..\\..\\win", u"profiles/.._.._win.dat"},
      {"c:*?\"<>|", u"profiles/c_______.dat"},
      {"tab\there\n", u"profiles/tab_here_.dat"},
      {"..", u"profiles/...dat"},
  };
  // UTF-8 names come back as UTF-16 paths, as the ë case shows.
  for (const Case& c : cases) EXPECT_EQ(ProfilePathForName(c.folder, c.name), c.path) << c.name;

  Profile p;
  p.PLAYERNAME = "../escape";
  p.path = ProfilePathForName(u"profiles/", p.PLAYERNAME);
  ASSERT_TRUE(p.Save());
  // The file lands in profiles under the replaced name, and nothing is written in the folder above
  // it.
  EXPECT_TRUE(platform::PathExists(dir.Path("profiles/.._escape.dat")));
  EXPECT_FALSE(platform::PathExists(dir.Path("escape.dat")));
  Profile back;
  ASSERT_TRUE(back.Load(p.path));
  EXPECT_EQ(back.PLAYERNAME, "../escape");  // the name inside stays as typed
}

// The guest is the file "Guest.dat" and no other: names that hold or end in "guest"
// are players' own, whose results are stored.
TEST(GuestProfilePath, OnlyTheFileNamedGuestDatInAnyCaseIsTheGuest) {
  struct Case {
    const char16_t* path;
    bool guest;
  };
  // The last path part, after either '/' or '\', must equal "guest.dat" in any case. Other
  // prefixes or suffixes, a folder of that name, or an empty path do not match.
  const Case cases[] = {
      {u"profiles/Guest.dat", true},
      {u"Profiles\\GUEST.dat", true},
      {u"/games/vl/profiles/guest.DAT", true},
      {u"Guest.dat", true},
      {u"profiles/Request.dat", false},
      {u"profiles/MyGuest.dat", false},
      {u"profiles\\MyGuest.dat", false},
      {u"profiles/Guest.dat.old", false},
      {u"profiles/Guest", false},
      {u"profiles/Guest.dat/Kim.dat", false},
      {u"profiles/", false},
      {u"", false},
  };
  // Paths are converted to UTF-8 only for the failure message.
  for (const Case& c : cases) EXPECT_EQ(IsGuestProfilePath(c.path), c.guest) << platform::Utf16ToUtf8(c.path);
  // The guest's own file as the profiles folder names it is the guest.
  EXPECT_TRUE(IsGuestProfilePath(ProfilePathForName(u"profiles/", "Guest")));
}

}  // namespace
