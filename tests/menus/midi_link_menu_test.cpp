// The MIDI link over the menus, against the devices layer's MIDI list on the scripted
// MIDI back end: opened from a drop-down box, the link set on the controller and
// remembered through the real profile file, taken from another player, removed, let go
// when its instrument is unplugged, and taken back by itself when the profile is loaded
// again.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "core/lang_ids.h"
#include "core/utils.h"
#include "devices/input/ctrl.h"
#include "menus/screens/edit_profile_menu.h"
#include "menus/screens/main_menu.h"
#include "menus/screens/midi_link_menu.h"
#include "platform/input/scripted_input.h"
#include "platform/midi/scripted_midi.h"
#include "platform/paths.h"
#include "platform/threads.h"
#include "tests/menus/menu_harness.h"

namespace menustest {
namespace {

using menus::MidiLinkMenu;

// Two MIDI profiles: a drum kit (kind 0) and a piano (kind 4).
constexpr const char* kProfiles =
    "<DEVICE><NAME>Kit</NAME><DESCRIPTION>Five pads</DESCRIPTION><TYPE>0</TYPE><BUTTONS><RED>38,9,0</RED>"
    "</BUTTONS></DEVICE>"
    "<DEVICE><NAME>Piano</NAME><DESCRIPTION>Middle C up</DESCRIPTION><TYPE>4</TYPE><BUTTONS><GREEN>60,0,0</GREEN>"
    "</BUTTONS></DEVICE>";

Profile ReadProfile(const std::u16string& path) {
  Profile p;
  p.Load(path);
  return p;
}

struct MidiLink : ::testing::Test {
  explicit MidiLink(std::vector<std::string> devices = {"E-Kit", "Keys 61"}) {
    platform::ClearNamedMutexes();
    mutex = platform::CreateNamedMutex(kCtrlMutexName);
    h.dir.WriteBytes("settings/midi_profiles.ini", kProfiles);
    platform::InvalidatePathCache();
    midi.SetDevices(std::move(devices));
    ctrl = std::make_unique<CtrlMain>(false, &input, &midi);
    h.devices.midi = ctrl.get();
    h.AddProfile("Bob");
    h.AddProfile("Ann");
    h.Init();
    link = h.manager->FindOverlay<MidiLinkMenu>();
  }
  ~MidiLink() override {
    h.manager.reset();
    ctrl.reset();
    platform::ClearNamedMutexes();
  }

  void Press(int32_t c, uint32_t id) {
    h.Press(c, id);
    h.Frame();
  }
  // Joins controller c and loads the named profile for it through its drop-down box.
  void JoinAs(int32_t c, const std::string& name) {
    h.Join(c);
    h.Frame();
    menus::Seat& seat = h.ctx.seats[static_cast<size_t>(c)];
    seat.profileToLoad = u"profiles/" + ToWide(name) + u".dat";
    h.Frame();
    ASSERT_EQ(seat.profile.PLAYERNAME, name);
  }
  // The box opened and its MIDI-link row chosen.
  void OpenFromBox(int32_t c) {
    if (!h.ctx.seats[static_cast<size_t>(c)].boxOpen) Press(c, button::kStart);
    menus::DropDownBox* box = h.manager->FindOverlay<menus::DropDownHolderMenu>()->BoxOf(c);
    ASSERT_NE(box, nullptr);
    while (box->profileCursor > 0) Press(c, button::kUp);
    Press(c, button::kGreen);
    ASSERT_TRUE(link->IsOpen());
    ASSERT_EQ(link->controller, c);
  }
  // The cursor of the list shown moved onto a row (the screen keeps its cursors from
  // the last opening).
  void ToRow(int32_t c, int32_t row) {
    const int32_t& cursor = link->mode == MidiLinkMenu::kDevices ? link->deviceCursor : link->profileCursor;
    while (cursor > row) Press(c, button::kUp);
    while (cursor < row) Press(c, button::kDown);
  }
  // From the device list: the device row, then the profile row.
  void Choose(int32_t c, int32_t deviceRow, int32_t profileRow) {
    ToRow(c, deviceRow);
    Press(c, button::kGreen);
    ASSERT_EQ(link->mode, MidiLinkMenu::kProfiles);
    ToRow(c, profileRow);
    Press(c, button::kGreen);
  }
  RecordingTheme& Theme() { return *h.Theme("menu_midilink"); }
  int Sounds(menus::Sound s) const {
    return static_cast<int>(std::count(h.presentation.sounds.begin(), h.presentation.sounds.end(), s));
  }

  MenuHarness h{3};
  platform::MutexHandle mutex;
  platform::input::ScriptedInputBackend input;
  platform::midi::ScriptedMidiBackend midi;
  std::unique_ptr<CtrlMain> ctrl;
  MidiLinkMenu* link = nullptr;
};

TEST_F(MidiLink, ChosenFromTheBoxItLinksTheDeviceAndTheProfileFileRemembersIt) {
  JoinAs(0, "Bob");
  OpenFromBox(0);
  EXPECT_FALSE(h.ctx.seats[0].boxOpen) << "the box hides while the link is chosen";
  // The devices, the unlink row on top.
  EXPECT_EQ(Theme().Row("list_name", 0), u"[T" + ToWide(std::to_string(LANG("LANG_MIDI_LINK_UNLINK"))) + u"]");
  EXPECT_EQ(Theme().Row("list_name", 1), u"E-Kit");
  EXPECT_EQ(Theme().Row("list_description", 2), u"Keys 61");
  EXPECT_EQ(Theme().Row("list_status", 1), u"Disconnected");
  EXPECT_EQ(Theme().Row("list_status", 0), u"");

  Press(0, button::kDown);
  Press(0, button::kDown);
  Press(0, button::kGreen);
  ASSERT_EQ(link->mode, MidiLinkMenu::kProfiles);
  EXPECT_EQ(Theme().Row("list_name", 1), u"Piano");
  EXPECT_EQ(Theme().Row("list_description", 0), u"Five pads");
  Press(0, button::kDown);
  Press(0, button::kGreen);

  EXPECT_FALSE(link->IsOpen());
  EXPECT_TRUE(h.ctx.seats[0].boxOpen) << "the box comes back";
  const CtrlDevice& d = ctrl->devices[0];
  EXPECT_EQ(d.midiLinked, 1u);
  EXPECT_EQ(d.midiDevice, 1);
  EXPECT_EQ(d.midiProfile, 1);
  EXPECT_EQ(h.devices.controllers[0].kind, 4) << "the piano profile plays as keys";
  const Profile saved = ReadProfile(u"profiles/Bob.dat");
  EXPECT_EQ(saved.MIDILINKNAME, u"Keys 61");
  EXPECT_EQ(saved.MIDILINKPROFILE, 1);
  EXPECT_EQ(saved.MIDILINKTYPE, 3) << "the controller's own kind";
  EXPECT_EQ(saved.PLAYERNAME, "Bob");
}

// A device's or a profile's name is its row as it is: names come from the instrument
// and the profiles' file, of any length, and the list's max_length cuts them where
// they are drawn.
TEST_F(MidiLink, NamesAreTheirRowsWhole) {
  JoinAs(0, "Bob");
  Theme().fitChars = {{"list_name", 5}, {"list_description", 8}};
  OpenFromBox(0);
  h.Frame();
  EXPECT_EQ(Theme().Row("list_name", 1), u"E-Kit");
  EXPECT_EQ(Theme().Row("list_name", 2), u"Keys 61");
  Press(0, button::kDown);
  Press(0, button::kGreen);
  ASSERT_EQ(link->mode, MidiLinkMenu::kProfiles);
  h.Frame();
  EXPECT_EQ(Theme().Row("list_name", 1), u"Piano");
  EXPECT_EQ(Theme().Row("list_description", 1), u"Middle C up");
}

// The link is drawn after the boxes, with the depth they left: its document stands
// nearer than every box (the documents' own check measures that).
TEST_F(MidiLink, ItIsDrawnAfterTheBoxesOverTheDepthTheyLeft) {
  JoinAs(0, "Bob");
  OpenFromBox(0);
  std::vector<std::string>& drawn = h.presentation.drawn;
  drawn.clear();
  h.manager->Render(1280, 720);
  const auto boxes = std::find(drawn.begin(), drawn.end(), "menu_dropdownbox");
  ASSERT_NE(boxes, drawn.end());
  const auto linkDrawn = std::find(boxes, drawn.end(), "menu_midilink");
  ASSERT_NE(linkDrawn, drawn.end());
  EXPECT_EQ(std::find(boxes, linkDrawn, "<depth clear>"), linkDrawn) << "no depth clear between them";
}

TEST_F(MidiLink, WhileOpenOnlyItsControllerSteersAndTheScreenBelowStandsStill) {
  JoinAs(0, "Bob");
  JoinAs(1, "Ann");
  OpenFromBox(0);
  const int32_t row = h.Screen<menus::MainMenu>(menus::Menu::kMain)->selectedRow;
  Press(1, button::kDown);
  Press(1, button::kGreen);
  EXPECT_EQ(h.Screen<menus::MainMenu>(menus::Menu::kMain)->selectedRow, row);
  EXPECT_EQ(h.manager->current, menus::Menu::kMain);
  EXPECT_EQ(link->deviceCursor, 0);
  EXPECT_TRUE(link->IsOpen());
  // Back on the device list closes without a change.
  Press(0, button::kRed);
  EXPECT_FALSE(link->IsOpen());
  EXPECT_EQ(ctrl->devices[0].midiLinked, 0u);
  EXPECT_EQ(Sounds(menus::Sound::kBack), 1);
}

TEST_F(MidiLink, LinkingADeviceAnotherPlayerHoldsTakesItAndThatPlayerFallsBackToItsOwnKind) {
  h.devices.controllers[1].ownKind = 1;  // a guitar
  h.devices.controllers[1].kind = 1;
  JoinAs(0, "Bob");
  JoinAs(1, "Ann");
  OpenFromBox(1);
  Choose(1, 1, 0);  // E-Kit as a kit
  EXPECT_EQ(ctrl->devices[1].midiDevice, 0);
  EXPECT_EQ(h.devices.controllers[1].kind, 0);
  Press(1, button::kStart);  // the box away

  OpenFromBox(0);
  Choose(0, 1, 1);  // the same device as a piano
  EXPECT_EQ(ctrl->devices[0].midiDevice, 0);
  EXPECT_EQ(ctrl->devices[0].midiLinked, 1u);
  EXPECT_EQ(ctrl->devices[1].midiLinked, 0u);
  EXPECT_EQ(ctrl->devices[1].midiDevice, -1);
  EXPECT_EQ(ctrl->devices[1].midiProfile, -1);
  EXPECT_EQ(h.devices.controllers[1].kind, 1) << "back to the guitar it is";
}

TEST_F(MidiLink, UnlinkClearsTheLiveLinkAndTheStoredOne) {
  JoinAs(0, "Bob");
  OpenFromBox(0);
  Choose(0, 1, 0);
  ASSERT_EQ(ctrl->devices[0].midiLinked, 1u);
  ASSERT_EQ(ReadProfile(u"profiles/Bob.dat").MIDILINKNAME, u"E-Kit");
  OpenFromBox(0);
  ToRow(0, 0);
  Press(0, button::kGreen);  // the unlink row
  EXPECT_FALSE(link->IsOpen());
  EXPECT_EQ(ctrl->devices[0].midiLinked, 0u);
  EXPECT_EQ(ctrl->devices[0].midiDevice, -1);
  EXPECT_EQ(h.devices.controllers[0].kind, 3);
  const Profile saved = ReadProfile(u"profiles/Bob.dat");
  EXPECT_EQ(saved.MIDILINKNAME, u"");
  EXPECT_EQ(saved.MIDILINKPROFILE, 0);
}

TEST_F(MidiLink, BackOnTheProfileListKeepsTheLiveLinkButTheFileAlreadyForgotIt) {
  JoinAs(0, "Bob");
  OpenFromBox(0);
  Choose(0, 2, 1);
  OpenFromBox(0);
  ToRow(0, 1);
  Press(0, button::kGreen);  // E-Kit: the stored link is cleared now
  ASSERT_EQ(link->mode, MidiLinkMenu::kProfiles);
  EXPECT_EQ(ReadProfile(u"profiles/Bob.dat").MIDILINKNAME, u"");
  Press(0, button::kRed);
  EXPECT_EQ(link->mode, MidiLinkMenu::kDevices);
  EXPECT_TRUE(link->IsOpen());
  Press(0, button::kRed);
  EXPECT_FALSE(link->IsOpen());
  EXPECT_EQ(ctrl->devices[0].midiDevice, 1) << "the live link holds until the next relink";
  EXPECT_EQ(ctrl->devices[0].midiLinked, 1u);
}

TEST_F(MidiLink, AFailedProfileWriteIsReportedKeepsTheFileAndTheLinkStillHolds) {
  JoinAs(0, "Bob");
  const std::string before = h.dir.ReadBytes("profiles/Bob.dat");
  // The profile's file cannot be replaced: a folder stands where the new file would go.
  h.dir.MakeDir("profiles/Locked.dat");
  h.dir.WriteBytes("profiles/Locked.dat/inside", "x");
  h.ctx.seats[0].profile.path = u"profiles/Locked.dat";
  OpenFromBox(0);
  Choose(0, 1, 0);
  EXPECT_EQ(ctrl->devices[0].midiLinked, 1u);
  EXPECT_EQ(ctrl->devices[0].midiDevice, 0);
  auto log = h.dir.GameLogTexts();
  EXPECT_NE(std::find(log.begin(), log.end(), "Could not save the profile's MIDI link: profiles/Locked.dat"),
            log.end());
  EXPECT_EQ(h.dir.ReadBytes("profiles/Locked.dat/inside"), "x");
  EXPECT_EQ(h.dir.ReadBytes("profiles/Bob.dat"), before);
}

TEST_F(MidiLink, ARememberedLinkComesBackWhenTheProfileLoadsUnlessItCannot) {
  struct Case {
    const char* what;
    const char16_t* name;
    int32_t autoLink, type;
    bool relinks;
  } cases[] = {
      {"connected, same kind", u"Keys 61", 1, 3, true},
      {"automatic link off", u"Keys 61", 0, 3, false},
      {"saved from a guitar", u"Keys 61", 1, 1, false},
      {"not connected", u"Other Keys", 1, 3, false},
      {"no device remembered", u"", 1, 3, false},
  };
  JoinAs(0, "Bob");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Profile p = ReadProfile(u"profiles/Ann.dat");
    p.MIDILINKNAME = c.name;
    p.AUTOMIDILINK = c.autoLink;
    p.MIDILINKTYPE = c.type;
    p.MIDILINKPROFILE = 1;
    ASSERT_TRUE(p.Save());
    // The kind change the last case's link announced is answered first (a kind change
    // relinks too), so that each case starts unlinked with nothing pending.
    h.Frame();
    ctrl->devices[0].midiLinked = 0;
    ctrl->devices[0].midiDevice = ctrl->devices[0].midiProfile = -1;
    const int sounds = Sounds(menus::Sound::kMidiRelinked);
    menus::Seat& seat = h.ctx.seats[0];
    seat.profileToLoad = u"profiles/Ann.dat";
    h.Frame();
    EXPECT_EQ(ctrl->devices[0].midiLinked, c.relinks ? 1u : 0u);
    EXPECT_EQ(ctrl->devices[0].midiDevice, c.relinks ? 1 : -1);
    EXPECT_EQ(Sounds(menus::Sound::kMidiRelinked) - sounds, c.relinks ? 1 : 0);
    if (c.relinks) {
      EXPECT_EQ(ctrl->devices[0].midiProfile, 1);
      EXPECT_EQ(h.devices.controllers[0].kind, 4);
    }
  }
  // The same profile on a second controller: the device is taken, so it stays there.
  Profile p = ReadProfile(u"profiles/Ann.dat");
  p.MIDILINKNAME = u"Keys 61";
  ASSERT_TRUE(p.Save());
  h.ctx.seats[0].profileToLoad = u"profiles/Ann.dat";
  h.Frame();
  ASSERT_EQ(ctrl->devices[0].midiDevice, 1);
  JoinAs(1, "Ann");
  EXPECT_EQ(ctrl->devices[1].midiLinked, 0u);
  EXPECT_EQ(ctrl->devices[0].midiDevice, 1);
}

// Every press of a frame acts, also those after the one that closes the screen: it
// closes once they are all handled.
TEST_F(MidiLink, EveryPressOfAFrameActsBeforeTheScreenCloses) {
  JoinAs(0, "Bob");
  OpenFromBox(0);
  Choose(0, 1, 0);  // E-Kit as a kit
  ASSERT_EQ(ctrl->devices[0].midiLinked, 1u);
  OpenFromBox(0);
  ASSERT_EQ(link->deviceCursor, 1);
  h.presentation.sounds.clear();
  h.PressTogether(0, {button::kRed, button::kUp, button::kGreen});  // Back, then unlink
  h.Frame();
  EXPECT_FALSE(link->IsOpen());
  EXPECT_EQ(h.presentation.sounds, (std::vector<menus::Sound>{menus::Sound::kBack, menus::Sound::kConfirm}));
  EXPECT_EQ(ctrl->devices[0].midiLinked, 0u);
  EXPECT_EQ(h.devices.controllers[0].kind, 3);
  EXPECT_EQ(ReadProfile(u"profiles/Bob.dat").MIDILINKNAME, u"");
}

// The screen keeps its cursors and the device count it knew from one opening to the
// next; a device list that changed meanwhile is read from its top at the first update.
TEST_F(MidiLink, TheCursorsStayFromTheLastOpeningUntilTheDevicesChange) {
  JoinAs(0, "Bob");
  OpenFromBox(0);
  Choose(0, 2, 1);  // Keys 61 as a piano: both cursors off row 0
  ASSERT_FALSE(link->IsOpen());
  OpenFromBox(0);
  EXPECT_EQ(link->deviceCursor, 2);
  EXPECT_EQ(Theme().LastRowEvent("list_name", 2, {"hover_on", "hover_off"}), "hover_on");
  Press(0, button::kGreen);
  ASSERT_EQ(link->mode, MidiLinkMenu::kProfiles);
  EXPECT_EQ(link->profileCursor, 1);
  Press(0, button::kRed);
  Press(0, button::kRed);
  ASSERT_FALSE(link->IsOpen());

  midi.SetDevices({"E-Kit", "Keys 61", "Pads"});  // while the screen is closed
  ctrl->midi.Enumerate();
  h.Frame();
  OpenFromBox(0);
  EXPECT_EQ(link->deviceCursor, 0);
  EXPECT_EQ(link->deviceRows, 4);
  EXPECT_EQ(Theme().LastRowEvent("list_name", 0, {"hover_on", "hover_off"}), "hover_on");
}

TEST_F(MidiLink, ADeviceArrivingWhileOpenRebuildsTheListFromTheTop) {
  JoinAs(0, "Bob");
  OpenFromBox(0);
  Press(0, button::kDown);
  Press(0, button::kDown);
  ASSERT_EQ(link->deviceCursor, 2);
  midi.SetDevices({"E-Kit", "Keys 61", "Pads"});
  ctrl->midi.Enumerate();
  h.Frame();
  EXPECT_EQ(link->deviceCursor, 0);
  EXPECT_EQ(link->deviceRows, 4);
  EXPECT_EQ(Theme().Row("list_name", 3), u"Pads");
}

// The remembered device was not there when the profile loaded; plugged in later, it
// is taken back when the player changes instrument in the box.
TEST_F(MidiLink, AKindChangeTakesTheProfilesRememberedDeviceBack) {
  Profile p = ReadProfile(u"profiles/Ann.dat");
  p.MIDILINKNAME = u"Pads";
  p.MIDILINKTYPE = 3;  // linked from a keyboard, as controller 0 is
  p.MIDILINKPROFILE = 0;
  p.AUTOMIDILINK = 1;
  ASSERT_TRUE(p.Save());
  JoinAs(0, "Ann");
  ASSERT_EQ(ctrl->devices[0].midiLinked, 0u) << "Pads is not plugged in yet";
  midi.SetDevices({"E-Kit", "Keys 61", "Pads"});
  ctrl->DeviceChange(true);
  h.Frame();
  EXPECT_EQ(ctrl->devices[0].midiLinked, 0u) << "a device plugged in links nothing by itself";

  Press(0, button::kStart);  // the box
  ASSERT_TRUE(h.ctx.seats[0].boxOpen);
  Press(0, button::kRight);  // keys instead of the keyboard
  h.Frame();
  EXPECT_EQ(ctrl->devices[0].midiLinked, 1u);
  EXPECT_EQ(ctrl->devices[0].midiDevice, 2);
  EXPECT_EQ(ctrl->devices[0].midiProfile, 0);
  EXPECT_EQ(h.devices.controllers[0].kind, 0) << "the kit profile plays as drums";
  EXPECT_EQ(Sounds(menus::Sound::kMidiRelinked), 1);
  // Changed again while linked: the link holds, and the kind is the one chosen.
  Press(0, button::kRight);
  h.Frame();
  EXPECT_EQ(ctrl->devices[0].midiDevice, 2);
  EXPECT_EQ(h.devices.controllers[0].kind, 1);
  EXPECT_EQ(Sounds(menus::Sound::kMidiRelinked), 1);
}

// The linked instrument unplugged: the link is let go as an unlink lets it go, the
// player back on the controller's own kind, while the profile file still remembers the
// device for the next time. The player's box shows the kind played all along, without a
// press of its own.
TEST_F(MidiLink, AnUnpluggedDevicesLinkGoesAndTheControllerPlaysAsItsOwnKind) {
  JoinAs(0, "Bob");
  auto* box = dynamic_cast<RecordingTheme*>(h.manager->FindOverlay<menus::DropDownHolderMenu>()->BoxOf(0)->theme());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->Selected("list_ctrl"), 3);
  OpenFromBox(0);
  Choose(0, 1, 1);  // E-Kit as a piano
  ASSERT_EQ(h.devices.controllers[0].kind, 4);
  EXPECT_EQ(box->Selected("list_ctrl"), 4);
  midi.SetDevices({"Keys 61"});  // E-Kit out: Keys 61 is device 0 now
  ctrl->DeviceChange(true);
  h.Frame();
  EXPECT_EQ(ctrl->devices[0].midiLinked, 0u);
  EXPECT_EQ(ctrl->devices[0].midiDevice, -1);
  EXPECT_EQ(h.devices.controllers[0].kind, 3);
  EXPECT_EQ(box->Selected("list_ctrl"), 3);
  EXPECT_EQ(ReadProfile(u"profiles/Bob.dat").MIDILINKNAME, u"E-Kit");
  EXPECT_EQ(Sounds(menus::Sound::kMidiRelinked), 0);
}

// The linked kit unplugged and plugged in again, whether the menus saw it gone for a
// frame or it went and came back between two menu frames (as while a song plays): it
// stays unlinked, silently, and the player plays as the controller's own kind until the
// profile is loaded again, which takes the kit back from its new place.
TEST_F(MidiLink, AnUnpluggedDevicePluggedInAgainWaitsForTheProfileToLoadAgain) {
  JoinAs(0, "Bob");
  for (const bool framesBetween : {true, false}) {
    SCOPED_TRACE(framesBetween ? "seen gone for a frame" : "gone and back between two frames");
    midi.SetDevices({"E-Kit", "Keys 61"});
    ctrl->DeviceChange(true);
    h.Frame();
    h.ctx.seats[0].profile.AUTOMIDILINK = 1;
    ASSERT_TRUE(link->Link(0, 1, 0));  // E-Kit as a piano, remembered in Bob's file
    h.Frame();
    ASSERT_EQ(h.devices.controllers[0].kind, 4);
    const int sounds = Sounds(menus::Sound::kMidiRelinked);

    midi.SetDevices({"Keys 61"});
    ctrl->DeviceChange(true);
    if (framesBetween) {
      h.Frame();
      h.Frame();
      ASSERT_EQ(ctrl->devices[0].midiLinked, 0u);
      ASSERT_EQ(h.devices.controllers[0].kind, 3);
    }
    midi.SetDevices({"Keys 61", "E-Kit"});  // back, listed last
    ctrl->DeviceChange(true);
    h.Frame();
    h.Frame();
    EXPECT_EQ(ctrl->devices[0].midiLinked, 0u);
    EXPECT_EQ(ctrl->devices[0].midiDevice, -1);
    EXPECT_EQ(h.devices.controllers[0].kind, 3);
    EXPECT_EQ(Sounds(menus::Sound::kMidiRelinked), sounds);
    EXPECT_EQ(ReadProfile(u"profiles/Bob.dat").MIDILINKNAME, u"E-Kit") << "the profile still remembers the kit";

    h.ctx.seats[0].profileToLoad = u"profiles/Bob.dat";
    h.Frame();
    EXPECT_EQ(ctrl->devices[0].midiLinked, 1u);
    EXPECT_EQ(ctrl->devices[0].midiDevice, 1);
    EXPECT_EQ(ctrl->devices[0].midiProfile, 1);
    EXPECT_EQ(h.devices.controllers[0].kind, 4);
    EXPECT_EQ(Sounds(menus::Sound::kMidiRelinked), sounds + 1);
  }
}

// The profile editor's automatic link is taken up when the profile is next loaded: the
// editor closing links nothing and leaves the controller's kind alone.
TEST_F(MidiLink, TheAutomaticLinkSwitchedOnInTheEditorWaitsForTheNextLoad) {
  Profile p = ReadProfile(u"profiles/Ann.dat");
  p.MIDILINKNAME = u"Keys 61";
  p.MIDILINKTYPE = 3;
  p.MIDILINKPROFILE = 1;
  p.AUTOMIDILINK = 0;
  ASSERT_TRUE(p.Save());
  JoinAs(0, "Ann");
  ASSERT_EQ(ctrl->devices[0].midiLinked, 0u);
  auto* editor = h.manager->FindOverlay<menus::EditProfileMenu>();
  ASSERT_NE(editor, nullptr);
  h.ctx.seats[0].editProfileRequest = true;
  h.Frame();
  ASSERT_TRUE(editor->IsOpen());
  for (int i = 0; i < 40; ++i) Press(0, button::kDown);  // automatic MIDI link
  Press(0, button::kGreen);
  Press(0, button::kDown);  // on
  ASSERT_EQ(h.ctx.seats[0].profile.AUTOMIDILINK, 1);
  Press(0, button::kRed);
  Press(0, button::kRed);  // save and close
  ASSERT_FALSE(editor->IsOpen());
  h.Frame();
  EXPECT_EQ(ReadProfile(u"profiles/Ann.dat").AUTOMIDILINK, 1);
  EXPECT_EQ(ctrl->devices[0].midiLinked, 0u);
  EXPECT_EQ(h.devices.controllers[0].kind, 3);
  EXPECT_EQ(Sounds(menus::Sound::kMidiRelinked), 0);
  EXPECT_EQ(std::count(h.profiles.loads.begin(), h.profiles.loads.end(), u"profiles/Ann.dat"), 1)
      << "read once, when chosen";
  // The next load takes the device.
  h.ctx.seats[0].profileToLoad = u"profiles/Ann.dat";
  h.Frame();
  EXPECT_EQ(ctrl->devices[0].midiLinked, 1u);
  EXPECT_EQ(Sounds(menus::Sound::kMidiRelinked), 1);
}

TEST_F(MidiLink, APlayedDeviceShowsAsActive) {
  JoinAs(0, "Bob");
  OpenFromBox(0);
  ASSERT_TRUE(midi.WaitStarted(0, 10000));
  // The IO thread decodes on its own schedule: play until the row says so (hang guard
  // only; activity fades 200 ms after the last note, so notes keep coming).
  bool active = false;
  for (int i = 0; i < 2000 && !active; ++i) {
    midi.InjectShort(0, 0x99 | 38 << 8 | 100 << 16, platform::TimeGetTime());
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    h.Frame();
    active = Theme().Row("list_status", 1) == u"Active";
  }
  EXPECT_TRUE(active);
  EXPECT_EQ(Theme().Row("list_status", 2), u"Disconnected");
}

TEST_F(MidiLink, WithoutAnyMidiProfileTheProfileListIsEmptyAndALinkKeepsTheOwnKind) {
  h.dir.WriteBytes("settings/midi_profiles.ini", "");
  platform::InvalidatePathCache();
  ctrl->midi.Enumerate();
  ASSERT_EQ(ctrl->midi.profileCount(), 0);
  JoinAs(0, "Bob");
  OpenFromBox(0);
  Press(0, button::kDown);
  Press(0, button::kGreen);
  ASSERT_EQ(link->mode, MidiLinkMenu::kProfiles);
  EXPECT_EQ(link->profileRows, 0);
  EXPECT_EQ(Theme().lists["list_name"].count, 0);
  Press(0, button::kDown);  // nowhere to go
  EXPECT_EQ(link->profileCursor, 0);
  Press(0, button::kGreen);
  EXPECT_FALSE(link->IsOpen());
  EXPECT_EQ(ctrl->devices[0].midiDevice, 0);
  EXPECT_EQ(ctrl->devices[0].midiProfile, 0);
  EXPECT_EQ(h.devices.controllers[0].kind, 3) << "no profile says what the notes play as";
  EXPECT_EQ(ReadProfile(u"profiles/Bob.dat").MIDILINKNAME, u"E-Kit");
}

TEST(MidiLinkNoDevices, OnlyTheUnlinkRowAndAnEmptyProfileListKeepTheOwnKind) {
  MenuHarness h(1);
  h.Init();
  auto* link = h.manager->FindOverlay<MidiLinkMenu>();
  ASSERT_NE(link, nullptr);
  h.Join(0);
  h.Frame();
  h.ctx.seats[0].midiLinkRequest = true;
  h.Frame();
  ASSERT_TRUE(link->IsOpen());
  EXPECT_EQ(link->deviceRows, 1);
  EXPECT_EQ(h.Theme("menu_midilink")->lists["list_name"].count, 1);
  // No device to link: a link to a device that is not there is refused.
  EXPECT_FALSE(link->Link(0, 0, 0));
}

}  // namespace
}  // namespace menustest
