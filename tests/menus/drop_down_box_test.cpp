// The players' drop-down boxes beyond choosing a profile: the new-profile row (and a
// new profile that cannot be written), deleting
// a listed profile (never a read-only one), every box shown again when the profile
// editor closes, the box of a player who leaves given back, and the sixteenth box
// refused with its log line.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "core/lang_ids.h"
#include "core/utils.h"
#include "menus/screens/drop_down_menu.h"
#include "menus/screens/edit_profile_menu.h"
#include "menus/screens/main_menu.h"
#include "platform/paths.h"
#include "tests/menus/menu_harness.h"

namespace menustest {
namespace {

constexpr uint32_t kUp = 14, kDown = 15, kConfirm = 1, kBack = 2, kBox = 18, kOptionsOf = 19;

struct DropDown : ::testing::Test {
  DropDown() {
    h.AddProfile("Ada");
    h.AddProfile("Bob");
    // A profile its owner locked: the file says so.
    h.dir.WriteUtf16("profiles/Locked.dat", "READONLY = \"TRUE\"\r\nPLAYERNAME = \"Locked\"\r\n");
    h.Init();
    h.Join(0);
    h.Frame();
    box = h.manager->FindOverlay<menus::DropDownHolderMenu>()->BoxOf(0);
  }
  void Press(uint32_t id) {
    h.Press(0, id);
    h.Frame();
  }
  // The box open on the profile row of that name.
  void OpenOn(const std::u16string& name) {
    if (!h.ctx.seats[0].boxOpen) Press(kBox);
    ASSERT_TRUE(h.ctx.seats[0].boxOpen);
    auto it = std::find(box->profileNames.begin(), box->profileNames.end(), name);
    ASSERT_NE(it, box->profileNames.end());
    box->profileCursor = static_cast<int32_t>(it - box->profileNames.begin()) + 2;
  }
  // Options of the row under the cursor, then the delete option.
  void Delete() {
    Press(kOptionsOf);
    ASSERT_EQ(box->state, menus::DropDownBox::State::kOptions);
    Press(kUp);  // the options keep their cursor from the last visit
    Press(kDown);
    Press(kConfirm);
  }
  bool Exists(const std::string& name) { return platform::PathExists(h.dir.Path("profiles/" + name + ".dat")); }

  MenuHarness h{2};
  menus::DropDownBox* box = nullptr;
};

// A listed profile the game cannot read closes the box as any choice does, and the
// player is told which one in their language; the file keeps its bytes.
TEST_F(DropDown, AProfileThatCannotBeReadIsToldToThePlayer) {
  const std::string noise = testsupport::DamagedBytes(120, true);
  h.dir.WriteBytes("profiles/Kim.dat", noise);
  box->BuildLists();
  OpenOn(u"Kim");
  Press(kConfirm);
  EXPECT_FALSE(h.ctx.seats[0].boxOpen);
  ASSERT_EQ(h.actions.alerts.size(), 1u);
  EXPECT_EQ(h.actions.alerts[0], "T" + std::to_string(LANG("LANG_MENU_DDBOX_PROFILE_UNREADABLE")) + " Kim");
  EXPECT_EQ(h.dir.ReadBytes("profiles/Kim.dat"), noise);
  // A profile that reads is taken without a word.
  OpenOn(u"Ada");
  Press(kConfirm);
  EXPECT_EQ(h.ctx.seats[0].profile.PLAYERNAME, "Ada");
  EXPECT_EQ(h.actions.alerts.size(), 1u);
}

// A chosen profile that cannot be read, or whose file went between the listing and the
// choice, leaves the player on the profile they held, name and file: a result of theirs
// goes under their own name, and their next save reaches their own file, never the one
// that could not be read. A player who held no profile gets the guest.
TEST_F(DropDown, AProfileThatCannotBeReadLeavesThePlayerOnTheProfileTheyHeld) {
  const std::string noise = testsupport::DamagedBytes(120, true);
  h.dir.WriteBytes("profiles/Kim.dat", noise);
  h.AddProfile("Gone");
  box->BuildLists();
  OpenOn(u"Ada");
  Press(kConfirm);
  menus::Seat& seat = h.ctx.seats[0];
  ASSERT_EQ(seat.profile.PLAYERNAME, "Ada");
  const std::u16string ada = seat.profile.path;
  seat.profile.LEFTY = true;  // a change of the player's not yet saved

  const struct {
    const char16_t* name;
    bool vanishes;
  } cases[] = {{u"Kim", false}, {u"Gone", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(ToNarrow(c.name));
    OpenOn(c.name);
    if (c.vanishes) {
      ASSERT_EQ(std::remove(h.dir.Path("profiles/Gone.dat").c_str()), 0);
    }
    Press(kConfirm);
    EXPECT_EQ(h.actions.alerts.back(),
              "T" + std::to_string(LANG("LANG_MENU_DDBOX_PROFILE_UNREADABLE")) + " " + ToNarrow(c.name));
    EXPECT_EQ(seat.profile.PLAYERNAME, "Ada");
    EXPECT_EQ(seat.profile.path, ada);
    EXPECT_TRUE(seat.profile.LEFTY);
  }
  ASSERT_TRUE(seat.profile.AddListEntry(0, "Played"));  // saves
  EXPECT_EQ(h.dir.ReadBytes("profiles/Kim.dat"), noise);
  EXPECT_FALSE(Exists("Gone"));
  Profile stored;
  ASSERT_TRUE(stored.Load(ada));
  EXPECT_TRUE(stored.HasListEntry("Played", 0));

  seat.profile = Profile();
  OpenOn(u"Kim");
  Press(kConfirm);
  EXPECT_EQ(seat.profile.PLAYERNAME, "Guest");
  EXPECT_EQ(platform::ToSlashes(seat.profile.path), platform::ToSlashes(h.profiles.Folder()) + u"Guest.dat");
  EXPECT_EQ(h.dir.ReadBytes("profiles/Kim.dat"), noise);
}

// A profile whose name was edited by hand in its file, taken from the box, opened in the
// editor from its options and closed with Back: written in the profiles' folder under a
// file name made of its name, or, where the disk takes no such name, refused on screen
// naming the file, its old file kept. Nothing is written outside the folder, and a file
// whose name a path would read as leading out of it is not listed.
TEST_F(DropDown, AProfileNamedByHandIsWrittenInTheProfilesFolderOrRefused) {
  SaidSaveFailures sink;
  ASSERT_TRUE(SaidSaveFailures::LanguagesLoaded());
  std::vector<std::string>& said = SaidSaveFailures::Said();
  const auto outside = [this] {
    std::vector<std::string> names;
    for (const platform::DirEntry& e : platform::ListDirectory(h.dir.path())) names.push_back(e.name);
    return names;
  };
  const std::vector<std::string> before = outside();
  menus::EditProfileMenu* editor = h.manager->FindOverlay<menus::EditProfileMenu>();
  const std::string longName(300, 'n');
  const struct {
    std::string name;
    const char* file;  // null: refused
  } cases[] = {{"../x", ".._x"}, {"a/b", "a_b"}, {longName, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.substr(0, 8));
    said.clear();
    h.dir.WriteUtf16("profiles/Hand.dat", "PLAYERNAME = \"" + c.name + "\"\r\n");
    const std::string hand = h.dir.ReadBytes("profiles/Hand.dat");
    box->BuildLists();
    OpenOn(u"Hand");
    Press(kConfirm);
    ASSERT_EQ(h.ctx.seats[0].profile.PLAYERNAME, c.name);
    // Its options, Edit Profile: the editor; Back saves and closes it.
    OpenOn(u"Hand");
    Press(kOptionsOf);
    Press(kUp);
    Press(kConfirm);
    ASSERT_TRUE(editor->IsOpen());
    Press(kBack);
    ASSERT_FALSE(editor->IsOpen());
    if (box->state == menus::DropDownBox::State::kOptions) Press(kBack);
    if (c.file) {
      EXPECT_TRUE(said.empty()) << said.front();
      EXPECT_FALSE(Exists("Hand"));
      Profile stored;
      ASSERT_TRUE(stored.Load(h.dir.WPath(std::string("profiles/") + c.file + ".dat")));
      EXPECT_EQ(stored.PLAYERNAME, c.name);
      EXPECT_EQ(h.ctx.seats[0].profile.path, u"profiles/" + ToWide(c.file) + u".dat");
    } else {
      EXPECT_EQ(said, std::vector<std::string>{"Not saved: profiles/" + c.name + ".dat"});
      EXPECT_EQ(h.dir.ReadBytes("profiles/Hand.dat"), hand);
    }
  }
  EXPECT_EQ(outside(), before);
  EXPECT_FALSE(platform::PathExists(h.dir.Path("profiles/a")));

  // A path reads "..\Ada.dat" as a file one folder up: such a name is not listed.
  h.dir.WriteBytes("profiles/..\\Ada.dat", h.dir.ReadBytes("profiles/Ada.dat"));
  box->BuildLists();
  EXPECT_EQ(std::count(box->profileNames.begin(), box->profileNames.end(), u"..\\Ada"), 0);
  EXPECT_EQ(std::count(box->profileNames.begin(), box->profileNames.end(), u"Ada"), 1);
  const auto log = h.dir.GameLogTexts();
  EXPECT_EQ(std::count(log.begin(), log.end(), "Profile left out, its file name holds a backslash: ..\\Ada.dat"), 1);
}

TEST_F(DropDown, DeletingAListedProfileKeepsAReadOnlyOne) {
  ASSERT_NE(box, nullptr);
  const struct {
    std::string name;
    bool kept;
  } cases[] = {{"Locked", true}, {"Bob", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OpenOn(ToWide(c.name));
    Delete();
    EXPECT_EQ(Exists(c.name), c.kept);
    if (!c.kept) {
      // Back on the profile list, the name gone from it, the option cursor at the top.
      EXPECT_EQ(box->state, menus::DropDownBox::State::kProfiles);
      EXPECT_EQ(box->optionCursor, 0);
      EXPECT_EQ(std::count(box->profileNames.begin(), box->profileNames.end(), ToWide(c.name)), 0);
    } else {
      Press(kBack);
    }
  }
}

// A player who deletes the profile they hold becomes the guest, name and record: their
// next save reaches the guest's file under the guest's name, never their own name in
// it. With the guest's file gone by then, the player holds the defaults on the guest's
// path, and that save makes the file.
TEST_F(DropDown, DeletingTheirOwnProfileMakesThePlayerTheGuest) {
  ASSERT_NE(box, nullptr);
  menus::Seat& seat = h.ctx.seats[0];
  const std::u16string guest = platform::ToSlashes(h.profiles.Folder()) + u"Guest.dat";
  for (const bool guestGone : {false, true}) {
    SCOPED_TRACE(guestGone ? "guest file gone" : "guest file there");
    const std::string name = guestGone ? "Bob" : "Ada";
    OpenOn(ToWide(name));
    Press(kConfirm);  // the player takes the profile; the box closes
    ASSERT_EQ(seat.profile.PLAYERNAME, name);
    seat.profile.LEFTY = true;
    if (guestGone) {
      ASSERT_EQ(std::remove(h.dir.Path("profiles/Guest.dat").c_str()), 0);
    }
    OpenOn(ToWide(name));
    Delete();
    h.Frame();
    EXPECT_FALSE(Exists(name));
    const std::string guestName = guestGone ? Profile().PLAYERNAME : "Guest";
    EXPECT_EQ(seat.profile.PLAYERNAME, guestName);
    EXPECT_EQ(platform::ToSlashes(seat.profile.path), guest);
    EXPECT_FALSE(seat.profile.LEFTY);
    EXPECT_EQ(platform::PathExists(h.dir.Path("profiles/Guest.dat")), !guestGone);
    ASSERT_TRUE(seat.profile.AddListEntry(0, "Played"));  // saves
    Profile stored;
    ASSERT_TRUE(stored.Load(seat.profile.path));
    EXPECT_EQ(stored.PLAYERNAME, guestName);
    EXPECT_TRUE(stored.HasListEntry("Played", 0));
    Press(kBack);
    if (seat.boxOpen) Press(kBox);
  }
}

TEST_F(DropDown, TheNewProfileRowWritesAProfileAndStaysOpenOnItsOptions) {
  ASSERT_NE(box, nullptr);
  Press(kBox);
  box->profileCursor = 1;
  Press(kConfirm);
  // The profile editor took the request: it has the player's input now.
  EXPECT_TRUE(h.manager->FindOverlay<menus::EditProfileMenu>()->IsOpen());
  EXPECT_EQ(box->state, menus::DropDownBox::State::kOptions);
  EXPECT_TRUE(Exists("No Name"));
  EXPECT_EQ(std::count(box->profileNames.begin(), box->profileNames.end(), u"No Name"), 1);
}

// A new profile is the player's only once its file is there. In a read-only profiles
// folder nothing is written: the player keeps the profile they hold, no editor opens,
// the box stays on its list and refuses with its sound (the save itself says why on
// screen). A profile still called "No Name" is never written over: the next new one
// is "No Name 2".
TEST_F(DropDown, ANewProfileThatCannotBeWrittenIsNeitherOpenedNorTakenAndNoneIsWrittenOver) {
  ASSERT_NE(box, nullptr);
  menus::EditProfileMenu* editor = h.manager->FindOverlay<menus::EditProfileMenu>();
  OpenOn(u"Ada");
  Press(kConfirm);  // Ada becomes the player's profile; the box closes
  ASSERT_EQ(h.ctx.seats[0].profile.PLAYERNAME, "Ada");
  h.ctx.seats[0].profile.LEFTY = true;  // a change not yet saved
  const std::u16string adaPath = h.ctx.seats[0].profile.path;

  ASSERT_EQ(::chmod(h.dir.Path("profiles").c_str(), 0555), 0);
  Press(kBox);
  box->profileCursor = 1;
  h.presentation.sounds.clear();
  Press(kConfirm);
  Press(kConfirm);  // again: still nothing made
  ASSERT_EQ(::chmod(h.dir.Path("profiles").c_str(), 0755), 0);
  EXPECT_FALSE(editor->IsOpen());
  EXPECT_FALSE(Exists("No Name"));
  EXPECT_EQ(box->state, menus::DropDownBox::State::kProfiles);
  EXPECT_TRUE(h.ctx.seats[0].boxOpen);
  EXPECT_EQ(h.ctx.seats[0].profile.PLAYERNAME, "Ada");
  EXPECT_EQ(h.ctx.seats[0].profile.path, adaPath);
  EXPECT_TRUE(h.ctx.seats[0].profile.LEFTY);
  EXPECT_EQ(std::count(h.presentation.sounds.begin(), h.presentation.sounds.end(), menus::Sound::kRefused), 2);

  // Writable again: "No Name" is made; an existing "No Name" is kept and the next is "No Name 2".
  h.dir.WriteUtf16("profiles/No Name.dat", "PLAYERNAME = \"No Name\"\r\nLEFTY = \"TRUE\"\r\n");
  const std::string kept = h.dir.ReadBytes("profiles/No Name.dat");
  Press(kConfirm);
  ASSERT_TRUE(editor->IsOpen());
  EXPECT_EQ(h.ctx.seats[0].profile.PLAYERNAME, "No Name 2");
  EXPECT_TRUE(Exists("No Name 2"));
  EXPECT_EQ(h.dir.ReadBytes("profiles/No Name.dat"), kept);
}

// The editor hides the box of the player who asked for it; closing it opens every
// bound box again, over the profiles as they are now: the new profile's options stay
// up under its new name, with their cursor, and the boxes are drawn over the screen's
// rows (the depth cleared first).
TEST_F(DropDown, ClosingTheEditorShowsEveryBoxAgainOverTheProfilesAsTheyNowAre) {
  ASSERT_NE(box, nullptr);
  h.Join(1);
  h.Frame();
  menus::DropDownBox* other = h.manager->FindOverlay<menus::DropDownHolderMenu>()->BoxOf(1);
  ASSERT_NE(other, nullptr);
  auto* theme = dynamic_cast<RecordingTheme*>(box->theme());
  auto* otherTheme = dynamic_cast<RecordingTheme*>(other->theme());
  ASSERT_NE(theme, nullptr);
  ASSERT_NE(otherTheme, nullptr);
  menus::EditProfileMenu* editor = h.manager->FindOverlay<menus::EditProfileMenu>();

  Press(kBox);
  box->profileCursor = 1;
  Press(kConfirm);  // a new profile: the editor opens and hides the box
  ASSERT_TRUE(editor->IsOpen());
  EXPECT_FALSE(h.ctx.seats[0].boxOpen);
  EXPECT_FALSE(h.ctx.seats[1].boxOpen);
  Press(kConfirm);  // the name row: typing
  h.devices.Type("Cleo");
  h.Frame();
  theme->events.clear();
  otherTheme->events.clear();
  Press(kBack);  // saved as Cleo, closed
  ASSERT_FALSE(editor->IsOpen());
  h.Frame();  // the boxes' rows take their states

  EXPECT_TRUE(h.ctx.seats[0].boxOpen);
  EXPECT_TRUE(h.ctx.seats[1].boxOpen);
  EXPECT_EQ(box->state, menus::DropDownBox::State::kOptions);
  EXPECT_EQ(other->state, menus::DropDownBox::State::kNotOpened) << "never opened by its player";
  EXPECT_EQ(std::count(box->profileNames.begin(), box->profileNames.end(), u"No Name"), 0);
  auto cleo = std::find(box->profileNames.begin(), box->profileNames.end(), u"Cleo");
  ASSERT_NE(cleo, box->profileNames.end());
  EXPECT_EQ(box->chosenProfile, static_cast<int32_t>(cleo - box->profileNames.begin()) + 2);
  for (RecordingTheme* t : {theme, otherTheme}) EXPECT_EQ(t->Count({"open", "", "active_on"}), 1);
  // The rows were made anew: their cursors are signalled again.
  EXPECT_GE(theme->Count({"list_options", std::to_string(box->optionCursor), "hover_on"}), 1);
  EXPECT_GE(theme->Count({"list_profiles", std::to_string(box->profileCursor), "hover_on"}), 1);
  EXPECT_EQ(theme->Row("list_profiles", box->chosenProfile), u"Cleo");

  const int clears = h.presentation.depthClears;
  const int renders = theme->renders;
  h.manager->Render(1280, 720);
  EXPECT_GT(h.presentation.depthClears, clears);
  EXPECT_EQ(theme->renders, renders + 1);
  // Back from the options shows the profile list; the box stays open.
  Press(kBack);
  EXPECT_EQ(box->state, menus::DropDownBox::State::kProfiles);
  EXPECT_TRUE(h.ctx.seats[0].boxOpen);
}

// Every box in use is drawn each frame after the current screen over a fresh depth
// buffer, closed or open: its document shows it only while "open" is active, so the
// box shows and hides by the events it sends, also when its document is read again
// while it is open and when it is given back open.
TEST_F(DropDown, EveryBoxInUseIsDrawnOverAFreshDepthBufferAndShowsAsItsFlagSays) {
  ASSERT_NE(box, nullptr);
  ASSERT_FALSE(h.ctx.seats[0].boxOpen);
  auto lastOpenEvent = [&] {
    auto* theme = dynamic_cast<RecordingTheme*>(box->theme());
    std::string last = "none";
    if (theme)
      for (const ThemeEvent& e : theme->events)
        if (e.element == "open" && e.row.empty()) last = e.event;
    return last;
  };
  std::vector<std::string>& drawn = h.presentation.drawn;
  for (int frame = 0; frame < 2; ++frame) {
    drawn.clear();
    h.manager->Render(1280, 720);
    const auto screen = std::find(drawn.begin(), drawn.end(), "menu_main");
    ASSERT_NE(screen, drawn.end());
    const auto clear = std::find(screen, drawn.end(), "<depth clear>");
    ASSERT_NE(clear, drawn.end()) << "frame " << frame << ": no depth clear after the screen";
    EXPECT_NE(std::find(clear, drawn.end(), "menu_dropdownbox"), drawn.end()) << "frame " << frame << ": the closed box";
  }
  EXPECT_EQ(lastOpenEvent(), "none") << "never opened: hidden as its document starts";

  Press(kBox);
  h.Frame();  // the screen took the press after the boxes' turn
  ASSERT_TRUE(h.ctx.seats[0].boxOpen);
  EXPECT_EQ(lastOpenEvent(), "active_on");
  h.manager->LoadMenuThemes(u"themes/default/");
  EXPECT_EQ(lastOpenEvent(), "active_on") << "read again while open: shown again";
  Press(kBox);
  ASSERT_FALSE(h.ctx.seats[0].boxOpen);
  EXPECT_EQ(lastOpenEvent(), "active_off");
  h.manager->LoadMenuThemes(u"themes/default/");
  EXPECT_EQ(lastOpenEvent(), "none") << "read again while closed: stays hidden";

  Press(kBox);
  h.Frame();
  ASSERT_EQ(lastOpenEvent(), "active_on");
  h.devices.controllers[0].present = false;  // unplugged with the box open
  h.Frame();
  EXPECT_EQ(lastOpenEvent(), "active_off") << "given back hidden, for the next player it is bound to";
}

// The menu button marks the box open on every screen however often it is pressed in
// one frame, and the box then shows: two presses in a frame never leave it marked
// closed, nor shown while marked closed.
TEST_F(DropDown, TwoMenuPressesInOneFrameOpenTheBoxOnEveryScreen) {
  ASSERT_NE(box, nullptr);
  for (menu::Id id : {menu::Id::kMain, menu::Id::kOptions, menu::Id::kDisplay, menu::Id::kAudio, menu::Id::kCareer,
                      menu::Id::kAchievements}) {
    h.manager->SwitchTo(id);
    h.Frame();
    ASSERT_FALSE(h.ctx.seats[0].boxOpen) << menu::Number(id);
    InputEvent e;
    e.id = kBox;
    e.pressed = true;
    h.devices.controllers[0].frames.push_back({e, e});
    h.Frames(2);  // the screen takes the presses after the boxes' turn
    EXPECT_TRUE(h.ctx.seats[0].boxOpen) << menu::Number(id);
    auto* theme = dynamic_cast<RecordingTheme*>(box->theme());
    ASSERT_NE(theme, nullptr);
    std::string last;
    for (const ThemeEvent& t : theme->events)
      if (t.element == "open") last = t.event;
    EXPECT_EQ(last, "active_on") << menu::Number(id);
    Press(kBox);  // closed from the box
    ASSERT_FALSE(h.ctx.seats[0].boxOpen) << menu::Number(id);
  }
}

TEST_F(DropDown, APlayerWhoLeavesGivesTheBoxBackAndASixteenthIsRefused) {
  ASSERT_NE(box, nullptr);
  menus::DropDownHolderMenu& holder = *h.manager->FindOverlay<menus::DropDownHolderMenu>();
  h.devices.controllers[0].present = false;  // unplugged
  h.Frame();
  EXPECT_EQ(holder.BoxOf(0), nullptr);
  int32_t taken = 0;
  for (int32_t c = 0; c < menus::DropDownHolderMenu::kBoxes; ++c) taken += holder.Open(c);
  EXPECT_EQ(taken, menus::DropDownHolderMenu::kBoxes);
  EXPECT_FALSE(holder.Open(menus::DropDownHolderMenu::kBoxes));
  const auto log = h.dir.GameLogTexts();
  EXPECT_EQ(std::count(log.begin(), log.end(), "Could Not Find Free Drop Down Box Holder!"), 1);
}

// Every press of a frame is the box's, also those after the one that closed it; a Down
// goes no further than the list as it stands at that press.
TEST_F(DropDown, EveryPressOfAFrameActsAndDownStopsAtTheListAsItStands) {
  h.AddProfile("Zoe");  // listed last, and deletable
  box->BuildLists();
  const auto frame = [&](std::initializer_list<uint32_t> ids) {
    h.PressTogether(0, ids);
    h.Frame();
  };
  const struct {
    const char* what;
    std::u16string on;
    std::initializer_list<uint32_t> presses;
    bool open;
    int32_t cursor;  // the profile row left under the cursor; -1: the last one listed
  } cases[] = {
      {"Back closes, then Down", u"Ada", {kBack, kDown}, false, 3},
      {"the menu button closes, then Up", u"Bob", {kBox, kUp}, false, 2},
      {"the last profile deleted, then Down", u"Zoe", {kOptionsOf, kDown, kConfirm, kDown}, true, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OpenOn(c.on);
    box->optionCursor = 0;
    frame(c.presses);
    EXPECT_EQ(h.ctx.seats[0].boxOpen, c.open);
    ASSERT_EQ(box->profileCursor, c.cursor >= 0 ? c.cursor : static_cast<int32_t>(box->profileNames.size()) + 1);
  }
  EXPECT_FALSE(Exists("Zoe"));
  // Confirm on the row the cursor rests on reads a listed profile.
  Press(kConfirm);
  EXPECT_EQ(h.ctx.seats[0].profile.PLAYERNAME, "Locked");
}

// A box is in no state until its first opening; one shown by the profile editor's close
// before it was ever opened lists nothing to choose: only its menu button acts.
TEST_F(DropDown, ABoxIsInNoStateBeforeItsFirstOpening) {
  auto* theme = dynamic_cast<RecordingTheme*>(box->theme());
  ASSERT_NE(theme, nullptr);
  const auto litState = [&] {
    std::string lit;
    for (const ThemeEvent& t : theme->events)
      if (t.element == "state" && t.event == "active_on") lit = t.row;
    return lit;
  };
  EXPECT_EQ(box->state, menus::DropDownBox::State::kNotOpened);
  EXPECT_EQ(litState(), "0");
  h.manager->FindOverlay<menus::DropDownHolderMenu>()->Invalidate();
  ASSERT_TRUE(h.ctx.seats[0].boxOpen);
  const int32_t cursor = box->profileCursor;
  for (uint32_t id : {kDown, kConfirm, kBack}) Press(id);
  EXPECT_EQ(box->profileCursor, cursor);
  EXPECT_EQ(box->optionCursor, 0);
  EXPECT_FALSE(h.ctx.seats[0].editProfileRequest);
  EXPECT_FALSE(h.manager->FindOverlay<menus::EditProfileMenu>()->IsOpen());
  EXPECT_TRUE(h.ctx.seats[0].boxOpen);
  Press(kBox);  // closes it
  EXPECT_FALSE(h.ctx.seats[0].boxOpen);
  Press(kBox);  // and opens it on the profiles
  EXPECT_EQ(box->state, menus::DropDownBox::State::kProfiles);
  EXPECT_EQ(litState(), "1");
}

// The sixteenth player plays without a box: the menu button marks nothing open, and the
// screens keep taking that player's presses.
TEST(DropDownSixteenth, APlayerWithoutABoxKeepsSteeringTheScreens) {
  MenuHarness h(16);
  h.Init();
  for (int32_t c = 0; c < 16; ++c) h.Join(c);
  h.Frame();
  menus::DropDownHolderMenu& holder = *h.manager->FindOverlay<menus::DropDownHolderMenu>();
  ASSERT_TRUE(h.ctx.seats[15].inPlay);
  ASSERT_EQ(holder.BoxOf(15), nullptr);
  h.Press(15, kBox);
  h.Frames(2);
  EXPECT_FALSE(h.ctx.seats[15].boxOpen);
  auto* main = h.Screen<menus::MainMenu>(menus::Menu::kMain);
  const int32_t row = main->selectedRow;
  h.Press(15, kDown);
  h.Frame();
  EXPECT_EQ(main->selectedRow, row + 1);
  // A player with a box still opens it.
  h.Press(14, kBox);
  h.Frames(2);
  EXPECT_TRUE(h.ctx.seats[14].boxOpen);
}

}  // namespace
}  // namespace menustest
