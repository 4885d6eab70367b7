// A chart that goes away (a FIFO in its place, its folder deleted, or emptied) after
// the song was chosen and before the level loads it: the load stops, back at song select
// an alert says the song's chart could not be read and names the song, and nothing of
// the song is written: no result or availability in "vl.dat", no play count or last play
// in "song.ini" or the library. The same holds for the next song of a set, loaded as the
// last one ends.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "core/lang_ids.h"
#include "core/settings.h"
#include "core/shell/shell_state.h"
#include "game/level/in_game_action.h"
#include "game/level/level.h"
#include "menus/menu_context.h"
#include "menus/menu_manager.h"
#include "menus/screens/song_menu.h"
#include "menus/shell_services.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "song/shell_services.h"
#include "song/song.h"
#include "song/song_list.h"
#include "tests/app/composed_game.h"

namespace {

using composedgame::Game;
using composedgame::OneNoteChart;

// A file's bytes, or "(none)" when it is not there.
std::string BytesOf(const std::string& path) {
  if (!platform::IsRegularFile(path)) return "(none)";
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class VanishedChart : public ::testing::Test {
 protected:
  void SetUp() override {
    Game();
    savedMusic = g_Settings.MUSICPATH;
    savedState = shell::GameState.load();
    clock.clock.ms = 80000000;
    if (!song::SongSlots()) Game().services.song.createSongSlots();
    // The alert's text in the player's language (the run folder's files are not here).
    savedLanguage = g_Settings.language.index;
    g_Settings.language.index = 0;
    std::u16string& text = UnreadableText();
    savedText = text;
    text = u"The song's chart could not be read:";
    Game().services.menus.update();  // the menus' first frame: alerts show from here
    TakeAlert();                     // what other tests of the program said has had its time
  }
  void TearDown() override {
    LevelSession& s = Session();
    s.rosterCount = 0;
    s.roster[0] = LevelSlot();
    s.songCount = 1;
    s.songIndex = 0;
    s.songLoadStart = false;
    for (int32_t i = 0; i < 2; ++i) song::SongSlots()[i].FreeParts();
    Game().RemakeBoard();
    menus::Context()->session().Library().Clear();
    if (menus::Manager()) menus::Manager()->SwitchTo(menu::Id::kMain);
    shell::GameState.store(savedState);
    shell::SetTask(shell::Task::kIdle);
    g_Settings.MUSICPATH = savedMusic;
    UnreadableText() = savedText;
    g_Settings.language.index = savedLanguage;
  }

  static std::u16string& UnreadableText() {
    return g_Settings.language.tables[0].entries[static_cast<size_t>(LANG("LANG_ALERT_CHART_UNREADABLE"))];
  }

  // The alert showing now, then every alert let run its time.
  std::u16string TakeAlert() {
    menus::AlertBoard& alerts = menus::Context()->alerts;
    const std::u16string showing = alerts.Showing(platform::TimeGetTime());
    for (size_t turn = 0; turn <= menus::AlertBoard::kMaxWaiting && !alerts.Showing(platform::TimeGetTime()).empty();
         ++turn)
      clock.clock.AdvanceMs(menus::AlertBoard::kShowMs);
    EXPECT_TRUE(alerts.Showing(platform::TimeGetTime()).empty());
    return showing;
  }

  static menus::SongMenu* SongSelect() {
    return menus::Manager() ? menus::Manager()->Find<menus::SongMenu>(menu::Id::kSongSelect) : nullptr;
  }

  // A song in "<parent>/<name>" that has been chosen once (its availability is in
  // "vl.dat") and played four times.
  std::u16string AddSong(const std::string& parent, const std::string& name) {
    testsupport::TempDir& dir = Game().dir;
    const std::string at = parent + "/" + name;
    dir.WriteBytes(at + "/song.ini", "[song]\nname = " + name + "\ndelay = 0\ncount = 4\n");
    dir.WriteBytes(at + "/notes.mid", OneNoteChart());
    const std::u16string folder = dir.WPath(at) + u"/";
    Song chosen;
    EXPECT_TRUE(chosen.Load(folder));
    return folder;
  }

  // The songs of a set chosen, as player select leaves them: one guitar player.
  void Choose(const std::vector<std::u16string>& set) {
    for (size_t i = 0; i < set.size(); ++i) song::SongSlots()[i].folder = set[i];
    LevelSession& s = Session();
    s.songIndex = 0;
    s.songCount = static_cast<int32_t>(set.size());
    s.rosterCount = 1;
    s.roster[0] = LevelSlot();
    s.roster[0].kind = 2;
    s.roster[0].difficulty = 3;
    s.roster[0].controller = Game().controller.get();
  }

  // The song-load screen's frames around the load job, which runs on a thread of its
  // own as on the Task thread: the job, then the step that says it is done.
  void Load() {
    const shell::GameplayServices& g = Game().services.gameplay;
    menus::Manager()->SwitchTo(menu::Id::kStartSong);
    shell::SetState(shell::State::kSongLoading);
    g.updateSongLoad();
    ASSERT_EQ(shell::CurrentTask(), shell::Task::kLevelLoadRequested);
    std::thread task([&g] { g.setupLevel(true); });
    task.join();
    shell::SetTask(shell::Task::kLevelLoadDone);
    g.updateSongLoad();
  }

  // Song select is back under the alert naming the song, and no level is left.
  void ExpectRefusedAtSongSelect(const std::u16string& name) {
    EXPECT_EQ(shell::CurrentState(), shell::State::kMenus);
    EXPECT_EQ(shell::CurrentTask(), shell::Task::kIdle);
    ASSERT_EQ(menus::Manager()->current, menu::Id::kSongSelect);
    EXPECT_TRUE(SongSelect()->MessageRows().empty());
    EXPECT_EQ(TakeAlert(), u"The song's chart could not be read: \"" + name + u"\"");
    EXPECT_EQ(Level().playerCount, 0);
  }

  platform::ScopedFakeClock clock;
  std::u16string savedMusic;
  int savedState = 0;
  int32_t savedLanguage = 0;
  std::u16string savedText;
};

TEST_F(VanishedChart, TheLoadIsRefusedAtSongSelectAndWritesNothing) {
  testsupport::TempDir& dir = Game().dir;
  struct Case {
    const char* name;
    void (*vanish)(const std::string& folder);
  };
  const Case cases[] = {
      {"Piped", [](const std::string& f) {
         std::filesystem::remove(f + "notes.mid");
         ASSERT_EQ(::mkfifo((f + "notes.mid").c_str(), 0644), 0);
       }},
      {"Deleted", [](const std::string& f) { std::filesystem::remove_all(f); }},
      {"Emptied", [](const std::string& f) { std::filesystem::resize_file(f + "notes.mid", 0); }},
  };
  for (const Case& c : cases) AddSong("vanishing", c.name);
  g_Settings.MUSICPATH = dir.WPath("vanishing");
  Game().services.menus.scanSongFolder();
  SongList& library = menus::Context()->session().Library();
  ASSERT_EQ(library.count, 3);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string native = dir.Path(std::string("vanishing/") + c.name) + "/";
    const std::u16string folder = platform::PathFromNative(native);
    Choose({folder});
    c.vanish(native);
    const std::string ini = BytesOf(native + "song.ini");
    const std::string scores = BytesOf(native + "vl.dat");
    Load();
    ExpectRefusedAtSongSelect(platform::PathFromNative(c.name));
    EXPECT_EQ(BytesOf(native + "song.ini"), ini);
    EXPECT_EQ(BytesOf(native + "vl.dat"), scores);
    const SongRecord* record = library.FindByPath(folder);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->playCount, 4);
    EXPECT_TRUE(record->lastPlay.empty());
  }
}

TEST_F(VanishedChart, TheNextSongOfASetIsRefusedAfterTheFirstIsPlayed) {
  const std::u16string first = AddSong("set", "Opener");
  const std::u16string second = AddSong("set", "Closer");
  const std::string closer = platform::PathToNative(second);
  Choose({first, second});
  Session().songLoadStart = true;
  Load();
  ASSERT_EQ(shell::CurrentState(), shell::State::kPlaying);
  const shell::GameplayServices& g = Game().services.gameplay;
  LevelSession& s = Session();
  for (int frame = 0; frame < 100 && !s.ingame.songFinished; ++frame) {
    clock.clock.AdvanceMs(100);
    g.updateGameplay();
  }
  ASSERT_TRUE(s.ingame.songFinished);
  // The second chart goes while the first is played; the end screen's confirm asks
  // for the next song.
  std::filesystem::remove_all(closer);
  s.ingame.actionPending = true;
  s.ingame.action = InGameAction::kNextSong;
  g.updateGameplay();
  ExpectRefusedAtSongSelect(u"Closer");
  EXPECT_FALSE(std::filesystem::exists(closer)) << "nothing of the song was written back";
  SongInfo played;
  played.ReadIni(first);
  EXPECT_EQ(played.count, 5) << "the first song was played and counted";
}

// Online the refused game leaves for the network screen: the same alert, naming the
// song, is over it.
TEST_F(VanishedChart, AwayFromSongSelectTheRefusalIsTheSameAlert) {
  menus::Manager()->SwitchTo(menu::Id::kNetwork);
  Session().Menus().RefuseSong(u"Tune");
  EXPECT_EQ(TakeAlert(), u"The song's chart could not be read: \"Tune\"");
}

}  // namespace
