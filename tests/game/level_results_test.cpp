// The end of a song: the reasons that store nothing, the stored results and the texts
// of the player boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>

#include <sys/stat.h>

#include "core/lang_ids.h"
#include "platform/file.h"
#include "platform/text.h"
#include "song/career.h"
#include "song/career_user.h"
#include "song/score_table.h"
#include "tests/game/level_test_harness.h"

namespace {

using namespace leveltest;

// Chart hash given to the song's score table; the career test expects the user's stored result to
// carry this same text.
constexpr const char* kHash = "0123456789abcdef0123456789abcdef";

// Fixture with one song in the test folder "Song", whose score table is bound to that folder, so
// each result is written to and read back from "Song/vl.dat".
class LevelResultsTest : public ::testing::Test, public LevelTestBase {
 protected:
  // Sets up song 0 with an empty SongInfo and ScoreTable, so ShowHighScoreResult always has a
  // table to add to and a folder to save in.
  LevelResultsTest() {
    dir.MakeDir("Song");
    folder = dir.WPath("Song") + u"/";
    songs[0].folder = folder;
    songs[0].info = std::make_unique<SongInfo>();
    songs[0].scores = std::make_unique<ScoreTable>();
    songs[0].scores->folder = folder;
    songs[0].scores->chartHash = kHash;
    // Each result text of the language table reads as its own key, so a test tells
    // one from another.
    for (int32_t id = LANG("LANG_SCORE_ERROR_SAVE_FAILED"); id <= LANG("LANG_SCORE_ERROR_BOT"); ++id)
      g_Settings.language.tables[0].entries[static_cast<size_t>(id)] = platform::Utf8ToUtf16(LanguageKeyName(id));
  }

  // The defaults describe a perfect local player: kind 2 at difficulty 3 with 10 hits of 10 notes
  // and no overhits. Brace lists fill the fields in declaration order, so {"Ann", 2, 3, 10, 10, 0,
  // false, true} is a guest.
  struct PlayerEntry {
    std::string name;
    int32_t kind = 2;
    int32_t difficulty = 3;
    int32_t hits = 10;
    int32_t notes = 10;
    int32_t overhits = 0;
    bool remote = false;
    bool guest = false;
  };

  // Replaces the level's players with fresh ones on every call, so flags set by an earlier case
  // (assistBits, meterEmptied) never carry over. It also installs a new rating holding the band
  // total and level. level.info must have room for specs.size() entries.
  void Players(const std::vector<PlayerEntry>& specs, float total, float ratingLevel) {
    LevelState& level = Level();
    level.playerCount = static_cast<int32_t>(specs.size());
    level.players = std::make_unique<Player[]>(specs.size());
    for (size_t i = 0; i < specs.size(); ++i) {
      Player& p = level.players[i];
      p.options.name = specs[i].name;
      p.kind = specs[i].kind;
      p.difficulty = specs[i].difficulty;
      p.remote = specs[i].remote;
      p.score().hits = specs[i].hits;
      p.score().noteCount = specs[i].notes;
      p.score().overhits = specs[i].overhits;
      level.info[i].guest = specs[i].guest;
    }
    level.rating = std::make_unique<ScoreRating>();
    level.rating->totalScore = total;
    level.rating->level = ratingLevel;
  }

  // Loads a new table from the folder, so assertions see what reached the file and not the
  // in-memory songs[0].scores.
  ScoreTable Stored() {
    ScoreTable t;
    t.Load(folder);
    return t;
  }
  // With the constructor's table, this returns the key's own name, so the expected text is easy to
  // read.
  std::u16string Reason(const char* key) { return g_Settings.language.GetString(LanguageId(key)); }
  static int32_t LanguageId(const char* key) { return FindLanguageIdByName(platform::Utf8ToUtf16(key)); }

  std::u16string folder;
};

// Each case sets one or two no-store conditions. Where two are set, the expected text is the later
// one examined: debug with assist shows the bot text, and practice with a guest shows the guest
// text. Both players get the same text.
TEST_F(LevelResultsTest, EveryReasonStoresNothingAndTheLastOneExaminedIsShown) {
  struct Case {
    const char* name;
    std::function<void()> set;
    const char* key;
  };
  const std::vector<Case> cases = {
      {"debug", [] { g_Settings.DEBUGMODE = true; }, "LANG_SCORE_ERROR_DEBUG_MODE"},
      {"game type", [] { Session().gameType = 1; }, "LANG_SCORE_ERROR_GAME_MODE"},
      {"drunk", [] { g_Settings.DRUNK = true; }, "LANG_SCORE_ERROR_DRUNK_MODE"},
      {"practice", [] { Session().practice = true; }, "LANG_SCORE_ERROR_PRACTICE"},
      {"calibration", [this] { songs[0].info->vl_calibrator = true; }, "LANG_SCORE_ERROR_CALIBRATING"},
      {"no fail", [] {
         // No-fail only stops storing once a player's meter has actually emptied; the setting
         // alone is not enough.
         g_Settings.NOFAILMODE = 2;
         Level().players[1].score().meterEmptied = true;
       }, "LANG_SCORE_ERROR_NO_FAIL_MODE"},
      {"guest", [] { Level().info[1].guest = true; }, "LANG_SCORE_ERROR_GUEST"},
      {"assist", [] { Level().players[0].assistBits = 1; }, "LANG_SCORE_ERROR_BOT"},
      {"debug and assist", [] {
         g_Settings.DEBUGMODE = true;
         Level().players[1].assistBits = 2;
       }, "LANG_SCORE_ERROR_BOT"},
      {"practice and guest", [] {
         Session().practice = true;
         Level().info[0].guest = true;
       }, "LANG_SCORE_ERROR_GUEST"},
  };
  // g_Settings and the session outlive each case, so every condition is cleared before the next
  // one is applied.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_Settings.DEBUGMODE = g_Settings.DRUNK = false;
    g_Settings.NOFAILMODE = 0;
    Session().gameType = 0;
    Session().practice = false;
    songs[0].info->vl_calibrator = false;
    Players({{"Ann"}, {"Ben"}}, 500.0f, 3.5f);
    c.set();
    ShowHighScoreResult();
    EXPECT_EQ(Session().ingame.resultText[0], Reason(c.key));
    EXPECT_EQ(Session().ingame.resultText[1], Reason(c.key));
    EXPECT_EQ(songs[0].scores->count, 0);
    EXPECT_EQ(dir.ReadBytes("Song/vl.dat"), "");
  }
  // A guest in a career is no reason.
  g_Settings.DEBUGMODE = false;
  Session().practice = false;
  // In a career, the guest flag does not produce the guest text.
  Session().career = true;
  Players({{"Ann", 2, 3, 10, 10, 0, false, true}}, 100.0f, 1.0f);
  ShowHighScoreResult();
  EXPECT_EQ(songs[0].scores->count, 0);  // the guest is not stored...
  EXPECT_TRUE(Session().ingame.resultText[0].empty());
}

// Three players: each entry takes its name, kind as instrument, and difficulty (3, 2, 1). The band
// total is truncated, 1234.9 to 1234, and the rating level 4.8 to 4. The player count is 3.
TEST_F(LevelResultsTest, EachLocalPlayerStoresTheBandTotalUnderItsOwnNameKindAndDifficulty) {
  Players({{"Ann", 2, 3}, {"Ben", 1, 2}, {"Cat", 0, 1}}, 1234.9f, 4.8f);
  ShowHighScoreResult();
  const ScoreTable t = Stored();
  ASSERT_EQ(t.count, 3);
  const std::pair<std::string, int32_t> expected[] = {{"Ann", 2}, {"Ben", 1}, {"Cat", 0}};
  for (int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const ScoreEntry& e = t.entries[static_cast<size_t>(i)];
    EXPECT_EQ(e.name, expected[i].first);
    EXPECT_EQ(e.instrument, expected[i].second);
    EXPECT_EQ(e.difficulty, 3 - i);
    EXPECT_EQ(e.score, 1234);
    EXPECT_EQ(e.rating, 4);
    EXPECT_EQ(e.percent, 100);  // mean difficulty 2: a perfect band is 100, not 200
    EXPECT_EQ(e.players, 3);
    EXPECT_EQ(Session().ingame.resultText[static_cast<size_t>(i)], u"New High Score");
  }
}

// Worked values: 11 of 12 hits gives 91, since 11/12 is 91.67, truncated. One overhit on an
// otherwise perfect expert run drops 200 to 100. Expert plus (difficulty 4) still reaches 200.
TEST_F(LevelResultsTest, AccuracyIsTwoHundredOnlyForAPerfectBandAtExpert) {
  struct Case {
    const char* name;
    std::vector<PlayerEntry> players;
    int32_t percent;
  };
  const std::vector<Case> cases = {
      {"perfect expert", {{"Ann", 2, 3, 12, 12}}, 200},
      {"perfect expert plus", {{"Ann", 2, 4, 12, 12}}, 200},
      {"perfect hard", {{"Ann", 2, 2, 12, 12}}, 100},
      {"an overhit", {{"Ann", 2, 3, 12, 12, 1}}, 100},
      {"a miss", {{"Ann", 2, 3, 11, 12}}, 91},
      // A part without notes has no accuracy: it is left out of the mean.
      {"a vocalist without notes", {{"Ann", 2, 3, 12, 12}, {"Ben", 4, 3, 0, 0}}, 200},
      {"no notes at all", {{"Ann", 4, 3, 0, 0}}, 0},
  };
  // The file is removed and a new table installed for each case, so entries[0] is always this
  // case's player.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir.Path("Song/vl.dat"));
    songs[0].scores = std::make_unique<ScoreTable>();
    songs[0].scores->folder = folder;
    Players(c.players, 300.0f, 2.0f);
    ShowHighScoreResult();
    const ScoreTable t = Stored();
    ASSERT_GE(t.count, 1);
    EXPECT_EQ(t.entries[0].percent, c.percent);
  }
}

// Ann holds 500 before the song, so totals of 600, 500 and 400 select the beat, matched and
// not-beaten texts. The remote player gets no text and keeps bestScore -1, which marks that it has
// no lookup.
TEST_F(LevelResultsTest, RemotePlayersShowNoTextAndStoreNothingAndTextsCompareWithTheBest) {
  struct Case {
    float total;
    const char16_t* ann;
  };
  for (const Case& c : {Case{600.0f, u"You Beat Your High Score"}, Case{500.0f, u"You Matched Your High Score"},
                        Case{400.0f, u"You Didn't Beat Your High Score"}}) {
    SCOPED_TRACE(c.total);
    std::filesystem::remove(dir.Path("Song/vl.dat"));
    songs[0].scores = std::make_unique<ScoreTable>();
    songs[0].scores->folder = folder;
    songs[0].scores->AddScore(2, 500, 3, 90, 3, 1, "Ann");  // with others: any instrument
    Players({{"Ann"}, {"Rem", 2, 3, 10, 10, 0, true}}, c.total, 3.0f);
    ShowHighScoreResult();
    EXPECT_EQ(Session().ingame.resultText[0], c.ann);
    EXPECT_EQ(Session().ingame.resultText[1], u"");
    EXPECT_EQ(Level().info[1].bestScore, -1);
  }
  // Nobody named Rem was stored; a first score is new even when it is 0.
  const ScoreTable t = Stored();
  for (int32_t i = 0; i < t.count; ++i) EXPECT_NE(t.entries[static_cast<size_t>(i)].name, "Rem");
  // Eve has no earlier entry, so even a total of 0 counts as a new high score.
  Players({{"Eve"}}, 0.0f, 0.0f);
  ShowHighScoreResult();
  EXPECT_EQ(Session().ingame.resultText[0], u"New High Score");
}

// A result the song's score file could not take is never called a high score: a new
// result or a better one in a folder without write bits, or on a full disk, says that
// it was not saved; a result that was no better needed no save and compares as ever.
TEST_F(LevelResultsTest, AResultTheScoreFileCouldNotTakeSaysItWasNotSaved) {
  struct Case {
    const char* name;
    bool storedBefore;  // Ann holds 500 on guitar (a full combo) before the song
    float total;
    bool readOnlyFolder;  // else the file layer's full disk
    const char16_t* shown;  // nullptr: the save-failed text
  };
  const Case cases[] = {
      {"a first result, read-only folder", false, 600.0f, true, nullptr},
      {"a first result, full disk", false, 600.0f, false, nullptr},
      {"a better result, read-only folder", true, 600.0f, true, nullptr},
      {"a better result, full disk", true, 600.0f, false, nullptr},
      {"a lower result, read-only folder", true, 400.0f, true, u"You Didn't Beat Your High Score"},
      {"an equal result, full disk", true, 500.0f, false, u"You Matched Your High Score"},
  };
  const std::string folderPath = dir.Path("Song");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir.Path("Song/vl.dat"));
    songs[0].scores = std::make_unique<ScoreTable>();
    // Loading after the removal leaves an empty table bound to the folder, so AddScore below can
    // save into it.
    songs[0].scores->Load(folder);
    if (c.storedBefore) {
      ASSERT_EQ(songs[0].scores->AddScore(1, 500, 3, 200, 3, 2, "Ann"), ScoreAdd::kSaved);
    }
    // Snapshot taken after Ann's optional 500 is saved. Any later write by ShowHighScoreResult
    // would change these bytes.
    const std::string before = dir.ReadBytes("Song/vl.dat");
    if (c.readOnlyFolder) {
      // Mode 0555 removes the folder's write bits, so creating or replacing vl.dat fails.
      ASSERT_EQ(::chmod(folderPath.c_str(), 0555), 0);
    } else {
      // Switches on the file layer's simulated full disk for the next writes.
      platform::testing::FailWritesAfter(10);
    }
    Players({{"Ann"}}, c.total, 3.0f);
    ShowHighScoreResult();
    // Both failure modes are undone before any expectation, so later cases and the final save run
    // on a writable folder. -1 switches the simulated failure off.
    platform::testing::FailWritesAfter(-1);
    ASSERT_EQ(::chmod(folderPath.c_str(), 0755), 0);
    EXPECT_EQ(Session().ingame.resultText[0],
              c.shown ? std::u16string(c.shown) : Reason("LANG_SCORE_ERROR_SAVE_FAILED"));
    EXPECT_EQ(dir.ReadBytes("Song/vl.dat"), before) << "nothing reached the file";
  }
  // The same folder written again: the result is stored and says so.
  std::filesystem::remove(dir.Path("Song/vl.dat"));
  songs[0].scores = std::make_unique<ScoreTable>();
  songs[0].scores->Load(folder);
  // Same folder and result as the failing cases, now writable: the save succeeds and the text
  // becomes "New High Score".
  Players({{"Ann"}}, 600.0f, 3.0f);
  ShowHighScoreResult();
  EXPECT_EQ(Session().ingame.resultText[0], u"New High Score");
  EXPECT_EQ(Stored().BestScore("Ann", 2, 1), 600);
}

// A NaN band total and an infinite rating still produce one entry, with score and rating both
// stored as 0.
TEST_F(LevelResultsTest, ANonFiniteBandTotalIsNeverStored) {
  Players({{"Ann"}}, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity());
  ShowHighScoreResult();
  const ScoreTable t = Stored();
  ASSERT_EQ(t.count, 1);
  EXPECT_EQ(t.entries[0].score, 0);
  EXPECT_EQ(t.entries[0].rating, 0);
}

TEST_F(LevelResultsTest, CareerSavesTheUsersProgressAndEmptiesTheTexts) {
  Career career;
  career.users.resize(1);
  CareerUser& user = career.users[0];
  user.file = dir.WPath("user_1.dat");
  user.name = "Ann";
  career.selectedUser = &user;
  // Track 2 has two tiers with 3 and 1 songs, four in all, so one played song gives progress 1/4 ×
  // 100 = 25.
  CareerTrack& track = career.tracks[2];
  track.tiers.resize(2);
  track.tiers[0].songCount = 3;
  track.tiers[1].songCount = 1;
  career.selectedTrack = &track;
  Session().career = true;
  Session().careerData = &career;

  // 777.0 is stored as 777 and rating 5.2 as 5. The default perfect expert player yields percent
  // 200.
  Players({{"Ann"}}, 777.0f, 5.2f);
  ShowHighScoreResult();
  EXPECT_TRUE(Session().ingame.resultText[0].empty());
  ASSERT_EQ(user.results.size(), 1u);
  EXPECT_EQ(user.results.front().hash, kHash);
  EXPECT_EQ(user.results.front().score, 777);
  EXPECT_EQ(user.results.front().rating, 5);
  EXPECT_EQ(user.results.front().percent, 200);
  EXPECT_EQ(user.progress, 25);  // one song of the track's four
  CareerUser read;
  // Reading the user file back shows the result was written to disk, not only kept in memory.
  UserData::Read(read, user.file);
  EXPECT_EQ(read.results.size(), 1u);
  EXPECT_EQ(Stored().count, 1);  // the song's score file has it too
}

}  // namespace
