// The search screen: what a typed text finds (name, artist, album, any case), the
// letters and spaces typed into the keyboard's field, the six orders, the cap of 100
// and its "> 100", and the roads out (a hit opens song select on it, Back returns).
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "core/lang_ids.h"
#include "core/utils.h"
#include "menus/screens/search_menu.h"
#include "menus/song_search.h"
#include "song/song_list.h"
#include "song/song_record.h"
#include "tests/menus/menu_harness.h"
#include "tests/menus/shipped_columns.h"

namespace menustest {
namespace {

using menus::Menu;
using menus::SearchMenu;

void Add(SongList& list, const std::string& name, const std::string& artist, const std::string& album,
         int32_t rating = 0, int32_t plays = 0, const std::string& lastPlay = "", std::u16string folder = u"") {
  SongRecord* r = list.Append();
  r->name = name;
  r->artist = artist;
  r->album = album;
  r->rating = rating;
  r->playCount = plays;
  r->lastPlay = lastPlay;
  r->folder = folder.empty() ? u"/nowhere/" + ToWide(name) + u"/" : folder;
}

std::vector<std::string> Names(const std::vector<menus::SearchHit>& hits) {
  std::vector<std::string> out;
  for (const auto& h : hits) out.push_back(h.name);
  return out;
}

// The names `text` finds in `list` once the list is sorted by `order`, as the screen
// searches.
std::vector<std::string> SortAndFind(SongList& list, const std::string& text, int32_t order) {
  list.Sort(order);
  std::vector<menus::SearchHit> hits;
  EXPECT_FALSE(menus::FindSongs(list, text, hits)) << text;
  return Names(hits);
}

TEST(SongSearch, MatchesNameArtistOrAlbumInAnyCaseInEachOrder) {
  SongList list;
  Add(list, "Night Drive", "Ombra", "Coastlines", 2, 7, "2026-03-01");
  Add(list, "Morning", "THE LANTERNS", "Daybreak", 5, 1, "2026-01-15");
  Add(list, "Echo", "Fen", "Lantern Songs", 3, 9, "2025-12-24");
  Add(list, "Zephyr", "Quill", "Windows", 1, 3, "2026-02-02");
  struct Case {
    std::string text;
    int32_t order;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"", 0, {"Echo", "Morning", "Night Drive", "Zephyr"}},  // the empty text matches every song
      {"lantern", 0, {"Echo", "Morning"}},                     // artist in capitals, album only
      {"night d", 0, {"Night Drive"}},                         // a space is part of the text
      {"DAYBREAK", 0, {"Morning"}},
      {"zz", 0, {}},
      {"", 1, {"Echo", "Night Drive", "Zephyr", "Morning"}},   // artist: Fen, Ombra, Quill, THE...
      {"", 2, {"Night Drive", "Morning", "Echo", "Zephyr"}},   // album
      {"", 3, {"Morning", "Echo", "Night Drive", "Zephyr"}},   // rating, highest first
      {"", 4, {"Echo", "Night Drive", "Zephyr", "Morning"}},   // play count, highest first
      {"", 5, {"Echo", "Morning", "Zephyr", "Night Drive"}},   // last play, oldest first
      {"", 9, {"Echo", "Morning", "Zephyr", "Night Drive"}},   // an unknown order keeps the last one
  };
  for (const Case& c : cases) EXPECT_EQ(SortAndFind(list, c.text, c.order), c.names) << "'" << c.text << "' order " << c.order;
}

TEST(SongSearch, StopsAtTheCapAndSaysSo) {
  SongList list;
  for (int i = 0; i < 150; ++i) Add(list, "Song " + std::to_string(1000 + i), i < 99 ? "Many" : "Other", "");
  std::vector<menus::SearchHit> hits;
  EXPECT_FALSE(menus::FindSongs(list, "many", hits));
  EXPECT_EQ(hits.size(), 99u);
  EXPECT_TRUE(menus::FindSongs(list, "song", hits));
  EXPECT_EQ(hits.size(), 100u);
  EXPECT_EQ(hits.front().name, "Song 1000");
  EXPECT_EQ(hits.back().name, "Song 1099");
}

// A song whose "song.ini" names none is found and listed by its folder's name, as song
// select shows it (sorted by the name it has, none, it comes first); a hand-edited
// negative play count is never shown.
TEST(SongSearch, ANamelessSongGoesByItsFolderAndANegativeCountByNone) {
  SongList list;
  Add(list, "Echo", "Fen", "", 0, 4);
  Add(list, "", "Ombra", "", 0, -5, "", u"/music/Quiet Harbour/");
  std::vector<menus::SearchHit> hits;
  menus::FindSongs(list, "harbour", hits);
  ASSERT_EQ(Names(hits), std::vector<std::string>{"Quiet Harbour"});
  EXPECT_EQ(hits[0].playCount, 0);
  EXPECT_EQ(SortAndFind(list, "", 0), (std::vector<std::string>{"Quiet Harbour", "Echo"}));
}

class SearchMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    delta = h.AddSong("Band/Delta", "Delta Blue", "Band");
    // Last plays as the game stamps them, and one written by hand as a bare day.
    Add(library, "Amber Road", "Yuri", "First Light", 5, 3, "2026-06-15-20:31:07", h.music + u"Amber/");
    Add(library, "Delta Blue", "Band", "Rivers", 2, 8, "2025-12-24", delta);
    Add(library, "Cobalt", "ZED", "Blue Hour", 1, 1, "", u"/elsewhere/Cobalt/");
    h.actions.library = &library;
    h.presentation.shippedColumns = shipped.get();
    h.Init();
    h.Join(0);
    h.Frame();
    h.manager->SwitchTo(Menu::kSongSelect);
    h.Frame();
    h.Press(0, button::kOrange);
    h.Frame();
    h.Frame();
  }
  SearchMenu& menu() { return *h.Screen<SearchMenu>(Menu::kSearch); }
  RecordingTheme* theme() { return h.Theme("menu_search"); }
  void Type(const std::string& keys) {
    for (char k : keys) h.devices.field.OnKey(static_cast<uint32_t>(k));
    h.Frame();
  }
  MenuHarness h{1};
  SongList library;
  std::u16string delta;
  std::unique_ptr<ShippedColumns> shipped;  // a test that sets it sees the shipped columns
};

// The screen as the player sees it: its texts fitted to the shipped document's columns.
class SearchShippedTest : public SearchMenuTest {
 protected:
  SearchShippedTest() { shipped = std::make_unique<ShippedColumns>(); }
};

TEST_F(SearchMenuTest, OrangeOpensItOnTheWholeLibraryAndTypingNarrowsIt) {
  ASSERT_EQ(h.manager->current, Menu::kSearch);
  RecordingTheme* t = theme();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Row("list_name", 0), u"Amber Road");
  EXPECT_EQ(t->texts["search_count"], u"3");
  EXPECT_EQ(t->Row("list_directory", 0), u"Amber/");           // under the music folder: relative
  EXPECT_EQ(t->Row("list_directory", 1), u"/elsewhere/Cobalt/");  // not under it: whole
  EXPECT_EQ(t->Row("list_rating", 0), u"5");
  EXPECT_EQ(t->Row("list_play_count", 2), u"8");
  // The function button opens the keyboard's field; the controllers stop steering.
  h.Press(0, button::kBack);
  h.Frame();
  EXPECT_TRUE(menu().editing);
  EXPECT_FALSE(h.devices.inputEnabled);
  EXPECT_EQ(t->Count({"search_input", "", "edit_on"}), 1);
  Type("BLUE");  // the field types lower case without shift
  EXPECT_EQ(menu().typedText, "blue");
  EXPECT_EQ(t->texts["search_input"], u"blue");
  ASSERT_EQ(menu().Results().size(), 2u);  // Cobalt by its album, Delta Blue by its name
  EXPECT_EQ(t->Row("list_name", 0), u"Cobalt");
  Type(" H");
  EXPECT_EQ(menu().typedText, "blue h");
  ASSERT_EQ(menu().Results().size(), 1u);
  EXPECT_EQ(t->Row("list_album", 0), u"Blue Hour");
  Type("\x08\x08");  // two removals: "blue" again
  EXPECT_EQ(menu().Results().size(), 2u);
  EXPECT_EQ(t->texts["search_input"], u"blue");
  // The field's "edit_on" shows the typing; the screen writes no other text.
  std::set<std::string> written;
  for (const auto& [element, text] : t->texts) written.insert(element);
  EXPECT_EQ(written, (std::set<std::string>{"search_input", "search_count", "current_sorting"}));
  // Enter ends the typing and gives the controllers back.
  Type("\x0D");
  EXPECT_FALSE(menu().editing);
  EXPECT_TRUE(h.devices.inputEnabled);
  EXPECT_EQ(t->Count({"search_input", "", "edit_off"}), 1);
  // Right: the next order (artist), searched again: Band before ZED.
  h.Press(0, button::kRight);
  h.Frame();
  EXPECT_EQ(menu().searchSort, 1);
  EXPECT_EQ(t->Row("list_name", 0), u"Delta Blue");
  EXPECT_EQ(t->texts["current_sorting"],
            u"T" + ToWide(std::to_string(LANG("LANG_SONG_SELECT_SORTING"))) + u": T" +
                ToWide(std::to_string(LANG("LANG_SONG_SELECT_SORT_ARTIST"))));
  // Left twice from artist: name, then round to last play.
  h.Press(0, button::kLeft);
  h.Frame();
  h.Press(0, button::kLeft);
  h.Frame();
  EXPECT_EQ(menu().searchSort, 5);
}

// Each search puts the game's own library in the order asked for, in place and
// stably, and lists it from there: songs that tie stay as the last search left them,
// so rating after name is not rating after play count.
TEST_F(SearchMenuTest, EachOrderSortsTheGamesLibraryItselfAndTiesKeepTheLastSearchsOrder) {
  Add(library, "Birch", "Band", "Rivers", 2, 1, "");
  RecordingTheme* t = theme();
  ASSERT_NE(t, nullptr);
  const struct {
    uint32_t press;
    int32_t order;
    std::vector<std::string> names;
  } steps[] = {
      // Birch came last: among the songs never played it stays after Cobalt.
      {button::kLeft, 5, {"Cobalt", "Birch", "Delta Blue", "Amber Road"}},
      {button::kRight, 0, {"Amber Road", "Birch", "Cobalt", "Delta Blue"}},
      {button::kRight, 1, {"Birch", "Delta Blue", "Amber Road", "Cobalt"}},  // Band, Band, Yuri, ZED
      {button::kRight, 2, {"Cobalt", "Amber Road", "Birch", "Delta Blue"}},  // Blue Hour, First Light, Rivers
      {button::kRight, 3, {"Amber Road", "Birch", "Delta Blue", "Cobalt"}},  // 5, 2, 2, 1
      {button::kRight, 4, {"Delta Blue", "Amber Road", "Birch", "Cobalt"}},  // 8, 3, 1, 1
      {button::kRight, 5, {"Birch", "Cobalt", "Delta Blue", "Amber Road"}},  // never, never, 2025, 2026
      {button::kRight, 0, {"Amber Road", "Birch", "Cobalt", "Delta Blue"}},
      {button::kLeft, 5, {"Birch", "Cobalt", "Delta Blue", "Amber Road"}},
      {button::kLeft, 4, {"Delta Blue", "Amber Road", "Birch", "Cobalt"}},
      {button::kLeft, 3, {"Amber Road", "Delta Blue", "Birch", "Cobalt"}},  // the tie as play count left it
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.order);
    h.Press(0, step.press);
    h.Frame();
    ASSERT_EQ(menu().searchSort, step.order);
    std::vector<std::string> inLibrary, listed;
    for (const SongRecord* r = library.head; r; r = r->next) inLibrary.push_back(r->name);
    for (int32_t i = 0; i < t->lists["list_name"].count; ++i) listed.push_back(ToNarrow(t->Row("list_name", i)));
    EXPECT_EQ(inLibrary, step.names);
    EXPECT_EQ(listed, step.names);
  }
}

// A text is its row as it is (the list's max_length cuts it where drawn); a folder
// longer than its list's max_length shows "..." and its own name.
TEST_F(SearchMenuTest, TextsAreTheirRowsWholeAndAFolderShowsItsName) {
  RecordingTheme* t = theme();
  ASSERT_NE(t, nullptr);
  t->fitChars = {{"list_name", 8}, {"list_artist", 10}, {"list_album", 10}, {"list_directory", 10}};
  // Another order and back: the rows are filled anew.
  h.Press(0, button::kRight);
  h.Frame();
  h.Press(0, button::kLeft);
  h.Frame();
  ASSERT_EQ(menu().Results().size(), 3u);
  EXPECT_EQ(t->Row("list_name", 0).substr(0, 5), u"Amber");
  EXPECT_GT(t->Row("list_name", 0).size(), 8u);
  EXPECT_EQ(t->Row("list_name", 1), u"Cobalt");
  EXPECT_EQ(t->Row("list_directory", 1), u".../Cobalt/") << "a folder shows its own name";
}

// The last play is the record's text as it stands, the time the game stamps after the
// day included (the document's character limit cuts it where it is drawn); a song never
// played shows nothing.
TEST_F(SearchMenuTest, TheLastPlayIsTheRecordsTextAsItStands) {
  RecordingTheme* t = theme();
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(menu().Results().size(), 3u);
  EXPECT_EQ(t->Row("list_last_play", 0), u"2026-06-15-20:31:07");
  EXPECT_EQ(t->Row("list_last_play", 1), u"");
  EXPECT_EQ(t->Row("list_last_play", 2), u"2025-12-24");
}

TEST_F(SearchMenuTest, ConfirmOpensSongSelectOnTheHitAndBackReturnsThere) {
  h.Press(0, button::kDown);
  h.Frame();
  h.Press(0, button::kDown);
  h.Frame();
  h.Press(0, button::kDown);  // no wrap past the last
  h.Frame();
  EXPECT_EQ(menu().selectedRow, 2);
  h.Press(0, button::kUp);
  h.Frame();
  EXPECT_EQ(menu().Results()[1].name, "Cobalt");
  h.Press(0, button::kDown);
  h.Frame();
  const auto heard = h.presentation.sounds.size();
  h.Press(0, button::kGreen);
  h.Frame();
  // The choice itself is silent: the back press is the screen's one sound.
  EXPECT_EQ(std::count(h.presentation.sounds.begin() + static_cast<std::ptrdiff_t>(heard), h.presentation.sounds.end(),
                       menus::Sound::kConfirm),
            0);
  // Song select opened on the song and chose it, as if it had been picked there.
  EXPECT_EQ(h.slots[0].folder, delta);
  EXPECT_NE(h.manager->current, Menu::kSearch);
  // A second visit shows the last search; Back goes to song select, not the main menu.
  menu().typedText = "delta";
  h.manager->SwitchTo(Menu::kSearch);
  h.Frame();
  ASSERT_EQ(menu().Results().size(), 1u);
  EXPECT_EQ(menu().selectedRow, 0);
  h.Press(0, button::kRed);
  h.Frame();
  EXPECT_EQ(h.manager->current, Menu::kSongSelect);
}

TEST_F(SearchMenuTest, NothingFoundShowsZeroAndConfirmStays) {
  h.Press(0, button::kBack);
  h.Frame();
  Type("QQQ");
  EXPECT_TRUE(menu().Results().empty());
  EXPECT_EQ(theme()->texts["search_count"], u"0");
  Type("\x1B");  // Esc restores the text the field opened with
  EXPECT_EQ(menu().typedText, "");
  EXPECT_EQ(menu().Results().size(), 3u);
  Type("");
  h.Press(0, button::kBack);
  h.Frame();
  Type("QQQ\x0D");
  h.Press(0, button::kGreen);
  h.Frame();
  EXPECT_EQ(h.manager->current, Menu::kSearch);
  // Leaving while typing closes the field and gives the controllers back.
  h.Press(0, button::kBack);
  h.Frame();
  ASSERT_TRUE(menu().editing);
  h.manager->SwitchTo(Menu::kMain);
  EXPECT_TRUE(h.devices.inputEnabled);
  EXPECT_FALSE(h.devices.field.active);
}

}  // namespace
}  // namespace menustest
