// Whose result a played song's score file keeps, on the game's own road: a pad's player
// joins with the default profile, Quickplay, the song, the player's box readied and the
// song started from player select, played to its end. A player's own profile has its
// result stored under its name, whatever the name holds; only the guest's file is
// refused, and the result box says why.
#include <gtest/gtest.h>

#include <string>

#include "core/lang_ids.h"
#include "core/menu_ids.h"
#include "core/settings.h"
#include "core/utils.h"
#include "core/shell/shell_state.h"
#include "devices/input/ctrl.h"
#include "game/level/level_session.h"
#include "menus/menu_context.h"
#include "menus/menu_manager.h"
#include "menus/screens/song_menu.h"
#include "menus/shell_services.h"
#include "platform/clock.h"
#include "platform/input/device_store.h"
#include "platform/threads.h"
#include "song/profile.h"
#include "song/score_table.h"
#include "song/shell_services.h"
#include "song/song.h"
#include "tests/app/composed_game.h"

namespace {

using namespace platform::input;
using composedgame::OneNoteChart;

class ProfileResult : public ::testing::Test {
 protected:
  void SetUp() override {
    game.dir.MakeDir("profiles");
    game.dir.MakeDir("settings");
    clock.clock.ms = 80000000;
    savedMusic = g_Settings.MUSICPATH;
    savedDefault = g_Settings.DEFAULTPROFILE;
    savedState = shell::GameState.load();
    if (!song::SongSlots()) game.services.song.createSongSlots();
    ASSERT_NE(platform::CreateNamedMutex(kCtrlMutexName), nullptr);  // as the shell makes it at start
    store = game.MakeCtrlMain();
    ASSERT_NE(store, nullptr);
    manager = menus::Manager();
    ASSERT_NE(manager, nullptr);
  }
  void TearDown() override {
    game.ClearPlayedSong();
    store->DetachPad(0);
    game.services.devices.destroyCtrlMain();
    for (menus::Seat& seat : menus::Context()->seats) seat = menus::Seat();
    menus::Context()->session().Library().Clear();
    manager->SwitchTo(menu::Id::kMain);
    shell::GameState.store(savedState);
    shell::SetTask(shell::Task::kIdle);
    g_Settings.MUSICPATH = savedMusic;
    g_Settings.DEFAULTPROFILE = savedDefault;
  }

  // One frame of the game's menus: the Ctrl thread's poll of the pads, then the menus.
  void Frame() {
    game.services.devices.xinputPoll();
    game.services.menus.update();
  }
  // A button of the pad pressed and let go, a frame each.
  void Press(uint16_t buttons) {
    XReport report;
    report.buttons = buttons;
    store->AddReport(0, report);
    Frame();
    store->AddReport(0, XReport());
    Frame();
  }

  // From the main menu to the song's start: Quickplay, the song, and at player select
  // the pad's box taken, its instrument and skill confirmed and the song started.
  void ChooseAndStart(const std::u16string& folder) {
    manager->SwitchTo(menu::Id::kMain);
    Frame();
    // The main menu keeps its cursor where the last visit left it.
    for (int i = 0; i < 8; ++i) Press(kXDpadUp);
    Press(kXA);  // Quickplay, the main menu's first row
    ASSERT_EQ(manager->current, menu::Id::kSongSelect);
    manager->Find<menus::SongMenu>(menu::Id::kSongSelect)->OpenPath(folder);
    // A song not seen before has its chart checked in a frame of its own.
    for (int frame = 0; frame < 5 && manager->current == menu::Id::kSongSelect; ++frame) Frame();
    ASSERT_EQ(manager->current, menu::Id::kPlayerSelect);
    for (int press = 0; press < 4; ++press) Press(kXA);
    ASSERT_EQ(manager->current, menu::Id::kStartSong);
    ASSERT_TRUE(manager->exitRequest.load());
  }

  // The song the menus handed over loaded and started as the song-load screen does,
  // played to its end by a player who plays nothing, then back to the menus as the end
  // screen's confirm does; the text the player's result box showed.
  std::u16string PlayToTheEnd() {
    game.StartSong();
    EXPECT_EQ(shell::CurrentState(), shell::State::kPlaying);
    EXPECT_TRUE(game.PlayToItsEnd(clock.clock));
    const std::u16string result = Session().ingame.resultText[0];
    game.services.gameplay.quitToMenus(false);
    return result;
  }

  composedgame::ComposedGame& game = composedgame::Game();
  platform::ScopedFakeClock clock;
  DeviceStore* store = nullptr;
  menus::MenuManager* manager = nullptr;
  std::u16string savedMusic, savedDefault;
  int savedState = 0;
};

TEST_F(ProfileResult, APlayersOwnProfileHasItsResultStoredWhateverItsNameHoldsAndTheGuestNever) {
  struct Case {
    const char* name;  // the profile's, and its file's in the profiles folder
    bool stored;
  };
  // A name that holds "uest" or ends in "Guest" is a player's own; the guest's file goes
  // by its name in any case.
  const Case cases[] = {{"Request", true}, {"MyGuest", true}, {"Guest", false}, {"GUEST", false}};
  testsupport::TempDir& dir = game.dir;
  for (const Case& c : cases) {
    dir.WriteBytes(std::string("library/") + c.name + "/song.ini",
                   std::string("[song]\nname = Song of ") + c.name + "\ndelay = 0\n");
    dir.WriteBytes(std::string("library/") + c.name + "/notes.mid", OneNoteChart());
  }
  g_Settings.MUSICPATH = dir.WPath("library");
  game.services.menus.scanSongFolder();

  store->AttachPad(0, 0x028E045Eu, 1);  // a gamepad
  game.services.devices.scanDevices(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Profile own;
    own.SetDefaults();
    own.PLAYERNAME = c.name;
    own.path = u"profiles/" + ToWide(c.name) + u".dat";
    ASSERT_TRUE(own.Save());
    g_Settings.DEFAULTPROFILE = own.path;
    // The pad's player joins afresh with the default profile.
    menus::Seat& seat = menus::Context()->seats[0];
    seat = menus::Seat();
    manager->SwitchTo(menu::Id::kMain);
    Press(kXA);
    ASSERT_TRUE(seat.inPlay);
    ASSERT_EQ(seat.profile.PLAYERNAME, c.name);

    const std::u16string folder = dir.WPath(std::string("library/") + c.name) + u"/";
    ChooseAndStart(folder);
    if (HasFatalFailure()) return;
    const std::u16string result = PlayToTheEnd();

    ScoreTable table;
    if (c.stored) {
      ASSERT_TRUE(table.Load(folder));
      ASSERT_EQ(table.count, 1);
      EXPECT_EQ(table.entries[0].name, c.name);
      EXPECT_EQ(result, u"New High Score");
    } else {
      table.Load(folder);
      EXPECT_EQ(table.count, 0);
      EXPECT_EQ(result, g_Settings.language.GetString(LANG("LANG_SCORE_ERROR_GUEST")));
    }
  }
}

}  // namespace
