// What a song played in the composed game leaves in the song library the search screen
// lists and sorts: its play count and last play, learnt as the song is played rather
// than at the next scan, also after a rescan has put a new list in the library's
// place; a count at its largest stays there.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "core/settings.h"
#include "core/shell/shell_state.h"
#include "game/level/level.h"
#include "menus/menu_context.h"
#include "menus/menu_manager.h"
#include "menus/shell_services.h"
#include "platform/clock.h"
#include "song/shell_services.h"
#include "song/song.h"
#include "song/song_info.h"
#include "song/song_list.h"
#include "tests/app/composed_game.h"

namespace {

using composedgame::Game;
using composedgame::OneNoteChart;

class PlayedSongRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    Game();
    savedMusic = g_Settings.MUSICPATH;
    savedState = shell::GameState.load();
    savedMenu = menus::Manager() ? menus::Manager()->current : menu::Id::kMain;
    clock.clock.ms = 70000000;
    if (!song::SongSlots()) Game().services.song.createSongSlots();
  }
  void TearDown() override {
    Game().ClearPlayedSong();
    menus::Context()->session().Library().Clear();
    if (menus::Manager()) menus::Manager()->SwitchTo(savedMenu);
    shell::GameState.store(savedState);
    shell::SetTask(shell::Task::kIdle);
    g_Settings.MUSICPATH = savedMusic;
  }

  // The song in `folder` chosen, loaded (the load job, then the song-load screen's
  // start) and played to its end by a player who plays nothing, then back to the menus
  // as the end screen's confirm on the last song of a set does.
  void Play(const std::u16string& folder) {
    song::SongSlots()[0].folder = folder;
    LevelSession& s = Session();
    s.songIndex = 0;
    s.songCount = 1;
    s.rosterCount = 1;
    s.roster[0] = LevelSlot();
    s.roster[0].kind = 2;
    s.roster[0].difficulty = 3;
    s.roster[0].controller = Game().controller.get();
    Game().StartSong();
    ASSERT_EQ(shell::CurrentState(), shell::State::kPlaying);
    ASSERT_TRUE(Game().PlayToItsEnd(clock.clock));
    Game().services.gameplay.quitToMenus(false);
  }

  platform::ScopedFakeClock clock;
  std::u16string savedMusic;
  int savedState = 0;
  menu::Id savedMenu = menu::Id::kMain;
};

TEST_F(PlayedSongRecord, TheLibraryRecordLearnsThePlayCountAndLastPlayOfEveryPlay) {
  testsupport::TempDir& dir = Game().dir;
  struct Case {
    const char* name;
    const char* count;   // in song.ini before the play
    int32_t after;       // in song.ini and the record after it
  };
  const Case cases[] = {{"Tune", "4", 5}, {"Worn", "2147483647", 2147483647}};
  for (const Case& c : cases) {
    dir.WriteBytes(std::string("library/") + c.name + "/song.ini",
                   std::string("[song]\nname = ") + c.name + "\ndelay = 0\ncount = " + c.count + "\n");
    dir.WriteBytes(std::string("library/") + c.name + "/notes.mid", OneNoteChart());
  }
  g_Settings.MUSICPATH = dir.WPath("library");
  Game().services.menus.scanSongFolder();
  SongList& library = menus::Context()->session().Library();
  ASSERT_EQ(library.count, 2);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string folder = dir.WPath(std::string("library/") + c.name) + u"/";
    const SongRecord* record = library.FindByPath(folder);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(std::to_string(record->playCount), c.count) << "the scan read song.ini";
    ASSERT_TRUE(record->lastPlay.empty());
    Play(folder);
    SongInfo ini;
    ini.ReadIni(folder);
    EXPECT_EQ(ini.count, c.after);
    EXPECT_FALSE(ini.last_play.empty());
    EXPECT_EQ(record->playCount, c.after);
    EXPECT_EQ(record->lastPlay, ini.last_play);
  }

  // A rescan puts a new list in the library's place; the next play reaches it.
  const std::u16string tune = dir.WPath("library/Tune") + u"/";
  menus::SessionActions& session = menus::Context()->session();
  session.StartLibraryScan(g_Settings.MUSICPATH);
  while (!session.LibraryScanFinished()) std::this_thread::yield();
  const SongRecord* rescanned = library.FindByPath(tune);
  ASSERT_NE(rescanned, nullptr);
  Play(tune);
  SongInfo ini;
  ini.ReadIni(tune);
  EXPECT_EQ(ini.count, 6);
  EXPECT_EQ(rescanned->playCount, 6);
  EXPECT_EQ(rescanned->lastPlay, ini.last_play);
}

}  // namespace
