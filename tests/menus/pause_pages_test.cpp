// The pause list's own pages over the boards, as the game registers them: the
// profile options (written through the real profile file, a read-only profile
// never opened), the song options (written to the song's "song.ini") and the
// achievements; each opened from its row and handing back to the list when the
// player backs out.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <mutex>
#include <sstream>
#include <vector>

#include "core/lang_ids.h"
#include "core/utils.h"
#include "game/level/level.h"
#include "menus/screens/achievement_box.h"
#include "menus/screens/achievements_menu.h"
#include "menus/screens/ingame_menus.h"
#include "menus/screens/pause_menu.h"
#include "menus/screens/paused_song_options.h"
#include "menus/screens/profile_options_menu.h"
#include "platform/paths.h"
#include "recording_theme.h"
#include "song/instrument.h"
#include "song/profile.h"
#include "song/song_info.h"
#include "tests/menus/ingame_fixture.h"

namespace {

using menus::PauseMenu;
using menus::ProfileOptionsMenu;
using menustest::RecordingTheme;

class PausePagesTest : public menustest::InGameFixture {
 protected:
  void SetUp() override {
    InGameFixture::SetUp();
    pause = display->Hosted<PauseMenu>();
    profilePage = display->Hosted<ProfileOptionsMenu>();
    songPage = display->Hosted<menus::PausedSongOptions>();
    achievementsPage = &achievements;
    ASSERT_NE(pause, nullptr);
    ASSERT_NE(profilePage, nullptr);
    ASSERT_NE(songPage, nullptr);
    ASSERT_NE(achievementsPage, nullptr);
  }
  // Alice's profile, read from her file, plays guitar at board 0.
  void StartWithFile(Profile written = Profile()) {
    path = h.dir.WPath("profiles/Alice.dat");
    written.PLAYERNAME = "Alice";
    written.path = path;
    ASSERT_TRUE(written.Save());
    StartLevel(1, {"Alice"});
    ASSERT_TRUE(profileStore[0].Load(path));
    Level().players[0].kind = InstrumentIndex(Instrument::guitar);
  }
  void PauseAndChoose(int32_t row) {
    screens.OpenPauseMenu(&Level().players[0]);
    Session().ingame.paused = true;
    Frame();
    Press(button::kDown, row);
    Press(button::kGreen);
  }
  void Press(uint32_t id, int times = 1) {
    for (int n = 0; n < times; ++n) {
      pads[0].Press(id);
      Frame();
    }
  }
  // A press of the catalogue's first controller, in play (the song and
  // achievements pages read every player in play, as their menus of their own
  // do).
  void PressInPlay(uint32_t id) {
    h.ctx.seats[0].inPlay = true;
    h.Press(0, id);
    Frame();
  }
  int Drawn(const std::string& document) {
    RecordingTheme* theme = h.Theme(document);
    if (!theme) return -1;
    const int before = theme->renders;
    display->Render();
    return theme->renders - before;
  }
  // The played song, read from a "song.ini" of its own folder.
  void SongFromIni() {
    h.dir.MakeDir("Music/night_drive");
    h.dir.WriteBytes("Music/night_drive/song.ini", "[song]\nname = Night Drive\nartist = The Examples\ndelay = 0\n");
    ASSERT_TRUE(h.slots[0].info->ReadIni(h.dir.WPath("Music/night_drive") + u"/"));
  }
  Profile ReadBack() {
    Profile read;
    EXPECT_TRUE(read.Load(path));
    return read;
  }

  PauseMenu* pause = nullptr;
  ProfileOptionsMenu* profilePage = nullptr;
  menus::PausedSongOptions* songPage = nullptr;
  menus::AchievementsMenu* achievementsPage = nullptr;
  std::u16string path;
};

// Each row opens its page in place of the list, drawn over the boards, and the
// player's Back on the page brings the list back.
TEST_F(PausePagesTest, EachRowOpensItsPageAndBackReturnsToTheList) {
  StartWithFile();
  SongFromIni();
  struct Case {
    int32_t row;
    const char* document;
    bool byLevelPad;  // the profile page reads the pausing player's own
                      // controller
  };
  const Case cases[] = {
      {PauseMenu::kProfileOptions, "game_options_profile", true},
      {PauseMenu::kSongOptions, "game_options_song", false},
      {PauseMenu::kAchievements, "menu_achievements", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    EXPECT_EQ(Drawn(c.document), 0) << "nothing of the page before it is chosen";
    PauseAndChoose(c.row);
    EXPECT_EQ(pause->Page(), c.row);
    EXPECT_EQ(Drawn(c.document), 1);
    EXPECT_EQ(Drawn("game_pause"), 0) << "the page shows in place of the list";
    if (c.byLevelPad) {
      Press(button::kRed);
    } else {
      PressInPlay(button::kRed);
    }
    Frame();
    EXPECT_EQ(pause->Page(), 0);
    EXPECT_EQ(Drawn(c.document), 0);
    EXPECT_EQ(Drawn("game_pause"), 1);
    EXPECT_FALSE(Session().ingame.countDownShown) << "the page's Back does not resume the song";
    EXPECT_EQ(pause->cursor, c.row) << "the list shows again where it was";
  }
}

// A pause that ends while a page is open (the song went on or ended under it) takes
// the page along: the next pause shows the list, not the old page.
TEST_F(PausePagesTest, APageClosesWhenThePauseEndsUnderIt) {
  StartWithFile();
  SongFromIni();
  h.ctx.seats[0].inPlay = true;
  const struct {
    int32_t row;
    const char* document;
  } cases[] = {{PauseMenu::kProfileOptions, "game_options_profile"},
               {PauseMenu::kSongOptions, "game_options_song"},
               {PauseMenu::kAchievements, "menu_achievements"},
               {PauseMenu::kGameOptions, "game_options_game"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.document);
    PauseAndChoose(c.row);
    ASSERT_EQ(pause->Page(), c.row);
    ASSERT_EQ(Drawn(c.document), 1);
    Session().ingame.paused = false;
    Frame();
    EXPECT_EQ(Drawn(c.document), 0);
    screens.OpenPauseMenu(&Level().players[0]);
    Session().ingame.paused = true;
    Frame();
    EXPECT_EQ(Drawn(c.document), 0) << "the old page is gone";
    EXPECT_EQ(Drawn("game_pause"), 1);
    Session().ingame.paused = false;
    Frame();
  }
}

// Back on the profile page and a Down in one frame: the page saves and asks to close,
// and the Down after it still moves the page's cursor.
TEST_F(PausePagesTest, EveryPressOfAFrameActsOnTheProfilePage) {
  StartLevel(1, {"Alice"});
  PauseAndChoose(PauseMenu::kProfileOptions);
  ASSERT_EQ(pause->Page(), PauseMenu::kProfileOptions);
  const int32_t cursor = profilePage->settings.cursor;
  pads[0].Press(button::kRed);
  pads[0].Press(button::kDown);
  Frame();
  EXPECT_EQ(profilePage->settings.cursor, cursor + 1) << "the Down after Back acted";
  Frame();
  EXPECT_EQ(pause->Page(), 0) << "Back closed the page";
}

// Another player's pause over an open page leaves the page up, alone: the list stays
// behind it and takes none of the presses, and the page answers the player who paused
// last; Back on it brings the list back at Resume.
TEST_F(PausePagesTest, APauseOpenedAgainOverAPageLeavesThePageAloneOnScreen) {
  StartLevel(2, {"Alice", "Bob"});
  PauseAndChoose(PauseMenu::kProfileOptions);
  ASSERT_EQ(pause->Page(), PauseMenu::kProfileOptions);
  screens.OpenPauseForPlayer(&Level().players[1]);
  Frame();
  EXPECT_EQ(pause->Page(), PauseMenu::kProfileOptions);
  EXPECT_EQ(Drawn("game_options_profile"), 1);
  EXPECT_EQ(Drawn("game_pause"), 0);
  pads[1].Press(button::kDown);
  Frame();
  EXPECT_EQ(pause->cursor, 0) << "the list behind the page took a press";
  pads[1].Press(button::kRed);
  Frame();
  Frame();
  EXPECT_EQ(pause->Page(), 0);
  EXPECT_EQ(Drawn("game_options_profile"), 0);
  EXPECT_EQ(Drawn("game_pause"), 1);
  EXPECT_EQ(pause->cursor, 0);
}

// Paused in the song's first seconds, on the list or any page in its place, with an
// achievement just won: the board's pop-up and the display's documents first, then a
// fresh depth buffer and the list or its page, the song's banner over it, and the
// achievement pop-ups over everything.
TEST_F(PausePagesTest, ThePauseLiesUnderTheSongsBannerAndTheAchievementPopUps) {
  StartWithFile();
  SongFromIni();
  h.ctx.seats[0].inPlay = true;
  auto* box = display->Hosted<menus::AchievementBox>();
  ASSERT_NE(box, nullptr);
  const struct {
    int32_t row;  // -1: the list itself
    const char* document;
  } cases[] = {{-1, "game_pause"},
               {PauseMenu::kGameOptions, "game_options_game"},
               {PauseMenu::kProfileOptions, "game_options_profile"},
               {PauseMenu::kSongOptions, "game_options_song"},
               {PauseMenu::kAchievements, "menu_achievements"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.document);
    if (c.row < 0) {
      screens.OpenPauseMenu(&Level().players[0]);
      Session().ingame.paused = true;
      Frame();
    } else {
      PauseAndChoose(c.row);
      ASSERT_EQ(pause->Page(), c.row);
    }
    ASSERT_TRUE(display->BannerOn());
    ASSERT_TRUE(box->Push(3, u"Big Band", u"Alice"));
    h.presentation.drawn.clear();
    display->Render();
    const std::vector<std::string> expected = {"<depth clear>", "game_player_alert", "game_osd_main",
                                               "<depth clear>", "game_osd_alert",    "<depth clear>",
                                               c.document,      "game_osd",          "achievement_box"};
    EXPECT_EQ(h.presentation.drawn, expected);
    Session().ingame.paused = false;
    Frame();
  }
}

// The shipped documents drawn on the recording device: the song's banner, drawn after
// the pause list or its page on the same depth buffer, stands farther back than
// whatever of the list or page lies where it does, so the list or page hides it.
TEST(PauseDocuments, TheSongsBannerStandsBehindThePauseListAndEveryPage) {
  themetest::RecordingTheme drawn(1280, 720);
  platform::ScopedFakeClock clock;
  clock.clock.ms = 100000;
  const std::u16string shipped = ToWide(std::string(VELORIN_TEST_RUN_DIR) + "/themes/default/dynamic/");
  ASSERT_TRUE(drawn.LoadFonts(shipped + u"fonts/"));
  auto draws = [&](const char16_t* document, std::initializer_list<std::pair<const char*, const char16_t*>> texts) {
    std::unique_ptr<theme::MenuTheme> theme = drawn.Load(shipped, document);
    EXPECT_NE(theme, nullptr) << ToNarrow(document);
    if (!theme) return std::vector<themetest::DrawnRect>();
    for (const auto& [element, text] : texts) theme->SetText(element, text);
    // The documents' fades in have run their course.
    drawn.Render(*theme);
    clock.clock.AdvanceMs(3000);
    std::vector<themetest::DrawnRect> rects;
    for (const platform::gfx::RecordedDraw& d : drawn.Render(*theme)) rects.push_back(themetest::RectOf(d));
    return rects;
  };
  const std::vector<themetest::DrawnRect> banner =
      draws(u"game_osd", {{"song_name", u"Copper Lanterns"}, {"song_artist", u"The Quiet Meridian"}});
  ASSERT_GE(banner.size(), 3u) << "the band and the banner's letters";
  for (const char16_t* page : {u"game_pause", u"game_options_game", u"game_options_profile", u"game_options_song",
                               u"menu_achievements"}) {
    SCOPED_TRACE(ToNarrow(page));
    int covering = 0;
    for (const themetest::DrawnRect& over : draws(page, {})) {
      for (const themetest::DrawnRect& b : banner) {
        const bool overlaps = over.min.x < b.max.x && b.min.x < over.max.x && over.min.y < b.max.y && b.min.y < over.max.y;
        if (!overlaps) continue;
        ++covering;
        EXPECT_GT(b.z, over.z) << "the banner at depth " << b.z << " stands before the page's " << over.z;
      }
    }
    EXPECT_GT(covering, 0) << "nothing of the page lies where the banner is";
  }
}

// A value changed on the page is in the profile at once and reaches its file
// when the player backs out; a value no row offers (a hand-edited whammy
// effect) and the keys the page does not show are written back as they were.
TEST_F(PausePagesTest, AProfileOptionChangedInGameIsWrittenToTheProfileFile) {
  Profile written;
  written.NECKANGLE = 8;
  written.WHAMMYFX = 9;  // no choice of the row
  written.NECKSPEED = 30;
  written.FAVOURITEKEYS = 1;
  written.achievements[4] = true;
  StartWithFile(written);
  PauseAndChoose(PauseMenu::kProfileOptions);
  ASSERT_TRUE(profilePage->Shown());
  ASSERT_EQ(profilePage->settings.count, ProfileOptionsMenu::kRows);
  EXPECT_EQ(h.Theme("game_options_profile")->GetText("active_player"), u"Alice");
  const theme::OptionList& rows = profilePage->settings;
  EXPECT_EQ(rows.settings[ProfileOptionsMenu::kWhammyFx].GetValueText(), Lang(LANG("LANG_PROFILE_EDITOR_VALUE_PULSE")));

  // Neck angle: edit, up three times (held at 9), out of edit.
  Press(button::kGreen);
  Press(button::kUp, 3);
  Press(button::kGreen);
  EXPECT_EQ(profileStore[0].NECKANGLE, 9) << "in the profile before anything is saved";
  // The guitar's tilt, the last row: off, and the running song's player follows.
  Level().players[0].options.tiltOption = 1;
  Press(button::kDown, ProfileOptionsMenu::kGuitarTilt);
  Press(button::kGreen);
  Press(button::kUp);  // the choice before "enabled"
  Press(button::kGreen);
  EXPECT_EQ(profileStore[0].GUITARTILT, 0);
  EXPECT_EQ(Level().players[0].options.tiltOption, 0) << "the song in play follows at once";
  Press(button::kUp, ProfileOptionsMenu::kGuitarTilt);
  // Board speed, one row down: down twice.
  Press(button::kDown);
  Press(button::kGreen);
  Press(button::kDown, 2);
  Press(button::kRed);  // leaves edit mode only
  EXPECT_TRUE(profilePage->Shown());
  EXPECT_EQ(ReadBack().NECKANGLE, 8) << "nothing written before the page is left";
  Press(button::kRed);
  Frame();
  EXPECT_EQ(pause->Page(), 0);

  const Profile read = ReadBack();
  EXPECT_EQ(read.NECKANGLE, 9);
  EXPECT_EQ(read.NECKSPEED, 28);
  EXPECT_EQ(read.GUITARTILT, 0);
  EXPECT_EQ(read.WHAMMYFX, 9) << "a value the row does not offer is kept until stepped";
  EXPECT_EQ(read.FAVOURITEKEYS, 1);
  EXPECT_TRUE(read.achievements[4]);
  EXPECT_EQ(read.PLAYERNAME, "Alice");
}

// A profile file that cannot be written is left as it was; the page still hands back
// to the list and the change stays in the player's profile for its next save.
TEST_F(PausePagesTest, AProfileThatCannotBeWrittenKeepsTheChangeInThePlayersProfile) {
  StartWithFile();
  // A folder where the file would go: nothing can replace it.
  h.dir.MakeDir("profiles/Blocked.dat");
  profileStore[0].path = h.dir.WPath("profiles/Blocked.dat");
  PauseAndChoose(PauseMenu::kProfileOptions);
  ASSERT_TRUE(profilePage->Shown());
  Press(button::kGreen);
  Press(button::kUp);
  Press(button::kGreen);
  Press(button::kRed);
  Frame();
  EXPECT_EQ(pause->Page(), 0);
  EXPECT_EQ(profileStore[0].NECKANGLE, 5);
  for (const std::string& line : h.dir.GameLogTexts())
    EXPECT_EQ(line.find("Could not save the profile"), std::string::npos) << line;
  EXPECT_EQ(ReadBack().NECKANGLE, 4) << "Alice's own file is as it was";
}

// The real guitar and bass keep their own board speed: row 1 edits that one.
TEST_F(PausePagesTest, TheBoardSpeedRowFollowsThePlayersInstrument) {
  struct Case {
    Instrument kind;
    bool real;
  };
  for (const Case c : {Case{Instrument::guitar, false}, Case{Instrument::guitar_real, true},
                       Case{Instrument::bass_real, true}, Case{Instrument::drums, false}}) {
    SCOPED_TRACE(InstrumentIndex(c.kind));
    StartWithFile();
    Level().players[0].kind = InstrumentIndex(c.kind);
    PauseAndChoose(PauseMenu::kProfileOptions);
    ASSERT_TRUE(profilePage->Shown());
    // The page keeps its cursor between opens, as the other options pages do.
    Press(button::kUp, ProfileOptionsMenu::kRows);
    Press(button::kDown);
    Press(button::kGreen);
    Press(button::kUp);
    EXPECT_EQ(profileStore[0].NECKSPEEDREALGUITAR, c.real ? 33 : 32);
    EXPECT_EQ(profileStore[0].NECKSPEED, c.real ? 32 : 33);
    Press(button::kRed);
    Press(button::kRed);
    Frame();
    EXPECT_EQ(pause->Page(), 0);
  }
}

// The board speed changed on the page moves the running board at once, while the
// song is paused: a note at the same song time stands where the new speed puts it.
// The real guitar and bass go by their own speed, the others by the common one.
TEST_F(PausePagesTest, TheBoardSpeedChangedInThePauseMovesTheRunningBoard) {
  struct Case {
    Instrument kind;
    int32_t from;  // the speed the instrument's row starts at
  };
  for (const Case c : {Case{Instrument::guitar, 32}, Case{Instrument::bass_real, 22}}) {
    SCOPED_TRACE(InstrumentIndex(c.kind));
    Profile written;
    written.NECKSPEED = 32;
    written.NECKSPEEDREALGUITAR = 22;
    StartWithFile(written);
    Player& player = Level().players[0];
    player.kind = InstrumentIndex(c.kind);
    // The speeds the level took from the profile at the song's start.
    player.options.noteSpeed = written.NECKSPEED;
    player.options.proNoteSpeed = written.NECKSPEEDREALGUITAR;
    player.SetupBoard(nullptr, -1);  // an empty board at the default tempo
    // A note two seconds ahead of the song time the board stands at.
    NoteRecord& note = player.track.notes[1];
    note.active = true;
    note.lane = 1;
    note.time = note.endTime = 3000.0f;
    const double songMs = 1000.0;
    player.Update(false, true, songMs, 1.0f);
    // The speed factor is (52 - speed) / 10 ms per unit of the board.
    EXPECT_FLOAT_EQ(note.position, 2000.0f / ((52 - c.from) * 0.1f));

    PauseAndChoose(PauseMenu::kProfileOptions);
    ASSERT_TRUE(profilePage->Shown());
    Press(button::kUp, ProfileOptionsMenu::kRows);
    Press(button::kDown);
    Press(button::kGreen);
    Press(button::kUp, 10);  // ten steps faster, still in edit mode
    // The paused song's frame: the same song time, the new speed.
    player.Update(false, true, songMs, 1.0f);
    EXPECT_FLOAT_EQ(note.position, 2000.0f / ((52 - (c.from + 10)) * 0.1f)) << "the running board follows at once";
    Press(button::kRed);
    Press(button::kRed);
    Frame();
    EXPECT_EQ(pause->Page(), 0);
  }
}

// A read-only profile is neither opened nor written from the pause, whoever
// asks.
TEST_F(PausePagesTest, AReadOnlyProfileIsNeverOpenedNorWritten) {
  StartWithFile();
  std::ifstream before(platform::ResolvePath(platform::PathToNative(path)), std::ios::binary);
  std::stringstream original;
  original << before.rdbuf();
  before.close();
  profileStore[0].READONLY = true;
  PauseAndChoose(PauseMenu::kProfileOptions);
  EXPECT_EQ(pause->Page(), 0);
  EXPECT_FALSE(profilePage->Shown());
  EXPECT_EQ(Drawn("game_options_profile"), 0);
  // Even opened straight, the page refuses it.
  profilePage->OpenFromPause(&Level().players[0], -1);
  EXPECT_FALSE(profilePage->Shown());
  EXPECT_TRUE(profilePage->PauseDone());
  Press(button::kUp);
  Press(button::kRed);
  EXPECT_EQ(profileStore[0].NECKANGLE, 4);
  std::ifstream after(platform::ResolvePath(platform::PathToNative(path)), std::ios::binary);
  std::stringstream now;
  now << after.rdbuf();
  EXPECT_EQ(now.str(), original.str());
}

// The song page edits the song being played and writes its "song.ini" on Back; its
// Start, which opens a drop-down box on the menu of its own, does nothing here.
TEST_F(PausePagesTest, TheSongPageWritesThePlayedSongsIni) {
  StartWithFile();
  SongFromIni();
  PauseAndChoose(PauseMenu::kSongOptions);
  ASSERT_TRUE(songPage->Shown());
  EXPECT_EQ(songPage->bound(), h.slots[0].info.get());
  EXPECT_TRUE(songPage->inGame);
  PressInPlay(button::kStart);
  EXPECT_FALSE(h.ctx.seats[0].boxOpen) << "Start opens no drop-down box over the boards";
  songPage->settings.cursor = menus::GameOptionsSongMenu::kDelay;
  PressInPlay(button::kGreen);
  PressInPlay(button::kUp);
  PressInPlay(button::kUp);
  PressInPlay(button::kRed);
  EXPECT_EQ(h.slots[0].info->delay, 2);
  PressInPlay(button::kRed);
  Frame();
  EXPECT_EQ(pause->Page(), 0);
  SongInfo read;
  ASSERT_TRUE(read.ReadIni(h.slots[0].info->path));
  EXPECT_EQ(read.delay, 2);
}

// The song page holds the played song only while it is up. Left by Back, or taken
// along by a pause that ended under it (a name half typed is put back and the
// keyboard's field let go), it keeps nothing of the song: a restart or the next song
// reads the song again and frees the old record, and a theme read afterwards (the
// options' reload) builds the page from none of it. The next open shows the song then
// played.
TEST_F(PausePagesTest, TheSongPageLetsGoOfTheSongOnceItIsDown) {
  using SongPage = menus::GameOptionsSongMenu;
  for (const bool pauseEnded : {false, true}) {
    SCOPED_TRACE(pauseEnded ? "the pause ended under the page" : "left by Back");
    StartWithFile();
    SongFromIni();
    PauseAndChoose(PauseMenu::kSongOptions);
    ASSERT_TRUE(songPage->Shown());
    if (pauseEnded) {
      songPage->settings.cursor = SongPage::kName;
      PressInPlay(button::kGreen);
      ASSERT_NE(h.devices.typing, nullptr);
      *h.devices.typing = "Night Dri";
      Session().ingame.paused = false;
      Frame();
      EXPECT_FALSE(songPage->typing());
      EXPECT_EQ(h.devices.typing, nullptr) << "the keyboard's field is let go";
      EXPECT_EQ(h.slots[0].info->name, "Night Drive") << "the half-typed name is put back";
    } else {
      PressInPlay(button::kRed);
      Frame();
    }
    ASSERT_EQ(pause->Page(), 0);
    // The song read again. The old record is kept here, written over, so that a page
    // still reading it shows it (in the game it is freed).
    std::unique_ptr<SongInfo> gone = std::move(h.slots[0].info);
    gone->name = "Gone";
    h.slots[0].info = std::make_unique<SongInfo>();
    h.slots[0].info->name = "Dawn Ferry";
    display->LoadTheme(u"dynamic/");
    for (int32_t row = 0; row < SongPage::kRows; ++row)
      EXPECT_NE(h.Theme("game_options_song")->Row("list_value", row), u"Gone") << row;

    PauseAndChoose(PauseMenu::kSongOptions);
    EXPECT_EQ(songPage->bound(), h.slots[0].info.get());
    EXPECT_EQ(h.Theme("game_options_song")->Row("list_value", SongPage::kName), u"Dawn Ferry");
    PressInPlay(button::kRed);
    Frame();
  }
}

// Online a pause holds nothing: the song may be started again, or the next one, while a
// player's song page is open. The song read again frees the record the page's rows
// point into: the page goes down at once, neither reading the old record nor writing
// a step or a half-typed name into it, and the list shows again. A theme read before
// the page's next frame (the level left for the lobby under it, the options' reload)
// builds none of the old record either.
TEST_F(PausePagesTest, TheSongPageGoesDownWhenTheSongIsReadAgainUnderIt) {
  using SongPage = menus::GameOptionsSongMenu;
  for (const bool typing : {false, true}) {
    SCOPED_TRACE(typing ? "a name being typed" : "the delay being stepped");
    // The step pressed as the page went down was never read: it is not the next case's.
    h.devices.ClearEvents(0);
    StartWithFile();
    SongFromIni();
    PauseAndChoose(PauseMenu::kSongOptions);
    ASSERT_TRUE(songPage->Shown());
    songPage->settings.cursor = typing ? SongPage::kName : SongPage::kDelay;
    PressInPlay(button::kGreen);
    ASSERT_EQ(typing, h.devices.typing != nullptr);
    // The song read again. The old record is kept here, written over, so that a page
    // still reading or writing it shows it (in the game it is freed).
    std::unique_ptr<SongInfo> gone = std::move(h.slots[0].info);
    gone->name = "Gone";
    gone->delay = 77;
    h.slots[0].info = std::make_unique<SongInfo>();
    if (typing) {
      Frame();
      h.devices.Type("Late");  // the player types on: into nothing once the field is let go
    } else {
      PressInPlay(button::kUp);
    }
    Frame();
    EXPECT_EQ(pause->Page(), 0);
    EXPECT_EQ(Drawn("game_options_song"), 0);
    EXPECT_EQ(Drawn("game_pause"), 1);
    EXPECT_EQ(h.devices.typing, nullptr) << "the keyboard's field is let go";
    EXPECT_EQ(gone->delay, 77) << "no step written into the old record";
    EXPECT_EQ(gone->name, "Gone") << "nothing typed or put back into it";
    for (int32_t row = 0; row < SongPage::kRows; ++row)
      EXPECT_NE(h.Theme("game_options_song")->Row("list_value", row), u"Gone") << row;
    EXPECT_EQ(h.slots[0].info->delay, 0);
  }

  StartWithFile();
  SongFromIni();
  PauseAndChoose(PauseMenu::kSongOptions);
  ASSERT_TRUE(songPage->Shown());
  std::unique_ptr<SongInfo> gone = std::move(h.slots[0].info);
  gone->name = "Gone";
  h.slots[0].info = std::make_unique<SongInfo>();
  display->LoadTheme(u"dynamic/");
  for (int32_t row = 0; row < SongPage::kRows; ++row)
    EXPECT_NE(h.Theme("game_options_song")->Row("list_value", row), u"Gone") << row;
}

// The achievements page shows the achievements of the player in play. Its Start, which
// opens the player's drop-down box on the menu of its own, opens none here: the
// player's Back still leaves the page.
TEST_F(PausePagesTest, TheAchievementsPageShowsThePlayersAchievements) {
  StartWithFile();
  h.ctx.seats[0].inPlay = true;
  h.ctx.seats[0].profile.PLAYERNAME = "Alice";
  h.ctx.seats[0].profile.achievements[0] = true;
  h.ctx.seats[0].profile.achievements[3] = true;
  PauseAndChoose(PauseMenu::kAchievements);
  ASSERT_TRUE(achievementsPage->Shown());
  EXPECT_EQ(achievementsPage->unlockedCount, 2);
  RecordingTheme* theme = h.Theme("menu_achievements");
  ASSERT_NE(theme, nullptr);
  EXPECT_EQ(theme->GetText("totals"), u"2/23");
  EXPECT_EQ(theme->GetText("active_player"), u"Alice");
  PressInPlay(button::kStart);
  EXPECT_FALSE(h.ctx.seats[0].boxOpen) << "Start opens no drop-down box over the boards";
  PressInPlay(button::kRed);
  Frame();
  EXPECT_EQ(pause->Page(), 0);
  EXPECT_FALSE(achievementsPage->Shown());
}

// The achievements page is the menus' achievements screen: over the boards it shows
// with the row the player left it on, hovered as it was.
TEST_F(PausePagesTest, TheAchievementsPageKeepsTheMenusCursor) {
  StartWithFile();
  h.ctx.seats[0].inPlay = true;
  achievements.BuildList(0);
  achievements.cursor = 7;
  achievements.RefreshList(false);
  RecordingTheme* theme = h.Theme("menu_achievements");
  ASSERT_NE(theme, nullptr);
  const size_t before = theme->events.size();
  PauseAndChoose(PauseMenu::kAchievements);
  ASSERT_EQ(pause->Page(), PauseMenu::kAchievements);
  EXPECT_EQ(achievementsPage->cursor, 7);
  EXPECT_EQ(theme->LastRowEvent("list_name", 7, {"hover_on", "hover_off"}), "hover_on");
  EXPECT_EQ(std::count(theme->events.begin() + static_cast<std::ptrdiff_t>(before), theme->events.end(),
                       menustest::ThemeEvent{"list_name", "0", "hover_on"}),
            0);
}

// The menus hand their achievements screen to the display: the pause list's
// achievements page is that screen, and its document is read once.
TEST(PauseAchievementsPage, IsTheMenusAchievementsScreen) {
  menustest::MenuHarness h;
  h.Init();
  auto* menu = h.Screen<menus::AchievementsMenu>(menus::Menu::kAchievements);
  ASSERT_NE(menu, nullptr);
  std::vector<menus::PausePage*> pages;
  for (menus::PausePage* page : h.manager->InGame()->PausePages())
    if (page->PauseRow() == PauseMenu::kAchievements) pages.push_back(page);
  EXPECT_EQ(pages, std::vector<menus::PausePage*>{menu});
  std::lock_guard<std::mutex> lock(h.presentation.themesMutex);
  EXPECT_EQ(h.presentation.themes["menu_achievements"].size(), 1u);
}

}  // namespace
