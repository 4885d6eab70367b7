// The main menu and the manager's switching: rows, moves at the ends, requests and
// the frame on which they land, joining and the default profile.
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/lang_ids.h"
#include "core/settings.h"
#include "core/utils.h"
#include "menus/input_map.h"
#include "menus/screens/drop_down_menu.h"
#include "menus/screens/edit_profile_menu.h"
#include "platform/paths.h"
#include "song/profile.h"
#include "song/song_list.h"
#include "song/song_record.h"
#include "tests/menus/menu_harness.h"

namespace menustest {
namespace {

using menus::Menu;

TEST(MenuInputMap, ButtonsAndNotesMapToActions) {
  struct Case {
    uint32_t id;
    int32_t kind;
    bool up, down, confirm, back;
  };
  const Case cases[] = {
      {3, 1, false, false, false, false},  // a guitar's yellow is no move
      {3, 0, true, false, false, false},   // a drum kit's yellow pad is up
      {4, 5, false, true, false, false},
      {104, 1, true, false, false, false},
      {105, 1, false, true, false, false},
      {112, 1, false, false, true, false},
      {102, 1, false, false, false, true},
      {100, 1, false, false, false, false},  // no note id
      {1, 3, false, false, true, false},
      {9, 3, false, false, true, false},
      {13, 3, false, true, false, false},
      {14, 3, true, false, false, false},
  };
  for (const Case& c : cases) {
    const menus::MenuActions a = menus::MapButton(c.id, c.kind);
    EXPECT_EQ(a.up, c.up) << c.id << " kind " << c.kind;
    EXPECT_EQ(a.down, c.down) << c.id << " kind " << c.kind;
    EXPECT_EQ(a.confirm, c.confirm) << c.id << " kind " << c.kind;
    EXPECT_EQ(a.back, c.back) << c.id << " kind " << c.kind;
  }
  EXPECT_TRUE(menus::IsSearchButton(5));
  EXPECT_TRUE(menus::IsSearchButton(107));
  EXPECT_FALSE(menus::IsSearchButton(106));
}

class MainMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h.AddSong("Alpha", "Alpha", "Band");
    h.Init();
    h.Join(0);
    h.Frame();
  }
  MenuHarness h;
};

TEST_F(MainMenuTest, RowsRequestTheirScreensOnTheFrameOfTheConfirm) {
  RecordingTheme* t = h.Theme("menu_main");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Row("list_name", 0), u"T" + ToWide(std::to_string(LANG("LANG_MENU_MAIN_QUICKPLAY"))));
  EXPECT_EQ(t->Row("list_name", 6), u"T" + ToWide(std::to_string(LANG("LANG_MENU_MAIN_QUIT"))));
  // Up on row 0 changes nothing and fires nothing.
  const size_t before = t->events.size();
  h.Press(0, 14);
  h.Frame();
  EXPECT_EQ(h.Screen<menus::MainMenu>(menus::Menu::kMain)->selectedRow, 0);
  EXPECT_EQ(t->events.size(), before);
  // Down to practice, confirm: song select with the practice flag.
  h.Press(0, 15);
  h.Frame();
  h.Press(0, 15);
  h.Frame();
  EXPECT_EQ(t->Count({"list_name", "2", "hover_on"}), 1);
  h.Press(0, 1);
  h.Frame();
  EXPECT_EQ(h.manager->current, Menu::kSongSelect);
  EXPECT_TRUE(h.session.practice);
  EXPECT_EQ(h.presentation.sounds.back(), menus::Sound::kConfirm);
}

TEST_F(MainMenuTest, DownStopsAtQuitAndQuitEndsTheMenus) {
  for (int i = 0; i < 9; ++i) {
    h.Press(0, 15);
    h.Frame();
  }
  EXPECT_EQ(h.Screen<menus::MainMenu>(menus::Menu::kMain)->selectedRow, 6);
  h.Press(0, 1);
  h.Frame();
  EXPECT_TRUE(h.manager->exitRequest.load());
  EXPECT_EQ(h.manager->exitCode.load(), 0);
  EXPECT_EQ(h.manager->current, Menu::kMain);
}

TEST_F(MainMenuTest, BackOnAScreenThisBuildLacksReturnsToTheMainMenu) {
  h.Press(0, 15);
  h.Frame();
  h.Press(0, 15);
  h.Frame();
  h.Press(0, 15);
  h.Frame();
  h.Press(0, 1);  // network
  h.Frame();
  EXPECT_EQ(h.manager->current, Menu::kNetwork);
  h.Press(0, 2);
  h.Frame();
  EXPECT_EQ(h.manager->current, Menu::kMain);
}

// Held navigation repeats from the first menu on: a joining controller gets its
// wait-for-release flags at once, and only it.
TEST(MenuJoining, AJoiningControllerWaitsForReleaseAndNoOtherIsTouched) {
  MenuHarness h(3);
  h.Init();
  h.Join(1);
  h.Frame();
  ASSERT_TRUE(h.ctx.seats[1].inPlay);
  EXPECT_TRUE(h.devices.controllers[1].waitsForRelease);
  EXPECT_FALSE(h.devices.controllers[0].waitsForRelease);
  EXPECT_FALSE(h.devices.controllers[2].waitsForRelease);
  h.Join(2);
  h.Frame();
  EXPECT_TRUE(h.devices.controllers[2].waitsForRelease);
  EXPECT_FALSE(h.devices.controllers[0].waitsForRelease);
}

TEST(MenuJoining, FirstPlayerTakesTheDefaultProfileLaterOnesTheGuest) {
  MenuHarness h(3);
  h.AddProfile("Ada");
  h.ctx.settings().Record().DEFAULTPROFILE = h.dir.WPath("profiles/Ada.dat");
  h.Init();
  h.Join(1);
  h.Frame();
  EXPECT_TRUE(h.ctx.seats[1].inPlay);
  EXPECT_EQ(h.ctx.seats[1].profile.PLAYERNAME, "Ada");
  EXPECT_EQ(h.presentation.sounds.back(), menus::Sound::kJoined);
  // The joining press itself does not act in the menu.
  EXPECT_EQ(h.Screen<menus::MainMenu>(menus::Menu::kMain)->selectedRow, 0);
  h.Join(0);
  h.Frame();
  EXPECT_EQ(h.ctx.seats[0].profile.PLAYERNAME, "Guest");
  // Both got a drop-down box.
  EXPECT_NE(h.manager->FindOverlay<menus::DropDownHolderMenu>()->BoxOf(0), nullptr);
  EXPECT_NE(h.manager->FindOverlay<menus::DropDownHolderMenu>()->BoxOf(1), nullptr);
  // An unknown device joins nobody and alerts only when asked to.
  h.devices.controllers[2].identifies = false;
  h.ctx.settings().Record().SHOWPROFILEMESSAGE = true;
  h.Join(2);
  h.Frame();
  EXPECT_FALSE(h.ctx.seats[2].inPlay);
  ASSERT_EQ(h.actions.alerts.size(), 1u);
  EXPECT_EQ(h.actions.alerts[0], "Unknown Controller (Please Profile Your Device)");
}

TEST(MenuJoining, MissingDefaultProfileFallsBackToGuestForGood) {
  MenuHarness h(1);
  h.ctx.settings().Record().DEFAULTPROFILE = u"profiles/Gone.dat";
  h.Init();
  h.Join(0);
  h.Frame();
  EXPECT_EQ(h.ctx.seats[0].profile.PLAYERNAME, "Guest");
  EXPECT_EQ(h.ctx.settings().Record().DEFAULTPROFILE, u"profiles/Guest.dat");
  const auto log = h.dir.GameLogTexts();
  EXPECT_NE(std::find(log.begin(), log.end(), "Could Not Find Default Profile:profiles/Gone.dat Reverting To Guest"),
            log.end());
}

// config.ini's default profile edited by hand to a file outside the profiles' folder is
// not read, or the player's saves would go there: the player joins as the guest, and
// the default becomes the guest's. A file in the folder that links to one elsewhere is
// the player's own profile kept where they chose: it is taken.
TEST(MenuJoining, ADefaultProfileOutsideTheProfilesFolderIsNotTaken) {
  const struct {
    const char* what;
    std::string path;  // relative to the game's folder, or whole when it starts with '/'
    bool taken;
  } cases[] = {
      {"one folder up", "profiles/../Out.dat", false},
      {"beside the folder", "Out.dat", false},
      {"whole path", "/Out.dat", false},
      {"linked from the folder", "profiles/Linked.dat", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MenuHarness h(1);
    Profile out;
    out.PLAYERNAME = "Out";
    out.path = h.dir.WPath("Out.dat");
    ASSERT_TRUE(out.Save());
    ASSERT_EQ(::symlink(h.dir.Path("Out.dat").c_str(), h.dir.Path("profiles/Linked.dat").c_str()), 0);
    const std::u16string path = c.path[0] == '/' ? h.dir.WPath(c.path.substr(1)) : ToWide(c.path);
    h.ctx.settings().Record().DEFAULTPROFILE = path;
    h.Init();
    h.Join(0);
    h.Frame();
    const Profile& joined = h.ctx.seats[0].profile;
    if (c.taken) {
      EXPECT_EQ(joined.PLAYERNAME, "Out");
      EXPECT_EQ(h.ctx.settings().Record().DEFAULTPROFILE, path);
      continue;
    }
    EXPECT_EQ(joined.PLAYERNAME, "Guest");
    EXPECT_EQ(joined.path, u"profiles/Guest.dat");
    EXPECT_EQ(h.ctx.settings().Record().DEFAULTPROFILE, u"profiles/Guest.dat");
    // Said as every failed load of the default is said, then why.
    const auto log = h.dir.GameLogTexts();
    const auto said =
        std::find(log.begin(), log.end(), "Could Not Find Default Profile:" + ToNarrow(path) + " Reverting To Guest");
    ASSERT_NE(said, log.end());
    ASSERT_NE(said + 1, log.end());
    EXPECT_EQ(*(said + 1), "Default Profile Is Outside The Profiles Folder:" + ToNarrow(path));
  }
}

// A default profile that is there but cannot be read is reported as damaged, not as
// missing, and its bytes stay as they were for the player to mend or recover. Only
// UTF-16LE after its mark is read: a file of noise with no zero byte in it (which
// could pass for text) is refused like one with zero bytes, and so is a profile a
// player edited and saved as UTF-8.
TEST(MenuJoining, DamagedDefaultProfileIsSaidSoAndKept) {
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"big-endian UTF-16", std::string("\xFE\xFF\0P\0L\0A", 8)},  // which the game never writes
      {"noise without zero bytes", testsupport::DamagedBytes(200, false)},
      {"noise with zero bytes", testsupport::DamagedBytes(200, true)},
      {"hand-edited UTF-8", "PLAYERNAME = \"Kim\"\nNECKSPEED = \"44\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MenuHarness h(1);
    h.dir.WriteBytes("profiles/Kim.dat", c.bytes);
    h.ctx.settings().Record().DEFAULTPROFILE = u"profiles/Kim.dat";
    h.Init();
    h.Join(0);
    h.Frame();
    EXPECT_EQ(h.ctx.seats[0].profile.PLAYERNAME, "Guest");
    EXPECT_EQ(h.ctx.seats[0].profile.path, u"profiles/Guest.dat");
    EXPECT_EQ(h.ctx.settings().Record().DEFAULTPROFILE, u"profiles/Guest.dat");
    // The reader's own line, then the line every failed load of the default writes,
    // then why.
    const auto log = h.dir.GameLogTexts();
    const auto read =
        std::find(log.begin(), log.end(), "Profile Error. No BOM Found!. Please Use UNICODE:profiles/Kim.dat");
    const auto said =
        std::find(log.begin(), log.end(), "Could Not Find Default Profile:profiles/Kim.dat Reverting To Guest");
    ASSERT_NE(read, log.end());
    ASSERT_NE(said, log.end());
    EXPECT_LT(read, said);
    ASSERT_NE(said + 1, log.end());
    EXPECT_EQ(*(said + 1), "Default Profile Is Damaged:profiles/Kim.dat");
    EXPECT_EQ(h.dir.ReadBytes("profiles/Kim.dat"), c.bytes);
    // The player hears of it, in their language.
    EXPECT_EQ(h.actions.alerts, std::vector<std::string>{"T" + std::to_string(LANG("LANG_MENU_DDBOX_PROFILE_UNREADABLE")) + " Kim"});
  }
}

// The guest renamed away in the profile editor: the default follows the rename, and the
// next player joins on the guest's path with the defaults the load left; nothing is
// written until that player's first save, which makes the guest's file.
TEST(MenuJoining, AGuestRenamedAwayLeavesTheNextPlayerOnTheDefaultsAtTheGuestsPath) {
  MenuHarness h(2);
  h.Init();
  h.Join(0);
  h.Frame();
  ASSERT_EQ(h.ctx.seats[0].profile.PLAYERNAME, "Guest");
  auto* editor = h.manager->FindOverlay<menus::EditProfileMenu>();
  ASSERT_NE(editor, nullptr);
  h.ctx.seats[0].editProfileRequest = true;
  h.Frame();
  ASSERT_TRUE(editor->IsOpen());
  ASSERT_EQ(editor->settings.cursor, 0);  // the name row
  h.Press(0, button::kGreen);
  h.Frame();
  ASSERT_NE(h.devices.typing, nullptr);
  h.devices.Type("Zed");
  h.Frame();
  h.Press(0, button::kRed);  // save and close
  h.Frame();
  ASSERT_FALSE(editor->IsOpen());
  EXPECT_EQ(h.ctx.seats[0].profile.PLAYERNAME, "Zed");
  EXPECT_EQ(h.ctx.settings().Record().DEFAULTPROFILE, u"profiles/Zed.dat");
  ASSERT_FALSE(platform::PathExists(h.dir.Path("profiles/Guest.dat")));

  h.Join(1);
  h.Frame();
  EXPECT_TRUE(h.ctx.seats[1].inPlay);
  Profile& joined = h.ctx.seats[1].profile;
  EXPECT_EQ(joined.PLAYERNAME, Profile().PLAYERNAME);
  EXPECT_EQ(joined.path, u"profiles/Guest.dat");
  EXPECT_FALSE(platform::PathExists(h.dir.Path("profiles/Guest.dat")));
  EXPECT_TRUE(h.actions.alerts.empty());
  const menus::DropDownBox* box = h.manager->FindOverlay<menus::DropDownHolderMenu>()->BoxOf(0);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->profileNames, (std::vector<std::u16string>{u"Zed"}));
  ASSERT_TRUE(joined.AddListEntry(0, "Played"));  // saves
  Profile made;
  ASSERT_TRUE(made.Load(h.dir.WPath("profiles/Guest.dat")));
  EXPECT_TRUE(made.HasListEntry("Played", 0));
  Profile zed;
  ASSERT_TRUE(zed.Load(h.dir.WPath("profiles/Zed.dat")));
  EXPECT_EQ(zed.PLAYERNAME, "Zed") << "the renamed guest's file is untouched";
}

// Settings the start refused (the game runs on the defaults) are told once, over the
// first menu, in the player's language; settings that were read are not.
TEST(MenuStart, RefusedSettingsAreToldOnceWhenTheMenusStart) {
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused);
    MenuHarness h(1);
    h.dir.WriteBytes("settings/config.ini", refused ? std::string("PLAYCOUNT = \"4\"\n")
                                                    : testsupport::Utf16Bytes(u"PLAYCOUNT = \"4\"\r\n"));
    Settings& record = h.ctx.settings().Record();
    const std::u16string configPath = record.configPath;  // the harness's record is shared
    EXPECT_EQ(record.Load(h.dir.WPath("settings/config.ini")), !refused);
    record.configPath = configPath;
    record.DEFAULTPROFILE = u"profiles/Guest.dat";
    record.mixer.MENUMUSIC = 0;
    record.mixer.SONGPREVIEWTYPE = 0;
    h.Init();
    for (int i = 0; i < 3; ++i) h.Frame();
    if (refused)
      EXPECT_EQ(h.actions.alerts, std::vector<std::string>{"T" + std::to_string(LANG("LANG_GENERAL_SETTINGS_UNREADABLE"))});
    else
      EXPECT_TRUE(h.actions.alerts.empty());
  }
}

TEST(MenuLegend, HintsFollowTheScreenAndChangeFiresOnce) {
  MenuHarness h(1);
  h.ctx.settings().Record().mixer.MENUMUSIC = 1;
  h.Init();
  h.Join(0);
  h.Frame();
  RecordingTheme* o = h.Theme("menu_overlay");
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->GetText("button_select"), u"T" + ToWide(std::to_string(LANG("LANG_BUTTONS_PLAY_SONG"))));
  EXPECT_EQ(o->GetText("keyboard_green"), u"K1");
  EXPECT_EQ(o->GetText("keyboard_orange"), u"");  // no search hint on the main menu
  EXPECT_EQ(o->GetText("keyboard_left"), u"K16");
  h.Frames(3);
  EXPECT_EQ(o->Count({"button_select", "", "change"}), 1);
  h.ctx.settings().Record().mixer.MENUMUSIC = 0;
  h.Frame();
  EXPECT_EQ(o->GetText("button_select"), u"");
  EXPECT_EQ(o->GetText("keyboard_select"), u"");
  EXPECT_EQ(o->Count({"button_select", "", "change"}), 2);

  // The texts last shown outlive a theme reload: the new overlay is given them, and
  // only a text that then differs triggers "change".
  const char* names[] = {"button_green", "button_red", "button_orange", "button_start", "button_select", "button_leftright"};
  std::map<std::string, std::u16string> before;
  for (const char* name : names) before[name] = o->GetText(name);
  ASSERT_FALSE(before["button_green"].empty());
  h.manager->LoadMenuThemes(u"themes/default/");  // the old overlay is gone now
  RecordingTheme* reloaded = h.Theme("menu_overlay");
  h.Frames(2);
  for (const char* name : names) {
    EXPECT_EQ(reloaded->GetText(name), before[name]) << name;
    EXPECT_EQ(reloaded->Count({name, "", "change"}), 0) << name;
  }
  h.ctx.settings().Record().mixer.MENUMUSIC = 1;
  h.Frame();
  EXPECT_EQ(reloaded->Count({"button_select", "", "change"}), 1);
}

}  // namespace
}  // namespace menustest

namespace menustest {
namespace {

// A jukebox stream that only remembers whether it plays.
class FakeMusic : public menus::MenuMusic {
 public:
  explicit FakeMusic(bool* playing = nullptr) : playing_(playing) {}
  bool IsFinished() override { return false; }
  void Start() override { Set(true); }
  void Stop() override { Set(false); }
  void Pause() override { Set(false); }
  bool Resume() override {
    Set(true);
    return true;
  }
  void FadeIn() override {}
  void FadeOut(uint32_t) override {}
  void Update() override {}

 private:
  void Set(bool on) {
    if (playing_) *playing_ = on;
  }
  bool* playing_;
};

TEST(MenuJukebox, HistoryWalksBackAndForthOverFiveSlots) {
  MenuHarness h(1);
  SongList list;
  for (const char16_t* f : {u"A/", u"B/", u"C/", u"D/", u"E/", u"F/", u"G/"}) list.Append()->folder = f;
  h.actions.library = &list;
  uint32_t next = 0;
  h.presentation.random = [&] { return next++; };  // A, B, C ... in turn
  std::vector<std::u16string> played;
  h.actions.loadMusic = [&](const std::u16string& folder) -> std::unique_ptr<menus::MenuMusic> {
    played.push_back(folder);
    return std::make_unique<FakeMusic>();
  };
  h.Init();
  menus::MenuManager& mm = *h.manager;
  EXPECT_FALSE(mm.JukeboxNext());  // menu music off: nothing
  h.ctx.settings().Record().mixer.MENUMUSIC = 1;
  ASSERT_TRUE(mm.JukeboxNext());
  mm.JukeboxNext();
  mm.JukeboxNext();
  mm.JukeboxPrevious();
  mm.JukeboxPrevious();
  mm.JukeboxPrevious();  // the slot before A is empty: A stays
  mm.JukeboxNext();
  mm.JukeboxNext();
  mm.JukeboxNext();  // past the newest: a new song
  const std::vector<std::u16string> expected{u"A/", u"B/", u"C/", u"B/", u"A/", u"B/", u"C/", u"D/"};
  EXPECT_EQ(played, expected);
  // Two more fill the slots; the next overwrites the oldest, and going back walks the
  // four older songs and stops before the newest.
  mm.JukeboxNext();
  mm.JukeboxNext();
  mm.JukeboxNext();
  played.clear();
  for (int i = 0; i < 5; ++i) mm.JukeboxPrevious();
  EXPECT_EQ(played, (std::vector<std::u16string>{u"F/", u"E/", u"D/", u"C/"}));
}

// The song's start pauses the jukebox; back from the song it goes on with the same
// song, only where menu music is on.
TEST(MenuJukebox, ASongPausesItAndTheWayBackResumesIt) {
  MenuHarness h(1);
  SongList list;
  list.Append()->folder = u"A/";
  h.actions.library = &list;
  bool playing = false;
  int loads = 0;
  h.actions.loadMusic = [&](const std::u16string&) -> std::unique_ptr<menus::MenuMusic> {
    ++loads;
    return std::make_unique<FakeMusic>(&playing);
  };
  h.Init();
  menus::MenuManager& mm = *h.manager;
  EXPECT_FALSE(mm.ResumeJukebox()) << "nothing loaded yet";
  h.ctx.settings().Record().mixer.MENUMUSIC = 1;
  ASSERT_TRUE(mm.JukeboxNext());
  ASSERT_TRUE(playing);
  ASSERT_TRUE(mm.PauseJukebox());
  EXPECT_FALSE(playing);
  EXPECT_TRUE(mm.ResumeJukebox());
  EXPECT_TRUE(playing);
  EXPECT_EQ(loads, 1) << "the same song goes on";
  mm.PauseJukebox();
  h.ctx.settings().Record().mixer.MENUMUSIC = 0;
  EXPECT_FALSE(mm.ResumeJukebox());
  EXPECT_FALSE(playing) << "menu music turned off stays off";
  h.actions.library = nullptr;
}

}  // namespace
}  // namespace menustest
