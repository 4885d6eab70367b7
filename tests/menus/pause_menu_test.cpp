// The pause list over the boards with the level's in-game rules it feeds: the rows'
// actions, the resume count-down, back as resume, the read-only profile rule, the
// pages it hands the player to, and whose controller drives it.
#include <gtest/gtest.h>

#include "core/lang_ids.h"
#include "game/level/level.h"
#include "menus/screens/ingame_menus.h"
#include "menus/screens/pause_menu.h"
#include "menus/screens/paused_game_options.h"
#include "platform/clock.h"
#include "tests/menus/ingame_fixture.h"

namespace {

using menus::PauseMenu;
using menustest::InGameFixture;
using menustest::RecordingTheme;
using menustest::ThemeEvent;

// A page the pause list opens: records its opening and reports done when told.
class FakePage : public menus::Screen, public menus::PausePage {
 public:
  FakePage(menus::ScreenHost& host, int32_t row) : Screen(host), row_(row) {}
  void Update() override {}
  int32_t PauseRow() const override { return row_; }
  void OpenFromPause(const Player* player, int32_t controller) override {
    opened.push_back(player);
    this->controller = controller;
    done = false;
  }
  bool PauseDone() override { return done; }
  std::vector<const Player*> opened;
  int32_t controller = -2;
  bool done = false;

 private:
  int32_t row_;
};

template <int Row>
class PageAt : public FakePage {
 public:
  explicit PageAt(menus::ScreenHost& host) : FakePage(host, Row) {}
};

class PauseMenuTest : public InGameFixture {
 protected:
  void SetUp() override {
    h.registry.AddInGame("Game Options Page", menus::MakeScreen<PageAt<PauseMenu::kGameOptions>>());
    h.registry.AddInGame("Profile Options Page", menus::MakeScreen<PageAt<PauseMenu::kProfileOptions>>());
    h.registry.AddInGame("Song Options Page", menus::MakeScreen<PageAt<PauseMenu::kSongOptions>>());
    h.registry.AddInGame("Achievements Page", menus::MakeScreen<PageAt<PauseMenu::kAchievements>>());
    InGameFixture::SetUp();
    pause = display->Hosted<PauseMenu>();
    ASSERT_NE(pause, nullptr);
    theme = h.Theme("game_pause");
    ASSERT_NE(theme, nullptr);
  }
  // What the level does when player `i` asks for the menu mid-song.
  void PauseBy(int32_t i) {
    screens.OpenPauseMenu(&Level().players[static_cast<size_t>(i)]);
    Session().ingame.paused = true;
    Frame();
  }
  void Press(int32_t pad, uint32_t id, int times = 1) {
    for (int n = 0; n < times; ++n) {
      pads[static_cast<size_t>(pad)].Press(id);
      Frame();
    }
  }
  FakePage* PageFor(int32_t row) {
    for (FakePage* page : display->AllHosted<FakePage>())
      if (page->PauseRow() == row) return page;
    return nullptr;
  }
  int Drawn() {
    const int before = theme->renders;
    display->Render();
    return theme->renders - before;
  }

  PauseMenu* pause = nullptr;
  RecordingTheme* theme = nullptr;
};

TEST_F(PauseMenuTest, ThePauseShowsTheRowsAndThePlayerAndResumesAfterACountDown) {
  StartLevel(2, {"Alice", "Bob"});
  PauseBy(1);
  EXPECT_EQ(Drawn(), 1);
  EXPECT_EQ(theme->GetText("active_player"), u"Bob");
  EXPECT_EQ(theme->Row("list_name", 0), Lang(LANG("LANG_PAUSE_RESUME")));
  EXPECT_EQ(theme->Row("list_name", 7), Lang(LANG("LANG_PAUSE_EXIT")));
  EXPECT_EQ(theme->Row("list_description", 2), Lang(LANG("LANG_PAUSE_MENU_DESC")));
  EXPECT_EQ(theme->Selected("list_name"), 0);

  Press(1, button::kGreen);
  const InGameState& ui = Session().ingame;
  ASSERT_TRUE(ui.countDownShown);
  EXPECT_EQ(h.presentation.sounds.back(), menus::Sound::kConfirm);
  EXPECT_EQ(Drawn(), 0) << "the list leaves the screen to the count-down";
  Advance(1);
  Frame();
  EXPECT_EQ(T(Doc::kOsd)->GetText("countdown_timer"), u"3");
  Advance(1499);
  Frame();
  EXPECT_EQ(T(Doc::kOsd)->GetText("countdown_timer"), u"2");
  EXPECT_EQ(TakeAction(), InGameAction::kNone);
  Advance(1500);
  Frame();
  EXPECT_EQ(TakeAction(), InGameAction::kResume);
}

// Each row's confirm, and back, give the level their request; the count-down rows
// give none until it is over. Start confirms and the select button backs out, as on
// every list.
TEST_F(PauseMenuTest, EachRowAndBackGiveTheLevelTheirRequest) {
  struct Case {
    const char* name;
    int downs;
    uint32_t button;
    bool online;
    InGameAction action;      // raised at once
    bool countDown;           // the resume count-down started
    menus::Sound sound;
  };
  const Case cases[] = {
      {"resume", 0, button::kGreen, false, InGameAction::kNone, true, menus::Sound::kConfirm},
      {"resume by start", 0, button::kStart, false, InGameAction::kNone, true, menus::Sound::kConfirm},
      {"restart", 1, button::kGreen, false, InGameAction::kRestart, false, menus::Sound::kConfirm},
      {"quit to the menus", 2, button::kGreen, false, InGameAction::kQuit, false, menus::Sound::kConfirm},
      {"leave the program", 7, button::kGreen, false, InGameAction::kExit, false, menus::Sound::kConfirm},
      {"back resumes", 3, button::kRed, false, InGameAction::kNone, true, menus::Sound::kBack},
      {"select backs out", 5, button::kBack, false, InGameAction::kNone, true, menus::Sound::kBack},
      {"online resume goes on at once", 0, button::kGreen, true, InGameAction::kResume, false,
       menus::Sound::kConfirm},
      {"online back too", 0, button::kRed, true, InGameAction::kResume, false, menus::Sound::kBack},
      {"online restart", 1, button::kGreen, true, InGameAction::kRestart, false, menus::Sound::kConfirm},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartLevel(1, {"Alice"});
    h.actions.online = c.online;
    Session().net = c.online ? &onlineLink : nullptr;
    PauseBy(0);
    Press(0, button::kDown, c.downs);
    EXPECT_EQ(pause->cursor, std::min(c.downs, 7));
    Press(0, c.button);
    EXPECT_EQ(TakeAction(), c.action);
    EXPECT_EQ(Session().ingame.countDownShown, c.countDown);
    EXPECT_EQ(h.presentation.sounds.back(), c.sound);
    Session().ingame = InGameState();
    Session().net = nullptr;
    h.actions.online = false;
  }
}

TEST_F(PauseMenuTest, OnlyThePausingPlayersControllerMovesTheListAndItOpensOnResumeEachTime) {
  StartLevel(2, {"Alice", "Bob"});
  PauseBy(0);
  Press(1, button::kDown, 2);
  Press(1, button::kGreen);
  EXPECT_EQ(pause->cursor, 0);
  EXPECT_EQ(TakeAction(), InGameAction::kNone);
  EXPECT_FALSE(Session().ingame.countDownShown);
  Press(0, button::kDown, 9);
  EXPECT_EQ(pause->cursor, 7) << "the cursor stops at the last row";
  Press(0, button::kUp, 9);
  EXPECT_EQ(pause->cursor, 0);
  Press(0, button::kDown, 3);
  Frame();  // the list shows the cursor's row at its next update
  EXPECT_TRUE(theme->Count({"list_name", "3", "hover_on"}) >= 1);
  // A pause pressed during the count-down opens the list again, at Resume.
  Press(0, button::kRed);
  ASSERT_TRUE(Session().ingame.countDownShown);
  screens.OpenPauseForPlayer(&Level().players[1]);
  Frame();
  EXPECT_FALSE(Session().ingame.countDownShown);
  EXPECT_EQ(pause->cursor, 0);
  EXPECT_EQ(pause->ActivePlayer(), &Level().players[1]);
  EXPECT_EQ(Drawn(), 1);
}

// The options and achievements rows hand the player to their page and the list comes
// back when the page is done; a read-only profile's options row opens nothing.
TEST_F(PauseMenuTest, PagesOpenForThePausingPlayerAndAReadOnlyProfileIsNotOffered) {
  StartLevel(1, {"Alice"});
  for (int32_t row : {PauseMenu::kGameOptions, PauseMenu::kProfileOptions, PauseMenu::kSongOptions,
                      PauseMenu::kAchievements}) {
    SCOPED_TRACE(row);
    PauseBy(0);
    Press(0, button::kDown, row);
    Press(0, button::kGreen);
    FakePage* page = PageFor(row);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->opened.size(), 1u);
    EXPECT_EQ(page->opened[0], &Level().players[0]);
    EXPECT_EQ(pause->Page(), row);
    EXPECT_EQ(Drawn(), 0) << "the page draws in place of the list";
    Press(0, button::kRed);
    EXPECT_FALSE(Session().ingame.countDownShown) << "the list does not read presses while a page shows";
    page->done = true;
    Frame();
    EXPECT_EQ(pause->Page(), 0);
    EXPECT_EQ(Drawn(), 1);
    page->opened.clear();
  }

  profileStore[0].READONLY = true;
  PauseBy(0);
  Press(0, button::kDown, PauseMenu::kProfileOptions);
  Press(0, button::kGreen);
  EXPECT_TRUE(PageFor(PauseMenu::kProfileOptions)->opened.empty());
  EXPECT_EQ(pause->Page(), 0);
  EXPECT_EQ(h.presentation.sounds.back(), menus::Sound::kConfirm);
  Press(0, button::kDown);
  Press(0, button::kGreen);
  EXPECT_EQ(PageFor(PauseMenu::kSongOptions)->opened.size(), 1u) << "the other rows still work";
}

// Held by the level with no player's request behind it, the list is open for nobody.
// While a player of the level plays here it takes no presses at all, and waits until a
// player's pause opens it for that player. A spectator's pause (every player of the
// level plays on another machine) has nobody here who could open it: there any joined
// controller runs the list, so nobody is left on a held song.
TEST_F(PauseMenuTest, APauseForNobodyWaitsForAPlayerUnlessNoPlayerPlaysHere) {
  for (const bool spectator : {false, true}) {
    SCOPED_TRACE(spectator ? "a spectator's pause" : "a player plays here");
    StartLevel(1, {"Alice"});
    Level().players[0].remote = spectator;
    Level().allRemote = spectator;
    Session().ingame.paused = true;
    Frame();
    EXPECT_TRUE(pause->IsOpen());
    EXPECT_EQ(pause->ActivePlayer(), nullptr);
    EXPECT_EQ(Drawn(), 1);
    h.ctx.seats[0].inPlay = true;
    h.Press(0, button::kDown);
    Frame();
    h.Press(0, button::kGreen);
    Frame();
    if (spectator) {
      EXPECT_EQ(TakeAction(), InGameAction::kRestart);
    } else {
      EXPECT_EQ(pause->cursor, 0);
      EXPECT_EQ(TakeAction(), InGameAction::kNone);
      EXPECT_FALSE(Session().ingame.countDownShown);
      Press(0, button::kDown);
      EXPECT_EQ(pause->cursor, 0) << "nor the player's own controller before the player's pause";
      // The player's pause button, as the level passes it on while the song is held.
      screens.OpenPauseForPlayer(&Level().players[0]);
      Frame();
      Press(0, button::kDown);
      Press(0, button::kGreen);
      EXPECT_EQ(TakeAction(), InGameAction::kRestart);
    }
    h.ctx.seats[0].inPlay = false;
    Level().allRemote = false;
    Session().ingame = InGameState();
    Frame();
  }
}

// The level held the song again under an open page (a seek that kept the pause): through
// its rebuild entry the list is bound to nobody and the page is built again for nobody,
// steered still by the controller that opened it. Back on the list, nobody's list takes
// no presses until the player's pause opens it again.
TEST_F(PauseMenuTest, TheLevelsRebuildBindsTheListAndItsPageAgain) {
  StartLevel(2, {"Alice", "Bob"});
  PauseBy(1);
  Press(1, button::kDown, PauseMenu::kSongOptions);
  Press(1, button::kGreen);
  FakePage* page = PageFor(PauseMenu::kSongOptions);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->opened.size(), 1u);
  screens.RebuildOptions(nullptr);
  EXPECT_EQ(pause->ActivePlayer(), nullptr);
  ASSERT_EQ(page->opened.size(), 2u) << "the page on screen is built again";
  EXPECT_EQ(page->opened[1], nullptr);
  EXPECT_EQ(page->controller, -1);
  EXPECT_EQ(pause->Page(), PauseMenu::kSongOptions) << "the page stays up";
  page->done = true;
  Frame();
  h.ctx.seats[0].inPlay = true;
  h.Press(0, button::kDown);
  Frame();
  Press(1, button::kDown);
  EXPECT_EQ(pause->cursor, PauseMenu::kSongOptions) << "nobody's list takes no presses";
  screens.OpenPauseForPlayer(&Level().players[1]);
  Frame();
  Press(1, button::kDown);
  EXPECT_EQ(pause->cursor, 1) << "opened again for Bob, at Resume, his controller moves it";
  h.ctx.seats[0].inPlay = false;

  // With no page up only the binding changes.
  PauseBy(0);
  screens.RebuildOptions(&Level().players[1]);
  EXPECT_EQ(pause->ActivePlayer(), &Level().players[1]);
  EXPECT_EQ(page->opened.size(), 2u);
}

// The hover follows the cursor only when it moved: opening the list again on the row
// it shows, a page going back to the list and a frame without a move send nothing; a
// move sends the old row's hover_off and the new row's hover_on, on both columns.
TEST_F(PauseMenuTest, TheHoverIsSentOnlyWhenTheCursorMoved) {
  StartLevel(1, {"Alice"});
  PauseBy(0);
  Frame();
  const size_t before = theme->events.size();
  auto hoversSince = [&](size_t from) {
    std::vector<ThemeEvent> hovers;
    for (size_t i = from; i < theme->events.size(); ++i)
      if (theme->events[i].event == "hover_on" || theme->events[i].event == "hover_off") hovers.push_back(theme->events[i]);
    return hovers;
  };
  Press(0, button::kRed);  // resume: the count-down, then the song again
  Session().ingame = InGameState();
  Frame();
  PauseBy(0);
  Frame();
  EXPECT_TRUE(hoversSince(before).empty()) << "opened again on the row it shows";
  Press(0, button::kDown, PauseMenu::kAchievements);
  Press(0, button::kGreen);
  ASSERT_EQ(pause->Page(), PauseMenu::kAchievements);
  PageFor(PauseMenu::kAchievements)->done = true;
  Frame();
  Frame();
  const std::vector<ThemeEvent> moved = hoversSince(before);
  ASSERT_GE(moved.size(), 4u);
  EXPECT_EQ(std::vector<ThemeEvent>(moved.begin(), moved.begin() + 4),
            (std::vector<ThemeEvent>{{"list_name", "0", "hover_off"}, {"list_name", "1", "hover_on"},
                                     {"list_description", "0", "hover_off"}, {"list_description", "1", "hover_on"}}));
  EXPECT_EQ(moved.size(), 4u * PauseMenu::kAchievements) << "one pair per column for each row moved";
  EXPECT_EQ(moved.back(), (ThemeEvent{"list_description", std::to_string(PauseMenu::kAchievements), "hover_on"}));
}

TEST_F(PauseMenuTest, NothingIsDrawnOrReadWhileTheSongRunsOrInPractice) {
  StartLevel(1, {"Alice"});
  EXPECT_EQ(Drawn(), 0);
  Press(0, button::kGreen);
  EXPECT_FALSE(Session().ingame.countDownShown);
  Session().practice = true;
  PauseBy(0);
  EXPECT_EQ(Drawn(), 0);
  Press(0, button::kGreen);
  EXPECT_FALSE(Session().ingame.countDownShown);
}

}  // namespace

namespace {

// With no page registered in its place, the game options row opens the game's own
// options page over the boards, which shows only while it is open.
class PausedOptionsTest : public menustest::InGameFixture {};

TEST_F(PausedOptionsTest, TheGameOptionsRowOpensTheOptionsPageAndItsBackReturnsToTheList) {
  PauseMenu* pause = display->Hosted<PauseMenu>();
  auto* options = display->Hosted<menus::PausedGameOptions>();
  ASSERT_NE(pause, nullptr);
  ASSERT_NE(options, nullptr);
  RecordingTheme* page = h.Theme("game_options_game");
  ASSERT_NE(page, nullptr);
  StartLevel(1, {"Alice"});
  auto drawn = [&] {
    const int before = page->renders;
    display->Render();
    return page->renders - before;
  };
  EXPECT_EQ(drawn(), 0) << "nothing of the page while the song runs";

  screens.OpenPauseMenu(&Level().players[0]);
  Session().ingame.paused = true;
  Frame();
  for (int i = 0; i < PauseMenu::kGameOptions; ++i) {
    pads[0].Press(button::kDown);
    Frame();
  }
  pads[0].Press(button::kGreen);
  Frame();
  EXPECT_TRUE(options->Shown());
  EXPECT_EQ(pause->Page(), PauseMenu::kGameOptions);
  EXPECT_EQ(page->lists["list_name"].count, menus::GameOptionsMenu::kRows);
  EXPECT_EQ(page->GetText("active_player"), u"Alice") << "the page names the player it was opened for";
  EXPECT_EQ(drawn(), 1);

  options->changeRequested = true;  // what its Back does, after saving the settings
  Frame();
  EXPECT_FALSE(options->Shown());
  EXPECT_EQ(pause->Page(), 0);
  EXPECT_EQ(drawn(), 0);
}

// A spectator's pause (every player remote) is bound to nobody: the joined controller
// whose press chose Game Options steers the page, changes a value there and leaves it,
// and the list is its own again.
TEST_F(PausedOptionsTest, ASpectatorsControllerChangesTheGameOptionsAndLeavesThem) {
  PauseMenu* pause = display->Hosted<PauseMenu>();
  auto* options = display->Hosted<menus::PausedGameOptions>();
  ASSERT_NE(pause, nullptr);
  ASSERT_NE(options, nullptr);
  Settings& settings = h.ctx.settings().Record();
  const bool fpsBefore = settings.DRAWFPS;
  StartLevel(1, {"Alice"});
  Level().players[0].remote = true;  // Alice plays on another machine
  Level().allRemote = true;
  h.ctx.seats[1].inPlay = true;  // the spectator, joined in the menus
  // What the level does for a spectator's pause request.
  screens.RebuildOptions(nullptr);
  Session().ingame.paused = true;
  Frame();
  ASSERT_EQ(pause->ActivePlayer(), nullptr);
  auto press = [&](uint32_t id, int times = 1) {
    for (int n = 0; n < times; ++n) {
      h.Press(1, id);
      Frame();
    }
  };
  press(button::kDown, PauseMenu::kGameOptions);
  press(button::kGreen);
  ASSERT_TRUE(options->Shown());
  ASSERT_EQ(pause->Page(), PauseMenu::kGameOptions);

  const int saves = h.settings.saves;
  press(button::kDown, menus::GameOptionsMenu::kFps);
  EXPECT_EQ(options->settings.cursor, menus::GameOptionsMenu::kFps);
  press(button::kGreen);
  press(button::kDown);
  press(button::kGreen);
  EXPECT_NE(settings.DRAWFPS, fpsBefore) << "the frame-rate switch changed";
  press(button::kRed);
  EXPECT_EQ(h.settings.saves, saves + 1) << "leaving the page saves the settings";
  EXPECT_FALSE(options->Shown());
  EXPECT_EQ(pause->Page(), 0) << "the list is back in the frame the page is left";
  press(button::kDown);
  EXPECT_EQ(pause->cursor, PauseMenu::kGameOptions + 1) << "the list answers the spectator's very next press";
  settings.DRAWFPS = fpsBefore;
  Level().allRemote = false;
}

}  // namespace
