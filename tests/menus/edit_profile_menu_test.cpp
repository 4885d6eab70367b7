// The profile editor over the menus: opened by a drop-down box's request, every option
// written through the profile file, and names checked before they become file names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "core/lang_ids.h"
#include "core/utils.h"
#include "menus/screens/achievements_menu.h"
#include "menus/screens/edit_profile_menu.h"
#include "menus/screens/midi_link_menu.h"
#include "platform/paths.h"
#include "tests/menus/menu_harness.h"
#include "tests/support/profile_numbers.h"

namespace {

using menus::Menu;
using menus::ProfileNameCheck;
using menustest::MenuHarness;

std::u16string T(int32_t id) { return u"T" + ToWide(std::to_string(id)); }

struct ProfileEditor : ::testing::Test {
  void SetUp() override {
    h.AddProfile("Bob");
    h.AddProfile("Alice");
    h.Init();
    h.ctx.seats[0].inPlay = true;
    ASSERT_TRUE(h.profiles.Load(u"profiles/Bob.dat", h.ctx.seats[0].profile));
    editor = h.manager->FindOverlay<menus::EditProfileMenu>();
    ASSERT_NE(editor, nullptr);
  }

  void Press(int32_t controller, uint32_t id) {
    h.Press(controller, id);
    h.Frame();
  }
  void Open() {
    h.ctx.seats[0].editProfileRequest = true;
    h.Frame();
    ASSERT_TRUE(editor->IsOpen());
  }
  // Confirm on the name row, the name typed, Enter.
  void Rename(const std::string& name) {
    while (editor->settings.cursor > 0) Press(0, button::kUp);
    Press(0, button::kGreen);
    ASSERT_NE(h.devices.typing, nullptr);
    h.devices.Type(name);
    h.Frame();
  }
  bool Exists(const std::string& relative) { return platform::PathExists(h.dir.Path(relative)); }

  MenuHarness h;
  menus::EditProfileMenu* editor = nullptr;
};

TEST_F(ProfileEditor, TheDropDownRequestOpensItAndTheScreenBelowStandsStill) {
  Open();
  EXPECT_EQ(editor->controllerIndex, 0);
  EXPECT_EQ(editor->settings.count, menus::EditProfileMenu::kRows);
  auto* theme = h.Theme("menu_profile");
  ASSERT_NE(theme, nullptr);
  EXPECT_EQ(theme->Row("list_name", 0), T(LANG("LANG_PROFILE_EDITOR_NAME")));
  EXPECT_EQ(theme->Row("list_value", 0), u"Bob");
  EXPECT_EQ(theme->Row("list_name", 42), T(LANG("LANG_PROFILE_EDITOR_GUITAR_TILT")));
  // The main menu does not see the presses meant for the editor.
  const int32_t row = h.Screen<menus::MainMenu>(Menu::kMain)->selectedRow;
  Press(0, button::kDown);
  EXPECT_EQ(editor->settings.cursor, 1);
  EXPECT_EQ(h.Screen<menus::MainMenu>(Menu::kMain)->selectedRow, row);
  EXPECT_EQ(h.manager->current, Menu::kMain);
}

TEST_F(ProfileEditor, AnOptionChangedIsWrittenThroughTheProfileFileOnBack) {
  Open();
  for (int i = 0; i < 5; ++i) Press(0, button::kDown);  // board speed
  Press(0, button::kGreen);
  Press(0, button::kUp);   // a step up
  Press(0, button::kRed);  // leaves edit mode only
  EXPECT_TRUE(editor->IsOpen());
  Press(0, button::kDown);  // real guitar board speed
  Press(0, button::kDown);  // favourite drums
  Press(0, button::kDown);  // favourite guitar
  Press(0, button::kDown);  // favourite real guitar
  Press(0, button::kDown);  // favourite keys
  Press(0, button::kUp);
  Press(0, button::kUp);
  Press(0, button::kUp);
  Press(0, button::kUp);
  Press(0, button::kUp);
  Press(0, button::kUp);
  Press(0, button::kUp);
  Press(0, button::kUp);  // left-handed guitar (row 2)
  ASSERT_EQ(editor->settings.cursor, 2);
  Press(0, button::kGreen);
  Press(0, button::kDown);  // Enabled
  EXPECT_TRUE(h.ctx.seats[0].profile.LEFTY);  // straight into the profile the player carries
  Press(0, button::kRed);
  Press(0, button::kRed);  // save and close
  EXPECT_FALSE(editor->IsOpen());

  Profile stored;
  ASSERT_TRUE(stored.Load(h.dir.WPath("profiles/Bob.dat")));
  EXPECT_EQ(stored.NECKSPEED, Profile().NECKSPEED + 1);
  EXPECT_TRUE(stored.LEFTY);
  EXPECT_EQ(stored.PLAYERNAME, "Bob");
}

// A stored number that is none of a row's choices (24 frets) shows the row's first
// choice and is written back as it is until the row itself is changed.
TEST_F(ProfileEditor, AStoredValueNoRowOffersShowsTheFirstChoiceAndStaysUntilTheRowChanges) {
  constexpr int32_t kFretRow = 30;
  h.ctx.seats[0].profile.REALGUITARFRETCOUNT = 24;
  ASSERT_TRUE(h.ctx.seats[0].profile.Save());
  ASSERT_TRUE(h.profiles.Load(u"profiles/Bob.dat", h.ctx.seats[0].profile));
  Open();
  auto* theme = h.Theme("menu_profile");
  ASSERT_NE(theme, nullptr);
  EXPECT_EQ(theme->Row("list_value", kFretRow), T(LANG("LANG_PROFILE_EDITOR_VALUE_17_FRETS")));
  Press(0, button::kRed);  // save and close, nothing changed
  ASSERT_FALSE(editor->IsOpen());
  Profile stored;
  ASSERT_TRUE(stored.Load(h.dir.WPath("profiles/Bob.dat")));
  EXPECT_EQ(stored.REALGUITARFRETCOUNT, 24);

  Open();
  while (editor->settings.cursor > 0) Press(0, button::kUp);
  while (editor->settings.cursor < kFretRow) Press(0, button::kDown);
  Press(0, button::kGreen);
  Press(0, button::kDown);  // from the first choice to the next one
  Press(0, button::kRed);
  Press(0, button::kRed);
  ASSERT_FALSE(editor->IsOpen());
  ASSERT_TRUE(stored.Load(h.dir.WPath("profiles/Bob.dat")));
  EXPECT_EQ(stored.REALGUITARFRETCOUNT, 22);
}

// Every number of the profile at either end of the integer: the editor shows them,
// saves them untouched, and steps each row up and down without a fault; a number row
// then lands inside its range.
TEST_F(ProfileEditor, NumbersAtTheEndsOfTheIntegerAreKeptShownAndStepped) {
  struct Case {
    int32_t value;
    int32_t speedAfter, angleAfter, keysAfter;  // Up then Down on the number rows
  };
  for (const Case& c : {Case{INT32_MIN, 2, 0, 13}, Case{INT32_MAX, 49, 8, 87}}) {
    SCOPED_TRACE(c.value);
    Profile& p = h.ctx.seats[0].profile;
    testsupport::SetEveryProfileNumber(p, c.value);
    ASSERT_TRUE(p.Save());
    ASSERT_TRUE(h.profiles.Load(u"profiles/Bob.dat", p));
    Open();
    auto* theme = h.Theme("menu_profile");
    ASSERT_NE(theme, nullptr);
    EXPECT_EQ(theme->Row("list_value", 5), ToWide(std::to_string(c.value)));  // board speed
    EXPECT_EQ(theme->Row("list_value", 24), T(LANG("LANG_GENERAL_PERFECT")));  // bot skill: first choice
    Press(0, button::kRed);
    ASSERT_FALSE(editor->IsOpen());
    Profile stored;
    ASSERT_TRUE(stored.Load(h.dir.WPath("profiles/Bob.dat")));
    for (int32_t Profile::*field : testsupport::kProfileNumbers) EXPECT_EQ(stored.*field, c.value);

    Open();
    while (editor->settings.cursor > 0) Press(0, button::kUp);
    for (int32_t row = 1; row < menus::EditProfileMenu::kRows; ++row) {
      while (editor->settings.cursor < row) Press(0, button::kDown);
      Press(0, button::kGreen);
      Press(0, button::kUp);
      Press(0, button::kDown);
      Press(0, button::kRed);
    }
    Press(0, button::kRed);
    ASSERT_FALSE(editor->IsOpen());
    EXPECT_EQ(p.NECKSPEED, c.speedAfter);
    EXPECT_EQ(p.NECKANGLE, c.angleAfter);
    EXPECT_EQ(p.REALKEYSLANECOUNT, c.keysAfter);
  }
}

// The drum kit's pads follow the left-handed drums row once the editor closes, not
// while the row changes (the pads steer the editor meanwhile), and also when the
// profile could not be written: the player plays with what was changed all the same.
TEST_F(ProfileEditor, TheDrumSwapFollowsTheLeftHandedDrumsRowWhenTheEditorCloses) {
  Open();
  for (int i = 0; i < 3; ++i) Press(0, button::kDown);  // left-handed drums
  ASSERT_EQ(editor->settings.cursor, 3);
  Press(0, button::kGreen);
  Press(0, button::kDown);  // Enabled
  EXPECT_TRUE(h.ctx.seats[0].profile.LEFTYDRUMS);
  EXPECT_FALSE(h.devices.controllers[0].lefty) << "not while the editor is open";
  // The file cannot be replaced: a folder stands where it would go.
  ASSERT_EQ(std::remove(h.dir.Path("profiles/Bob.dat").c_str()), 0);
  h.dir.WriteBytes("profiles/Bob.dat/inside", "x");
  Press(0, button::kRed);
  Press(0, button::kRed);  // save and close
  ASSERT_FALSE(editor->IsOpen());
  auto log = h.dir.GameLogTexts();
  ASSERT_NE(std::find(log.begin(), log.end(), "Could not save the profile: profiles/Bob.dat"), log.end());
  EXPECT_TRUE(h.devices.controllers[0].lefty);
}

TEST_F(ProfileEditor, RenamingWritesTheNewFileAndRemovesTheOld) {
  h.settings.record.DEFAULTPROFILE = h.dir.WPath("profiles/Bob.dat");
  Open();
  Rename("Carol");
  EXPECT_EQ(h.ctx.seats[0].profile.PLAYERNAME, "Carol");
  Press(0, button::kRed);
  EXPECT_TRUE(Exists("profiles/Carol.dat"));
  EXPECT_FALSE(Exists("profiles/Bob.dat"));
  Profile stored;
  ASSERT_TRUE(stored.Load(h.dir.WPath("profiles/Carol.dat")));
  EXPECT_EQ(stored.PLAYERNAME, "Carol");
  // The default profile follows, and the player's profile goes on under the new file,
  // as edited: it is not read back.
  EXPECT_EQ(h.settings.record.DEFAULTPROFILE, u"profiles/Carol.dat");
  EXPECT_GE(h.settings.saves, 1);
  EXPECT_EQ(h.ctx.seats[0].profile.path, u"profiles/Carol.dat");
  h.Frame();
  EXPECT_EQ(std::count(h.profiles.loads.begin(), h.profiles.loads.end(), u"profiles/Carol.dat"), 0);
}

TEST_F(ProfileEditor, ANameThatIsTakenOrNoFileNameIsRefusedAndNothingIsOverwritten) {
  const std::string alice = h.dir.ReadBytes("profiles/Alice.dat");
  struct Case {
    std::string name;
    int32_t text;
  };
  const Case cases[] = {
      {"Alice", LANG("LANG_PROFILE_EDITOR_NAME_TAKEN")},
      {"a/b", LANG("LANG_PROFILE_EDITOR_NAME_REFUSED")},
      {"../Alice", LANG("LANG_PROFILE_EDITOR_NAME_REFUSED")},
      {"", LANG("LANG_PROFILE_EDITOR_NAME_REFUSED")},
      {"   ", LANG("LANG_PROFILE_EDITOR_NAME_REFUSED")},
      {"a:b", LANG("LANG_PROFILE_EDITOR_NAME_REFUSED")},
      {std::string("tab\there"), LANG("LANG_PROFILE_EDITOR_NAME_REFUSED")},
  };
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    h.presentation.sounds.clear();
    Rename(c.name);
    EXPECT_EQ(h.ctx.seats[0].profile.PLAYERNAME, "Bob");
    EXPECT_EQ(h.Theme("menu_profile")->GetText("name_status"), T(c.text));
    EXPECT_TRUE(h.presentation.sounds.empty()) << "the editor plays no sound";
  }
  Press(0, button::kRed);
  EXPECT_EQ(h.dir.ReadBytes("profiles/Alice.dat"), alice);
  EXPECT_TRUE(Exists("profiles/Bob.dat"));
  EXPECT_FALSE(Exists("profiles/a/b.dat"));
}

// The name is typed into the keyboard field with the maximum the field holds: 15
// characters while no entry has ended since the program started, 12 once one has. The
// check's own bound of 20 is for a name edited into the file by hand.
TEST_F(ProfileEditor, TheNameEntryTakesTheFieldsOwnMaximum) {
  Open();
  for (size_t max : {15u, 12u}) {
    SCOPED_TRACE(max);
    Press(0, button::kGreen);
    ASSERT_NE(h.devices.typing, nullptr);
    for (int i = 0; i < 20; ++i) h.devices.field.OnKey(0x08);
    for (int i = 0; i < 20; ++i) h.devices.field.OnKey('A');
    h.devices.field.OnKey(0x0D);
    h.Frame();
    EXPECT_EQ(h.ctx.seats[0].profile.PLAYERNAME, std::string(max, 'a'));
  }
}

TEST_F(ProfileEditor, NamesAreFileNamesOnACaseSensitiveDisk) {
  const std::u16string folder = u"profiles/";
  const std::u16string bob = u"profiles/Bob.dat";
  EXPECT_EQ(menus::CheckProfileName("Bob", folder, bob), ProfileNameCheck::kOk);  // its own name
  EXPECT_EQ(menus::CheckProfileName("bob", folder, bob), ProfileNameCheck::kOk);  // the same file
  EXPECT_EQ(menus::CheckProfileName("Alice", folder, bob), ProfileNameCheck::kTaken);
  // The game opens a missing name in any case it finds, so "ALICE" would be written
  // into "Alice.dat": taken as well.
  EXPECT_EQ(menus::CheckProfileName("ALICE", folder, bob), ProfileNameCheck::kTaken);
  EXPECT_EQ(menus::CheckProfileName("Alicia", folder, bob), ProfileNameCheck::kOk);
  EXPECT_EQ(menus::CheckProfileName("Zoë", folder, bob), ProfileNameCheck::kOk);
  EXPECT_EQ(menus::CheckProfileName("..", folder, bob), ProfileNameCheck::kRefused);
  EXPECT_EQ(menus::CheckProfileName(" Bob", folder, bob), ProfileNameCheck::kRefused);
  EXPECT_EQ(menus::CheckProfileName(std::string(21, 'x'), folder, bob), ProfileNameCheck::kRefused);
  EXPECT_EQ(menus::CheckProfileName(std::string(20, 'x'), folder, bob), ProfileNameCheck::kOk);
}

// The name field takes what a name is made of: a slash, a period or another symbol
// typed into it is refused key by key, so "ab/cd" becomes "abcd" and not a name the
// check at Enter throws away whole.
TEST_F(ProfileEditor, TheNameFieldRefusesSymbolsAsTheyAreTyped) {
  Open();
  Press(0, button::kGreen);
  ASSERT_NE(h.devices.typing, nullptr);
  for (int i = 0; i < 3; ++i) h.devices.field.OnKey(0x08);  // "Bob" rubbed out
  // a, b, "/" (the slash key), keypad "/", ".", keypad ".", ";" "'" "#", c, d.
  const uint32_t keys[] = {'A', 'B', 0xBF, 0x6F, 0xBE, 0x6E, 0xBA, 0xC0, 0xDE, 'C', 'D'};
  for (uint32_t key : keys) {
    h.devices.field.OnKey(key);
    h.Frame();
  }
  EXPECT_EQ(*h.devices.typing, "abcd");
  h.devices.field.OnKey(0x0D);
  h.Frame();
  EXPECT_EQ(h.ctx.seats[0].profile.PLAYERNAME, "abcd");
  EXPECT_EQ(h.Theme("menu_profile")->GetText("name_status"), u"");
}

TEST_F(ProfileEditor, EscapeKeepsTheNameAndAnyPlayerMovesTheList) {
  h.ctx.seats[1].inPlay = true;
  Open();
  Press(1, button::kDown);
  Press(1, button::kDown);
  EXPECT_EQ(editor->settings.cursor, 2);
  Press(1, button::kUp);
  Press(1, button::kUp);
  Press(0, button::kGreen);
  h.devices.Type("Bob");  // Esc restores the name it had: the same check passes
  h.Frame();
  EXPECT_EQ(h.ctx.seats[0].profile.PLAYERNAME, "Bob");
  EXPECT_EQ(h.Theme("menu_profile")->GetText("name_status"), u"");
}

// The edited player's controller unplugged: the editor stays open on that profile, the
// name being typed included, until a Back closes it: another player's, or the same
// player's once the controller is plugged in again. The profile is saved then.
TEST_F(ProfileEditor, AnUnpluggedControllerLeavesItOpenUntilABackClosesIt) {
  for (const int32_t closer : {1, 0}) {
    SCOPED_TRACE(closer == 1 ? "another player's Back" : "the owner's Back, plugged in again");
    h.ctx.seats[1].inPlay = closer == 1;
    Open();
    Press(0, button::kGreen);  // the name row
    ASSERT_NE(h.devices.typing, nullptr);
    h.devices.controllers[0].present = false;  // unplugged
    h.Frame();
    h.Frame();
    EXPECT_TRUE(editor->IsOpen());
    h.devices.Type(closer == 1 ? "Ann" : "Bea");  // Enter on the computer's keyboard
    h.Frame();
    EXPECT_EQ(h.devices.typing, nullptr);
    EXPECT_TRUE(editor->IsOpen());
    h.devices.controllers[0].present = closer == 0;
    Press(closer, button::kRed);
    EXPECT_FALSE(editor->IsOpen());
    const std::string name = closer == 1 ? "Ann" : "Bea";
    EXPECT_EQ(h.ctx.seats[0].profile.PLAYERNAME, name);
    EXPECT_TRUE(Exists("profiles/" + name + ".dat"));
    h.devices.controllers[0].present = true;
  }
}

// Two presses in one frame that would each end the editor, or that end it and act on
// the name row: the first closes it (or begins the typing) and the second finds nothing
// to act on. The profile is written once and read back once; the menus go on.
TEST_F(ProfileEditor, APressAfterTheOneThatClosedItInTheSameFrameIsDropped) {
  struct Case {
    const char* what;
    uint32_t first, second;  // player 0's press, then player 1's, in one frame
    bool closes;
  };
  const Case cases[] = {
      {"two players' Back", button::kRed, button::kRed, true},
      {"Back, then Confirm on the name row", button::kRed, button::kGreen, true},
      {"Confirm on the name row, then Back", button::kGreen, button::kRed, false},
  };
  h.ctx.seats[1].inPlay = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open();
    const size_t loads = std::count(h.profiles.loads.begin(), h.profiles.loads.end(), u"profiles/Bob.dat");
    h.Press(0, c.first);
    h.Press(1, c.second);
    h.Frame();
    EXPECT_EQ(editor->IsOpen(), !c.closes);
    if (!c.closes) {
      // The typing began: the other player's Back did not close the editor over it.
      ASSERT_NE(h.devices.typing, nullptr);
      h.devices.Type("Bob");
      h.Frame();
      Press(0, button::kRed);
      ASSERT_FALSE(editor->IsOpen());
    }
    h.Frame();
    EXPECT_EQ(std::count(h.profiles.loads.begin(), h.profiles.loads.end(), u"profiles/Bob.dat"), loads)
        << "not read back";
    EXPECT_EQ(h.ctx.seats[0].profile.PLAYERNAME, "Bob");
    EXPECT_TRUE(Exists("profiles/Bob.dat"));
    EXPECT_EQ(h.devices.typing, nullptr);
  }
}

TEST_F(ProfileEditor, AReadOnlyProfileIsNotOpened) {
  h.ctx.seats[0].profile.READONLY = true;
  h.ctx.seats[0].editProfileRequest = true;
  h.Frame();
  EXPECT_FALSE(editor->IsOpen());
  EXPECT_FALSE(h.ctx.seats[0].editProfileRequest);
}

// The achievements screen shows one player's flags and follows the player who presses.
TEST(Achievements, ListsThePlayersStatusAndCountsOnlyTheFirst23) {
  MenuHarness h;
  h.Init();
  h.ctx.seats[0].inPlay = true;
  h.ctx.seats[1].inPlay = true;
  h.ctx.seats[0].profile.PLAYERNAME = "Ann";
  h.ctx.seats[1].profile.PLAYERNAME = "Ben";
  h.ctx.seats[1].profile.achievements[5] = true;
  h.ctx.seats[1].profile.achievements[22] = true;
  h.ctx.seats[1].profile.achievements[40] = true;  // past the list: never shown or counted
  h.manager->Hand().chooser = 0;
  h.manager->SwitchTo(Menu::kAchievements);
  auto* theme = h.Theme("menu_achievements");
  ASSERT_NE(theme, nullptr);
  // The status is plain text, the same in every language.
  const std::u16string locked = u"Locked";
  const std::u16string unlocked = u"Unlocked";
  EXPECT_EQ(theme->GetText("active_player"), u"Ann");
  EXPECT_EQ(theme->GetText("totals"), u"0/23");
  EXPECT_EQ(theme->Row("list_name", 5), T(LANG("LANG_MENU_ACHIEVEMENTS_HERO")));
  EXPECT_EQ(theme->Row("list_description", 5), T(LANG("LANG_MENU_ACHIEVEMENTS_HERO_DESC")));
  for (int32_t i = 0; i < menus::AchievementsMenu::kRows; ++i) EXPECT_EQ(theme->Row("list_status", i), locked);

  // The second player presses down: the screen shows that player, then the cursor moves.
  h.Press(1, button::kDown);
  h.Frame();
  EXPECT_EQ(theme->GetText("active_player"), u"Ben");
  EXPECT_EQ(theme->GetText("totals"), u"2/23");
  EXPECT_EQ(theme->Row("list_status", 5), unlocked);
  EXPECT_EQ(theme->Row("list_status", 22), unlocked);
  EXPECT_EQ(theme->Row("list_status", 4), locked);
  EXPECT_EQ(h.Screen<menus::AchievementsMenu>(Menu::kAchievements)->cursor, 1);

  // A song earns one: the list follows when the menus come back.
  h.ctx.seats[1].profile.achievements[0] = true;
  h.manager->ResetAfterSong();
  EXPECT_EQ(theme->GetText("totals"), u"3/23");
  EXPECT_EQ(theme->Row("list_status", 0), unlocked);

  h.Press(0, button::kRed);
  h.Frame();
  EXPECT_EQ(h.manager->current, Menu::kExtras);
  // The status column gets its texts alone: locked or not, its rows get no event.
  EXPECT_TRUE(std::none_of(theme->events.begin(), theme->events.end(),
                           [](const menustest::ThemeEvent& e) { return e.element == "list_status"; }));
}

}  // namespace

namespace {

// The drop-down's new-profile row: the request it raises is answered in the same
// frame, the name typed becomes the file's name and every box lists it afterwards.
TEST(ProfileEditorFromTheBox, ANewProfileIsNamedAndListed) {
  MenuHarness h(1);
  h.Init();
  h.Join(0);
  h.Frame();
  h.Press(0, button::kStart);  // the box
  h.Frame();
  menus::DropDownBox* box = h.manager->FindOverlay<menus::DropDownHolderMenu>()->BoxOf(0);
  ASSERT_NE(box, nullptr);
  while (box->profileCursor > 1) {
    h.Press(0, button::kUp);
    h.Frame();
  }
  h.Press(0, button::kGreen);  // new profile
  h.Frame();
  auto* editor = h.manager->FindOverlay<menus::EditProfileMenu>();
  ASSERT_TRUE(editor->IsOpen());
  EXPECT_FALSE(h.ctx.seats[0].boxOpen);
  EXPECT_TRUE(platform::PathExists(h.dir.Path("profiles/No Name.dat")));

  h.Press(0, button::kGreen);
  h.Frame();
  h.devices.Type("Rita");
  h.Frame();
  h.Press(0, button::kRed);
  h.Frame();
  EXPECT_FALSE(editor->IsOpen());
  EXPECT_TRUE(platform::PathExists(h.dir.Path("profiles/Rita.dat")));
  EXPECT_FALSE(platform::PathExists(h.dir.Path("profiles/No Name.dat")));
  EXPECT_EQ(h.ctx.seats[0].profile.PLAYERNAME, "Rita");
  EXPECT_NE(std::find(box->profileNames.begin(), box->profileNames.end(), u"Rita"), box->profileNames.end());
  EXPECT_EQ(std::find(box->profileNames.begin(), box->profileNames.end(), u"No Name"), box->profileNames.end());
}

// While the editor is open it has every joined player's input alone: a second
// player's presses, even with their drop-down box open, move the editor's list and
// neither the box nor the screen below; a press still queued after the editor's fetch
// does not reach the screen below either; no MIDI link opens over the editor, and the
// request for one made meanwhile is dropped when it closes.
TEST(ProfileEditorHolds, ASecondPlayerReachesOnlyTheEditorAndNoMidiLinkOpensOverIt) {
  MenuHarness h;
  h.Init();
  h.Join(0);
  h.Frame();
  h.Join(1);
  h.Frame();
  auto* editor = h.manager->FindOverlay<menus::EditProfileMenu>();
  auto* link = h.manager->FindOverlay<menus::MidiLinkMenu>();
  auto* main = h.Screen<menus::MainMenu>(Menu::kMain);
  ASSERT_NE(editor, nullptr);
  ASSERT_NE(link, nullptr);
  ASSERT_NE(main, nullptr);
  // Player 1's box, open on its MIDI-link row.
  h.Press(1, button::kStart);
  h.Frame();
  ASSERT_TRUE(h.ctx.seats[1].boxOpen);
  menus::DropDownBox* box = h.manager->FindOverlay<menus::DropDownHolderMenu>()->BoxOf(1);
  ASSERT_NE(box, nullptr);
  while (box->profileCursor > 0) {
    h.Press(1, button::kUp);
    h.Frame();
  }

  h.ctx.seats[0].editProfileRequest = true;
  h.Frame();
  ASSERT_TRUE(editor->IsOpen());
  const int32_t row = main->selectedRow;
  // Two presses queued for two fetches: the editor takes one a frame, the main menu none.
  h.Press(0, button::kDown);
  h.Press(0, button::kDown);
  h.Frame();
  EXPECT_EQ(editor->settings.cursor, 1);
  EXPECT_EQ(main->selectedRow, row);
  h.Frame();
  EXPECT_EQ(editor->settings.cursor, 2);
  EXPECT_EQ(main->selectedRow, row);

  h.Press(1, button::kDown);
  h.Frame();
  EXPECT_EQ(editor->settings.cursor, 3) << "the second player moves the editor's list";
  EXPECT_EQ(box->profileCursor, 0) << "not their box's";
  h.Press(1, button::kUp);
  h.Frame();
  h.Press(1, button::kGreen);  // the box's MIDI-link row, had the box taken it
  h.Frame();
  EXPECT_FALSE(link->IsOpen());
  EXPECT_EQ(editor->settings.editing, 1) << "the editor's choice row went into its edit mode";
  h.Press(1, button::kRed);
  h.Frame();
  EXPECT_EQ(editor->settings.editing, 0);
  EXPECT_TRUE(editor->IsOpen());

  // A MIDI-link request raised meanwhile opens nothing, during or after the editor.
  h.ctx.seats[1].midiLinkRequest = true;
  h.Frame();
  EXPECT_FALSE(link->IsOpen());
  h.Press(0, button::kRed);
  h.Frame();
  ASSERT_FALSE(editor->IsOpen());
  h.Frames(2);
  EXPECT_FALSE(link->IsOpen());
  EXPECT_FALSE(h.ctx.seats[1].midiLinkRequest);
  EXPECT_EQ(main->selectedRow, row);
  EXPECT_EQ(h.manager->current, Menu::kMain);
}

}  // namespace
