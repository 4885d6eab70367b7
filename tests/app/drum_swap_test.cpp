// The drum swap in the composed game's menus, with a drum kit on the scripted pad layer
// as a player's controller: the profile the player carries decides whether the kit's
// green and blue pads trade places, from the join on, through a profile chosen in the
// box, the profile editor's close and the return from a song, and back to none when
// the kit is unplugged.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/settings.h"
#include "devices/input/ctrl.h"
#include "game/level/level_session.h"
#include "menus/menu_context.h"
#include "menus/shell_services.h"
#include "platform/input/scripted_input.h"
#include "platform/midi/scripted_midi.h"
#include "platform/threads.h"
#include "song/profile.h"
#include "tests/app/composed_game.h"

namespace {

constexpr uint32_t kKitProduct = 0x12345678u;
constexpr uint8_t kDrumSubtype = 8;

class DrumSwap : public ::testing::Test {
 protected:
  void SetUp() override {
    composedgame::ComposedGame& game = composedgame::Game();
    context = menus::Context();
    ASSERT_NE(context, nullptr);
    ASSERT_EQ(g_CtrlMain, nullptr);
    mutex = platform::CreateNamedMutex(kCtrlMutexName);
    game.dir.MakeDir("profiles");
    SaveProfile("Lefty", true);
    SaveProfile("Righty", false);
    savedDefault = g_Settings.DEFAULTPROFILE;
    g_Settings.DEFAULTPROFILE = u"profiles/Lefty.dat";
    input.AttachPad(0, kKitProduct, kDrumSubtype);
    ctrl = std::make_unique<CtrlMain>(true, &input, &midi);
    ctrl->ScanDevices(true);
    g_CtrlMain = ctrl.get();
  }
  void TearDown() override {
    context->seats[0] = menus::Seat();
    Frame();  // the box the kit's player had is given back
    g_CtrlMain = nullptr;
    ctrl.reset();
    g_Settings.DEFAULTPROFILE = savedDefault;
    platform::ClearNamedMutexes();
  }

  static void SaveProfile(const std::string& name, bool leftyDrums) {
    Profile p;
    p.SetDefaults();
    p.PLAYERNAME = name;
    p.LEFTYDRUMS = leftyDrums;
    p.LEFTY = !leftyDrums;  // the guitar's flag says nothing about the pads
    p.path = u"profiles/" + std::u16string(name.begin(), name.end()) + u".dat";
    ASSERT_TRUE(p.Save());
  }
  void Frame() { composedgame::Game().services.menus.update(); }
  // The pad's buttons as the Ctrl thread would read them.
  void Report(uint16_t buttons) {
    platform::input::XReport r;
    r.buttons = buttons;
    input.AddReport(0, r);
    ctrl->XInputPoll();
  }
  // The kit's green pad hit once, fetched through the menus' own device service: the
  // ids the hit pressed.
  std::vector<uint32_t> HitGreen() {
    context->devices().ClearEvents(0);
    Report(platform::input::kXA);
    Report(0);
    InputEvent events[kMaxFetchEvents];
    const int32_t n = context->devices().GetEvents(0, events);
    std::vector<uint32_t> pressed;
    for (int32_t i = 0; i < n; ++i)
      if (events[i].pressed) pressed.push_back(events[i].id);
    return pressed;
  }

  menus::MenuContext* context = nullptr;
  platform::MutexHandle mutex;
  platform::input::ScriptedInputBackend input;
  platform::midi::ScriptedMidiBackend midi;
  std::unique_ptr<CtrlMain> ctrl;
  std::u16string savedDefault;
};

TEST_F(DrumSwap, TheKitSwapsItsPadsAsTheAttachedProfileSaysUntilItsPlayerLeaves) {
  const std::vector<uint32_t> swapped{button::kBlue}, straight{button::kGreen};
  // The kit joins with a hit; its player gets the default profile, a left-handed one.
  Report(platform::input::kXA);
  Frame();
  menus::Seat& seat = context->seats[0];
  ASSERT_TRUE(seat.inPlay);
  ASSERT_EQ(seat.profile.PLAYERNAME, "Lefty");
  ASSERT_EQ(context->devices().Kind(0), kind::kDrums);
  Report(0);
  EXPECT_EQ(HitGreen(), swapped) << "before any song";

  // A right-handed profile chosen in the box: no swap.
  seat.profileToLoad = u"profiles/Righty.dat";
  Frame();
  ASSERT_EQ(seat.profile.PLAYERNAME, "Righty");
  EXPECT_EQ(HitGreen(), straight);

  // The editor turned left-handed drums on and closed.
  seat.profile.LEFTYDRUMS = true;
  seat.profileEditorClosed = true;
  Frame();
  EXPECT_EQ(HitGreen(), swapped);

  // A song played on another part set the kit straight for its length; back in the
  // menus the profile decides again.
  LevelController* level = context->devices().ControllerFor(0);
  ASSERT_NE(level, nullptr);
  level->SetLefty(false);
  ASSERT_EQ(HitGreen(), straight);
  ASSERT_NE(Session().menus, nullptr);
  Session().menus->ResetAfterSong();
  Frame();
  EXPECT_EQ(HitGreen(), swapped) << "back from the song";

  // The kit unplugged, its player gone with it: a kit plugged in on its slot plays
  // straight.
  input.DetachPad(0);
  ctrl->XInputPoll();
  ASSERT_FALSE(context->devices().Present(0));
  Frame();
  input.AttachPad(0, kKitProduct, kDrumSubtype);
  ctrl->ScanDevices(true);
  ASSERT_TRUE(context->devices().Present(0));
  EXPECT_EQ(HitGreen(), straight);
}

}  // namespace
