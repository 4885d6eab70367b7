// Song select over a real folder: sorting keeps the chosen song, folders open and
// close on the entry that was left, the command-line road opens a song's folder and
// chooses it, the playlist limit, the preview thread and the album art worker.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>

#include "core/lang_ids.h"
#include "core/md5.h"
#include "core/shell/shell_state.h"
#include "core/utils.h"
#include "game/level/level.h"
#include "game/level/level_net.h"
#include "menus/screens/message_box.h"
#include "menus/screens/player_menu.h"
#include "menus/screens/song_menu.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "song/career.h"
#include "tests/menus/menu_harness.h"
#include "tests/menus/shipped_columns.h"
#include "tests/support/midi_builder.h"

namespace menustest {
namespace {

using menus::Menu;
using menus::SongMenu;

class SongMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h.AddSong("Cobalt", "Cobalt", "Zed", {2}, 1);
    h.AddSong("Amber", "Amber", "Yuri", {2}, 5);
    h.AddSong("Band/Bravo", "Bravo", "Band", {0, 2}, 3);
    h.AddSong("Band/Delta", "Delta", "Band", {0}, 2);
    h.dir.MakeDir("Music/Band");
  }
  void Open() {
    h.Init();
    h.Join(0);
    h.Frame();
    h.manager->SwitchTo(Menu::kSongSelect);
    h.Frame();
  }
  SongMenu& menu() { return *h.Screen<menus::SongMenu>(menus::Menu::kSongSelect); }
  int32_t RowOf(const std::u16string& name) {
    for (int32_t i = 2; i < menu().EntryCount(); ++i)
      if (menu().State(i).displayName == name) return i;
    return -1;
  }
  MenuHarness h{1};
};

TEST_F(SongMenuTest, SortOrderKeepsTheSelectedSongSelected) {
  Open();
  // Sorted by name: Amber, Band (no song.ini: a folder named by its path), Cobalt.
  ASSERT_EQ(menu().EntryCount(), 5);
  menu().selectedRow = RowOf(u"Cobalt");
  menu().SetSortOrder(4);  // rating, higher first: Amber 5, Cobalt 1
  EXPECT_EQ(menu().State(menu().selectedRow).displayName, u"Cobalt");
  EXPECT_LT(RowOf(u"Amber"), RowOf(u"Cobalt"));
  RecordingTheme* t = h.Theme("menu_songselect");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Row("list_name", RowOf(u"Amber")), u"Amber");
  EXPECT_EQ(t->Row("list_rating", RowOf(u"Amber")), u"5");
  EXPECT_EQ(t->Row("list_filetype", RowOf(u"Band")), u"folder");
  EXPECT_EQ(t->Row("list_filetype", 0), u"option");
  // Code 19 on function 0 from the last order wraps to name order, song still held.
  menu().sortOrder = 8;
  h.Press(0, 19);
  h.Frame();
  EXPECT_EQ(menu().sortOrder, 0);
  EXPECT_EQ(menu().State(menu().selectedRow).displayName, u"Cobalt");
}

// A song folder whose name holds a '\' would be opened as another path: it has no
// row, so none opens an empty list.
TEST_F(SongMenuTest, AFolderNamedWithABackslashHasNoRow) {
  h.dir.WriteBytes("Music/AC\\DC Live/song.ini", "[song]\nname = Live\nartist = AC\n");
  h.dir.WriteBytes("Music/AC\\DC Live/notes.mid", h.dir.ReadBytes("Music/Amber/notes.mid"));
  Open();
  ASSERT_EQ(menu().EntryCount(), 5);
  for (const char16_t* name : {u"Amber", u"Band", u"Cobalt"}) EXPECT_GE(RowOf(name), 2) << ToNarrow(name);
  // Read as the path "AC/DC Live", the folder would show its song's name or the name
  // after the '\'.
  for (int32_t i = 2; i < menu().EntryCount(); ++i) {
    const std::u16string shown = menu().State(i).displayName;
    EXPECT_TRUE(shown != u"Live" && shown.find(u"DC Live") == std::u16string::npos) << ToNarrow(shown);
  }
}

// A row is the song's name and artist as they are: the list's max_length cuts them
// where they are drawn, never a "..." put in by the screen.
TEST_F(SongMenuTest, NamesAndArtistsAreTheRowsWhole) {
  h.AddSong("Long", "A Name Far Too Long For Its Column", "The Extremely Long-Winded Artist Collective");
  ShippedColumns shipped;
  h.presentation.shippedColumns = &shipped;
  Open();
  RecordingTheme* t = h.Theme("menu_songselect");
  ASSERT_NE(t, nullptr);
  const int32_t row = RowOf(u"Long");
  ASSERT_GE(row, 0);
  EXPECT_EQ(t->Row("list_name", row), u"A Name Far Too Long For Its Column");
  EXPECT_EQ(t->Row("list_artist", row), u"The Extremely Long-Winded Artist Collective");
}

// A folder without a song.ini goes by its path. In a music folder whose path is longer
// than the name list's max_length, each folder's row shows "..." and the folder's own
// name from its start, which the max_length then cuts at its end: the rows read apart
// whether the names differ at their end or at their start.
TEST_F(SongMenuTest, FolderRowsOfALongMusicPathShowTheirOwnNames) {
  ShippedColumns shipped;
  h.presentation.shippedColumns = &shipped;
  const std::string library = "Music/A library of records gathered over many years of listening";
  const std::vector<std::u16string> folders = {u"Rock", u"Pop", u"Alpha Pack - Community Songs Collection 2026",
                                               u"Bravo Pack - Community Songs Collection 2026"};
  for (const std::u16string& f : folders) h.dir.MakeDir(library + "/" + ToNarrow(f));
  h.music = h.dir.WPath(library) + u"/";
  Open();
  RecordingTheme* t = h.Theme("menu_songselect");
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->shipped, nullptr);
  constexpr size_t kMaxLength = 30;  // the shipped list's
  std::set<std::u16string> drawn;
  for (const std::u16string& f : folders) {
    SCOPED_TRACE(ToNarrow(f));
    const int32_t row = RowOf(f);
    ASSERT_GE(row, 0);
    const std::u16string text = t->Row("list_name", row);
    EXPECT_EQ(text, u".../" + f);
    drawn.insert(text.substr(0, kMaxLength));
  }
  EXPECT_EQ(drawn.size(), folders.size()) << "each folder's row reads differently";
  EXPECT_EQ(drawn.count(u".../Alpha Pack - Community Son"), 1u);
}

TEST_F(SongMenuTest, FolderOpensAndBackSelectsTheFolderLeft) {
  Open();
  menu().selectedRow = RowOf(u"Band");
  h.Press(0, 1);
  h.Frame();
  EXPECT_EQ(menu().currentFolder, h.music + u"Band/");
  EXPECT_EQ(menu().EntryCount(), 4);
  h.Press(0, 2);
  h.Frame();
  EXPECT_EQ(menu().currentFolder, h.music);
  EXPECT_EQ(menu().State(menu().selectedRow).displayName, u"Band");
  EXPECT_EQ(h.manager->current, Menu::kSongSelect);
  // Back at the music folder leaves for the main menu and ends practice.
  h.session.practice = true;
  h.Press(0, 2);
  h.Frame();
  EXPECT_EQ(h.manager->current, Menu::kMain);
  EXPECT_FALSE(h.session.practice);
}

// A rebuilt list lights a row only where the cursor moved: the old row's hover goes
// off and the new one's on, and a rebuild on the same row (a folder opened onto the
// row it was opened from, a new sort order, a new theme) sends no hover at all.
TEST_F(SongMenuTest, ARebuildHoversOnlyWhereTheCursorMoved) {
  Open();
  using Hovers = std::vector<std::string>;
  size_t mark = 0;
  RecordingTheme* t = nullptr;
  const auto hoversSinceMark = [&] {
    Hovers out;
    for (size_t i = mark; i < t->events.size(); ++i) {
      const ThemeEvent& e = t->events[i];
      if (e.element == "list_name" && (e.event == "hover_on" || e.event == "hover_off")) out.push_back(e.row + " " + e.event);
    }
    return out;
  };
  const auto press = [&](uint32_t id) {
    h.Press(0, id);
    h.Frame();
  };
  // The folder comes first in the list, under the cursor.
  const int32_t band = RowOf(u"Band");
  ASSERT_EQ(band, 2);
  ASSERT_EQ(menu().selectedRow, band);
  struct Step {
    const char* what;
    std::function<void()> act;
    Hovers expected;
  };
  const Step steps[] = {
      {"open the folder: its first song is row 2 too", [&] { press(button::kGreen); }, {}},
      {"move to its second song", [&] { press(button::kDown); }, {"2 hover_off", "3 hover_on"}},
      {"leave it: back on the folder's row", [&] { press(button::kRed); }, {"3 hover_off", "2 hover_on"}},
      {"sort again in the same order", [&] { menu().SetSortOrder(menu().sortOrder); }, {}},
      {"load the themes again", [&] { h.manager->LoadMenuThemes(u"themes/default/"); }, {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    t = h.Theme("menu_songselect");
    ASSERT_NE(t, nullptr);
    mark = t->events.size();
    step.act();
    RecordingTheme* now = h.Theme("menu_songselect");
    if (now != t) mark = 0;  // a new theme records from its start
    t = now;
    EXPECT_EQ(hoversSinceMark(), step.expected);
  }
  EXPECT_EQ(menu().selectedRow, band);
  EXPECT_EQ(h.Theme("menu_songselect")->Selected("list_name"), band);
}

TEST_F(SongMenuTest, BackOutsideTheMusicFolderReturnsToIt) {
  h.dir.MakeDir("Data/Calibrator/Song");
  Open();
  menu().EnterFolder(true, false, h.dir.WPath("Data/Calibrator") + u"/");
  h.Press(0, 2);
  h.Frame();
  EXPECT_EQ(menu().currentFolder, h.music);
  EXPECT_EQ(h.manager->current, Menu::kSongSelect);
}

TEST_F(SongMenuTest, OpenPathSelectsAndChoosesTheSongOrOnlyShowsAMissingOne) {
  Open();
  menu().OpenPath(h.music + u"Band/Delta/");
  EXPECT_EQ(menu().currentFolder, h.music + u"Band/");
  EXPECT_EQ(menu().State(menu().selectedRow).displayName, u"Delta");
  EXPECT_EQ(menu().PendingRequest(), Menu::kPlayerSelect);
  EXPECT_EQ(h.slots[0].folder, h.music + u"Band/Delta/");
  // A folder that is gone: the list opens, nothing is chosen.
  menu().TakeRequest();
  h.slots[0].folder = u"NO PATH";
  menu().OpenPath(h.music + u"Band/Gone");
  EXPECT_FALSE(menu().PendingRequest());
  EXPECT_EQ(h.slots[0].folder, u"NO PATH");
  // An empty folder with only the option rows chooses nothing either.
  h.dir.MakeDir("Music/Empty");
  menu().OpenPath(h.music + u"Empty/Nothing");
  EXPECT_FALSE(menu().PendingRequest());
}

TEST_F(SongMenuTest, StaleChartShowsTheUpdateMessageForOneFrame) {
  Open();
  testsupport::MidiFileBuilder midi(480);
  midi.Track("tempo").Tempo(0, 500000);
  midi.Track("PART GUITAR").Note(0, 96, 240).Note(480, 97, 240);
  h.dir.WriteBytes("Music/Amber/notes.mid", midi.Build());  // a changed chart, still with a part to play
  menu().selectedRow = RowOf(u"Amber");
  h.Press(0, 1);
  h.Frame();
  ASSERT_TRUE(menu().chartCheckPending);
  const auto rows = menu().MessageRows();
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[1], u"T" + ToWide(std::to_string(LANG("LANG_SONG_SELECT_UPDATE_1"))));
  EXPECT_EQ(h.manager->current, Menu::kSongSelect);
  h.Frame();
  EXPECT_FALSE(menu().chartCheckPending);
  EXPECT_EQ(h.manager->current, Menu::kPlayerSelect);
}

// A new song (no score file yet) chosen where its folder cannot be written, because
// the folder is read-only or the disk is full: the analysis's save fails and is said
// once, and the table it made still serves play: player select offers the song's
// parts. Once the folder can be written, the song's next score write (its result)
// carries the availability to the disk.
TEST_F(SongMenuTest, ANewSongWhoseScoresCannotBeSavedStillOffersItsParts) {
  static std::vector<std::string> told;
  // Whatever a failed check leaves behind is undone: the sink, the folder, the disk.
  struct Undo {
    std::string folder;
    Undo() { platform::SetSaveFailureSink([](const platform::SaveFailureNote& note) { told.push_back(note.text); }); }
    ~Undo() {
      if (!folder.empty()) ::chmod(folder.c_str(), 0755);
      platform::testing::FailWritesAfter(-1);
      platform::SetSaveFailureSink(nullptr);
    }
  };
  struct Case {
    const char* name;
    bool readOnly;  // else a full disk
  };
  for (const Case c : {Case{"Locked", true}, Case{"Full", false}}) {
    SCOPED_TRACE(c.name);
    MenuHarness fresh{1};
    const std::u16string folder = fresh.AddSong(c.name, c.name, "Nobody", {0, 2}, 1);
    const std::string native = fresh.dir.Path(std::string("Music/") + c.name);
    ASSERT_EQ(std::remove((native + "/vl.dat").c_str()), 0);
    Undo undo;
    undo.folder = native;
    fresh.Init();
    fresh.Join(0);
    fresh.Frame();
    fresh.manager->SwitchTo(Menu::kSongSelect);
    fresh.Frame();
    told.clear();
    if (c.readOnly) ASSERT_EQ(::chmod(native.c_str(), 0555), 0);
    else platform::testing::FailWritesAfter(0);
    auto& m = *fresh.Screen<menus::SongMenu>(Menu::kSongSelect);
    m.OpenPath(folder);  // chosen: the stale table is analysed in the next frame
    fresh.Frames(2);
    ASSERT_EQ(fresh.manager->current, Menu::kPlayerSelect);
    EXPECT_EQ(told.size(), 1u);  // the failed save, said once
    EXPECT_FALSE(platform::PathExists(native + "/vl.dat"));

    // Player select offers the parts to the keyboard.
    fresh.Press(0, 1);
    fresh.Frame();
    auto& pm = *fresh.Screen<menus::PlayerMenu>(Menu::kPlayerSelect);
    ASSERT_EQ(pm.slotCount, 1);
    EXPECT_EQ(pm.Slot(0).state, menus::SlotState::kInstrument);
    EXPECT_EQ(pm.Slot(0).instrumentCount, 3);  // drums, the advanced kit, guitar
    EXPECT_EQ(told.size(), 1u);

    // The folder can be written again: the result stored carries the availability.
    if (c.readOnly) ASSERT_EQ(::chmod(native.c_str(), 0755), 0);
    else platform::testing::FailWritesAfter(-1);
    Song* slot = fresh.session.CurrentSong();
    ASSERT_NE(slot, nullptr);
    ASSERT_NE(slot->scores, nullptr);
    ASSERT_EQ(slot->scores->AddScore(1, 500, 3, 90, 3, 2, "Ada"), ScoreAdd::kSaved);
    ScoreTable stored;
    ASSERT_TRUE(stored.Load(folder));
    EXPECT_EQ(stored.count, 1);
    EXPECT_TRUE(stored.hasAvailability);
    EXPECT_TRUE(stored.availability[0].present);
    EXPECT_TRUE(stored.availability[2].present);
    EXPECT_EQ(stored.chartHash, GetFileMD5(folder + u"notes.mid"));
  }
}

// A song whose chart holds no part any controller can play (only a tutorial text
// track, or only vocals) goes on to player select like any other, with the confirm's
// sound and no message; there the join finds no part to offer and no box is taken.
TEST_F(SongMenuTest, ASongWithNothingToPlayGoesToPlayerSelectWhereNoJoinIsTaken) {
  h.AddSong("Tutorial", "Tutorial", "Nobody", {}, 1);
  h.AddSong("Choir", "Choir", "Voices", {4, 9}, 1);
  Open();
  for (const char16_t* name : {u"Tutorial", u"Choir"}) {
    SCOPED_TRACE(ToNarrow(name));
    h.manager->SwitchTo(Menu::kSongSelect);
    h.Frame();
    menu().selectedRow = RowOf(name);
    ASSERT_GE(menu().selectedRow, 2);
    h.presentation.sounds.clear();
    h.Press(0, 1);
    h.Frame();
    EXPECT_EQ(h.presentation.sounds, std::vector<menus::Sound>{menus::Sound::kConfirm});
    EXPECT_TRUE(menu().MessageRows().empty());
    ASSERT_EQ(h.manager->current, Menu::kPlayerSelect);
    EXPECT_EQ(h.session.Slots()[0].folder, h.music + std::u16string(name) + u"/");
    h.Press(0, 1);  // the join
    h.Frame();
    EXPECT_EQ(h.Screen<menus::PlayerMenu>(Menu::kPlayerSelect)->slotCount, 0);
  }
}

// A chosen song whose chart is empty, missing, or no regular file (a FIFO, which the
// game never opens: the read would block it) stops the choice without a word: no
// message, no line in the log, no request; the list moves on at once.
TEST_F(SongMenuTest, AChosenSongWhoseChartIsEmptyMissingOrNoFileStopsSilently) {
  h.AddSong("Blank", "Blank", "Nobody", {2}, 1);
  h.AddSong("Gone", "Gone", "Nobody", {2}, 1);
  h.AddSong("Pipe", "Pipe", "Nobody", {2}, 1);
  h.dir.WriteBytes("Music/Blank/notes.mid", "");
  std::filesystem::remove(h.dir.Path("Music/Pipe/notes.mid"));
  ASSERT_EQ(::mkfifo(h.dir.Path("Music/Pipe/notes.mid").c_str(), 0644), 0);
  Open();
  std::filesystem::remove(h.dir.Path("Music/Gone/notes.mid"));
  for (const char16_t* name : {u"Blank", u"Gone", u"Pipe"}) {
    SCOPED_TRACE(ToNarrow(name));
    menu().selectedRow = RowOf(name);
    ASSERT_GE(menu().selectedRow, 2);
    h.presentation.sounds.clear();
    const size_t lines = h.dir.GameLogTexts().size();
    h.Press(0, 1);
    h.Frame();
    EXPECT_EQ(h.presentation.sounds, std::vector<menus::Sound>{menus::Sound::kConfirm});
    EXPECT_EQ(h.dir.GameLogTexts().size(), lines);
    EXPECT_FALSE(menu().PendingRequest());
    EXPECT_FALSE(menu().chartCheckPending);
    EXPECT_TRUE(menu().MessageRows().empty());
    EXPECT_EQ(h.manager->current, Menu::kSongSelect);
    const int32_t row = menu().selectedRow;
    h.Press(0, 15);  // down, from the last row round to the first
    h.Frame();
    EXPECT_EQ(menu().selectedRow, (row + 1) % menu().EntryCount());
  }
}

// In playlist mode a chosen song goes into the list as it is chosen, before its chart
// is looked at: one whose chart is empty, one whose chart (read again, its score file
// stale) holds no part, and a playable one are all marked and counted, and the list
// plays all three in that order. Its chart is the load's to refuse.
TEST_F(SongMenuTest, APlaylistTakesEachSongAsItIsChosen) {
  h.AddSong("Blank", "Blank", "Nobody", {2}, 1);
  h.AddSong("Tutorial", "Tutorial", "Nobody", {2}, 1);
  h.dir.WriteBytes("Music/Blank/notes.mid", "");
  // The tutorial's chart changed since its score file was written: only a text track.
  testsupport::MidiFileBuilder midi(480);
  midi.Track("tempo").Tempo(0, 500000);
  midi.Track("TUTORIAL").Text(0, "Strum!");
  h.dir.WriteBytes("Music/Tutorial/notes.mid", midi.Build());
  Open();
  menu().selectedRow = 0;
  h.Press(0, 1);  // a new playlist
  h.Frame();
  ASSERT_TRUE(menu().playlistMode);
  const char16_t* names[] = {u"Blank", u"Tutorial", u"Amber"};
  for (int32_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(ToNarrow(names[k]));
    const int32_t row = RowOf(names[k]);
    menu().selectedRow = row;
    h.Press(0, 1);
    h.Frames(2);  // the stale chart is read in the next frame
    EXPECT_EQ(menu().PlaylistCount(), k + 1);
    EXPECT_TRUE(menu().State(row).inPlaylist);
    EXPECT_EQ(h.Theme("menu_songselect")->Count({"list_name", std::to_string(row), "select_on"}), 1);
    EXPECT_TRUE(menu().MessageRows().empty());
  }
  EXPECT_EQ(h.Theme("menu_songselect")->Row("list_playlist", 1), u"2- Tutorial");
  menu().selectedRow = 0;
  h.Press(0, 1);
  h.Frame();
  EXPECT_EQ(h.manager->current, Menu::kPlayerSelect);
  EXPECT_EQ(h.session.songCount, 3);
  for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(h.session.Slots()[k].folder, h.music + std::u16string(names[k]) + u"/");
}

// Turning the playlist mode on and coming back from Edit info write the rows' texts
// again into the lists as they are bound: the row under the cursor keeps its
// highlight and the marked songs their marks, as the theme last showed them.
TEST_F(SongMenuTest, NewPlaylistAndBackFromEditInfoKeepTheHighlightAndTheMarks) {
  Open();
  RecordingTheme* t = h.Theme("menu_songselect");
  ASSERT_NE(t, nullptr);
  const auto press = [&](uint32_t id) {
    h.Press(0, id);
    h.Frames(2);  // a chart read waits for the next frame
  };
  press(button::kUp);
  press(button::kUp);
  ASSERT_EQ(menu().selectedRow, 0);
  press(button::kGreen);
  ASSERT_TRUE(menu().playlistMode);
  EXPECT_EQ(t->Row("list_name", 0), u"[T" + ToWide(std::to_string(LANG("LANG_SONG_SELECT_CANCEL_PLAYLIST"))) + u"]");
  EXPECT_EQ(t->LastRowEvent("list_name", 0, {"hover_on", "hover_off"}), "hover_on");

  const int32_t amber = RowOf(u"Amber"), cobalt = RowOf(u"Cobalt");
  while (menu().selectedRow != amber) press(button::kDown);
  press(button::kGreen);
  ASSERT_TRUE(menu().State(amber).inPlaylist);
  while (menu().selectedRow != cobalt) press(button::kDown);
  press(button::kRight);
  press(button::kRight);
  ASSERT_EQ(menu().functionIndex, 2);
  press(button::kBack);  // Edit info
  ASSERT_EQ(h.manager->current, Menu::kSongOptions);
  press(button::kRed);
  ASSERT_EQ(h.manager->current, Menu::kSongSelect);
  EXPECT_EQ(menu().selectedRow, cobalt);
  EXPECT_EQ(t->LastRowEvent("list_name", cobalt, {"hover_on", "hover_off"}), "hover_on");
  EXPECT_EQ(t->LastRowEvent("list_name", amber, {"select_on", "select_off"}), "select_on");
  EXPECT_EQ(t->Row("list_name", cobalt), u"Cobalt");
  EXPECT_EQ(t->Row("list_playlist", 0), u"1- Amber");
}

// Adding a song to the playlist, taking one out and clearing it bind the lists again:
// fresh rows, every marked song's mark sent again and none for a song taken out, and
// the row under the cursor unlit until the cursor moves.
TEST_F(SongMenuTest, PlaylistChangesBindTheListsAgain) {
  Open();
  RecordingTheme* t = h.Theme("menu_songselect");
  ASSERT_NE(t, nullptr);
  const int32_t amber = RowOf(u"Amber"), cobalt = RowOf(u"Cobalt");
  const auto moveTo = [&](int32_t row) {
    for (int guard = 0; menu().selectedRow != row && guard < 10; ++guard) {
      h.Press(0, menu().selectedRow > row ? button::kUp : button::kDown);
      h.Frame();
    }
    ASSERT_EQ(menu().selectedRow, row);
  };
  moveTo(0);
  h.Press(0, button::kGreen);  // playlist mode on
  h.Frame();
  ASSERT_TRUE(menu().playlistMode);
  const struct {
    const char* what;
    int32_t row;
    std::vector<uint32_t> presses;
    int32_t count;
    std::vector<int32_t> marked, unmarked;
  } steps[] = {
      {"add the first song", amber, {button::kGreen}, 1, {amber}, {cobalt}},
      {"add the second", cobalt, {button::kGreen}, 2, {amber, cobalt}, {}},
      {"take the last one out", 1, {button::kRed}, 1, {amber}, {cobalt}},
      {"clear the playlist", 0, {button::kRed, button::kGreen}, 0, {}, {amber, cobalt}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    moveTo(step.row);
    const size_t before = t->events.size();
    for (uint32_t id : step.presses) {
      h.Press(0, id);
      h.Frames(2);  // a chart read waits for the next frame
    }
    EXPECT_EQ(menu().PlaylistCount(), step.count);
    EXPECT_GE(t->lists["list_name"].boundAt, before) << "the lists are bound again";
    EXPECT_EQ(t->LastRowEvent("list_name", step.row, {"hover_on", "hover_off"}), "");
    for (int32_t row : step.marked) EXPECT_EQ(t->LastRowEvent("list_name", row, {"select_on", "select_off"}), "select_on") << row;
    for (int32_t row : step.unmarked) EXPECT_EQ(t->LastRowEvent("list_name", row, {"select_on", "select_off"}), "") << row;
  }
  EXPECT_FALSE(menu().playlistMode);
  // The next move lights the row it lands on.
  h.Press(0, button::kDown);
  h.Frame();
  EXPECT_EQ(t->LastRowEvent("list_name", 1, {"hover_on", "hover_off"}), "hover_on");
}

// The random song is taken anew from the time of the choice: the generator is seeded
// with the calendar time in seconds, and its first number modulo the songs on offer
// (songs only, in list order) picks one.
TEST_F(SongMenuTest, TheRandomSongIsPickedByTheGeneratorSeededWithTheTime) {
  h.AddSong("Echo", "Echo", "Eve", {2}, 1);
  h.AddSong("Fox", "Fox", "Fay", {2}, 1);
  h.AddSong("Gold", "Gold", "Gus", {2}, 1);
  Open();
  // Songs in list order; the folder "Band" is not one.
  const std::vector<std::u16string> offered = {u"Amber", u"Cobalt", u"Echo", u"Fox", u"Gold"};
  // The generator's first number after a seed: 214013 x seed + 2531011, bits 16..30.
  const auto first = [](uint32_t seed) { return ((seed * 214013u + 2531011u) >> 16) & 0x7fffu; };
  for (const uint32_t seconds : {1700000000u, 1700000001u, 1700000002u, 1700000004u, 1700000008u}) {
    SCOPED_TRACE(seconds);
    {
      platform::ScopedFakeClock clock;
      clock.clock.calendar = static_cast<std::time_t>(seconds);
      menu().ChooseSong(true, true);
    }
    const std::u16string expected = offered[first(seconds) % offered.size()];
    EXPECT_EQ(h.session.Slots()[0].folder, h.music + expected + u"/");
  }
}

// The option rows show the numbers of an empty entry in their columns: 0 for every
// difficulty and the rating, nothing for the counts, the length and the scores.
TEST_F(SongMenuTest, TheOptionRowsShowZeroDifficultiesAndRating) {
  Open();
  RecordingTheme* t = h.Theme("menu_songselect");
  ASSERT_NE(t, nullptr);
  for (int32_t row : {0, 1}) {
    SCOPED_TRACE(row);
    for (int32_t c = menus::kColDiffBand; c < menus::kColDiffBand + 16; ++c)
      EXPECT_EQ(t->Row(menus::kColumnNames[static_cast<size_t>(c)], row), u"0") << menus::kColumnNames[static_cast<size_t>(c)];
    EXPECT_EQ(t->Row("list_rating", row), u"0");
    EXPECT_EQ(t->Row("list_filetype", row), u"option");
    for (const char* empty : {"list_play_count", "list_song_length", "list_topscore_score", "list_artist"})
      EXPECT_EQ(t->Row(empty, row), u"") << empty;
  }
}

// What a row shows is the value held, whole: a song.ini naming no song shows the
// folder's name (in the list and the playlist); a play count as large as a file can
// hold shows every digit, a negative one none; a length of hours shows its hours.
TEST_F(SongMenuTest, ARowShowsItsValuesWholeAndAFolderNameWhereTheSongHasNone) {
  h.dir.MakeDir("Music/Nameless");
  h.dir.WriteBytes("Music/Nameless/song.ini", "[song]\n");
  h.dir.WriteBytes("Music/Nameless/notes.mid", h.dir.ReadBytes("Music/Amber/notes.mid"));
  const struct {
    const char* folder;
    const char* count;
    const char* length;
    const char16_t* plays;
    const char16_t* shownLength;
  } cases[] = {
      {"Huge", "2147483647", "2147483000", u"2147483647", u"596:31:23"},
      {"Minus", "-5", "3599999", u"", u"59:59"},
      {"Hour", "1", "3600000", u"1", u"1:00:00"},
      {"Short", "0", "185000", u"", u"03:05"},
  };
  for (const auto& c : cases) {
    const std::string folder = std::string("Music/") + c.folder;
    h.dir.MakeDir(folder);
    h.dir.WriteBytes(folder + "/song.ini", std::string("[song]\nname = ") + c.folder + "\ncount = " + c.count +
                                               "\nsong_length = " + c.length + "\n");
  }
  Open();
  RecordingTheme* t = h.Theme("menu_songselect");
  ASSERT_NE(t, nullptr);
  const int32_t nameless = RowOf(u"Nameless");
  ASSERT_GE(nameless, 2);
  EXPECT_EQ(menu().Cell(menus::kColName, nameless), u"Nameless");
  EXPECT_EQ(t->Row("list_name", nameless), u"Nameless");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    const int32_t row = RowOf(ToWide(c.folder));
    ASSERT_GE(row, 2);
    EXPECT_EQ(menu().Cell(menus::kColPlayCount, row), c.plays);
    EXPECT_EQ(menu().Cell(menus::kColSongLength, row), c.shownLength);
  }
  // In a playlist too the nameless song goes by its folder's name.
  menu().selectedRow = 0;
  h.Press(0, 1);
  h.Frame();
  menu().selectedRow = nameless;
  h.Press(0, 1);
  h.Frames(2);
  ASSERT_EQ(menu().PlaylistCount(), 1);
  EXPECT_EQ(t->Row("list_playlist", 0), u"1- Nameless");
}

// The option rows carry their names from the first frame, not only after the cursor
// first moves; the automatic score subject names the part each controller starts on.
TEST_F(SongMenuTest, OptionRowsAreNamedAtOnceAndTheAutoSubjectFollowsTheController) {
  Open();
  const auto text = [](int id) { return u"T" + ToWide(std::to_string(id)); };
  EXPECT_EQ(menu().Cell(menus::kColName, 0), u"[" + text(LANG("LANG_SONG_SELECT_NEW_PLAYLIST")) + u"]");
  EXPECT_EQ(menu().Cell(menus::kColName, 1), u"[" + text(LANG("LANG_SONG_SELECT_RANDOM_SONG")) + u"]");
  struct Case {
    int32_t kind;
    int instrument;
  } cases[] = {{3, LANG("LANG_INSTRUMENT_DRUMS")}, {1, LANG("LANG_INSTRUMENT_GUITAR")},
               {2, LANG("LANG_INSTRUMENT_DRUMS")}, {4, LANG("LANG_INSTRUMENT_KEYS")},
               {0, LANG("LANG_INSTRUMENT_DRUMS")}, {7, LANG("LANG_INSTRUMENT_DANCE")}};
  for (const Case& c : cases) {
    h.devices.SetKind(0, c.kind);
    h.Frame();
    const std::u16string shown = h.Theme("menu_songselect")->GetText("current_filter");
    EXPECT_NE(shown.find(u" - " + text(c.instrument) + u" ("), std::u16string::npos) << c.kind;
  }
}

TEST_F(SongMenuTest, FreeModeWrapsOverTheOptionRowsOtherModesSkipThem) {
  Open();
  menu().selectedRow = 0;
  h.Press(0, 14);
  h.Frame();
  EXPECT_EQ(menu().selectedRow, menu().EntryCount() - 1);
  h.session.practice = true;
  h.Frame();
  RecordingTheme* t = h.Theme("menu_songselect");
  EXPECT_EQ(t->Count({"list_name", "0", "disable_on"}), 1);
  EXPECT_EQ(t->Count({"list_name", "1", "disable_on"}), 1);
  h.Press(0, 15);
  h.Frame();
  EXPECT_EQ(menu().selectedRow, 2);
  h.Press(0, 14);
  h.Frame();
  EXPECT_EQ(menu().selectedRow, menu().EntryCount() - 1);
}

TEST_F(SongMenuTest, PlaylistTakesTwentyFiveSongsAtMost) {
  for (int i = 0; i < 26; ++i) h.AddSong("Many/S" + std::to_string(100 + i), "S" + std::to_string(100 + i), "X", {2});
  h.Init();
  h.Join(0);
  h.Frame();
  menus::SongMenu& m = menu();
  m.EnterFolder(true, false, h.music + u"Many/");
  m.selectedRow = 0;
  m.Confirm(0);  // playlist mode on
  ASSERT_TRUE(m.playlistMode);
  for (int32_t row = 2; row < m.EntryCount(); ++row) {
    m.selectedRow = row;
    m.Confirm(0);
  }
  EXPECT_EQ(m.PlaylistCount(), 25);
  EXPECT_FALSE(m.State(m.EntryCount() - 1).inPlaylist);
  EXPECT_TRUE(m.State(m.EntryCount() - 2).inPlaylist);
  EXPECT_EQ(h.Theme("menu_songselect")->Row("list_playlist", 0), u"1- S100");
  // Launch: the set list is the playlist.
  m.selectedRow = 0;
  m.Confirm(0);
  EXPECT_EQ(m.PendingRequest(), Menu::kPlayerSelect);
  EXPECT_EQ(h.session.songCount, 25);
}

// The way back from a song: the legend's animations stopped and its elements reset,
// every video told to run muted, and the play list the player built kept for the next
// round; only a career's set list, which its own screen chooses, is emptied, and the
// song under the cursor stays selected either way.
TEST_F(SongMenuTest, TheWayBackFromASongResetsTheLegendAndKeepsAPlayerBuiltPlayList) {
  struct Case {
    const char* name;
    bool career;
    int32_t listAfter;
  };
  for (const Case& c : {Case{"free play", false, 2}, Case{"career", true, 0}}) {
    SCOPED_TRACE(c.name);
    MenuHarness fresh{1};
    fresh.AddSong("Cobalt", "Cobalt", "Zed", {2}, 1);
    fresh.AddSong("Amber", "Amber", "Yuri", {2}, 5);
    fresh.Init();
    fresh.Join(0);
    fresh.Frame();
    SongMenu& m = *fresh.Screen<menus::SongMenu>(menus::Menu::kSongSelect);
    m.EnterFolder(true, false, fresh.music);
    m.selectedRow = 0;
    m.Confirm(0);  // play list mode on
    ASSERT_TRUE(m.playlistMode);
    for (int32_t row = 2; row < m.EntryCount(); ++row) {
      m.selectedRow = row;
      m.Confirm(0);
    }
    ASSERT_EQ(m.PlaylistCount(), 2);
    const int32_t selected = m.selectedRow;
    RecordingTheme* legend = fresh.Theme("menu_overlay");
    ASSERT_NE(legend, nullptr);
    const int stops = legend->animationStops, resets = legend->elementResets;

    fresh.session.career = c.career;
    fresh.manager->ResetAfterSong();
    EXPECT_EQ(legend->animationStops, stops + 1);
    EXPECT_EQ(legend->elementResets, resets + 1);
    EXPECT_EQ(fresh.actions.videoCommands, std::vector<int32_t>{0});
    EXPECT_EQ(m.PlaylistCount(), c.listAfter);
    EXPECT_EQ(m.State(2).inPlaylist, c.listAfter > 0);
    EXPECT_EQ(m.selectedRow, selected);
  }
}

// Back from a song, the played song's row shows what the level just stored: its new
// best result and its play count; a song that was not played is not read again.
TEST_F(SongMenuTest, AfterASongItsRowShowsTheStoredResultAndPlayCount) {
  Open();
  menu().scoreFilter = 2;  // the guitar's results
  h.Frame();
  const int32_t amber = RowOf(u"Amber"), cobalt = RowOf(u"Cobalt");
  ASSERT_GE(amber, 2);
  ASSERT_GE(cobalt, 2);
  EXPECT_EQ(menu().Cell(menus::kColTopScore, amber), u"");
  EXPECT_EQ(menu().Cell(menus::kColPlayCount, amber), u"");
  menu().selectedRow = amber;
  h.Press(0, 1);
  h.Frames(2);
  ASSERT_EQ(h.manager->current, Menu::kPlayerSelect);

  // What the end of the song writes: the result into the score file, the play count
  // into "song.ini". Cobalt's file changes too, behind the screen's back.
  const std::string player = menu().scorePlayerName;
  for (const char* folder : {"Music/Amber/", "Music/Cobalt/"}) {
    ScoreTable table;
    ASSERT_TRUE(table.Load(h.dir.WPath(folder)));
    ASSERT_EQ(table.AddScore(1, 4321, 3, 88, 2, 2, player), ScoreAdd::kSaved);
    ASSERT_TRUE(SetSongIniValue(h.dir.WPath(folder), "count", "1"));
  }
  h.manager->ResetAfterSong();
  h.manager->SwitchTo(Menu::kSongSelect);
  h.Frame();
  EXPECT_EQ(menu().Cell(menus::kColTopScore, amber), u"4321");
  EXPECT_EQ(menu().Cell(menus::kColTopAccuracy, amber), u"88%");
  EXPECT_EQ(menu().Cell(menus::kColPlayCount, amber), u"1");
  EXPECT_EQ(h.Theme("menu_songselect")->Row("list_topscore_score", amber), u"4321");
  EXPECT_EQ(menu().Cell(menus::kColTopScore, cobalt), u"");
  EXPECT_EQ(menu().Cell(menus::kColPlayCount, cobalt), u"");

  // The same song played again, started from the lobby: it never passes through this
  // screen, yet its row shows the new best result and count when the list is back.
  {
    ScoreTable table;
    ASSERT_TRUE(table.Load(h.dir.WPath("Music/Amber/")));
    ASSERT_EQ(table.AddScore(1, 9876, 3, 95, 2, 2, player), ScoreAdd::kSaved);
    ASSERT_TRUE(SetSongIniValue(h.dir.WPath("Music/Amber/"), "count", "2"));
  }
  h.manager->SwitchTo(Menu::kLobby);
  h.Frame();
  h.manager->ResetAfterSong();
  h.manager->SwitchTo(Menu::kSongSelect);
  h.Frame();
  EXPECT_EQ(menu().Cell(menus::kColTopScore, amber), u"9876");
  EXPECT_EQ(menu().Cell(menus::kColTopAccuracy, amber), u"95%");
  EXPECT_EQ(menu().Cell(menus::kColPlayCount, amber), u"2");
  EXPECT_EQ(menu().Cell(menus::kColTopScore, cobalt), u"");
}

// The automatic score filter follows the acting controller's kind; a drum kit shows
// the drum part kept in its player's profile. A keyboard or a pad shows the drums,
// the part player select starts them on.
TEST_F(SongMenuTest, TheAutomaticScoreFilterFollowsTheControllersKind) {
  Open();
  ASSERT_EQ(menu().scoreFilter, 14);
  const struct {
    int32_t kind;
    int32_t favouriteDrums;
    int32_t instrument;
    int32_t name;
  } cases[] = {
      {0, 13, 13, LANG("LANG_INSTRUMENT_DRUMS_REAL")}, {5, 5, 5, LANG("LANG_INSTRUMENT_DRUMS_ADV")},
      {0, 0, 0, LANG("LANG_INSTRUMENT_DRUMS")},        {1, 13, 2, LANG("LANG_INSTRUMENT_GUITAR")},
      {2, 13, 0, LANG("LANG_INSTRUMENT_DRUMS")},       {3, 13, 0, LANG("LANG_INSTRUMENT_DRUMS")},
      {4, 13, 3, LANG("LANG_INSTRUMENT_KEYS")},        {6, 13, 7, LANG("LANG_INSTRUMENT_GUITAR_REAL")},
      {7, 13, 12, LANG("LANG_INSTRUMENT_DANCE")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    h.devices.controllers[0].kind = c.kind;
    h.ctx.seats[0].profile.FAVOURITEDRUMS = c.favouriteDrums;
    h.Frame();
    EXPECT_EQ(menu().scoreInstrument, c.instrument);
    const std::u16string filter = h.Theme("menu_songselect")->GetText("current_filter");
    const auto T = [](int32_t id) { return u"T" + ToWide(std::to_string(id)); };
    const std::u16string subject = T(c.name) + u" (" + T(LANG("LANG_GENERAL_AUTO")) + u")";
    ASSERT_GE(filter.size(), subject.size());
    EXPECT_EQ(filter.substr(filter.size() - subject.size()), subject);
  }
}

// Every controller kind: the part its player starts on in player select, and the part
// whose scores the automatic filter of song select shows for it. A drum kit, a guitar,
// keys and a real guitar start on their player's favourite part; a pad and the
// keyboard on the drums, whose scores the filter then shows; a dance pad on the dance.
TEST(StartingPart, EachKindStartsOnItsPartAndTheAutomaticFilterFollowsThePadAndTheKeyboard) {
  const struct {
    int32_t kind;
    int32_t startsOn;
    int32_t scoresOf;
  } cases[] = {
      {0, 13, 13}, {1, 1, 2}, {2, 0, 0}, {3, 0, 0}, {4, 8, 3}, {5, 13, 13}, {6, 6, 7}, {7, 12, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    MenuHarness h{1};
    h.devices.controllers[0].kind = c.kind;
    h.devices.controllers[0].keyboard = c.kind == 3;
    // Every part but the two vocal ones, which no controller plays.
    const std::u16string song = h.AddSong("Every", "Every Part", "Band", {0, 1, 2, 3, 5, 6, 7, 8, 10, 11, 12, 13, 14});
    h.Init();
    h.Join(0);
    h.Frame();
    // Favourites that are none of the parts a default would give.
    Profile& profile = h.ctx.seats[0].profile;
    profile.FAVOURITEDRUMS = 13;       // drums_real
    profile.FAVOURITEGUITAR = 1;       // bass
    profile.FAVOURITEKEYS = 8;         // keys_adv
    profile.FAVOURITEREALGUITAR = 6;   // bass_real
    h.manager->SwitchTo(Menu::kSongSelect);
    h.Frame();
    SongMenu& songs = *h.Screen<SongMenu>(Menu::kSongSelect);
    ASSERT_EQ(songs.scoreFilter, 14);
    EXPECT_EQ(songs.scoreInstrument, c.scoresOf);
    songs.OpenPath(song);
    h.Frame();
    ASSERT_EQ(h.manager->current, Menu::kPlayerSelect);
    h.Press(0, button::kGreen);
    h.Frame();
    menus::PlayerMenu& players = *h.Screen<menus::PlayerMenu>(Menu::kPlayerSelect);
    ASSERT_EQ(players.slotCount, 1);
    EXPECT_EQ(players.Slot(0).ChosenInstrument(), c.startsOn);
  }
}

TEST_F(SongMenuTest, NetworkChoiceIsAnnouncedAndReturnsToTheLobby) {
  Open();
  h.actions.online = true;
  menu().selectedRow = RowOf(u"Amber");
  menu().Confirm(0);
  ASSERT_EQ(h.actions.sent.size(), 2u);
  EXPECT_EQ(h.actions.sent[0].code, 27);
  EXPECT_EQ(h.actions.sent[0].str1, "Yuri - Amber");
  EXPECT_EQ(h.actions.sent[0].str2.size(), 32u);
  EXPECT_EQ(h.actions.sent[1].code, 28);
  EXPECT_EQ(h.actions.sent[1].args[1], 2);
  EXPECT_EQ(menu().PendingRequest(), Menu::kLobby);
}

// Online a play list built before the connection is dropped, and one begun on the
// option row is dropped the frame after, so a chosen song goes alone to the lobby.
// Online and in practice the option rows act as in free play, without a sound: row 0
// turns the play list mode on, row 1 chooses a song at random.
TEST_F(SongMenuTest, OutsideFreePlayTheOptionRowsActAndOnlineNoPlayListIsKept) {
  Open();
  // A play list of two songs, built offline.
  menu().selectedRow = 0;
  menu().Confirm(0);
  ASSERT_TRUE(menu().playlistMode);
  for (const char16_t* name : {u"Amber", u"Cobalt"}) {
    menu().selectedRow = RowOf(name);
    menu().Confirm(0);
  }
  ASSERT_EQ(menu().PlaylistCount(), 2);

  h.actions.online = true;
  h.Frame();
  EXPECT_FALSE(menu().playlistMode);
  EXPECT_EQ(menu().PlaylistCount(), 0);
  menu().selectedRow = 0;
  h.presentation.sounds.clear();
  menu().Confirm(0);
  EXPECT_TRUE(menu().playlistMode);
  EXPECT_TRUE(h.presentation.sounds.empty());
  h.Frame();
  EXPECT_FALSE(menu().playlistMode);
  menu().selectedRow = RowOf(u"Cobalt");
  menu().Confirm(0);
  ASSERT_EQ(h.actions.sent.size(), 2u);
  EXPECT_EQ(h.actions.sent[0].str1, "Zed - Cobalt");
  EXPECT_EQ(h.session.songCount, 1);
  EXPECT_EQ(menu().PendingRequest(), Menu::kLobby);
  menu().TakeRequest();
  h.actions.sent.clear();
  menu().selectedRow = 1;
  h.presentation.sounds.clear();
  menu().Confirm(0);
  if (menu().chartCheckPending) h.Frame();  // the chart read first
  EXPECT_TRUE(h.presentation.sounds.empty());
  ASSERT_EQ(h.actions.sent.size(), 2u) << "the random song is announced";
  EXPECT_EQ(h.actions.sent[0].code, 27);
  EXPECT_EQ(h.session.songCount, 1);
}

TEST_F(SongMenuTest, InPracticeTheOptionRowsActWithoutASound) {
  h.session.practice = true;
  Open();
  h.Frame();
  h.presentation.sounds.clear();
  menu().selectedRow = 0;
  menu().Confirm(0);
  EXPECT_TRUE(menu().playlistMode);
  menu().selectedRow = 0;
  menu().Confirm(0);  // an empty play list: the mode goes off again
  EXPECT_FALSE(menu().playlistMode);
  h.slots[0].folder.clear();
  menu().selectedRow = 1;
  menu().Confirm(0);
  if (menu().chartCheckPending) h.Frame();  // the chart read first
  EXPECT_TRUE(menu().PendingRequest() == Menu::kPlayerSelect || h.manager->current == Menu::kPlayerSelect);
  EXPECT_FALSE(h.slots[0].folder.empty());
  EXPECT_TRUE(h.presentation.sounds.empty());
}

// A preview stream that counts its updates from whatever thread plays it.
struct PreviewProbe {
  std::atomic<int> made{0}, updates{0}, stopped{0};
  std::atomic<bool> offMain{false};
  std::thread::id main = std::this_thread::get_id();
};

class ProbeStream : public menus::PreviewStream {
 public:
  explicit ProbeStream(PreviewProbe& p) : p_(p) { p_.made++; }
  void Update() override {
    p_.updates++;
    if (std::this_thread::get_id() != p_.main) p_.offMain = true;
  }
  void Stop() override { p_.stopped++; }

 private:
  PreviewProbe& p_;
};

bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 1000 && !done(); ++i) platform::SleepMs(10);
  return done();
}

TEST_F(SongMenuTest, PreviewStartsAfterTheSelectionRestsAndStopsOnLeaving) {
  PreviewProbe probe;
  h.actions.loadPreview = [&](const std::u16string& folder, double start, int32_t) -> std::unique_ptr<menus::PreviewStream> {
    EXPECT_EQ(start, 500.0);
    EXPECT_NE(folder.find(u"Amber"), std::u16string::npos);
    return std::make_unique<ProbeStream>(probe);
  };
  h.ctx.settings().Record().mixer.SONGPREVIEWTYPE = 1;
  Open();
  ASSERT_EQ(RowOf(u"Amber") + 1, RowOf(u"Cobalt"));  // a folder without song.ini sorts by its path
  menu().selectedRow = RowOf(u"Cobalt");
  h.Press(0, 14);  // onto Amber
  h.Frame();
  ASSERT_EQ(menu().State(menu().selectedRow).displayName, u"Amber");
  h.presentation.clock += 999;
  h.Frame();
  EXPECT_EQ(menu().PreviewFlagValue(), SongMenu::kPreviewNone);
  h.presentation.clock += 1;
  h.Frame();
  EXPECT_EQ(menu().PreviewFlagValue(), SongMenu::kPreviewRunning);
  EXPECT_TRUE(WaitFor([&] { return probe.updates.load() > 0; }));
  EXPECT_TRUE(probe.offMain.load());
  // Leaving the screen stops the preview before the next screen runs.
  h.Press(0, 2);
  h.Press(0, 2);
  h.Frame();
  h.Frame();
  EXPECT_EQ(h.manager->current, Menu::kMain);
  EXPECT_EQ(menu().PreviewFlagValue(), SongMenu::kPreviewNone);
  EXPECT_EQ(probe.stopped.load(), 1);
}

// The jukebox's stream as the manager drives it: every call but the pump's, in order.
struct JukeboxProbe {
  int loads = 0, stops = 0, fades = 0;
  bool playing = false;
  std::vector<std::string> calls;
};

class ProbeMusic : public menus::MenuMusic {
 public:
  explicit ProbeMusic(JukeboxProbe& p) : p_(p) { ++p_.loads; }
  bool IsFinished() override { return false; }
  void Start() override {
    p_.calls.push_back("start");
    p_.playing = true;
  }
  void Stop() override {
    p_.calls.push_back("stop");
    ++p_.stops;
    p_.playing = false;
  }
  void Pause() override {
    p_.calls.push_back("pause");
    p_.playing = false;
  }
  bool Resume() override {
    p_.calls.push_back("resume");
    return p_.playing = true;
  }
  void FadeIn() override { p_.calls.push_back("fade in"); }
  void FadeOut(uint32_t) override {
    p_.calls.push_back("fade out");
    ++p_.fades;
  }
  void Update() override {}

 private:
  JukeboxProbe& p_;
};

// The host's abort reaching a player online in song select, while a song's preview
// plays over the faded jukebox: there is no level to end, and the menus go where an
// aborted song leads, the lobby. Leaving song select stops the preview and fades the
// same jukebox back in where it stopped; the chosen song stays in its slot.
TEST_F(SongMenuTest, AnAbortInTheMenusLeadsToTheLobbyAndStopsOnlyThePreview) {
  PreviewProbe probe;
  h.actions.loadPreview = [&](const std::u16string&, double, int32_t) -> std::unique_ptr<menus::PreviewStream> {
    return std::make_unique<ProbeStream>(probe);
  };
  JukeboxProbe jukebox;
  h.actions.loadMusic = [&](const std::u16string&) -> std::unique_ptr<menus::MenuMusic> {
    return std::make_unique<ProbeMusic>(jukebox);
  };
  SongList library;
  library.Append()->folder = h.dir.WPath("Music/Cobalt") + u"/";
  // The game's level session with the menus' entries the game fills, online.
  h.actions.level = &Session();
  Session().songs = h.slots.data();
  Session().settings = &h.ctx.settings().Record();
  LevelMenus entries;
  entries.resetAfterSong = [this] { h.manager->ResetAfterSong(); };
  entries.setCurrentMenu = [this](menu::Id id) { h.manager->SwitchTo(id); };
  entries.resumeMenuMusic = [this] { h.manager->ResumeJukebox(); };
  Session().menus = &entries;
  GameNetLink link;
  link.isConnected = [] { return true; };
  Session().net = &link;
  // However the test ends, the game's session and the harness let go of this test's
  // objects.
  struct Restore {
    ~Restore() {
      shell::GameState.store(state);
      Session().Reset();
      actions.library = library;
    }
    FakeSession& actions;
    SongList* library;
    int32_t state = shell::GameState.load();
  } restore{h.actions, h.actions.library};
  h.actions.library = &library;
  shell::GameState.store(static_cast<int32_t>(shell::State::kMenus));
  Settings& settings = h.ctx.settings().Record();
  settings.mixer.MENUMUSIC = 1;
  settings.mixer.SONGPREVIEWTYPE = 1;

  Open();
  ASSERT_TRUE(h.manager->JukeboxNext());
  ASSERT_TRUE(jukebox.playing);
  menu().selectedRow = RowOf(u"Amber");
  menu().previewTimer = h.presentation.clock;
  h.presentation.clock += 2000;
  h.Frame();
  ASSERT_EQ(menu().PreviewFlagValue(), SongMenu::kPreviewRunning);
  ASSERT_TRUE(WaitFor([&] { return probe.updates.load() > 0; }));
  ASSERT_EQ(jukebox.fades, 1) << "the preview fades the jukebox out";
  h.slots[0].folder = h.dir.WPath("Music/Amber") + u"/";

  GameMessage abort;
  abort.type = 2;
  abort.code = static_cast<int32_t>(GameCode::kBackToMenus);
  jukebox.calls.clear();
  OnNetMessage(abort);
  EXPECT_EQ(shell::GameState.load(), static_cast<int32_t>(shell::State::kMenus));
  EXPECT_EQ(h.manager->current, menu::Id::kLobby);
  EXPECT_EQ(Level().players, nullptr);
  EXPECT_EQ(menu().PreviewFlagValue(), SongMenu::kPreviewNone);
  EXPECT_EQ(probe.stopped.load(), 1);
  EXPECT_EQ(jukebox.loads, 1) << "the same jukebox song";
  // Song select's leaving, then the way back from a song's resume.
  EXPECT_EQ(jukebox.calls, (std::vector<std::string>{"fade in", "start", "resume"}));
  EXPECT_EQ(jukebox.stops, 0);
  EXPECT_TRUE(jukebox.playing);
  EXPECT_EQ(h.slots[0].folder, h.dir.WPath("Music/Amber") + u"/");
  h.Frame();
  EXPECT_EQ(h.manager->current, menu::Id::kLobby);
}

// Leaving song select for any screen but the song, or leaving the studio, brings the
// jukebox back where it stopped: a fade-in of what a preview silenced and a start,
// never a stop or a new song. The settings that turn the preview or the menu music off
// leave it alone.
TEST(MenuJukeboxReturn, LeavingSongSelectOrTheStudioFadesTheJukeboxInWhereItStopped) {
  const std::vector<std::string> back{"fade in", "start"};
  const struct {
    const char* name;
    Menu screen;
    uint32_t press;  // 0: the manager switches to `to` itself
    Menu to;
    int32_t menuMusic, previewType;
    std::vector<std::string> calls;
  } cases[] = {
      {"song select, back to the main menu", Menu::kSongSelect, button::kRed, Menu::kMain, 1, 1, back},
      {"song select, for the song", Menu::kSongSelect, 0, Menu::kStartSong, 1, 1, {}},
      {"song select with the preview off", Menu::kSongSelect, button::kRed, Menu::kMain, 1, 0, {}},
      {"studio, back to the extras", Menu::kMusicStudio, button::kRed, Menu::kExtras, 1, 2, back},
      {"studio with the menu music off", Menu::kMusicStudio, button::kRed, Menu::kExtras, 0, 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SongList library;
    library.Append()->folder = u"Elsewhere/Tune/";
    JukeboxProbe jukebox;
    MenuHarness h(1);
    h.actions.library = &library;
    h.actions.loadMusic = [&](const std::u16string&) -> std::unique_ptr<menus::MenuMusic> {
      return std::make_unique<ProbeMusic>(jukebox);
    };
    Settings& settings = h.ctx.settings().Record();
    settings.mixer.MENUMUSIC = 1;
    h.Init();
    h.Join(0);
    h.Frame();
    ASSERT_TRUE(h.manager->JukeboxNext());
    settings.mixer.MENUMUSIC = c.menuMusic;
    settings.mixer.SONGPREVIEWTYPE = c.previewType;
    h.manager->SwitchTo(c.screen);
    h.Frame();
    jukebox.calls.clear();
    if (c.press) {
      h.Press(0, c.press);
      h.Frame();
    } else {
      h.manager->SwitchTo(c.to);
    }
    ASSERT_EQ(h.manager->current, c.to);
    EXPECT_EQ(jukebox.calls, c.calls);
    EXPECT_EQ(jukebox.loads, 1);
  }
}

TEST_F(SongMenuTest, NoPreviewWhenTurnedOffOrOnAFolder) {
  std::atomic<int> made{0};
  h.actions.loadPreview = [&](const std::u16string&, double, int32_t) -> std::unique_ptr<menus::PreviewStream> {
    made++;
    return nullptr;
  };
  Open();
  menu().selectedRow = RowOf(u"Amber");
  menu().previewTimer = h.presentation.clock;
  h.presentation.clock += 2000;
  h.Frame();
  EXPECT_EQ(made.load(), 0);  // SONGPREVIEWTYPE 0
  h.ctx.settings().Record().mixer.SONGPREVIEWTYPE = 2;
  menu().selectedRow = RowOf(u"Band");
  menu().previewTimer = h.presentation.clock;
  h.presentation.clock += 2000;
  h.Frame();
  menu().WaitPreviewThread();
  EXPECT_EQ(made.load(), 0);
  // A song whose preview cannot load: logged, the flag back at none.
  menu().selectedRow = RowOf(u"Cobalt");
  menu().previewTimer = h.presentation.clock;
  h.presentation.clock += 2000;
  h.Frame();
  menu().WaitPreviewThread();
  EXPECT_EQ(made.load(), 1);
  EXPECT_EQ(menu().PreviewFlagValue(), SongMenu::kPreviewNone);
}

TEST_F(SongMenuTest, AlbumArtIsDecodedOffTheMainThreadAndShown) {
  std::atomic<bool> offMain{false};
  const std::thread::id main = std::this_thread::get_id();
  h.presentation.decodePicture = [&](const std::u16string& path) -> std::shared_ptr<const menus::Picture> {
    if (std::this_thread::get_id() != main) offMain = true;
    if (path.find(u"Amber/album.png") == std::u16string::npos) return nullptr;
    auto p = std::make_shared<menus::Picture>();
    p->width = 7;
    return p;
  };
  Open();
  menu().selectedRow = RowOf(u"Cobalt");
  h.Press(0, 14);  // onto Amber
  h.Frame();
  ASSERT_TRUE(menu().WaitAlbumArt(10000));
  h.Frame();
  EXPECT_TRUE(offMain.load());
  RecordingTheme* t = h.Theme("menu_songselect");
  ASSERT_TRUE(t->images["album_art"]);
  EXPECT_EQ(t->images["album_art"]->width, 7);
  // Moving to a song without "album.png" gives the element its own image back.
  h.Press(0, 15);
  h.Frame();
  ASSERT_TRUE(menu().WaitAlbumArt(10000));
  h.Frame();
  EXPECT_FALSE(t->images["album_art"]);
}

// Every move asks for the picture of the entry it lands on, the option rows' too: they
// name no folder, so nothing is found for them, and a move onto either lets the last
// entry's picture go (the element shows its own image).
TEST_F(SongMenuTest, AMoveOntoAnOptionRowLetsTheAlbumArtGo) {
  // Every entry with a folder has a picture.
  h.presentation.decodePicture = [](const std::u16string& path) -> std::shared_ptr<const menus::Picture> {
    if (path.find(u'/') == std::u16string::npos) return nullptr;
    return std::make_shared<menus::Picture>();
  };
  Open();
  RecordingTheme* t = h.Theme("menu_songselect");
  const int32_t last = menu().EntryCount() - 1;
  const struct {
    const char* what;
    int32_t before, entry, to;  // the rows: left, then moved onto, then onto the option row
    uint32_t press;             // up or down, each time
  } cases[] = {{"up from the first entry", 3, 2, 1, 14}, {"down from the last entry, round", last - 1, last, 0, 15}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    menu().selectedRow = c.before;
    h.Press(0, c.press);
    h.Frame();
    ASSERT_EQ(menu().selectedRow, c.entry);
    ASSERT_TRUE(menu().WaitAlbumArt(10000));
    h.Frame();
    ASSERT_TRUE(t->images["album_art"]);
    h.Press(0, c.press);
    h.Frame();
    ASSERT_EQ(menu().selectedRow, c.to);
    ASSERT_TRUE(menu().WaitAlbumArt(10000));
    h.Frame();
    EXPECT_FALSE(t->images["album_art"]);
  }
}

// A career track's scores are its instrument's, and the filter takes that instrument's
// place in the filter order, the vocal parts' places beyond the offered ones included.
// Left to free play, the next filter goes on from there: past 13, back to the first.
TEST_F(SongMenuTest, ACareerSetsTheScoreFilterToItsInstrumentsPlace) {
  Open();
  const struct {
    int32_t instrument, filter, next;
  } cases[] = {{0, 0, 1}, {4, 15, 0}, {5, 4, 5}, {9, 16, 0}, {12, 10, 11}, {14, 12, 13}};
  CareerTrack track;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.instrument);
    track.instrument = c.instrument;
    h.session.career = true;
    menu().Reload(&track);
    h.Frame();
    EXPECT_EQ(menu().scoreInstrument, c.instrument);
    EXPECT_EQ(menu().scoreFilter, c.filter);
    EXPECT_EQ(menu().scoreKind, 1);
    const std::u16string filter = h.Theme("menu_songselect")->GetText("current_filter");
    const std::u16string name = u"T" + ToWide(std::to_string(LANG("LANG_INSTRUMENT_DRUMS") + c.instrument));
    ASSERT_GE(filter.size(), name.size());
    EXPECT_EQ(filter.substr(filter.size() - name.size()), name);
    h.session.career = false;
    menu().functionIndex = 1;
    menu().RunFunction(0);
    EXPECT_EQ(menu().scoreFilter, c.next);
  }
}

}  // namespace
}  // namespace menustest

namespace menustest {
namespace {

// A theme reload gives every screen a new theme document: the lists, the cursor and
// the album cover are bound to the new one, and input keeps working.
TEST(MenuThemeReload, ScreensRebindTheirListsToTheNewThemes) {
  MenuHarness h(1);
  h.AddSong("Amber", "Amber", "A");
  h.AddSong("Cobalt", "Cobalt", "C");
  h.presentation.decodePicture = [](const std::u16string&) {
    auto p = std::make_shared<menus::Picture>();
    p->width = p->height = 1;
    p->rgba = {1, 2, 3, 255};
    return std::shared_ptr<const menus::Picture>(p);
  };
  h.Init();
  h.Join(0);
  h.Frame();
  h.manager->SwitchTo(menus::Menu::kSongSelect);
  h.Frame();
  h.Press(0, 15);
  h.Frame();
  const int32_t row = h.Screen<menus::SongMenu>(menus::Menu::kSongSelect)->selectedRow;
  RecordingTheme* before = h.Theme("menu_songselect");
  ASSERT_NE(before, nullptr);
  const std::u16string shown = before->Row("list_name", row);
  EXPECT_EQ(shown, u"Cobalt");
  ASSERT_TRUE(h.Screen<menus::SongMenu>(menus::Menu::kSongSelect)->WaitAlbumArt(10000));
  h.Frame();
  const size_t loads = h.presentation.themes["menu_songselect"].size();
  h.manager->LoadMenuThemes(u"themes/default/");  // the old theme objects are gone now
  ASSERT_EQ(h.presentation.themes["menu_songselect"].size(), loads + 1);
  RecordingTheme* after = h.Theme("menu_songselect");
  EXPECT_EQ(after->Selected("list_name"), row);
  EXPECT_EQ(after->Row("list_name", row), shown);
  EXPECT_NE(after->images["album_art"], nullptr) << "the cover shown goes to the new theme";
  ASSERT_NE(h.Theme("menu_overlay"), nullptr);
  h.Press(0, 14);
  h.Frame();
  EXPECT_EQ(after->Selected("list_name"), row - 1);
  EXPECT_EQ(h.manager->FindOverlay<menus::DropDownHolderMenu>()->BoxOf(0)->controller, 0) << "the joined player keeps the box";
}

}  // namespace
}  // namespace menustest
