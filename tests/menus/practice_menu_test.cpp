// The practice menu with the level's practice rules it drives: the rows' requests,
// the loop chosen by sections (in either order, to the song's end), A and B at the
// position, a song without sections, and the passes counted as the level loops.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/lang_ids.h"
#include "game/level/level.h"
#include "menus/screens/achievement_box.h"
#include "menus/screens/practice_menu.h"
#include "song/song_stems.h"
#include "tests/menus/ingame_fixture.h"
#include "tests/menus/shipped_columns.h"
#include "theme/menu_theme.h"
#include "theme/theme_list.h"

namespace {

using menus::PracticeMenu;
using menustest::InGameFixture;
using menustest::RecordingTheme;
using menustest::ThemeEvent;

class PracticeMenuTest : public InGameFixture {
 protected:
  void SetUp() override {
    InGameFixture::SetUp();
    menu = display->Hosted<PracticeMenu>();
    ASSERT_NE(menu, nullptr);
    theme = h.Theme("game_practice_menu");
    ASSERT_NE(theme, nullptr);
  }
  // A practice level over a song with these sections (ms from the chart's start),
  // set up as the level does: the loop over the whole song, then the menu's lists.
  void StartPractice(std::vector<float> sections, int32_t delay = 0) {
    Session().practice = true;
    h.slots[0].info->delay = delay;
    StartLevel(1, {"Alice"});
    InGameState& ui = Session().ingame;
    ui.sectionCount = static_cast<int32_t>(sections.size());
    for (size_t i = 0; i < sections.size(); ++i) ui.sections[i] = {"Part " + std::to_string(i + 1), sections[i], 0.0f};
    ui.rangeFlag = true;
    ui.rangeStart = 0.0;
    ui.rangeEnd = 187400.0 + 1000.0;
    screens.BuildPracticeLists();
  }
  // The player asks for the menu: the level opens it for that player.
  void OpenMenu(double songMs = 15000.0) {
    screens.BindPracticeProfile(&Level().players[0]);
    Session().ingame.practiceMenuOpen = true;
    Session().ingame.paused = true;
    Frame(songMs);
  }
  void Press(uint32_t id, int times = 1, double songMs = 15000.0) {
    for (int n = 0; n < times; ++n) {
      pads[0].Press(id);
      Frame(songMs);
    }
  }

  PracticeMenu* menu = nullptr;
  RecordingTheme* theme = nullptr;
};

TEST_F(PracticeMenuTest, TheRowsAskTheLevelForTheirActionsAndBackCloses) {
  struct Case {
    int32_t row;
    uint32_t button;
    InGameAction action;
  };
  const Case cases[] = {
      {PracticeMenu::kPlayPause, button::kGreen, InGameAction::kTogglePause},
      {PracticeMenu::kBackwards, button::kGreen, InGameAction::kSkipBack},
      {PracticeMenu::kForward, button::kGreen, InGameAction::kSkipForward},
      {PracticeMenu::kRestart, button::kGreen, InGameAction::kRestart},
      {PracticeMenu::kExit, button::kGreen, InGameAction::kQuit},
      {PracticeMenu::kPlayPause, button::kRed, InGameAction::kClosePractice},
      {PracticeMenu::kLoop, button::kStart, InGameAction::kClosePractice},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    StartPractice({0.0f, 10000.0f});
    menu->cursor = 0;
    OpenMenu();
    Press(button::kDown, c.row);
    ASSERT_EQ(menu->cursor, c.row);
    Press(c.button);
    EXPECT_EQ(TakeAction(), c.action);
  }
  EXPECT_EQ(theme->Row("list_name", PracticeMenu::kPointA), u"A");
  EXPECT_EQ(theme->Row("list_name", PracticeMenu::kExit), Lang(LANG("LANG_PRACTICE_EXIT")));
}

// The open menu is drawn in place of everything the display shows after its practice
// read-out, and nothing over it: an achievement pop-up shows again once the menu is
// closed, and an alert said while it is open waits for it to close, then shows for its
// full time.
TEST_F(PracticeMenuTest, NothingIsDrawnOverTheOpenMenu) {
  StartPractice({0.0f, 10000.0f});
  OpenMenu();
  auto* box = display->Hosted<menus::AchievementBox>();
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(box->Push(3, u"Big Band", u"Alice"));
  const std::u16string alert = u"Not saved: profiles/Alice.dat";
  ASSERT_TRUE(h.ctx.alerts.Post(alert, clock.clock.ms));
  Advance(menus::AlertBoard::kShowMs);
  Frame();
  h.presentation.drawn.clear();
  display->Render();
  const std::vector<std::string> open = {"<depth clear>", "game_player_alert", "game_osd_practice",
                                         "game_practice_menu"};
  EXPECT_EQ(h.presentation.drawn, open);
  Press(button::kRed);
  ASSERT_EQ(TakeAction(), InGameAction::kClosePractice);
  Session().ingame.practiceMenuOpen = false;
  Session().ingame.paused = false;
  Frame();
  h.presentation.drawn.clear();
  display->Render();
  const std::vector<std::string> closed = {"<depth clear>",   "game_player_alert", "game_osd_practice",
                                           "<depth clear>",   "game_osd_alert",    "<depth clear>",
                                           "achievement_box", "<depth clear>",     "message_box"};
  EXPECT_EQ(h.presentation.drawn, closed);
  EXPECT_EQ(h.ctx.alerts.Showing(clock.clock.ms + menus::AlertBoard::kShowMs - 1), alert);
  EXPECT_EQ(h.ctx.alerts.Showing(clock.clock.ms + menus::AlertBoard::kShowMs), u"");
}

// The open menu ends the display's frame: the pop-ups it covers are not aged out
// while it is open; once it is closed their update runs again.
TEST_F(PracticeMenuTest, TheOpenMenuEndsTheDisplaysFrame) {
  StartPractice({0.0f, 10000.0f});
  auto* box = display->Hosted<menus::AchievementBox>();
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(box->Push(3, u"Big Band", u"Alice"));
  OpenMenu();
  Advance(menus::AchievementBox::kShowMs + 1000);
  Frame();
  Frame();
  EXPECT_EQ(box->Count(), 1) << "a pop-up under the open menu was updated";
  Session().ingame.practiceMenuOpen = false;
  Session().ingame.paused = false;
  Frame();
  EXPECT_EQ(box->Count(), 0) << "the pop-ups are not updated once the menu is closed";
}

// The start section chosen after the end one: A from the earlier, B from the start of
// the section after the later; the loop jumps to A at once.
TEST_F(PracticeMenuTest, SectionsChosenInEitherOrderSetTheLoopAndTheLastEndsAtTheSongsEnd) {
  StartPractice({0.0f, 10000.0f, 20000.0f, 30000.0f}, 500);
  OpenMenu();
  Press(button::kDown, PracticeMenu::kSections);
  Press(button::kGreen);
  ASSERT_EQ(menu->Mode(), PracticeMode::kChooseStart);
  EXPECT_EQ(theme->Count({"state", "1", "active_on"}), 1);
  Press(button::kDown, 2);  // start: Part 3
  Press(button::kGreen);
  ASSERT_EQ(menu->Mode(), PracticeMode::kChooseEnd);
  EXPECT_EQ(theme->Row("list_section_point", 2), u"A+B");
  Press(button::kUp);  // end: Part 2
  EXPECT_EQ(theme->Row("list_section_point", 1), u"B");
  EXPECT_EQ(theme->Row("list_section_point", 2), u"A");
  EXPECT_EQ(theme->Row("list_section_time", 1), u"00:10");
  // Back from the end choice returns to the start choice, not to the rows.
  Press(button::kRed);
  EXPECT_EQ(menu->Mode(), PracticeMode::kChooseStart);
  Press(button::kGreen);
  Press(button::kUp);
  Press(button::kGreen);
  EXPECT_EQ(menu->Mode(), PracticeMode::kRows);
  EXPECT_DOUBLE_EQ(menu->PointA(), 500.0 + 10000.0 - 1000.0);
  EXPECT_DOUBLE_EQ(menu->PointB(), 500.0 + 30000.0 + 1000.0);
  const InGameState& ui = Session().ingame;
  EXPECT_DOUBLE_EQ(ui.rangeStart, menu->PointA());
  EXPECT_DOUBLE_EQ(ui.rangeEnd, menu->PointB());
  EXPECT_DOUBLE_EQ(ui.jumpPoint, menu->PointA());
  EXPECT_EQ(TakeAction(), InGameAction::kJump);
  EXPECT_EQ(theme->GetText("point_a"), u"00:09:50");
  for (int32_t i = 0; i < 4; ++i)
    EXPECT_EQ(theme->lists["list_section_name"].rows[i].selected, i == 1 || i == 2 ? 1 : 0) << i;
  EXPECT_EQ(theme->LastRowEvent("list_section_name", menu->sectionCursor, {"hover_on", "hover_off"}), "hover_on")
      << "the section cursor stays lit back on the rows";

  // The last section as the end: B is the song's end. A is the first section less a
  // second, before the song's start.
  Press(button::kGreen);
  Press(button::kUp, 2);  // start: from Part 3 up to Part 1
  Press(button::kGreen);  // the end choice starts at the last end, Part 2
  Press(button::kUp, 2);  // up from Part 1 wraps to Part 4
  Press(button::kGreen);
  EXPECT_DOUBLE_EQ(menu->PointA(), 500.0 + 0.0 - 1000.0);
  EXPECT_DOUBLE_EQ(menu->PointB(), 187400.0);
}

// The section list's hover follows its cursor whatever the menu's mode: lit on the
// first section while the rows have the input, moved with the cursor, kept where it is
// when the rows take the input back.
TEST_F(PracticeMenuTest, TheSectionHoverFollowsTheSectionCursorInEveryMode) {
  StartPractice({0.0f, 10000.0f, 20000.0f});
  OpenMenu();
  auto hover = [&](int32_t row) { return theme->LastRowEvent("list_section_name", row, {"hover_on", "hover_off"}); };
  ASSERT_EQ(menu->Mode(), PracticeMode::kRows);
  EXPECT_EQ(hover(0), "hover_on");
  Press(button::kDown, PracticeMenu::kSections);
  Press(button::kGreen);
  ASSERT_EQ(menu->Mode(), PracticeMode::kChooseStart);
  Press(button::kDown);
  EXPECT_EQ(hover(0), "hover_off");
  EXPECT_EQ(hover(1), "hover_on");
  const size_t before = theme->events.size();
  Press(button::kRed);
  ASSERT_EQ(menu->Mode(), PracticeMode::kRows);
  EXPECT_EQ(menu->sectionCursor, 1);
  for (size_t i = before; i < theme->events.size(); ++i)
    EXPECT_NE(theme->events[i].element, "list_section_name") << theme->events[i].event;
}

// Stems that only say whether they were loaded to play as a preview.
class FlagOnlyStems : public SongStems {
 public:
  explicit FlagOnlyStems(bool preview) : preview_(preview) {}
  bool ApplyMixer(const MixerSettings*) override { return true; }
  void SetPreview(bool preview) override { preview_ = preview; }
  bool Preview() override { return preview_; }
  bool LoadStems(std::u16string_view) override { return true; }
  SongAudio* Audio() override { return nullptr; }

 private:
  bool preview_;
};

// The board fades a flagged song's notes while the end section is chosen: it reads the
// menu's mode from the level's in-game state and the flag from the current song.
TEST_F(PracticeMenuTest, TheModeAndTheSongsFlagAreTheLevelsForTheBoardToRead) {
  StartPractice({0.0f, 10000.0f, 20000.0f});
  OpenMenu();
  const InGameState& ui = Session().ingame;
  EXPECT_EQ(ui.practiceMode, PracticeMode::kRows);
  Press(button::kDown, PracticeMenu::kSections);
  Press(button::kGreen);
  EXPECT_EQ(ui.practiceMode, PracticeMode::kChooseStart);
  Press(button::kGreen);
  EXPECT_EQ(ui.practiceMode, PracticeMode::kChooseEnd);
  EXPECT_EQ(static_cast<int32_t>(PracticeMode::kChooseEnd), 2);
  Press(button::kRed);
  EXPECT_EQ(ui.practiceMode, PracticeMode::kChooseStart);

  Song* song = Session().CurrentSong();
  ASSERT_NE(song, nullptr);
  song->audio.reset();
  EXPECT_FALSE(Session().CurrentSongFlagged()) << "no stems";
  song->audio = std::make_unique<FlagOnlyStems>(false);
  EXPECT_FALSE(Session().CurrentSongFlagged());
  song->audio = std::make_unique<FlagOnlyStems>(true);
  EXPECT_TRUE(Session().CurrentSongFlagged());
  song->audio.reset();
}

// Left moves as up and right as down, on the rows and on both section choices: the
// row cursor stops at the ends, the section cursor wraps, and the chosen end follows.
TEST_F(PracticeMenuTest, LeftAndRightMoveTheCursorAsUpAndDownDo) {
  StartPractice({0.0f, 10000.0f, 20000.0f, 30000.0f});
  OpenMenu();
  Press(button::kRight, 2);
  EXPECT_EQ(menu->cursor, 2);
  Press(button::kLeft);
  EXPECT_EQ(menu->cursor, 1);
  Press(button::kLeft, 3);
  EXPECT_EQ(menu->cursor, 0) << "the first row stops the cursor";
  Press(button::kRight, PracticeMenu::kRows + 2);
  EXPECT_EQ(menu->cursor, PracticeMenu::kRows - 1) << "the last row stops the cursor";

  Press(button::kLeft, PracticeMenu::kExit - PracticeMenu::kSections);
  ASSERT_EQ(menu->cursor, PracticeMenu::kSections);
  Press(button::kGreen);
  ASSERT_EQ(menu->Mode(), PracticeMode::kChooseStart);
  Press(button::kLeft);  // from Part 1 back round to Part 4
  EXPECT_EQ(menu->sectionCursor, 3);
  Press(button::kRight, 2);  // on round to Part 2
  EXPECT_EQ(menu->sectionCursor, 1);
  Press(button::kGreen);
  ASSERT_EQ(menu->Mode(), PracticeMode::kChooseEnd);
  Press(button::kRight);  // end: Part 3
  EXPECT_EQ(menu->sectionCursor, 2);
  Press(button::kGreen);
  EXPECT_EQ(menu->Mode(), PracticeMode::kRows);
  EXPECT_DOUBLE_EQ(menu->PointA(), 10000.0 - 1000.0);
  EXPECT_DOUBLE_EQ(menu->PointB(), 30000.0 + 1000.0);
}

TEST_F(PracticeMenuTest, ASongWithoutSectionsLocksTheRowButItStillClearsTheCounts) {
  StartPractice({});
  OpenMenu();
  EXPECT_EQ(theme->lists["list_name"].rows[PracticeMenu::kSections].disabled, 1);
  EXPECT_GE(theme->Count({"list_name", "4", "disable_on"}), 1);
  Level().players[0].score().hits = 7;
  Level().players[0].score().misses = 3;
  Level().players[0].score().overhits = 2;
  menu->AddPass(5, 1);
  Press(button::kDown, PracticeMenu::kSections);
  Press(button::kGreen);
  EXPECT_EQ(menu->Mode(), PracticeMode::kRows);
  EXPECT_EQ(Level().players[0].score().hits, 0);
  EXPECT_EQ(Level().players[0].score().misses, 0);
  EXPECT_EQ(Level().players[0].score().overhits, 0);
  EXPECT_EQ(menu->PassCounts().count, 0);
}

// The menu is made once for the program's run; each new song opens it on its first
// row, whatever row the last song's practice left it on.
TEST_F(PracticeMenuTest, ANewSongOpensTheMenuOnItsFirstRow) {
  StartPractice({0.0f, 10000.0f});
  OpenMenu();
  Press(button::kDown, 3);
  ASSERT_EQ(menu->cursor, 3);
  Press(button::kRed);
  ASSERT_EQ(TakeAction(), InGameAction::kClosePractice);

  StartPractice({0.0f, 10000.0f, 20000.0f});
  OpenMenu();
  EXPECT_EQ(menu->cursor, 0);
  Press(button::kGreen);
  EXPECT_EQ(TakeAction(), InGameAction::kTogglePause) << "the first row's action";
}

// The rows' descriptions share one place, a window of one row that follows the cursor;
// the hover goes to the rows' names alone. The level binds the lists anew at a song's
// start: after each binding the cursor's row, back on the first, is lit again.
TEST_F(PracticeMenuTest, TheCursorsDescriptionShowsAfterEveryBindingOfTheRows) {
  StartPractice({0.0f, 10000.0f});
  OpenMenu();
  EXPECT_EQ(theme->Selected("list_description"), PracticeMenu::kPlayPause);
  Press(button::kDown, PracticeMenu::kRestart);
  EXPECT_EQ(theme->Selected("list_description"), PracticeMenu::kRestart);
  EXPECT_EQ(theme->Row("list_description", theme->Selected("list_description")),
            Lang(LANG("LANG_PRACTICE_RESTART_DESC")));
  screens.BuildPracticeLists();
  Frame();
  EXPECT_EQ(theme->Selected("list_description"), PracticeMenu::kPlayPause);
  EXPECT_EQ(theme->LastRowEvent("list_name", PracticeMenu::kPlayPause, {"hover_on", "hover_off"}), "hover_on");
  EXPECT_EQ(theme->LastRowEvent("list_name", PracticeMenu::kLoop, {"select_on", "select_off"}), "select_on");
  for (const ThemeEvent& e : theme->events) EXPECT_NE(e.element, "list_description") << e.event;
  // The shipped document shows the cursor's description alone, whole, with no hover
  // to wait for.
  menustest::ShippedColumns shipped;
  const theme::MenuTheme* doc = shipped.Document("game_practice_menu");
  ASSERT_NE(doc, nullptr);
  const theme::ThemeList* list = nullptr;
  for (const auto& element : doc->Lists())
    if (element->id == u"list_description") list = dynamic_cast<const theme::ThemeList*>(element.get());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->viewCount, 1);
  EXPECT_FLOAT_EQ(list->transform.alpha, 1.0f);
  EXPECT_TRUE(list->fxs.empty());
}

// Each state event goes out only when the state it shows changes: the first refresh
// sends nothing for rows that start unlocked or unselected, a frame that changes
// nothing sends nothing, and a rebuild of the lists or a theme read again (whose
// document shows no state yet) is told again of the row that starts locked.
TEST_F(PracticeMenuTest, StateEventsGoOutOnlyWhenTheStateChanges) {
  auto states = [&](size_t from) {
    std::vector<ThemeEvent> found;
    for (size_t i = from; i < theme->events.size(); ++i) {
      const ThemeEvent& e = theme->events[i];
      if (e.element != "state" && e.element != "section") found.push_back(e);
    }
    return found;
  };
  StartPractice({});
  OpenMenu();
  size_t from = theme->events.size();
  screens.BuildPracticeLists();  // the rows bound anew, as at every seek
  Frame();
  EXPECT_EQ(states(from), (std::vector<ThemeEvent>{{"list_name", "4", "disable_on"},
                                                   {"list_name", "5", "select_on"},
                                                   {"list_name", "0", "hover_on"}}));
  from = theme->events.size();
  Frame();
  Frame();
  EXPECT_TRUE(states(from).empty());
  Press(button::kDown, PracticeMenu::kLoop);
  from = theme->events.size();
  Press(button::kGreen);  // the loop off
  Frame();
  EXPECT_EQ(states(from), (std::vector<ThemeEvent>{{"list_name", "5", "select_off"}}));

  // A theme read again: a new document, told of the lock and the hover afresh.
  display->LoadTheme(u"dynamic/");
  RecordingTheme* fresh = h.Theme("game_practice_menu");
  ASSERT_NE(fresh, nullptr);
  theme = fresh;
  Frame();
  EXPECT_GE(theme->Count({"list_name", "4", "disable_on"}), 1);
  EXPECT_EQ(theme->Count({"list_name", "4", "disable_off"}), 0);
  EXPECT_EQ(theme->Count({"list_name", "5", "select_off"}), 0) << "a row that starts unselected is not told so";

  // With sections the row is not locked: nothing is sent for it.
  StartPractice({0.0f, 10000.0f});
  from = theme->events.size();
  OpenMenu();
  for (const ThemeEvent& e : states(from)) {
    EXPECT_NE(e.event, "disable_off");
    EXPECT_NE(e.event, "select_off");
  }
}

// A and B at the position, a second either side, also where that lies before the
// song's start or past its end (the start is shown for a point before it); the loop
// switch is the level's practice range switch.
TEST_F(PracticeMenuTest, PointsLieASecondEitherSideOfThePositionAndTheLoopSwitchIsTheLevels) {
  StartPractice({0.0f, 60000.0f});
  OpenMenu(500.0);
  Press(button::kDown, PracticeMenu::kPointA, 500.0);
  Press(button::kGreen, 1, 500.0);
  EXPECT_DOUBLE_EQ(menu->PointA(), -500.0);
  EXPECT_DOUBLE_EQ(Session().ingame.rangeStart, -500.0);
  EXPECT_EQ(theme->GetText("point_a"), u"00:00:00");
  EXPECT_EQ(theme->Count({"section", "", "change_a"}), 1);
  Press(button::kDown, 1, 187000.0);
  Press(button::kGreen, 1, 187000.0);
  EXPECT_DOUBLE_EQ(menu->PointB(), 188000.0);
  EXPECT_DOUBLE_EQ(Session().ingame.rangeEnd, 188000.0);
  EXPECT_EQ(theme->GetText("point_b"), u"03:08:00");
  EXPECT_EQ(theme->Count({"section", "", "change_b"}), 1);
  Press(button::kUp, 2);
  ASSERT_EQ(menu->cursor, PracticeMenu::kLoop);
  Press(button::kGreen);
  EXPECT_FALSE(Session().ingame.rangeFlag);
  EXPECT_EQ(theme->Count({"list_name", "5", "select_off"}), 1);
  Press(button::kGreen);
  EXPECT_TRUE(Session().ingame.rangeFlag);
}

// The level jumps back to A each time the song leaves the loop: each is one pass of
// the first player's counts. The best pass is replaced only by one with both fewer
// misses and more hits; the read-out shows best and average.
TEST_F(PracticeMenuTest, EachLoopIsAPassAndTheBestIsReplacedOnlyByABetterOne) {
  StartPractice({0.0f, 10000.0f, 20000.0f});
  OpenMenu();
  Press(button::kDown, PracticeMenu::kSections);
  Press(button::kGreen);
  Press(button::kDown);
  Press(button::kGreen);
  Press(button::kGreen);  // Part 2 alone: 9000 .. 21000
  ASSERT_EQ(TakeAction(), InGameAction::kJump);
  Press(button::kRed);
  ASSERT_EQ(TakeAction(), InGameAction::kClosePractice);
  Session().ingame.practiceMenuOpen = false;
  Session().ingame.paused = false;

  struct Pass {
    int32_t hits, misses;
  };
  for (const Pass& pass : {Pass{10, 2}, Pass{12, 2}, Pass{14, 1}}) {
    Frame(15000.0);
    EXPECT_EQ(TakeAction(), InGameAction::kNone);
    Level().players[0].score().hits = pass.hits;
    Level().players[0].score().misses = pass.misses;
    Frame(21001.0);  // past B
    ASSERT_EQ(TakeAction(), InGameAction::kJump);
    EXPECT_DOUBLE_EQ(Session().ingame.jumpPoint, 9000.0);
    Level().players[0].score() = PlayerScore();  // the seek starts the pass afresh
  }
  const PracticeMenu::Passes& p = menu->PassCounts();
  EXPECT_EQ(p.count, 3);
  EXPECT_EQ(p.bestHits, 14);
  EXPECT_EQ(p.bestMisses, 1);
  RecordingTheme* readout = T(Doc::kPractice);
  EXPECT_EQ(readout->GetText("best_hit_count"), u"14");
  EXPECT_EQ(readout->GetText("average_hit_count"), u"12");
  EXPECT_EQ(readout->GetText("average_miss_count"), u"1");

  // 10 hits, 2 misses first; 12 and 2 then does not replace it.
  menu->BuildLists();
  menu->AddPass(10, 2);
  menu->AddPass(12, 2);
  EXPECT_EQ(menu->PassCounts().bestHits, 10);
}

// A seek back builds the level's players again under the open menu: the menu stays
// with the same player's controller.
TEST_F(PracticeMenuTest, TheMenuKeepsItsPlayerWhenASeekBuildsTheLevelAgain) {
  StartPractice({0.0f, 10000.0f});
  OpenMenu();
  Level().players = std::make_unique<Player[]>(1);
  Press(button::kRed);
  EXPECT_EQ(TakeAction(), InGameAction::kClosePractice);
}

}  // namespace
