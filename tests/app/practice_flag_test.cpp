// Practice is one flag, the level's, on every road to it: the command line's "/p"
// through the shell's start-up load and the main menu's Practice row both set it, and
// the song then plays on the practice neck; backing out of the song list clears it,
// so a song chosen through Quickplay after that has the profile's neck again. The
// scene context the start-up load makes is there all along, as in the game.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/menu_ids.h"
#include "core/settings.h"
#include "core/shell/shell.h"
#include "core/utils.h"
#include "devices/input/ctrl.h"
#include "game/level/level_session.h"
#include "menus/menu_context.h"
#include "menus/menu_manager.h"
#include "menus/shell_services.h"
#include "platform/input/pad_subtypes.h"
#include "platform/input/scripted_input.h"
#include "platform/midi/scripted_midi.h"
#include "platform/threads.h"
#include "song/profile.h"
#include "tests/app/composed_game.h"
#include "tests/app/drawn_level.h"

namespace {

using composedgame::Game;

class PracticeFlag : public drawnlevel::DrawnLevel {
 protected:
  void SetUp() override {
    DrawnLevel::SetUp();
    context = menus::Context();
    ASSERT_NE(context, nullptr);
    ASSERT_NE(menus::Manager(), nullptr);
    ASSERT_EQ(g_CtrlMain, nullptr);
    mutex = platform::CreateNamedMutex(kCtrlMutexName);
    dir->MakeDir("profiles");
    Profile p;
    p.SetDefaults();
    p.PLAYERNAME = "Pat";
    p.path = u"profiles/Pat.dat";
    ASSERT_TRUE(p.Save());
    savedDefault = g_Settings.DEFAULTPROFILE;
    g_Settings.DEFAULTPROFILE = p.path;
    input.AttachPad(0, 0x0BADCAFEu, platform::input::kSubtypeGamepad);
    ctrl = std::make_unique<CtrlMain>(true, &input, &midi);
    ctrl->ScanDevices(true);
    g_CtrlMain = ctrl.get();
    menus::Manager()->SwitchTo(menu::Id::kMain);
    // The pad's player joins.
    Press(platform::input::kXA);
    ASSERT_TRUE(context->seats[0].inPlay);
  }
  void TearDown() override {
    context->seats[0] = menus::Seat();
    MenuFrame();
    g_CtrlMain = nullptr;
    ctrl.reset();
    g_Settings.DEFAULTPROFILE = savedDefault;
    platform::ClearNamedMutexes();
    menus::Manager()->SwitchTo(menu::Id::kMain);
    DrawnLevel::TearDown();
  }

  void MenuFrame() { Game().services.menus.update(); }
  // A button of the pad pressed and let go, a menu frame each.
  void Press(uint16_t buttons) {
    platform::input::XReport r;
    r.buttons = buttons;
    input.AddReport(0, r);
    ctrl->XInputPoll();
    MenuFrame();
    input.AddReport(0, platform::input::XReport());
    ctrl->XInputPoll();
    MenuFrame();
  }
  // The main menu's row `row` chosen with the pad (from wherever its cursor was).
  void ChooseMainRow(int row) {
    ASSERT_EQ(menus::Manager()->current, menu::Id::kMain);
    for (int i = 0; i < 8; ++i) Press(platform::input::kXDpadUp);
    for (int i = 0; i < row; ++i) Press(platform::input::kXDpadDown);
    Press(platform::input::kXA);
    ASSERT_EQ(menus::Manager()->current, menu::Id::kSongSelect);
  }
  // Back out of the song list at the music folder.
  void BackOutOfTheSongList() {
    ASSERT_EQ(menus::Manager()->current, menu::Id::kSongSelect);
    Press(platform::input::kXB);
    ASSERT_EQ(menus::Manager()->current, menu::Id::kMain);
  }
  // A song played a few frames: the neck picture its board was drawn with.
  const platform::gfx::Texture* PlayedNeck() {
    Start();
    if (HasFatalFailure()) return nullptr;
    Frame();
    const platform::gfx::Texture* neck = NeckPicture();
    End();
    return neck;
  }
  void ExpectProfileNeck(const platform::gfx::Texture* neck) {
    ASSERT_NE(neck, nullptr) << "no neck drawn";
    EXPECT_NE(neck, PracticeNeck());
    EXPECT_EQ(neck->Width(), kProfileNeckWidth);
  }

  menus::MenuContext* context = nullptr;
  platform::MutexHandle mutex;
  platform::input::ScriptedInputBackend input;
  platform::midi::ScriptedMidiBackend midi;
  std::unique_ptr<CtrlMain> ctrl;
  std::u16string savedDefault;
};

TEST_F(PracticeFlag, TheMainMenusPracticeRowPlaysOnThePracticeNeckUntilTheSongListIsLeft) {
  ChooseMainRow(2);
  EXPECT_TRUE(Session().practice);
  EXPECT_EQ(PlayedNeck(), PracticeNeck());

  // Back at the main menu practice is over; Quickplay plays on the profile's neck.
  menus::Manager()->SwitchTo(menu::Id::kSongSelect);
  BackOutOfTheSongList();
  EXPECT_FALSE(Session().practice);
  ChooseMainRow(0);
  EXPECT_FALSE(Session().practice);
  ExpectProfileNeck(PlayedNeck());
}

TEST_F(PracticeFlag, TheCommandLinesPOpensItsSongInPracticeAndOnlyThatVisitToTheSongList) {
  // The start-up load with a song folder and "/p" in capitals, the game's gameplay
  // entries plugged into the shell (the menus' are not needed to see the flag).
  const std::string folder = dir->Path("Tune");
  const std::vector<const char*> args = {"velorin", folder.c_str(), "/P"};
  SetCommandLine(static_cast<int>(args.size()), args.data());
  shell::Services services;
  services.gameplay = Game().services.gameplay;
  services.menus.createMenuManager = [] {};
  const bool xinput = g_Settings.XINPUT;
  g_Settings.XINPUT = false;  // no Ctrl thread for the load to start
  shell::AttachForTesting(nullptr, services);
  const bool loaded = shell::LoadAll();
  shell::AttachForTesting(nullptr, shell::Services());
  g_Settings.XINPUT = xinput;
  const std::vector<const char*> none = {"velorin"};
  SetCommandLine(1, none.data());
  ASSERT_TRUE(loaded);

  EXPECT_TRUE(Session().practice) << "the level is in practice";
  EXPECT_EQ(PlayedNeck(), PracticeNeck());
  // A second song from the same song list is practised too.
  EXPECT_EQ(PlayedNeck(), PracticeNeck());

  // Leaving the song list ends it: Quickplay then plays on the profile's neck.
  menus::Manager()->SwitchTo(menu::Id::kSongSelect);
  BackOutOfTheSongList();
  EXPECT_FALSE(Session().practice);
  ChooseMainRow(0);
  ExpectProfileNeck(PlayedNeck());
}

}  // namespace
