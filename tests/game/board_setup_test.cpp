// Board set-up: the neck image with its fallbacks and log lines, board mode and
// revives, lefty and assist bits by kind, and the note speed taken from a profile.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/game/game_fixtures.h"
#include "tests/support/test_support.h"

using namespace gametest;

namespace {

// Compares whole lines, so a log text must match exactly; a line that only contains the text does
// not count.
bool HasLine(const std::vector<std::string>& lines, const std::string& text) {
  return std::find(lines.begin(), lines.end(), text) != lines.end();
}

}  // namespace

// The temp folder holds one default neck and a theme with a single PNG beside a text file, so a
// random pick from that theme can only land on Wood.png.
TEST(BoardSetup, NeckFromTheThemeOrTheDefaultNecks) {
  testsupport::TempDir dir;
  dir.WriteBytes("themes/default/static/necks/plain.png", "png");
  dir.WriteBytes("themes/mine/static/necks/Wood.png", "png");
  dir.WriteBytes("themes/mine/static/necks/notes.txt", "x");
  {
    Harness h(ReferenceGuitarChart());
    h.context.practice = false;
    // Backslashes and the trailing separator in THEME still give a forward-slash neck path, as the
    // first expectation shows.
    h.settings.THEME = u"themes\\mine\\";
    h.settings.themeFolder.clear();
    PlayerOptions o;
    o.neckName = u"Wood.png";
    h.Setup(PlayerSpec(), o);
    ASSERT_EQ(h.board.necks.size(), 1u);
    EXPECT_EQ(h.board.necks[0], u"themes/mine/static/necks/Wood.png");
    EXPECT_TRUE(h.player->neckLoaded);
    // "[Random]" or a missing name picks one of the theme's images.
    o.neckName = u"missing.png";
    h.Setup(PlayerSpec(), o);
    EXPECT_EQ(h.board.necks.back(), u"themes/mine/static/necks/Wood.png");
  }
  {
    Harness h(ReferenceGuitarChart());
    h.context.practice = false;
    // This theme folder has no files, so set-up falls back to the default necks, and neckLoads
    // false makes that load fail too; each step leaves its own log line.
    h.settings.THEME = u"themes/empty/";
    h.settings.themeFolder.clear();
    h.board.neckLoads = false;
    h.Setup(PlayerSpec());
    ASSERT_EQ(h.board.necks.size(), 1u);
    EXPECT_EQ(h.board.necks[0], u"themes/default/static/necks/plain.png");
    EXPECT_FALSE(h.player->neckLoaded);
    const auto lines = dir.GameLogTexts();
    EXPECT_TRUE(HasLine(lines, "ERROR:No Random Files Found:themes/empty/static/necks/"));
    EXPECT_TRUE(HasLine(lines, "Loading From Default Necks"));
    EXPECT_TRUE(HasLine(lines, "ERROR! Could Not Load Neck:themes/default/static/necks/plain.png"));
  }
  {
    // Practice boards load no neck.
    Harness h(ReferenceGuitarChart());
    h.Setup(PlayerSpec());
    EXPECT_TRUE(h.board.necks.empty());
  }
}

TEST(BoardSetup, BoardModeRevivesLeftyAndAssistBits) {
  struct Case {
    int gameMode, players, boardMode, revives;
  };
  // Each case is game mode, player count, then expected board mode and revives: only mode 0 with
  // two players and mode 4 with three get board mode 3 and three revives.
  for (const Case& c : {Case{0, 1, 0, 0}, Case{0, 2, 3, 3}, Case{1, 2, 0, 0}, Case{5, 3, 0, 0}, Case{7, 3, 0, 0},
                        Case{4, 3, 3, 3}}) {
    Harness h(ReferenceGuitarChart());
    h.context.gameMode = c.gameMode;
    h.context.playerCount = c.players;
    Player& p = h.Setup(PlayerSpec());
    EXPECT_EQ(p.boardMode, c.boardMode) << c.gameMode << " " << c.players;
    EXPECT_EQ(p.revivesLeft, c.revives);
  }
  struct AssistCase {
    int kind, laneCount, option;
    uint32_t bits;
  };
  for (const AssistCase& c : {AssistCase{0, 4, 1, 1}, AssistCase{0, 4, 2, 2}, AssistCase{13, 7, 4, 6},
                              AssistCase{5, 7, 3, 0}, AssistCase{7, 6, 1, 1}, AssistCase{3, 5, 1, 1},
                              AssistCase{14, 88, 2, 8}, AssistCase{14, 88, 3, 16}, AssistCase{8, 88, 2, 0},
                              AssistCase{12, 4, 1, 1}, AssistCase{4, 49, 1, 0}}) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " option " << c.option);
    Harness h(ReferenceGuitarChart());
    PlayerOptions o;
    // All four assist options get the same value, so whichever one a kind reads, it sees c.option;
    // for example kind 14 turns option 2 into bit 8 and option 3 into bit 16, while kind 8 gives
    // no bits.
    o.drumAssist = o.fiveFretAssist = o.keysAssist = o.danceAssist = c.option;
    PlayerSpec params;
    params.kind = c.kind;
    params.laneCount = c.laneCount;
    EXPECT_EQ(h.Setup(params, o).assistBits, c.bits);
  }
  PlayerOptions o;
  o.leftyDrums = true;
  Harness h(ReferenceGuitarChart());
  PlayerSpec drums;
  drums.kind = 0;
  drums.laneCount = 4;
  // Kind 0 with four lanes takes its lefty flag from leftyDrums.
  EXPECT_TRUE(h.Setup(drums, o).lefty);
  PlayerSpec dance;
  dance.kind = 12;
  dance.laneCount = 4;
  // leftyDrums is still set from above, so kind 12 stays right-handed even with every lefty flag
  // on.
  o.leftyGuitar = o.leftyKeys = true;
  EXPECT_FALSE(h.Setup(dance, o).lefty);
}

TEST(BoardSetup, NoteSpeedIsKeptInRangeAndBadLaneCountsAreMended) {
  struct Case {
    int noteSpeed;
    float expectedPosition;  // of the note at 2000 ms seen at 1000 ms
  };
  // f = (52 - speed) / 10, limited to the speeds 2..50.
  for (const Case& c : {Case{32, 500.0f}, Case{52, 5000.0f}, Case{200, 5000.0f}, Case{-10, 200.0f}, Case{42, 1000.0f}}) {
    Harness h(ReferenceGuitarChart());
    PlayerOptions o;
    o.noteSpeed = c.noteSpeed;
    Player& p = h.Setup(PlayerSpec(), o);
    h.Frame(1000.0);
    // Position is the time to the note divided by f: speed 32 gives f = 2 and 1000 / 2 = 500;
    // speed 200 is held to 50, so f = 0.2 and 5000; speed -10 is held to 2, so f = 5 and 200.
    EXPECT_FLOAT_EQ(p.track.notes[1].position, c.expectedPosition) << c.noteSpeed;
  }
  Harness h(ReferenceGuitarChart());
  PlayerSpec params;
  params.kind = 0;
  params.laneCount = 9;  // not a drum board: made a four-lane one
  Player& p = h.Setup(params);
  EXPECT_EQ(p.laneCount, 4);
}

TEST(BoardSetup, PauseReleasesEveryLane) {
  Harness h(ReferenceGuitarChart());
  Player& p = h.Setup(PlayerSpec());
  h.input.Push(1, true, 128);
  h.input.Push(3, true, 128);
  h.Frame(100);
  ASSERT_TRUE(p.track.lanes[1].held);
  // Cleared so the count below sees only the messages the pause sends.
  h.net.sent.clear();
  EXPECT_TRUE(p.RequestPause());
  EXPECT_TRUE(p.menuRequest);
  EXPECT_EQ(p.menuRequestCode, MenuRequest::kPause);
  EXPECT_FALSE(p.track.lanes[1].held);
  EXPECT_FALSE(p.track.lanes[3].held);
  EXPECT_TRUE(p.track.lanes[0].held);  // the open lane
  EXPECT_EQ(h.net.OfCode(12).size(), 6u);  // lanes 0..5 of the board
}
