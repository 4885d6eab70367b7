// Two presses in one frame on the pause list, the practice menu and the music studio:
// each press acts, in the order pressed, and the last request raised is the one that
// stands. A page opened by the first press takes the list's place, so the second is
// not the list's any more.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "game/level/level.h"
#include "menus/screens/ingame_menus.h"
#include "menus/screens/music_studio_menu.h"
#include "menus/screens/pause_menu.h"
#include "menus/screens/paused_game_options.h"
#include "menus/screens/practice_menu.h"
#include "tests/menus/ingame_fixture.h"
#include "tests/menus/menu_harness.h"

namespace {

using menus::Menu;
using menus::MusicStudioMenu;
using menus::PauseMenu;
using menus::PracticeMenu;
using menus::Sound;
using menustest::InGameFixture;

int Heard(const std::vector<Sound>& sounds, size_t from, Sound sound) {
  return static_cast<int>(std::count(sounds.begin() + static_cast<std::ptrdiff_t>(from), sounds.end(), sound));
}

class OverTheBoardsTwoPresses : public InGameFixture {
 protected:
  // A song paused by its one player, the list's cursor on `row`.
  void PauseOn(int32_t row, bool online) {
    Session().practice = false;
    StartLevel(1, {"Alice"});
    h.actions.online = online;
    Session().net = online ? &onlineLink : nullptr;
    screens.OpenPauseMenu(&Level().players[0]);
    Session().ingame.paused = true;
    Frame();
    display->Hosted<PauseMenu>()->cursor = row;
    Frame();
  }
  // A practice song with three sections, its menu open for its player on `row`.
  void PracticeOn(int32_t row) {
    Session().practice = true;
    StartLevel(1, {"Alice"});
    InGameState& ui = Session().ingame;
    ui.sectionCount = 3;
    for (int32_t i = 0; i < 3; ++i) ui.sections[static_cast<size_t>(i)] = {"Part " + std::to_string(i + 1), i * 10000.0f, 0.0f};
    ui.rangeFlag = true;
    ui.rangeStart = 0.0;
    ui.rangeEnd = 188400.0;
    screens.BuildPracticeLists();
    screens.BindPracticeProfile(&Level().players[0]);
    ui.practiceMenuOpen = true;
    ui.paused = true;
    Frame(15000.0);
    display->Hosted<PracticeMenu>()->cursor = row;
    Frame(15000.0);
  }
  void TearDown() override {
    Session().net = nullptr;
    h.actions.online = false;
    InGameFixture::TearDown();
  }
};

TEST_F(OverTheBoardsTwoPresses, EveryPressActsInOrderAndTheLastRequestStands) {
  struct Case {
    const char* name;
    std::function<void()> start;
    uint32_t first, second;
    InGameAction action;  // what the level is asked to do (kNone: nothing)
    bool countDown;       // the offline resume's count-down runs
    int32_t cursor;       // the screen's cursor afterwards
    int confirms, backs;  // the sounds of the two presses
    std::function<bool()> also = [] { return true; };
  };
  PauseMenu* pause = display->Hosted<PauseMenu>();
  PracticeMenu* practice = display->Hosted<PracticeMenu>();
  auto* gameOptions = display->Hosted<menus::PausedGameOptions>();
  ASSERT_NE(pause, nullptr);
  ASSERT_NE(practice, nullptr);
  ASSERT_NE(gameOptions, nullptr);
  const Case cases[] = {
      {"pause: down, then confirm on Restart", [&] { PauseOn(PauseMenu::kResume, false); }, button::kDown,
       button::kGreen, InGameAction::kRestart, false, PauseMenu::kRestart, 1, 0},
      {"pause: confirm on Restart, then back resumes", [&] { PauseOn(PauseMenu::kRestart, false); },
       button::kGreen, button::kRed, InGameAction::kNone, true, PauseMenu::kRestart, 1, 1},
      {"pause: back, then confirm on Quit", [&] { PauseOn(PauseMenu::kMenu, false); }, button::kRed, button::kGreen,
       InGameAction::kQuit, false, PauseMenu::kMenu, 1, 1},
      {"pause: confirm on Resume, then down", [&] { PauseOn(PauseMenu::kResume, false); }, button::kGreen,
       button::kDown, InGameAction::kNone, true, PauseMenu::kRestart, 1, 0},
      {"pause online: confirm on Restart, then back", [&] { PauseOn(PauseMenu::kRestart, true); }, button::kGreen,
       button::kRed, InGameAction::kResume, false, PauseMenu::kRestart, 1, 1},
      {"pause: confirm on Game Options, then back is the page's", [&] { PauseOn(PauseMenu::kGameOptions, false); },
       button::kGreen, button::kRed, InGameAction::kNone, false, PauseMenu::kGameOptions, 1, 0,
       [&] { return pause->Page() == PauseMenu::kGameOptions && gameOptions->Shown(); }},
      {"pause: back, then confirm on Game Options: the count-down closes the page",
       [&] { PauseOn(PauseMenu::kGameOptions, false); }, button::kRed, button::kGreen, InGameAction::kNone, true,
       PauseMenu::kGameOptions, 1, 1, [&] { return !gameOptions->Shown(); }},
      {"practice: confirm on Play/Pause, then down", [&] { PracticeOn(PracticeMenu::kPlayPause); }, button::kGreen,
       button::kDown, InGameAction::kTogglePause, false, PracticeMenu::kBackwards, 1, 0},
      {"practice: confirm on Restart, then back closes", [&] { PracticeOn(PracticeMenu::kRestart); }, button::kGreen,
       button::kRed, InGameAction::kClosePractice, false, PracticeMenu::kRestart, 1, 1},
      {"practice: back, then confirm on Exit", [&] { PracticeOn(PracticeMenu::kExit); }, button::kRed,
       button::kGreen, InGameAction::kQuit, false, PracticeMenu::kExit, 1, 1},
      {"practice: confirm on Sections, then confirm the start section", [&] { PracticeOn(PracticeMenu::kSections); },
       button::kGreen, button::kGreen, InGameAction::kNone, false, PracticeMenu::kSections, 2, 0,
       [&] { return practice->Mode() == PracticeMode::kChooseEnd; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.start();
    const size_t heard = h.presentation.sounds.size();
    pads[0].Press(c.first);
    pads[0].Press(c.second);
    Frame(15000.0);
    Frame(15000.0);  // what the frame's last request led to settles
    const bool practising = Session().practice;
    EXPECT_EQ(TakeAction(), c.action);
    EXPECT_EQ(Session().ingame.countDownShown, c.countDown);
    EXPECT_EQ(practising ? practice->cursor : pause->cursor, c.cursor);
    EXPECT_EQ(Heard(h.presentation.sounds, heard, Sound::kConfirm), c.confirms);
    EXPECT_EQ(Heard(h.presentation.sounds, heard, Sound::kBack), c.backs);
    EXPECT_TRUE(c.also());
    Session().ingame = InGameState();
    Frame();
  }
}

// A page left in one frame gives the list back in that frame: a press in the very next
// frame is the list's, whichever page it was (the game options' page: the spectator's
// test of the pause list).
TEST_F(OverTheBoardsTwoPresses, TheFrameAfterAPageIsLeftThePressIsTheLists) {
  struct Case {
    const char* name;
    int32_t row;
    bool byLevelPad;  // the page reads the pausing player's own controller
  };
  const Case cases[] = {
      {"profile options", PauseMenu::kProfileOptions, true},
      {"song options", PauseMenu::kSongOptions, false},
      {"achievements", PauseMenu::kAchievements, false},
  };
  // The song's page writes its "song.ini" on the way out: a folder of its own.
  h.dir.MakeDir("Music/night_drive");
  h.dir.WriteBytes("Music/night_drive/song.ini", "[song]\nname = Night Drive\nartist = The Examples\n");
  ASSERT_TRUE(h.slots[0].info->ReadIni(h.dir.WPath("Music/night_drive") + u"/"));
  h.ctx.seats[0].inPlay = true;
  PauseMenu* pause = display->Hosted<PauseMenu>();
  ASSERT_NE(pause, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PauseOn(c.row, false);
    pads[0].Press(button::kGreen);
    Frame();
    ASSERT_EQ(pause->Page(), c.row);
    if (c.byLevelPad) {
      pads[0].Press(button::kRed);
    } else {
      h.Press(0, button::kRed);
    }
    Frame();
    EXPECT_EQ(pause->Page(), 0) << "the list is back in the frame the page is left";
    pads[0].Press(button::kDown);
    Frame();
    EXPECT_EQ(pause->cursor, c.row + 1);
    Session().ingame = InGameState();
    Frame();
  }
}

// The studio with nothing loaded, on its controls.
class StudioTwoPresses : public ::testing::Test {
 protected:
  void SetUp() override {
    h.Init();
    h.Join(0);
    h.Frame();
    h.manager->SwitchTo(Menu::kExtras);
    h.Frame();
    h.manager->SwitchTo(Menu::kMusicStudio);
    h.Frame();
  }
  MusicStudioMenu& studio() { return *h.Screen<MusicStudioMenu>(Menu::kMusicStudio); }
  menustest::MenuHarness h{1};
};

TEST_F(StudioTwoPresses, EveryPressActsInOrderAndTheLastRequestStands) {
  struct Case {
    const char* name;
    int32_t control;  // the control row under the cursor
    uint32_t first, second;
    Menu screen;      // the screen afterwards
    int32_t column, cursor;
    bool loop;
  };
  const Case cases[] = {
      {"back leaves, then right still moves the cursor", MusicStudioMenu::kPlayPause, button::kRed,
       button::kRight, Menu::kExtras, MusicStudioMenu::kControlsColumn, MusicStudioMenu::kBackTen, true},
      {"back leaves, then confirm still switches the loop", MusicStudioMenu::kLoop, button::kRed,
       button::kGreen, Menu::kExtras, MusicStudioMenu::kControlsColumn, MusicStudioMenu::kLoop, false},
      {"confirm on the song list, then back at its top returns to the controls", MusicStudioMenu::kSongList,
       button::kGreen, button::kRed, Menu::kMusicStudio, MusicStudioMenu::kControlsColumn,
       MusicStudioMenu::kSongList, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (h.manager->current != Menu::kMusicStudio) {
      h.manager->SwitchTo(Menu::kMusicStudio);
      h.Frame();
    }
    studio().loop = true;
    studio().column = MusicStudioMenu::kControlsColumn;
    studio().controlCursor = c.control;
    h.PressTogether(0, {c.first, c.second});
    h.Frame();
    h.Frame();
    EXPECT_EQ(h.manager->current, c.screen);
    EXPECT_EQ(studio().column, c.column);
    EXPECT_EQ(studio().controlCursor, c.cursor);
    EXPECT_EQ(studio().loop, c.loop);
  }
}

}  // namespace
