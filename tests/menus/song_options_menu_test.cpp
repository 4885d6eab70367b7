// The song options screen as song select's Edit info (menu 17) and the game options
// of a paused song, made on their own: values written through the real "song.ini" and
// "config.ini" writers and read back, hand-edited values no row offers kept, the
// limits of the numeric rows, and whose presses the paused screen takes.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/lang_ids.h"
#include "core/utils.h"
#include "core/settings.h"
#include "menus/menu_manager.h"
#include "menus/screens/game_options_menu.h"
#include "menus/screens/song_options_menu.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "song/song_info.h"
#include "tests/menus/menu_harness.h"

namespace menustest {
namespace {

using menus::GameOptionsMenu;
using menus::GameOptionsSongMenu;
using menus::Menu;

constexpr uint32_t kUp = 14, kDown = 13, kConfirm = 1, kBack = 2;

// Fixture with one seat: seat 0 is marked in play and song folder "a" is added before h.Init(),
// which the constructor calls last.
struct SongOptions : ::testing::Test {
  SongOptions() {
    h.ctx.seats[0].inPlay = true;
    folder = h.AddSong("a", "Song A", "Artist A");
    h.Init();
  }
  // Song select's Edit info for the song folder.
  GameOptionsSongMenu& Open() {
    // Song select is entered first and the folder is placed on the manager's hand-off record
    // before the switch, so the options screen finds a song to bind when it opens.
    h.manager->SwitchTo(Menu::kSongSelect);
    h.manager->Hand().editSong = folder;
    h.manager->SwitchTo(Menu::kSongOptions);
    return *h.Screen<GameOptionsSongMenu>(Menu::kSongOptions);
  }
  // Each press is followed by one frame, so its effect is visible to the next assertion.
  void Press(uint32_t id) {
    h.Press(0, id);
    h.Frame();
  }
  // Puts the cursor straight on a row, enters editing with Confirm, steps the value `times` times,
  // then leaves editing with Confirm. For example, Edit(kDelay, kUp, 3) ends with a delay of 3 in
  // the written file.
  void Edit(int32_t row, uint32_t key, int times) {
    auto& menu = *h.Screen<GameOptionsSongMenu>(Menu::kSongOptions);
    menu.settings.cursor = row;
    Press(kConfirm);
    for (int i = 0; i < times; ++i) Press(key);
    Press(kConfirm);
  }
  // One seat only: every press in these tests comes from seat 0.
  MenuHarness h{1};
  std::u16string folder;
};

TEST_F(SongOptions, EditInfoShowsTheSongAndBackWritesSongIniAndReturnsToSongSelect) {
  GameOptionsSongMenu& menu = Open();
  ASSERT_NE(menu.bound(), nullptr);
  EXPECT_EQ(menu.settings.count, GameOptionsSongMenu::kRows);
  EXPECT_EQ(menu.settings.settings[GameOptionsSongMenu::kName].GetValueText(), u"Song A");
  EXPECT_EQ(menu.settings.settings[GameOptionsSongMenu::kPreviewStart].GetValueText(), u"500");
  Edit(GameOptionsSongMenu::kDelay, kUp, 3);
  Edit(GameOptionsSongMenu::kRating, kUp, 9);      // held at 5
  Edit(GameOptionsSongMenu::kDiffGuitar, kDown, 4);  // held at -1
  Edit(GameOptionsSongMenu::kKeysType, kDown, 2);
  // Back both writes song.ini and returns to song select, as the next line and the read-back
  // check.
  Press(kBack);
  EXPECT_EQ(h.manager->current, Menu::kSongSelect);

  // A fresh SongInfo read from disk checks the file itself rather than the record the screen is
  // bound to.
  SongInfo read;
  read.ReadIni(folder);
  EXPECT_EQ(read.delay, 3);
  EXPECT_EQ(read.rating, 5);
  EXPECT_EQ(read.diff_guitar, -1);
  EXPECT_EQ(read.keys_type, 3);
  EXPECT_EQ(read.name, "Song A");
  EXPECT_EQ(read.preview_start_time, 500);
}

TEST_F(SongOptions, AHandEditedValueNoChoiceOffersShowsTheFirstAndIsWrittenBackUnchanged) {
  // kit_type 9 matches no choice on its row, my_own_key is a key the game does not own, and the
  // play count starts at 12.
  h.dir.WriteBytes("Music/a/song.ini",
                   "[song]\nname = Song A\nkit_type = 9\nguitar_type = 0\nmy_own_key = kept\ncount = 12\n");
  GameOptionsSongMenu& menu = Open();
  // An unmatched value is shown as the row's first choice without being changed.
  EXPECT_EQ(menu.settings.settings[GameOptionsSongMenu::kKitType].GetValueText(),
            h.ctx.settings().Text(LANG("LANG_SONG_EDITOR_VALUE_KIT_1")));
  // The play count reset: at once in the record, in the file when the screen is left.
  menu.settings.cursor = GameOptionsSongMenu::kResetCount;
  Press(kConfirm);
  EXPECT_EQ(menu.bound()->count, 0);
  // The file still holds 12 here, so the reset reaches disk only when the screen is left.
  SongInfo before;
  before.ReadIni(folder);
  EXPECT_EQ(before.count, 12);
  Press(kBack);
  SongInfo read;
  read.ReadIni(folder);
  // Both hand-edited values come back as stored, because showing the first choice never overwrote
  // them.
  EXPECT_EQ(read.kit_type, 9);
  EXPECT_EQ(read.guitar_type, 0);
  EXPECT_EQ(read.count, 0);
  EXPECT_NE(h.dir.ReadBytes("Music/a/song.ini").find("my_own_key = kept"), std::string::npos);
}

TEST_F(SongOptions, ASongWithoutItsFileIsNotGivenOneOfDefaults) {
  // This folder has no song.ini, and Back must not create one even though the screen has default
  // values to show.
  h.dir.MakeDir("Music/bare");
  const std::u16string bare = h.dir.WPath("Music/bare") + u"/";
  h.manager->Hand().editSong = bare;
  h.manager->SwitchTo(Menu::kSongOptions);
  Press(kBack);
  EXPECT_FALSE(platform::PathExists(h.dir.Path("Music/bare/song.ini")));
  EXPECT_EQ(h.manager->current, Menu::kSongSelect);
}

// ---- The text rows, typed on the keyboard ---------------------------------------

// Every text row: Confirm starts the keyboard's field on the row's own text, Enter
// keeps what was typed, and Back writes it with the lines the game does not own kept.
TEST_F(SongOptions, EveryTextRowIsTypedKeptAndWrittenWithTheOtherLinesAsTheyWere) {
  // CRLF line ends, an upper-case key with padding, an unknown key and a comment line are all
  // meant to survive the write byte for byte.
  h.dir.WriteBytes("Music/a/song.ini",
                   "[song]\r\nname = Song A\r\n  ARTIST=Artist A  \r\nmy_own_key = kept\r\n; a comment\r\n"
                   "preview_start_time = 500\r\n");
  // Each case pairs a row with a pointer to the SongInfo member it edits, so one loop can check
  // both the screen and the read-back file.
  struct Case {
    int32_t row;
    std::string SongInfo::*field;
    std::string typed;
  } cases[] = {
      {GameOptionsSongMenu::kName, &SongInfo::name, "Nouvelle Chanson"},
      {GameOptionsSongMenu::kAlbum, &SongInfo::album, "Live at the Hall"},
      {GameOptionsSongMenu::kYear, &SongInfo::year, "1987"},
      {GameOptionsSongMenu::kGenre, &SongInfo::genre, "Rock & Roll"},
      {GameOptionsSongMenu::kCharter, &SongInfo::charter, "ann.b"},
      {GameOptionsSongMenu::kVideoPath, &SongInfo::video, "clip.mp4"},
      {GameOptionsSongMenu::kPhrase, &SongInfo::loading_phrase, "Tune up, it's loud"},
  };
  GameOptionsSongMenu& menu = Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    menu.settings.cursor = c.row;
    Press(kConfirm);
    ASSERT_TRUE(menu.typing());
    // The keyboard writes directly into the bound record's string, so no copy has to be merged
    // back on Enter.
    EXPECT_EQ(h.devices.typing, &(menu.bound()->*c.field)) << "the field edits the row's text in place";
    EXPECT_EQ(h.devices.field.maxLength, GameOptionsSongMenu::kMaxText);
    EXPECT_EQ(menu.settings.editing, 1);
    Press(kDown);  // no controller steers while the keyboard types
    EXPECT_EQ(menu.settings.cursor, c.row);
    // Typing the text and running one frame ends typing, as the checks that follow show, with the
    // row's value text updated to the wide form of the string.
    h.devices.Type(c.typed);
    h.Frame();
    EXPECT_FALSE(menu.typing());
    EXPECT_EQ(menu.settings.editing, 0);
    EXPECT_TRUE(h.devices.inputEnabled);
    EXPECT_EQ(menu.settings.settings[c.row].GetValueText(), ToWide(c.typed));
  }
  Press(kBack);
  EXPECT_EQ(h.manager->current, Menu::kSongSelect);
  SongInfo read;
  read.ReadIni(folder);
  for (const Case& c : cases) EXPECT_EQ(read.*c.field, c.typed);
  EXPECT_EQ(read.artist, "Artist A");
  const std::string bytes = h.dir.ReadBytes("Music/a/song.ini");
  // An untouched line keeps its original case, spacing and line end; only rows that changed are
  // rewritten.
  EXPECT_NE(bytes.find("\r\n  ARTIST=Artist A  \r\n"), std::string::npos) << "an unchanged line stays as typed";
  EXPECT_NE(bytes.find("\r\nmy_own_key = kept\r\n; a comment\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("name = Nouvelle Chanson\r\n"), std::string::npos);
  // The old name appears nowhere in the file, not even in a leftover line.
  EXPECT_EQ(bytes.find("Song A"), std::string::npos);
}

TEST_F(SongOptions, EscPutsTheTextBackAndEnterAloneKeepsALongHandEditedText) {
  // At 200 characters this name exceeds kMaxText, and pressing Enter alone must keep it whole
  // rather than cut it.
  const std::string longName(200, 'n');  // longer than the field takes
  h.dir.WriteBytes("Music/a/song.ini", "[song]\nname = " + longName + "\nartist = Artist A\n");
  GameOptionsSongMenu& menu = Open();
  menu.settings.cursor = GameOptionsSongMenu::kArtist;
  Press(kConfirm);
  ASSERT_TRUE(menu.typing());
  h.devices.field.OnKey(0x08);  // back space, then the X key (no shift: "x")
  h.devices.field.OnKey('X');
  h.Frame();
  EXPECT_EQ(menu.bound()->artist, "Artist x");
  // Esc restores the text as it was before Confirm, dropping the back space and the typed letter.
  h.devices.field.OnKey(0x1B);
  h.Frame();
  EXPECT_FALSE(menu.typing());
  EXPECT_EQ(menu.bound()->artist, "Artist A");
  menu.settings.cursor = GameOptionsSongMenu::kName;
  Press(kConfirm);
  // Enter with nothing typed leaves the long name untouched.
  h.devices.field.OnKey(0x0D);
  h.Frame();
  EXPECT_EQ(menu.bound()->name, longName);
  Press(kBack);
  SongInfo read;
  read.ReadIni(folder);
  EXPECT_EQ(read.artist, "Artist A");
  EXPECT_EQ(read.name, longName);
}

// A song's text rows take the symbols a name field refuses: "AC/DC.", a slash and a
// period typed key by key, is kept as typed.
TEST_F(SongOptions, TheTextRowsTakeSymbolsAsTheyAreTyped) {
  GameOptionsSongMenu& menu = Open();
  menu.settings.cursor = GameOptionsSongMenu::kArtist;
  Press(kConfirm);
  ASSERT_TRUE(menu.typing());
  // Eight back spaces clear the eight characters of "Artist A".
  for (int i = 0; i < 8; ++i) h.devices.field.OnKey(0x08);  // "Artist A" rubbed out
  // These six keys become the six characters of "ac/dc.", with letters typed in lower case since
  // no shift is held.
  const uint32_t keys[] = {'A', 'C', 0xBF, 'D', 'C', 0xBE};
  for (uint32_t key : keys) {
    h.devices.field.OnKey(key);
    h.Frame();
  }
  EXPECT_EQ(menu.bound()->artist, "ac/dc.");
  h.devices.field.OnKey(0x0D);
  h.Frame();
  EXPECT_FALSE(menu.typing());
  EXPECT_EQ(menu.settings.settings[GameOptionsSongMenu::kArtist].GetValueText(), u"ac/dc.");
}

TEST_F(SongOptions, LeavingWhileTypingPutsTheTextBackAndGivesTheKeyboardBack) {
  GameOptionsSongMenu& menu = Open();
  menu.settings.cursor = GameOptionsSongMenu::kGenre;
  Press(kConfirm);
  ASSERT_TRUE(menu.typing());
  // The letter is typed but never confirmed, so leaving must throw it away.
  h.devices.field.OnKey('J');
  // Switching screens mid-typing cancels the field: the text goes back, keyboard input is
  // re-enabled and the field no longer points at the record.
  h.manager->SwitchTo(Menu::kMain);
  EXPECT_FALSE(menu.typing());
  EXPECT_TRUE(h.devices.inputEnabled);
  EXPECT_EQ(h.devices.typing, nullptr);
  EXPECT_EQ(menu.bound()->genre, "");
}

TEST_F(SongOptions, AFailedWriteKeepsTheFileSaysSoOnceAndKeepsTheTypedTextUntilBackAgain) {
  GameOptionsSongMenu& menu = Open();
  const std::string before = h.dir.ReadBytes("Music/a/song.ini");
  menu.settings.cursor = GameOptionsSongMenu::kName;
  Press(kConfirm);
  h.devices.Type("Renamed");
  h.Frame();
  // Writes start failing part way through, and the call with -1 after Back turns the failure off
  // again.
  platform::testing::FailWritesAfter(8);  // the disk fills part way through the new file
  Press(kBack);
  platform::testing::FailWritesAfter(-1);
  // After a failed write the screen stays open, the old file is left intact and the typed name is
  // kept in the record. A save-failed status text is shown and the refused sound plays exactly
  // once.
  EXPECT_EQ(h.manager->current, Menu::kSongOptions) << "the screen stays so the player hears of it";
  EXPECT_EQ(h.dir.ReadBytes("Music/a/song.ini"), before);
  EXPECT_EQ(menu.bound()->name, "Renamed");
  EXPECT_EQ(h.Theme("game_options_song")->GetText("save_status"),
            h.ctx.settings().Text(LANG("LANG_SONG_EDITOR_SAVE_FAILED")));
  EXPECT_EQ(std::count(h.presentation.sounds.begin(), h.presentation.sounds.end(), menus::Sound::kRefused), 1);
  // The disk has room again: the next Back writes and leaves.
  Press(kBack);
  EXPECT_EQ(h.manager->current, Menu::kSongSelect);
  SongInfo read;
  read.ReadIni(folder);
  EXPECT_EQ(read.name, "Renamed");
  // A successful write clears the failure status text.
  EXPECT_EQ(h.Theme("game_options_song")->GetText("save_status"), u"");
}

TEST_F(SongOptions, AWriteThatFailsTwiceLeavesOnTheSecondBackWithTheFileUntouched) {
  GameOptionsSongMenu& menu = Open();
  const std::string before = h.dir.ReadBytes("Music/a/song.ini");
  // One delay step gives the screen something to write.
  menu.settings.cursor = GameOptionsSongMenu::kDelay;
  Press(kConfirm);
  Press(kUp);
  Press(kConfirm);
  // When both Backs fail, the second one leaves anyway, and the file is never partly replaced.
  for (int i = 0; i < 2; ++i) {
    platform::testing::FailWritesAfter(8);
    Press(kBack);
    platform::testing::FailWritesAfter(-1);
  }
  EXPECT_EQ(h.manager->current, Menu::kSongSelect);
  EXPECT_EQ(h.dir.ReadBytes("Music/a/song.ini"), before);
}

// ---- The game options of a paused song --------------------------------------------

struct PausedGameOptions : ::testing::Test {
  PausedGameOptions() {
    // Defaults are set and the config path points into the harness directory, so Load can read
    // back what Back saved.
    Settings& s = h.settings.record;
    s.SetDefaults();
    s.configPath = h.dir.WPath("settings/config.ini");
  }
  ~PausedGameOptions() override { h.settings.record.SetDefaults(); }
  // Two seats, so a press from seat 0 can be shown to be ignored while seat 1 holds the pause.
  MenuHarness h{2};
  menus::StandaloneHost host{h.ctx};
  // Members are constructed in declaration order, so host must be declared before the menu that
  // takes it.
  GameOptionsMenu menu{host};
};

TEST_F(PausedGameOptions, OnlyThePausingPlayerSteersAndBackSavesTheSettings) {
  // Starting one below the limit, two Up presses while editing raise the value once and are then
  // held at 500.
  h.settings.record.AUDIOCALIBRATION = 499;
  menu.Open(1);
  h.Press(0, kDown);  // another player's press does nothing
  menu.Update();
  EXPECT_EQ(menu.settings.cursor, 0);
  h.Press(1, kConfirm);
  h.Press(1, kUp);
  h.Press(1, kUp);
  for (int i = 0; i < 3; ++i) menu.Update();
  EXPECT_EQ(h.settings.record.AUDIOCALIBRATION, 500);  // held at the limit
  // The first Back only leaves edit mode; the second asks to leave and saves exactly once.
  h.Press(1, kBack);  // leaves edit mode
  menu.Update();
  EXPECT_FALSE(menu.changeRequested);
  h.Press(1, kBack);
  menu.Update();
  EXPECT_TRUE(menu.changeRequested);
  EXPECT_EQ(h.settings.saves, 1);
  Settings read;
  ASSERT_TRUE(read.Load(h.settings.record.configPath));
  EXPECT_EQ(read.AUDIOCALIBRATION, 500);
}

TEST_F(PausedGameOptions, AStoredScalingNoChoiceOffersShowsFitScreenAndIsKeptUntilStepped) {
  // A scaling value of 0 matches no choice on the row; a remote size of 10 is the last choice on
  // its row.
  h.settings.record.VIDEOSCALING = 0;
  h.settings.record.REMOTEBOARDSIZE = 10;
  menu.Open(0);
  const theme::OptionList& l = menu.settings;
  EXPECT_EQ(l.settings[GameOptionsMenu::kVideoScaling].GetValueText(),
            h.ctx.settings().Text(LANG("LANG_OPTIONS_GAME_VALUE_FIT_SCREEN")));
  EXPECT_EQ(h.settings.record.VIDEOSCALING, 0);
  menu.settings.cursor = GameOptionsMenu::kRemoteScale;
  menu.settings.ToggleEdit();
  // Down on the last choice keeps 10, and one Up moves to the next choice, 20.
  menu.settings.Down();  // "10%" is the last choice
  EXPECT_EQ(h.settings.record.REMOTEBOARDSIZE, 10);
  menu.settings.Up();
  EXPECT_EQ(h.settings.record.REMOTEBOARDSIZE, 20);
}

TEST_F(PausedGameOptions, WithoutAPausingPlayerNothingIsTaken) {
  // With -1 no seat holds the pause, so even seat 0's Back neither leaves nor saves.
  menu.Open(-1);
  h.Press(0, kBack);
  menu.Update();
  EXPECT_FALSE(menu.changeRequested);
  EXPECT_EQ(h.settings.saves, 0);
}

}  // namespace
}  // namespace menustest
