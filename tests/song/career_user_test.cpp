// Career progress files: the exact bytes written, the reader against damaged files,
// the rules for recording a song result, and the creation of new files.
#include "song/career_user.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/md5.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "song/career.h"
#include "tests/support/test_support.h"

namespace {

// Three distinct MD5 hex strings that stand in for song hashes. Save turns down "-1" and the empty
// string, so results need real-looking hashes like these.
const std::string kHashA = Md5Hex("a", 1);
const std::string kHashB = Md5Hex("b", 1);
const std::string kHashC = Md5Hex("c", 1);

// Appends v lowest byte first. For example, 0x0102 becomes 02 01 00 00.
void Put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// One record; `length` replaces the payload length field when not -1.
std::string Record(uint32_t type, std::array<int32_t, 6> n, const std::string& text, long long length = -1) {
  // Each record is laid out as type, a zero word, a payload length, six 32-bit numbers and then
  // the text, with no terminator after the text.
  std::string out;
  Put32(out, type);
  Put32(out, 0);
  // By default the length is 24 plus the text size, which covers the six 4-byte numbers and the
  // text but not the 12 bytes of type, zero and length. "Band" gives 28. The damaged cases pass a
  // smaller or larger value here.
  Put32(out, length >= 0 ? static_cast<uint32_t>(length) : static_cast<uint32_t>(24 + text.size()));
  for (int32_t v : n) Put32(out, static_cast<uint32_t>(v));
  return out + text;
}

// Every valid file in these tests starts with these three bytes. The damaged cases change the
// second or the third byte, or cut the header short.
const std::string kHeader = std::string("VL\x02", 3);

// Compares whole log lines, so the expected text must match a line exactly, path included.
bool LogHas(const testsupport::TempDir& dir, const std::string& text) {
  const auto lines = dir.GameLogTexts();
  return std::find(lines.begin(), lines.end(), text) != lines.end();
}

// A clock whose seconds move on every fifth reading, so that waiting for a free
// file name takes a few 10 ms steps instead of up to a second.
class SteppingClock : public platform::ClockSource {
 public:
  std::time_t now = 1700000000;
  int reads = 0;
  // Only calendar time steps. The millisecond and nanosecond readings stay at zero.
  uint32_t Milliseconds() override { return 0; }
  int64_t Nanoseconds() override { return 0; }
  std::time_t CalendarTime() override {
    // Every fifth reading moves the clock one second on, so at most five readings in a row see the
    // same second.
    if (++reads % 5 == 0) ++now;
    return now;
  }
  // The date is fixed and only the time of day follows t. With t = 1700000000 this gives 22:13:20.
  platform::LocalDateTime LocalTime(std::time_t t) override {
    platform::LocalDateTime d;
    d.year = 2024;
    d.month = 3;
    d.day = 9;
    d.hour = static_cast<int>(t / 3600 % 24);
    d.minute = static_cast<int>(t / 60 % 60);
    d.second = static_cast<int>(t % 60);
    return d;
  }
};

}  // namespace

TEST(CareerUserFile, NewUserGoldenBytes) {
  testsupport::TempDir dir;
  CareerUser user;
  user.file = dir.WPath("user_x.dat");
  user.name = "Ann";
  user.instrument = 2;
  user.skill = 3;
  // Writes a user that has no results, so the file is the header plus one type-1 record.
  ASSERT_TRUE(UserData::Write(user));
  // The byte count is given explicitly because the literal contains NULs, and a plain C string
  // would end at the first one.
  const std::string expected = std::string(
      "\x56\x4c\x02"
      "\x01\x00\x00\x00"
      "\x00\x00\x00\x00"
      "\x1b\x00\x00\x00"
      "\x02\x00\x00\x00\x03\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
      "Ann",
      42);
  EXPECT_EQ(dir.ReadBytes("user_x.dat"), expected);
}

TEST(CareerUserFile, RoundTripKeepsEveryFieldAndDropsUncountedResults) {
  testsupport::TempDir dir;
  // The type-9 record is skipped on reading. The second type-2 record has its fourth number, the
  // flags, set to 0.
  const std::string bytes = kHeader + Record(1, {7, 2, 50, 900, -5, 11}, "Band") +
                            Record(2, {500, 4, 97, 1, 8, 9}, kHashA) + Record(2, {400, 3, 90, 0, 0, 0}, kHashB) +
                            Record(9, {1, 2, 3, 4, 5, 6}, "skipped") + Record(2, {300, 2, 80, 3, 0, 0}, kHashC);
  dir.WriteBytes("u.dat", bytes);
  CareerUser user;
  UserData::Read(user, dir.WPath("u.dat"));
  EXPECT_FALSE(user.damaged);
  EXPECT_EQ(user.name, "Band");
  EXPECT_EQ(user.instrument, 7);
  EXPECT_EQ(user.skill, 2);
  EXPECT_EQ(user.progress, 50);
  EXPECT_EQ(user.score, 900);
  EXPECT_EQ(user.extra1, -5);
  EXPECT_EQ(user.extra2, 11);
  // resultCount counts the flag-0 result too, giving 3 results from four records after the user
  // record.
  ASSERT_EQ(user.resultCount, 3);
  ASSERT_EQ(user.results.size(), 3u);
  const CareerResult& first = user.results.front();
  EXPECT_EQ(first.score, 500);
  EXPECT_EQ(first.rating, 4);
  EXPECT_EQ(first.percent, 97);
  EXPECT_EQ(first.flags, 1);
  EXPECT_EQ(first.extra1, 8);
  EXPECT_EQ(first.extra2, 9);
  EXPECT_EQ(first.hash, kHashA);

  // The result without flag bit 0 counts in memory but is not written again.
  UserData::UpdateTotals(user, 4);
  // 3 results on a 4-song track gives 3 * 100 / 4 = 75. The score 1200 is the sum 500 + 400 + 300,
  // so the uncounted result is included in the totals.
  EXPECT_EQ(user.progress, 75);
  EXPECT_EQ(user.score, 1200);
  ASSERT_TRUE(UserData::Write(user));
  // The written file keeps the new totals but drops the flag-0 result and the unknown type-9
  // record.
  EXPECT_EQ(dir.ReadBytes("u.dat"), kHeader + Record(1, {7, 2, 75, 1200, -5, 11}, "Band") +
                                        Record(2, {500, 4, 97, 1, 8, 9}, kHashA) +
                                        Record(2, {300, 2, 80, 3, 0, 0}, kHashC));
}

TEST(CareerUserFile, LastUserRecordWins) {
  CareerUser user;
  const std::string bytes = kHeader + Record(1, {1, 1, 1, 1, 1, 1}, "First") + Record(1, {3, 0, 0, 0, 0, 0}, "Second");
  // Parse works on bytes already in memory, so no file or log is involved here.
  EXPECT_EQ(UserData::Parse(user, bytes), UserDataParse::kOk);
  EXPECT_EQ(user.name, "Second");
  EXPECT_EQ(user.instrument, 3);
  EXPECT_EQ(user.skill, 0);
}

TEST(CareerUserFile, DamagedFilesKeepWhatWasReadAndAreNeverOverwritten) {
  const std::string good = Record(1, {2, 1, 0, 100, 0, 0}, "Ann") + Record(2, {100, 3, 90, 1, 0, 0}, kHashA);
  struct Case {
    const char* what;
    std::string bytes;
    const char* log;
    // The number of results read before the reader met the damage.
    int results;  // kept from before the damage
  } cases[] = {
      {"wrong magic", std::string("VX\x02", 3) + good, "User Data File Not In Correct Format:", 0},
      {"version 1", std::string("VL\x01", 3) + good, "User Data File Not In Correct Format:", 0},
      {"version 3", std::string("VL\x03", 3) + good, "User Data File Not In Correct Format:", 0},
      {"two bytes", "VL", "User Data File Not In Correct Format:", 0},
      {"length below the six numbers", kHeader + good + Record(2, {1, 1, 1, 1, 0, 0}, kHashB, 10),
       "User Data Read Length Error:", 1},
      {"length past the end", kHeader + good + Record(2, {1, 1, 1, 1, 0, 0}, kHashB, 0xFFFFFFF0ll),
       "User Data Read Length Error:", 1},
      {"five trailing bytes", kHeader + good + std::string("\x02\x00\x00\x00\x00", 5),
       "User Data Read Length Error:", 1},
      {"record cut short", kHeader + good + Record(2, {1, 1, 1, 1, 0, 0}, kHashB).substr(0, 30),
       "User Data Read Length Error:", 1},
  };
  // The vector is static so the lambda can reach it without a capture.
  static std::vector<std::string> told;
  platform::SetSaveFailureSink([](const platform::SaveFailureNote& note) { told.push_back(note.text); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    dir.WriteBytes("u.dat", c.bytes);
    CareerUser user;
    UserData::Read(user, dir.WPath("u.dat"));
    // Clears what Read may have reported, so the check below sees only what Save reports.
    told.clear();
    // The log line is the message text followed directly by the file's path.
    EXPECT_TRUE(LogHas(dir, c.log + dir.Path("u.dat")));
    EXPECT_TRUE(user.damaged);
    EXPECT_EQ(user.resultCount, c.results);
    if (c.results > 0) {
      EXPECT_EQ(user.name, "Ann");
    }
    // A new result is kept in memory, but the damaged file stays as it was.
    EXPECT_TRUE(UserData::Save(user, 50, 1, 50, 1, 10, kHashC));
    EXPECT_EQ(user.resultCount, c.results + 1);
    // The file on disk is exactly the bytes the case wrote.
    EXPECT_EQ(dir.ReadBytes("u.dat"), c.bytes);
    // The player hears that the result was not written.
    EXPECT_EQ(told, std::vector<std::string>{"Career save damaged, not saved: " + platform::ShownPath(dir.Path("u.dat"))});
  }
  // Removes the sink so later tests do not append to this vector.
  platform::SetSaveFailureSink(nullptr);
}

TEST(CareerUserFile, MissingFileGivesAnEmptyUserWithoutMessage) {
  testsupport::TempDir dir;
  CareerUser user;
  user.name = "old";
  // Gives the user a name and one result so the test can show that Read clears both.
  UserData::AppendResult(user);
  UserData::Read(user, dir.WPath("none.dat"));
  // The path is kept even though the file does not exist, so a later Write can create it.
  EXPECT_EQ(user.file, dir.WPath("none.dat"));
  EXPECT_TRUE(user.name.empty());
  EXPECT_EQ(user.resultCount, 0);
  EXPECT_TRUE(user.results.empty());
  EXPECT_FALSE(user.damaged);
  EXPECT_TRUE(dir.GameLogTexts().empty());
}

TEST(CareerUserSave, RecordingRules) {
  testsupport::TempDir dir;
  CareerUser user;
  user.file = dir.WPath("u.dat");
  user.name = "Ann";
  // Creates the file first, so the byte comparisons below have something to compare.
  ASSERT_TRUE(UserData::Write(user));

  // Flags bit 0 clear, or a hash that names no song: nothing changes.
  EXPECT_FALSE(UserData::Save(user, 100, 3, 90, 0, 7, kHashA));
  EXPECT_FALSE(UserData::Save(user, 100, 3, 90, 1, 7, "-1"));
  EXPECT_FALSE(UserData::Save(user, 100, 3, 90, 1, 7, ""));
  EXPECT_EQ(user.resultCount, 0);

  EXPECT_TRUE(UserData::Save(user, 100, 3, 90, 1, 7, kHashA));
  EXPECT_TRUE(UserData::Save(user, 200, 4, 95, 1, 7, kHashB));
  EXPECT_TRUE(UserData::Save(user, 300, 5, 99, 1, 7, kHashC));
  // 3 * 100 / 7 is 42.857, and the integer result keeps 42.
  EXPECT_EQ(user.progress, 42);  // 3 of 7 = 42.857
  EXPECT_EQ(user.score, 600);
  const std::string before = dir.ReadBytes("u.dat");

  // A lower score changes nothing, not even the file.
  EXPECT_FALSE(UserData::Save(user, 99, 6, 100, 1, 7, kHashA));
  EXPECT_EQ(dir.ReadBytes("u.dat"), before);

  // An equal score replaces rating and percent.
  EXPECT_TRUE(UserData::Save(user, 100, 6, 100, 1, 7, kHashA));
  EXPECT_EQ(user.resultCount, 3);
  EXPECT_EQ(user.results.front().rating, 6);
  EXPECT_EQ(user.results.front().percent, 100);

  CareerUser reread;
  UserData::Read(reread, dir.WPath("u.dat"));
  // Serializing both users checks that what Save wrote reads back to the same state it has in
  // memory.
  EXPECT_EQ(UserData::Serialize(reread), UserData::Serialize(user));
  EXPECT_EQ(reread.progress, 42);
  EXPECT_EQ(reread.results.front().rating, 6);
}

TEST(CareerUserSave, ProgressIsZeroWithoutSongsAndAtMostOneHundred) {
  testsupport::TempDir dir;
  CareerUser user;
  user.file = dir.WPath("u.dat");
  // A song count of 0 gives progress 0 and causes no division.
  EXPECT_TRUE(UserData::Save(user, 1, 1, 1, 1, 0, kHashA));
  EXPECT_EQ(user.progress, 0);
  EXPECT_TRUE(UserData::Save(user, 1, 1, 1, 1, 1, kHashB));
  EXPECT_EQ(user.progress, 100);  // two results on a one-song track
}

// A failed write leaves the old file unchanged, while the new result still stays in memory.
TEST(CareerUserSave, FailedWriteReportsAndKeepsFileAndMemory) {
  testsupport::TempDir dir;
  CareerUser user;
  user.file = dir.WPath("u.dat");
  user.name = "Ann";
  ASSERT_TRUE(UserData::Save(user, 100, 3, 90, 1, 5, kHashA));
  const std::string before = dir.ReadBytes("u.dat");
  // Arms the platform test hook so the next save's write fails. The hook is turned off again with
  // -1 right after.
  platform::testing::FailWritesAfter(10);
  // Save still returns true because the result was recorded in memory. Only the write fails, and
  // that failure goes to the log.
  EXPECT_TRUE(UserData::Save(user, 200, 4, 95, 1, 5, kHashB));
  platform::testing::FailWritesAfter(-1);
  EXPECT_TRUE(LogHas(dir, "Could NOT Open/Find:" + dir.Path("u.dat")));
  EXPECT_EQ(dir.ReadBytes("u.dat"), before);
  EXPECT_EQ(user.resultCount, 2);
  EXPECT_EQ(user.results.back().hash, kHashB);
}

TEST(CareerUserFiles, ListingReadsEveryDatFileAndSelectsTheFirst) {
  testsupport::TempDir dir;
  Career career;
  career.folder = dir.WPath("careers/c/");
  // A folder that does not exist yet gives success with no users and no selection.
  EXPECT_TRUE(career.LoadUserFiles());
  EXPECT_EQ(career.userCount, 0);
  EXPECT_EQ(career.selectedUser, nullptr);

  dir.WriteBytes("careers/c/user_b.dat", kHeader + Record(1, {1, 0, 0, 0, 0, 0}, "Bea"));
  // The uppercase ".DAT" extension is still listed.
  dir.WriteBytes("careers/c/user_a.DAT", kHeader + Record(1, {2, 0, 0, 0, 0, 0}, "Al"));
  dir.WriteBytes("careers/c/career.ini", "x");
  // A directory named like a user file is listed. Reading it gives an empty user with no message.
  dir.MakeDir("careers/c/folder.dat");  // listed like a file; reads as an empty user
  ASSERT_TRUE(career.LoadUserFiles());
  ASSERT_EQ(career.userCount, 3);
  ASSERT_EQ(career.users.size(), 3u);
  // Listing order is by folded name: folder.dat, user_a.DAT, user_b.dat.
  EXPECT_EQ(career.users[0].file, dir.WPath("careers/c/folder.dat"));
  EXPECT_EQ(career.users[0].name, "");
  EXPECT_EQ(career.users[1].name, "Al");
  EXPECT_EQ(career.users[2].name, "Bea");
  EXPECT_EQ(career.selectedUser, &career.users[0]);
  // The folder that stands where a file should be is never written over.
  EXPECT_FALSE(UserData::Write(career.users[0]));
}

TEST(CareerUserFiles, CreatedFilesGetDistinctNamesAndTheNewUserIsSelected) {
  testsupport::TempDir dir;
  dir.MakeDir("careers/c");
  SteppingClock clock;
  // The stepping clock must be in place before both creations, because file names are built from
  // the calendar time.
  platform::SetClockSource(&clock);
  Career career;
  career.folder = dir.WPath("careers/c/");
  const bool first = career.CreateUserProgress(2, 3, "Ann");
  const bool second = career.CreateUserProgress(0, 1, "Bob");
  // Restores the real clock before the ASSERTs, so a failing assertion that ends the test early
  // cannot leave the fake clock installed.
  platform::SetClockSource(nullptr);
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  ASSERT_EQ(career.userCount, 2);
  // Both creations happen within a few clock readings, so the second has to wait for a new second
  // to get a different name.
  EXPECT_NE(career.users[0].file, career.users[1].file);
  ASSERT_NE(career.selectedUser, nullptr);
  EXPECT_EQ(career.selectedUser->name, "Bob");
  EXPECT_EQ(career.selectedUser->instrument, 0);
  EXPECT_EQ(career.selectedUser->skill, 1);

  const CareerUser& ann = career.users[0];
  EXPECT_EQ(ann.name, "Ann");
  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(ann.file, bytes));
  // 42 bytes is the 3-byte header plus one record: 12 bytes of type, zero and length, 24 bytes of
  // numbers, and "Ann".
  EXPECT_EQ(bytes.size(), 42u);
  const std::u16string prefix = dir.WPath("careers/c/user_2024-03-09-");
  EXPECT_EQ(ann.file.substr(0, prefix.size()), prefix);
  EXPECT_EQ(ann.file.substr(ann.file.size() - 4), u".dat");
  // Only the length of the part between the date prefix and ".dat" is checked (six characters),
  // not its text.
  EXPECT_EQ(ann.file.size(), prefix.size() + 6 + 4);
}
