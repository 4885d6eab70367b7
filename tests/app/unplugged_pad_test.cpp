// A pad pulled out while its player's drop-down box, profile editor or MIDI link screen
// is up, on the game's own road: the XInput pads of the device store under the
// controller manager, the menus' catalogue over it and the menus' frame. The MIDI link
// screen, which only that pad steers, closes and the box goes back to the free ones, so
// nothing of the player stays drawn and the box's place is there for the next player;
// the profile editor, which any player steers, stays until a Back closes it. Plugged in
// again, the pad takes a box back: its menu button opens it, and with it closed the pad
// steers the menus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/settings.h"
#include "devices/input/ctrl.h"
#include "menus/menu_context.h"
#include "menus/menu_manager.h"
#include "menus/screens/drop_down_menu.h"
#include "menus/screens/edit_profile_menu.h"
#include "menus/screens/main_menu.h"
#include "menus/screens/midi_link_menu.h"
#include "menus/shell_services.h"
#include "platform/input/device_store.h"
#include "platform/threads.h"
#include "tests/app/composed_game.h"

namespace {

using namespace platform::input;

class UnpluggedPad : public ::testing::Test {
 protected:
  void SetUp() override {
    game.dir.MakeDir("profiles");
    game.dir.MakeDir("settings");
    ASSERT_NE(platform::CreateNamedMutex(kCtrlMutexName), nullptr);  // as the shell makes it at start
    store = game.MakeCtrlMain();
    ASSERT_NE(store, nullptr);
    manager = menus::Manager();
    ASSERT_NE(manager, nullptr);
    manager->SwitchTo(menus::Menu::kMain);
  }
  void TearDown() override {
    for (uint32_t user = 0; user < 4; ++user) store->DetachPad(user);
    game.services.devices.destroyCtrlMain();
    for (menus::Seat& seat : menus::Context()->seats) seat = menus::Seat();
  }

  // One frame of the game: the Ctrl thread's poll of the pads, then the menus.
  void Frame() {
    game.services.devices.xinputPoll();
    game.services.menus.update();
  }
  // A button pressed and let go on pad `user`, a frame each.
  void Press(uint32_t user, uint16_t buttons) {
    XReport report;
    report.buttons = buttons;
    store->AddReport(user, report);
    Frame();
    store->AddReport(user, XReport());
    Frame();
  }

  composedgame::ComposedGame& game = composedgame::Game();
  DeviceStore* store = nullptr;
  menus::MenuManager* manager = nullptr;
};

TEST_F(UnpluggedPad, TheBoxIsReleasedAndTheMidiLinkClosesWhenThePadGoesTheEditorWaitsForABack) {
  menus::DropDownHolderMenu* holder = manager->FindOverlay<menus::DropDownHolderMenu>();
  menus::EditProfileMenu* editor = manager->FindOverlay<menus::EditProfileMenu>();
  menus::MidiLinkMenu* midiLink = manager->FindOverlay<menus::MidiLinkMenu>();
  ASSERT_NE(holder, nullptr);
  ASSERT_NE(editor, nullptr);
  ASSERT_NE(midiLink, nullptr);
  struct Case {
    const char* what;
    std::vector<uint16_t> presses;  // after the box opened
    bool editorOpen, midiLinkOpen;
  };
  // One pad each: a pad plugged in again keeps its player, who joined already.
  const Case cases[] = {
      {"the box alone", {}, false, false},
      {"the MIDI link screen (the box's first row)", {kXA}, false, true},
      {"the profile editor (a new profile, the box's second row)", {kXDpadDown, kXA}, true, false},
  };
  uint32_t user = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    store->AttachPad(user, 0x028E045Eu, 1);  // a gamepad
    game.services.devices.scanDevices(true);
    const int32_t pad = static_cast<int32_t>(user);
    ASSERT_TRUE(menus::Context()->devices().Present(pad));
    Press(user, kXA);  // joins: the player's box is bound, closed
    menus::Seat& seat = menus::Context()->seats[static_cast<size_t>(pad)];
    ASSERT_TRUE(seat.inPlay);
    ASSERT_NE(holder->BoxOf(pad), nullptr);
    Press(user, kXStart);
    ASSERT_TRUE(seat.boxOpen);
    // The box opens on the player's own profile (the guest, made on the first join):
    // the rows are counted from the top.
    for (int row = 0; row < 4; ++row) Press(user, kXDpadUp);
    for (uint16_t buttons : c.presses) Press(user, buttons);
    ASSERT_EQ(editor->IsOpen(), c.editorOpen);
    ASSERT_EQ(midiLink->IsOpen(), c.midiLinkOpen);

    store->DetachPad(user);
    Frame();
    Frame();
    EXPECT_FALSE(menus::Context()->devices().Present(pad));
    if (c.editorOpen) {
      // The editor holds the menus on the player's profile; the pad plugged in again
      // closes it with a Back.
      EXPECT_TRUE(editor->IsOpen());
      store->AttachPad(user, 0x028E045Eu, 1);
      game.services.devices.scanDevices(true);
      Press(user, kXB);
      EXPECT_FALSE(editor->IsOpen());
      ++user;
      continue;
    }
    EXPECT_EQ(holder->BoxOf(pad), nullptr) << "the box is free again";
    EXPECT_FALSE(seat.boxOpen) << "no box stays open for a pad that is gone";
    EXPECT_FALSE(editor->IsOpen());
    EXPECT_FALSE(midiLink->IsOpen());
    ++user;
  }
}

// The pad pulled out and plugged in again, its player still joined: the menu button
// opens a box of its own again, which takes the pad's presses, and once that box is
// closed the pad steers the screen below, whether the pad left with its box open or
// closed.
TEST_F(UnpluggedPad, APadPluggedInAgainGetsItsBoxBackAndSteersTheMenus) {
  menus::DropDownHolderMenu* holder = manager->FindOverlay<menus::DropDownHolderMenu>();
  menus::MainMenu* mainMenu = manager->Find<menus::MainMenu>(menu::Id::kMain);
  ASSERT_NE(holder, nullptr);
  ASSERT_NE(mainMenu, nullptr);
  struct Case {
    const char* what;
    bool boxOpenWhenUnplugged;
  };
  const Case cases[] = {{"unplugged with its box closed", false}, {"unplugged with its box open", true}};
  uint32_t user = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    store->AttachPad(user, 0x028E045Eu, 1);  // a gamepad
    game.services.devices.scanDevices(true);
    const int32_t pad = static_cast<int32_t>(user);
    Press(user, kXA);  // joins
    menus::Seat& seat = menus::Context()->seats[static_cast<size_t>(pad)];
    ASSERT_TRUE(seat.inPlay);
    if (c.boxOpenWhenUnplugged) {
      Press(user, kXStart);
      ASSERT_TRUE(seat.boxOpen);
    }
    store->DetachPad(user);
    Frame();
    Frame();
    ASSERT_EQ(holder->BoxOf(pad), nullptr);

    store->AttachPad(user, 0x028E045Eu, 1);  // the same pad again
    game.services.devices.scanDevices(true);
    Frame();
    ASSERT_TRUE(menus::Context()->devices().Present(pad));
    EXPECT_TRUE(seat.inPlay) << "the player is still joined";
    EXPECT_FALSE(seat.boxOpen) << "no box shows before the menu button is pressed";
    Press(user, kXStart);
    EXPECT_TRUE(seat.boxOpen);
    menus::DropDownBox* box = holder->BoxOf(pad);
    ASSERT_NE(box, nullptr) << "the box the menu button opened is there";
    const int32_t cursor = box->profileCursor;
    const bool up = cursor > 0;  // the cursor may stand on the last row
    Press(user, up ? kXDpadUp : kXDpadDown);
    EXPECT_EQ(box->profileCursor, cursor + (up ? -1 : 1)) << "the box takes the pad's presses";
    Press(user, kXStart);
    EXPECT_FALSE(seat.boxOpen);
    const int32_t row = mainMenu->selectedRow;
    Press(user, kXDpadDown);
    EXPECT_EQ(mainMenu->selectedRow, row + 1) << "the pad steers the main menu";
    Press(user, kXDpadUp);
    ++user;
  }
}

}  // namespace
