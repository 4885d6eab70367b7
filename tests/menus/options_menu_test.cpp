// The options screen and its three settings screens (display, audio, on-screen
// display) as a player drives them: the rows that open the sub-screens, the apply
// step after Back (the rescan held off the main thread with the input held, the theme
// reload), the restart question, the values written through the real config writer
// and read back, and hand-edited values the rows cannot show kept as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core/lang_ids.h"
#include "core/settings.h"
#include "menus/menu_manager.h"
#include "menus/screens/audio_menu.h"
#include "menus/screens/display_menu.h"
#include "menus/screens/drop_down_menu.h"
#include "menus/screens/main_menu.h"
#include "menus/screens/options_menu.h"
#include "menus/screens/osd_menu.h"
#include "platform/file.h"
#include "tests/menus/options_fixture.h"

namespace menustest {
namespace {

using menus::AudioMenu;
using menus::DisplayMenu;
using menus::Menu;
using menus::OptionsMenu;
using menus::OsdMenu;

struct OptionsScreens : OptionsFixture {
  OptionsScreens() { OpenOptions(); }
  void Down(int n) {
    for (int i = 0; i < n; ++i) Press(kDown);
  }
};

TEST_F(OptionsScreens, TheFirstFourRowsOpenTheSettingsScreensAndBackReturnsToOptions) {
  const struct {
    int32_t row;
    Menu screen;
  } cases[] = {{OptionsMenu::kDisplay, Menu::kDisplay},
               {OptionsMenu::kAudio, Menu::kAudio},
               {OptionsMenu::kCalibration, Menu::kCalibration},
               {OptionsMenu::kOsd, Menu::kOsd}};
  for (const auto& c : cases) {
    Options().settings.cursor = c.row;
    Press(kConfirm);
    EXPECT_EQ(h.manager->current, c.screen) << c.row;
    Press(kBack);
    EXPECT_EQ(h.manager->current, Menu::kOptions) << c.row;
  }
  // Of the four, only the display screen saves as it is left; the options save when
  // they are left themselves.
  EXPECT_EQ(h.settings.saves, 1);
}

TEST_F(OptionsScreens, BackWithoutChangesSavesShowsTheApplyBoxAndReturnsToTheMainMenu) {
  Press(kBack);
  EXPECT_EQ(h.settings.saves, 1);
  EXPECT_EQ(Options().mode, OptionsMenu::kApply);
  ASSERT_EQ(Options().MessageRows().size(), 5u);
  EXPECT_EQ(Options().MessageRows()[1], h.ctx.settings().Text(LANG("LANG_OPTIONS_BOX_APPLY_1")));
  h.Frame();  // the apply request; nothing to scan, nothing to reload
  EXPECT_TRUE(h.actions.scans.empty());
  EXPECT_EQ(h.manager->current, Menu::kOptions) << "the main menu comes a frame later";
  EXPECT_EQ(Options().mode, OptionsMenu::kList);
  EXPECT_TRUE(Options().MessageRows().empty()) << "the apply box is drawn in the frame of the Back alone";
  h.Frame();
  EXPECT_EQ(h.manager->current, Menu::kMain);
  EXPECT_FALSE(h.manager->restartRequested);
}

// The frame after the apply runs the options screen once more with the main menu
// asked for: its presses act as on any frame, and the request standing after them is
// the one taken.
TEST_F(OptionsScreens, TheFrameAfterTheApplyTakesItsPressesAndTheLastRequestStands) {
  const struct {
    const char* name;
    uint32_t press;
    Menu screen;
    int32_t cursor;
  } cases[] = {{"a move", kDown, Menu::kMain, 1}, {"Confirm on the display row", kConfirm, Menu::kDisplay, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    h.manager->SwitchTo(Menu::kOptions);
    Options().settings.cursor = 0;
    Press(kBack);
    h.Frame();
    ASSERT_EQ(h.manager->current, Menu::kOptions);
    Press(c.press);
    EXPECT_EQ(h.manager->current, c.screen);
    EXPECT_EQ(Options().settings.cursor, c.cursor);
  }
}

TEST_F(OptionsScreens, ANewMusicFolderIsScannedWhileTheApplyBoxHoldsTheInput) {
  h.dir.MakeDir("Other");
  S().MUSICPATH = h.dir.WPath("Other") + u"/";
  Press(kBack);
  h.actions.scanFinished = false;
  h.Frame();
  ASSERT_EQ(h.actions.scans.size(), 1u);
  EXPECT_EQ(h.actions.scans[0], S().MUSICPATH);
  EXPECT_TRUE(h.manager->Applying());
  // Presses while the scan runs reach no screen.
  for (int i = 0; i < 3; ++i) Press(kDown);
  EXPECT_EQ(h.manager->current, Menu::kOptions);
  EXPECT_EQ(Options().settings.cursor, 0);
  EXPECT_FALSE(Options().MessageRows().empty());  // the apply box stays up
  h.actions.scanFinished = true;
  h.Frame();
  EXPECT_FALSE(h.manager->Applying());
  EXPECT_TRUE(Options().MessageRows().empty()) << "the frame that ends the step draws no box";
  EXPECT_EQ(h.manager->MusicFolder(), S().MUSICPATH);
  EXPECT_EQ(h.manager->current, Menu::kOptions) << "the frame that ends the step is its own";
  h.Frame();
  EXPECT_EQ(h.manager->current, Menu::kMain);
  EXPECT_EQ(h.actions.scans.size(), 1u);
}

// A jukebox stream that remembers its folder and whether it plays.
class FolderMusic : public menus::MenuMusic {
 public:
  FolderMusic(std::vector<std::u16string>& played, const std::u16string& folder, bool& playing)
      : playing_(playing) {
    played.push_back(folder);
  }
  bool IsFinished() override { return false; }
  void Start() override { playing_ = true; }
  void Stop() override { playing_ = false; }
  void Pause() override { playing_ = false; }
  bool Resume() override { return playing_ = true; }
  void FadeIn() override {}
  void FadeOut(uint32_t) override {}
  void Update() override {}

 private:
  bool& playing_;
};

// After a new music folder is applied, the jukebox's "previous" walks only songs of
// the new folder; one that holds no song leaves nothing of the old folder playing.
TEST_F(OptionsScreens, ANewMusicFolderEmptiesTheJukeboxHistory) {
  S().mixer.MENUMUSIC = 1;
  SongList old, fresh, none;
  for (const char16_t* f : {u"old/A/", u"old/B/", u"old/C/"}) old.Append()->folder = f;
  for (const char16_t* f : {u"new/X/", u"new/Y/"}) fresh.Append()->folder = f;
  uint32_t next = 0;
  h.presentation.random = [&] { return next++; };
  std::vector<std::u16string> played;
  bool playing = false;
  h.actions.loadMusic = [&](const std::u16string& folder) -> std::unique_ptr<menus::MenuMusic> {
    return std::make_unique<FolderMusic>(played, folder, playing);
  };
  SongList* before = h.actions.library;
  const struct {
    const char* folder;
    SongList* library;
  } cases[] = {{"Other", &fresh}, {"Empty", &none}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    h.actions.library = &old;
    h.manager->ClearJukebox();
    next = 0;
    h.manager->JukeboxNext();
    h.manager->JukeboxNext();
    h.manager->JukeboxNext();
    ASSERT_EQ(played.back(), u"old/C/");
    ASSERT_TRUE(playing);
    played.clear();

    h.manager->SwitchTo(Menu::kOptions);
    h.dir.MakeDir(c.folder);
    S().MUSICPATH = h.dir.WPath(c.folder) + u"/";
    Press(kBack);
    h.actions.scanFinished = false;
    h.Frame();
    ASSERT_TRUE(h.manager->Applying());
    h.actions.library = c.library;  // what the scan found
    h.actions.scanFinished = true;
    h.Frame();
    ASSERT_FALSE(h.manager->Applying());
    h.Frame();
    ASSERT_EQ(h.manager->current, Menu::kMain);
    for (int i = 0; i < 4; ++i) h.manager->JukeboxPrevious();
    if (c.library == &fresh) {
      h.manager->JukeboxNext();
      h.manager->JukeboxPrevious();
      // The first song of the new folder, the next one, and back to the first.
      EXPECT_EQ(played, (std::vector<std::u16string>{u"new/Y/", u"new/X/", u"new/Y/"}));
    } else {
      EXPECT_TRUE(played.empty());
      EXPECT_FALSE(playing) << "the old folder's song plays on";
      EXPECT_EQ(h.manager->JukeboxLine(), "");
    }
  }
  h.actions.library = before;
}

TEST_F(OptionsScreens, TheSameFolderInOtherLettersIsAnotherFolder) {
  std::u16string upper = h.music;
  for (char16_t& c : upper)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  S().MUSICPATH = upper;
  Press(kBack);
  h.Frame();
  EXPECT_EQ(h.actions.scans.size(), 1u);
}

TEST_F(OptionsScreens, ChangingTheLanguageAsksToRestart) {
  Options().settings.cursor = OptionsMenu::kLanguage;
  Press(kConfirm);
  Press(kDown);  // English -> French
  EXPECT_EQ(S().language.index, 1);
  Press(kConfirm);
  Press(kBack);
  EXPECT_EQ(Options().mode, OptionsMenu::kRestartQuestion);
  EXPECT_EQ(h.settings.saves, 1);
  ASSERT_EQ(Options().MessageRows().size(), 5u);
  EXPECT_EQ(Options().MessageRows()[0], h.ctx.settings().Text(LANG("LANG_OPTIONS_BOX_RESTART_1")));
  Press(kDown);  // the question takes no moves
  EXPECT_EQ(Options().mode, OptionsMenu::kRestartQuestion);
  Press(kConfirm);
  EXPECT_TRUE(h.manager->restartRequested);
  EXPECT_TRUE(h.manager->exitRequest.load());
  EXPECT_EQ(h.manager->exitCode.load(), 0);
}

TEST_F(OptionsScreens, BackOnTheRestartQuestionAppliesWithAThemeReload) {
  S().language.index = 2;
  Press(kBack);
  ASSERT_EQ(Options().mode, OptionsMenu::kRestartQuestion);
  const size_t loadsBefore = h.presentation.themes["menu_main"].size();
  Press(kBack);
  EXPECT_EQ(Options().mode, OptionsMenu::kApply);
  h.Frames(2);
  EXPECT_EQ(h.manager->current, Menu::kMain);
  EXPECT_FALSE(h.manager->restartRequested);
  EXPECT_GT(h.presentation.themes["menu_main"].size(), loadsBefore);
}

// Start opens the player's box over either question as it does over the lists: the
// box is drawn over the question, which waits beneath it and is answered once the box
// is closed again.
TEST_F(OptionsScreens, StartOpensThePlayersBoxOverTheRestartQuestionAndTheVideoModePrompt) {
  // A player who joined, so the box holder has a box for the controller.
  h.ctx.seats[0].inPlay = false;
  h.Join(0);
  h.Frame();
  ASSERT_TRUE(h.ctx.seats[0].inPlay);
  menus::DropDownBox* box = h.manager->FindOverlay<menus::DropDownHolderMenu>()->BoxOf(0);
  ASSERT_NE(box, nullptr);
  auto* boxTheme = dynamic_cast<RecordingTheme*>(box->theme());
  ASSERT_NE(boxTheme, nullptr);
  DisplayMenu& display = *h.Screen<DisplayMenu>(Menu::kDisplay);

  struct Case {
    const char* name;
    std::function<void()> ask;      // brings the question up
    std::function<bool()> asking;   // the question is up
    std::function<void()> answered;  // checks what Confirm did
  };
  const Case cases[] = {
      {"video mode prompt",
       [&] {
         h.manager->SwitchTo(Menu::kDisplay);
         Press(kConfirm);  // into edit mode and out again counts as a change
         Press(kConfirm);
         Press(kBack);
       },
       [&] { return h.manager->current == Menu::kDisplay && display.mode == DisplayMenu::kPrompt; },
       [&] {
         EXPECT_EQ(h.actions.resolutionRequests, 1);
         EXPECT_EQ(h.manager->current, Menu::kOptions);
       }},
      {"restart question",
       [&] {
         h.manager->SwitchTo(Menu::kOptions);
         S().language.index = 2;
         Press(kBack);
       },
       [&] { return h.manager->current == Menu::kOptions && Options().mode == OptionsMenu::kRestartQuestion; },
       [&] { EXPECT_TRUE(h.manager->restartRequested); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.ask();
    ASSERT_TRUE(c.asking());
    Press(button::kStart);
    EXPECT_TRUE(h.ctx.seats[0].boxOpen);
    h.Frame();  // the box opens at its next turn
    EXPECT_NE(box->state, menus::DropDownBox::State::kNotOpened);
    const int renders = boxTheme->renders;
    h.manager->Render(1280, 720);
    EXPECT_EQ(boxTheme->renders, renders + 1) << "the box is drawn";
    EXPECT_TRUE(c.asking()) << "the question waits beneath the box";
    EXPECT_FALSE(h.manager->Current()->MessageRows().empty());
    Press(button::kStart);  // the box's own Start closes it
    EXPECT_FALSE(h.ctx.seats[0].boxOpen);
    ASSERT_TRUE(c.asking());
    Press(kConfirm);
    c.answered();
  }
}

// Opened from the main menu, the options read their folders again: a theme folder
// made since shows as a choice. The cursor stays where it was, and the rebuilt rows
// light nothing until it moves.
TEST_F(OptionsScreens, OpenedFromTheMainMenuTheRowsOfferWhatTheFoldersHoldNow) {
  Down(2);
  h.Frame();  // row 2 lit
  h.manager->SwitchTo(Menu::kMain);
  h.Frame();
  const theme::MenuSetting& themes = Options().settings.settings[OptionsMenu::kTheme];
  const int32_t before = themes.choiceCount;
  h.dir.MakeDir("themes/Fresh");
  h.Screen<menus::MainMenu>(Menu::kMain)->selectedRow = 4;  // the options
  Press(kConfirm);
  ASSERT_EQ(h.manager->current, Menu::kOptions);
  ASSERT_EQ(themes.choiceCount, before + 1);
  bool offered = false;
  for (int32_t i = 0; i < themes.choiceCount; ++i) offered = offered || themes.choices[i].label == u"Fresh";
  EXPECT_TRUE(offered);
  EXPECT_EQ(Options().settings.cursor, 2);
  const RecordingTheme* theme = h.Theme("menu_options");
  for (const char* list : {"list_name", "list_value", "list_description"})
    EXPECT_EQ(theme->LastRowEvent(list, 2, {"hover_on", "hover_off"}), "") << list;
  Press(kDown);
  h.Frame();  // the rows follow the cursor as the next frame begins
  for (const char* list : {"list_name", "list_value", "list_description"})
    EXPECT_EQ(theme->LastRowEvent(list, 3, {"hover_on", "hover_off"}), "hover_on") << list;

  // Back from a screen the options opened builds nothing again.
  h.dir.MakeDir("themes/Later");
  Options().settings.cursor = OptionsMenu::kDisplay;
  Press(kConfirm);
  Press(kBack);
  ASSERT_EQ(h.manager->current, Menu::kOptions);
  EXPECT_EQ(themes.choiceCount, before + 1);
}

// A theme read again binds new lists, which show nothing yet: the cursor's row is lit
// in the new document at once, where the cursor was.
TEST_F(OptionsScreens, AThemeReadAgainLightsTheCursorsRowInItsNewLists) {
  Down(3);
  h.Frame();  // row 3 lit in the old document
  const size_t loads = h.presentation.themes["menu_options"].size();
  h.manager->LoadMenuThemes(u"themes/default/");
  ASSERT_EQ(h.presentation.themes["menu_options"].size(), loads + 1);
  const RecordingTheme* theme = h.Theme("menu_options");
  EXPECT_EQ(Options().settings.cursor, 3);
  for (const char* list : {"list_name", "list_value", "list_description"})
    EXPECT_EQ(theme->LastRowEvent(list, 3, {"hover_on", "hover_off"}), "hover_on") << list;
}

TEST_F(OptionsScreens, OnlyTheMenuVideosChangedReloadsThemesWithoutAsking) {
  S().MENUVIDEOBG = !S().MENUVIDEOBG;
  const size_t loadsBefore = h.presentation.themes["menu_main"].size();
  Press(kBack);
  EXPECT_EQ(Options().mode, OptionsMenu::kApply);
  h.Frames(2);
  EXPECT_EQ(h.manager->current, Menu::kMain);
  EXPECT_GT(h.presentation.themes["menu_main"].size(), loadsBefore);
}

TEST_F(OptionsScreens, TheRowsShowTheRecordAndTheHitWindowBracketsItsNormalChoice) {
  S().REMOTEBOARDSIZE = 70;
  S().DRUNK = false;
  Options().settings.SyncFromBindings();
  const theme::OptionList& l = Options().settings;
  EXPECT_EQ(l.count, OptionsMenu::kRows);
  EXPECT_EQ(l.settings[OptionsMenu::kRemoteScale].GetValueText(), u"70%");
  EXPECT_EQ(l.settings[OptionsMenu::kHitWindow].GetValueText(),
            u"[" + h.ctx.settings().Text(LANG("LANG_GENERAL_NORMAL")) + u"]");
  EXPECT_EQ(l.settings[OptionsMenu::kLanguage].GetValueText(), u"English");
  EXPECT_EQ(l.settings[OptionsMenu::kMusicPath].GetValueText(), S().MUSICPATH);
  EXPECT_EQ(l.settings[OptionsMenu::kBackgroundImage].choices[0].wideValue,
            u"[" + h.ctx.settings().Text(LANG("LANG_GENERAL_RANDOM")) + u"]");
}

// A value is its row as it is, but for the music folder's path: longer than the list's
// max_length, it shows "..." and its last folder's name.
TEST_F(OptionsScreens, AValueIsItsRowWholeAndALongPathShowsItsLastName) {
  RecordingTheme* t = h.Theme("menu_options");
  ASSERT_NE(t, nullptr);
  t->fitChars = {{"list_value", 12}};
  S().MUSICPATH = u"/home/player/Music/Songs/";
  h.Frame();
  EXPECT_EQ(t->Row("list_value", OptionsMenu::kMusicPath), u".../Songs/");
  EXPECT_EQ(t->Row("list_value", OptionsMenu::kStageDetail),
            Options().settings.settings[OptionsMenu::kStageDetail].GetValueText());
  EXPECT_EQ(t->Row("list_value", OptionsMenu::kLanguage), u"English");
}

// ---- Audio ------------------------------------------------------------------------

TEST_F(OptionsScreens, TheEffectVolumeIsHeardAtEachStepAndStopsAtItsLimits) {
  h.manager->SwitchTo(Menu::kAudio);
  AudioMenu& audio = *h.Screen<AudioMenu>(Menu::kAudio);
  audio.settings.cursor = AudioMenu::kSfx;
  S().mixer.SFXVOL = 199;
  Press(kConfirm);
  h.presentation.sounds.clear();
  Press(kUp);
  Press(kUp);  // past the top: held at 200
  EXPECT_EQ(S().mixer.SFXVOL, 200);
  ASSERT_EQ(h.presentation.effectVolumes.size(), 2u);
  EXPECT_FLOAT_EQ(h.presentation.effectVolumes.back(), 2.0f);
  EXPECT_EQ(std::count(h.presentation.sounds.begin(), h.presentation.sounds.end(), menus::Sound::kEffectProbe), 2);
  S().mixer.SFXVOL = 1;
  Press(kDown);
  Press(kDown);
  EXPECT_EQ(S().mixer.SFXVOL, 0);
}

TEST_F(OptionsScreens, AMenuMusicChangeMovesTheJukeboxOnAndAStepThatChangesNothingDoesNot) {
  h.manager->SwitchTo(Menu::kAudio);
  AudioMenu& audio = *h.Screen<AudioMenu>(Menu::kAudio);
  audio.settings.cursor = AudioMenu::kMenuMusic;
  S().mixer.MENUMUSIC = 0;
  h.AddSong("a", "Song A", "Artist");
  // The library has one song, so a jukebox step fills a slot.
  SongList one;
  SongRecord* r = one.Append();
  r->folder = h.music + u"a/";
  SongList* before = h.actions.library;
  h.actions.library = &one;
  Press(kConfirm);
  Press(kUp);  // already on the first choice: nothing changes, the jukebox stays
  EXPECT_FALSE(h.manager->jukebox[0].filled);
  Press(kDown);
  EXPECT_EQ(S().mixer.MENUMUSIC, 1);
  EXPECT_TRUE(h.manager->jukebox[0].filled);
  h.actions.library = before;
}

// ---- Display ----------------------------------------------------------------------

TEST(DisplaySizes, RepeatsAreDroppedAndTheSizesRunByWidthThenHeight) {
  using Sizes = std::vector<std::pair<int32_t, int32_t>>;
  const struct {
    Sizes modes, sizes;
  } cases[] = {
      {{{1920, 1080}, {1920, 1080}, {1280, 720}}, {{1280, 720}, {1920, 1080}}},
      // A narrower size comes first even when it is taller.
      {{{1024, 768}, {1280, 720}, {800, 768}}, {{800, 768}, {1024, 768}, {1280, 720}}},
      // Equal widths: the lower first.
      {{{1280, 1024}, {1600, 900}, {1280, 720}, {1280, 800}}, {{1280, 720}, {1280, 800}, {1280, 1024}, {1600, 900}}},
      {{}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(DisplayMenu::DistinctSizes(c.modes), c.sizes);
  Sizes many;
  for (int32_t i = 0; i < 100; ++i) many.push_back({640 + i, 480});
  EXPECT_EQ(DisplayMenu::DistinctSizes(many).size(), static_cast<size_t>(DisplayMenu::kMaxSizes));
}

TEST_F(OptionsScreens, AStoredSizeThatIsNotListedShowsTheFirstAndStaysUntilStepped) {
  h.presentation.displayModes = {{1920, 1080}, {1280, 720}, {1920, 1080}};
  DisplayMenu display(*h.manager);
  S().XRESWINDOWED = 1000;
  S().YRESWINDOWED = 700;
  display.Enter(Menu::kOptions);
  const theme::MenuSetting& row = display.settings.settings[DisplayMenu::kWindowedSize];
  EXPECT_EQ(row.choiceCount, 2);
  EXPECT_EQ(row.GetValueText(), u"1280x720");
  EXPECT_EQ(S().XRESWINDOWED, 1000);
  EXPECT_EQ(S().YRESWINDOWED, 700);
  display.settings.cursor = DisplayMenu::kWindowedSize;
  display.settings.ToggleEdit();
  display.settings.Down();
  EXPECT_EQ(S().XRESWINDOWED, 1920);
  EXPECT_EQ(S().YRESWINDOWED, 1080);
}

// The display's sizes are read once, at the screen's first entry: entered again, it
// asks for none, logs no limit again and lights no row again.
TEST_F(OptionsScreens, TheDisplaySizesAreReadAtTheFirstEntryAlone) {
  for (int32_t i = 0; i < 100; ++i) h.presentation.displayModes.push_back({640 + i, 480});
  h.manager->SwitchTo(Menu::kDisplay);
  h.Frame();
  const DisplayMenu& display = *h.Screen<DisplayMenu>(Menu::kDisplay);
  const theme::MenuSetting& sizes = display.settings.settings[DisplayMenu::kWindowedSize];
  EXPECT_EQ(sizes.choiceCount, DisplayMenu::kMaxSizes);
  h.presentation.displayModes = {{1920, 1080}};
  h.manager->SwitchTo(Menu::kOptions);
  h.Frame();
  const RecordingTheme* theme = h.Theme("menu_display");
  const size_t seen = theme->events.size();
  h.manager->SwitchTo(Menu::kDisplay);
  h.Frame();
  EXPECT_EQ(sizes.choiceCount, DisplayMenu::kMaxSizes);
  EXPECT_EQ(sizes.choices[0].label, u"640x480");
  for (size_t i = seen; i < theme->events.size(); ++i)
    EXPECT_NE(theme->events[i].event.rfind("hover_", 0), 0u) << theme->events[i].element << " " << theme->events[i].row;
  const auto log = h.dir.GameLogTexts();
  EXPECT_EQ(std::count(log.begin(), log.end(), "Too Many Display Modes!"), 1);
}

// Each settings screen lights its cursor's row and shows that row's description as it
// opens, also when it is opened again with the cursor further down.
TEST_F(OptionsScreens, EachSettingsScreenShowsItsCursorsDescriptionAtEntry) {
  for (const Menu screen : {Menu::kDisplay, Menu::kAudio, Menu::kCalibration, Menu::kOsd}) {
    for (const int32_t moves : {0, 2}) {
      SCOPED_TRACE(testing::Message() << "menu " << static_cast<int>(screen) << ", " << moves << " down");
      h.manager->SwitchTo(screen);
      h.Frame();
      Down(moves);
      h.manager->SwitchTo(Menu::kOptions);
      h.Frame();
      h.manager->SwitchTo(screen);
      h.Frame();
      auto* settings = dynamic_cast<menus::SettingsMenu*>(h.manager->Current());
      ASSERT_NE(settings, nullptr);
      RecordingTheme* theme = h.Theme(settings->DocumentName());
      ASSERT_NE(theme, nullptr);
      const int32_t row = settings->settings.cursor;
      EXPECT_EQ(row, moves);
      for (const char* list : {"list_name", "list_value", "list_description"}) {
        EXPECT_EQ(theme->LastRowEvent(list, row, {"hover_on", "hover_off"}), "hover_on") << list;
      }
    }
  }
}

TEST_F(OptionsScreens, DisplayBackSavesAndAfterAConfirmAsksBeforeTheVideoModeChanges) {
  h.manager->SwitchTo(Menu::kDisplay);
  DisplayMenu& display = *h.Screen<DisplayMenu>(Menu::kDisplay);
  Press(kBack);  // nothing confirmed: saved, straight back
  EXPECT_EQ(h.settings.saves, 1);
  EXPECT_EQ(h.manager->current, Menu::kOptions);
  h.manager->SwitchTo(Menu::kDisplay);
  Press(kConfirm);  // into edit mode and out again still counts as a change
  Press(kConfirm);
  Press(kBack);
  EXPECT_EQ(h.settings.saves, 2);
  EXPECT_EQ(display.mode, DisplayMenu::kPrompt);
  EXPECT_EQ(display.MessageRows().size(), 5u);
  Press(kBack);  // the prompt stays
  EXPECT_EQ(display.mode, DisplayMenu::kPrompt);
  EXPECT_EQ(h.manager->current, Menu::kDisplay);
  Press(kConfirm);
  EXPECT_EQ(h.actions.resolutionRequests, 1);
  EXPECT_EQ(h.manager->current, Menu::kOptions);
  EXPECT_FALSE(display.changed);

  // The prompt's Confirm and a Down in one frame: the Down acts on the list the Confirm
  // went back to.
  h.manager->SwitchTo(Menu::kDisplay);
  Press(kConfirm);
  Press(kConfirm);
  Press(kBack);
  ASSERT_EQ(display.mode, DisplayMenu::kPrompt);
  const int32_t cursor = display.settings.cursor;
  h.PressTogether(0, {kConfirm, kDown});
  h.Frame();
  EXPECT_EQ(h.actions.resolutionRequests, 2);
  EXPECT_EQ(display.mode, DisplayMenu::kList);
  EXPECT_EQ(display.settings.cursor, cursor + 1);
  EXPECT_EQ(h.manager->current, Menu::kOptions);
}

// ---- Through the real file --------------------------------------------------------

TEST_F(OptionsScreens, ValuesEditedOnEachScreenComeBackFromConfigIni) {
  // Audio: the master volume down by three.
  h.manager->SwitchTo(Menu::kAudio);
  Press(kConfirm);
  for (int i = 0; i < 3; ++i) Press(kDown);
  Press(kConfirm);
  Press(kBack);
  // OSD: the frame rate on.
  S().DRAWFPS = false;
  h.manager->SwitchTo(Menu::kOsd);
  Press(kDown);
  Press(kConfirm);
  Press(kDown);
  Press(kConfirm);
  Press(kBack);
  // Options: the stage detail one step, then leave (the save).
  Options().settings.cursor = OptionsMenu::kStageDetail;
  const int32_t detail = S().STAGEDETAIL;
  Press(kConfirm);
  Press(kDown);
  Press(kConfirm);
  Press(kBack);
  ASSERT_GE(h.settings.saves, 1);

  Settings read;
  ASSERT_TRUE(read.Load(S().configPath));
  EXPECT_EQ(read.mixer.GAMEMUSICVOL, 97);
  EXPECT_TRUE(read.DRAWFPS);
  EXPECT_EQ(read.STAGEDETAIL, detail == 3 ? 3 : detail + 1);
  EXPECT_EQ(read.MUSICPATH, S().MUSICPATH);
}

TEST_F(OptionsScreens, AHandEditedValueNoRowOffersIsShownAsTheFirstChoiceAndWrittenBackUnchanged) {
  // MISSSFX 7 and WINDOWSTYLE 5 have no choice of their own; BOARDDEPTH 4 is a real one.
  h.dir.WriteUtf16("settings/config.ini",
                   "MISSSFX = \"7\"\r\nWINDOWSTYLE = \"5\"\r\nBOARDDEPTH = \"4\"\r\n");
  ASSERT_TRUE(S().Load(S().configPath));
  ASSERT_EQ(S().mixer.MISSSFX, 7);
  AudioMenu audio(*h.manager);
  DisplayMenu display(*h.manager);
  audio.settings.SyncFromBindings();
  display.settings.SyncFromBindings();
  EXPECT_EQ(audio.settings.settings[AudioMenu::kMissSfx].GetValueText(),
            h.ctx.settings().Text(LANG("LANG_GENERAL_DISABLED")));
  EXPECT_EQ(display.settings.settings[DisplayMenu::kWindowStyle].current, 0);
  // Leaving the options writes the file; the values no row changed are kept.
  Press(kBack);
  Settings read;
  ASSERT_TRUE(read.Load(S().configPath));
  EXPECT_EQ(read.mixer.MISSSFX, 7);
  EXPECT_EQ(read.WINDOWSTYLE, 5);
  EXPECT_EQ(read.BOARDDEPTH, 4);
}

TEST_F(OptionsScreens, AFailedSaveLeavingTheOptionsKeepsTheFileThatWasThere) {
  h.dir.WriteUtf16("settings/config.ini", "SFXVOL = \"55\"\r\n");
  const std::string before = h.dir.ReadBytes("settings/config.ini");
  S().mixer.SFXVOL = 120;
  platform::testing::FailWritesAfter(16);  // the disk fills part way through the new file
  Press(kBack);
  platform::testing::FailWritesAfter(-1);
  EXPECT_EQ(h.settings.saves, 1);
  EXPECT_EQ(h.dir.ReadBytes("settings/config.ini"), before);
  // The record still holds the change, so the next save writes it.
  EXPECT_EQ(S().mixer.SFXVOL, 120);
  EXPECT_TRUE(S().Save());
  Settings read;
  ASSERT_TRUE(read.Load(S().configPath));
  EXPECT_EQ(read.mixer.SFXVOL, 120);
}

}  // namespace
}  // namespace menustest
