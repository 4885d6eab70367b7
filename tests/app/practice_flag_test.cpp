// Practice is one flag, the level's, on every road to it: the command line's "/p"
// through the shell's start-up load and the main menu's Practice row both set it, and
// the song then plays on the practice neck; backing out of the song list clears it,
// so a song chosen through Quickplay after that has the profile's neck again. The
// scene context the start-up load makes is there all along, as in the game.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/menu_ids.h"
#include "core/settings.h"
#include "core/shell/shell.h"
#include "core/utils.h"
#include "devices/input/ctrl.h"
#include "game/level/level.h"
#include "game/level/level_session.h"
#include "graphics/gameplay_render.h"
#include "graphics/image.h"
#include "graphics/scene_context.h"
#include "graphics/shell_services.h"
#include "menus/menu_context.h"
#include "menus/menu_manager.h"
#include "menus/screens/achievement_box.h"
#include "menus/screens/ingame_menus.h"
#include "menus/screens/pause_menu.h"
#include "menus/shell_services.h"
#include "platform/input/pad_subtypes.h"
#include "platform/input/scripted_input.h"
#include "platform/midi/scripted_midi.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/threads.h"
#include "song/profile.h"
#include "tests/app/composed_game.h"
#include "tests/app/drawn_level.h"
#include "gfx_fixtures.h"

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
  // A button of the pad pressed and let go, `frame` run after each.
  template <class Fn>
  void PressThen(uint16_t buttons, Fn frame) {
    platform::input::XReport r;
    r.buttons = buttons;
    input.AddReport(0, r);
    ctrl->XInputPoll();
    frame();
    input.AddReport(0, platform::input::XReport());
    ctrl->XInputPoll();
    frame();
  }
  // In the menus, a menu frame each.
  void Press(uint16_t buttons) { PressThen(buttons, [this] { MenuFrame(); }); }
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
  // In play, a gameplay frame (and its drawing) each.
  void PressInPlay(uint16_t buttons) { PressThen(buttons, [this] { Frame(); }); }
  // The picture the board's sides were drawn with in the last pass (null: none).
  const platform::gfx::Texture* SidesPicture() const {
    for (const platform::gfx::RecordedDraw& d : device->draws) {
      for (int slot : {kSides, kSidesEnergy, kSidesLoop})
        if (d.state.textures[0] == assets->fretTextures[size_t(slot)]) return d.state.textures[0];
    }
    return nullptr;
  }
  const platform::gfx::Texture* Sides(int slot) const { return assets->fretTextures[size_t(slot)]; }
  static constexpr int kSides = 66, kSidesEnergy = 68, kSidesLoop = 69;

  // The display over the boards reads its documents from a theme folder of the test's
  // own, each named document one picture told apart by its width, and draws them with
  // the scene's pictures and quad, here the suite's device's. On destruction the
  // documents go with the folder and the scene lets go of the quad.
  class PictureDocuments {
   public:
    PictureDocuments(PracticeFlag& test, std::initializer_list<std::pair<const char*, int>> documents)
        : display_(menus::Manager()->InGame()), scene_(graphics::CurrentSceneContext()), quad_(test.device) {
      const std::string dynamic = "themes/default/dynamic/";
      folder_ = test.dir->Path(dynamic);
      test.dir->MakeDir(dynamic + "pictures");
      for (const auto& [name, width] : documents) {
        EXPECT_TRUE(gfxtest::WritePng(test.dir->Path(dynamic + "pictures/" + name + ".png"), width, 3, 0x808080FFu));
        const std::string text = std::string("<image><id>panel</id><path>pictures/") + name +
                                 ".png</path><screen_pos>50,50</screen_pos><scale>10,10,100</scale>"
                                 "<position>0,0,10</position></image>\n";
        test.dir->WriteBytes(dynamic + name + ".ini", testsupport::Utf16Bytes(platform::Utf8ToUtf16(text)));
      }
      if (!scene_ || !display_) {
        ADD_FAILURE() << "no scene or no display over the boards";
        return;
      }
      quad_.Create();
      scene_->device = test.device;
      scene_->assets = test.assets;
      scene_->quad = &quad_;
      Load(test.dir->WPath(dynamic));
    }
    ~PictureDocuments() {
      std::filesystem::remove_all(folder_);
      if (display_) Load(platform::PathFromNative(folder_));
      if (scene_) scene_->quad = nullptr;
    }
    menus::InGameMenus* Display() const { return display_; }

   private:
    // The display's documents, and those of the menus' screens that are the pause
    // list's pages too (the achievements), which the display does not read.
    void Load(const std::u16string& folder) {
      display_->LoadTheme(folder);
      for (menus::PausePage* page : display_->PausePages())
        if (auto* screen = dynamic_cast<menus::Screen*>(page)) screen->LoadTheme(folder);
    }

    menus::InGameMenus* display_;
    graphics::SceneContext* scene_;
    graphics::Quad quad_;
    std::string folder_;
  };
  // The index of the first draw of a picture that wide in the last pass; -1 when none.
  int DrawOf(int width) const {
    for (size_t i = 0; i < device->draws.size(); ++i) {
      const platform::gfx::Texture* t = device->draws[i].state.textures[0];
      if (t && t->Width() == width && t->Height() == 3) return static_cast<int>(i);
    }
    return -1;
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

// The sides of a practised song's board show the practice loop while it is on, from
// the song's start (the level turns it on for every song) and whether the practice
// menu is open or not; switched off in the menu, they are the plain or energy sides.
TEST_F(PracticeFlag, APractisedSongsSidesShowTheLoopWhileItIsOn) {
  ChooseMainRow(2);
  ASSERT_TRUE(Session().practice);
  CtrlDeviceController pad(&ctrl->devices[0]);
  Start(&pad);
  if (HasFatalFailure()) return;
  Frame();
  EXPECT_EQ(SidesPicture(), Sides(kSidesLoop)) << "the loop is on and the menu closed";

  // The player opens the practice menu: the loop is still on.
  PressInPlay(platform::input::kXStart);
  ASSERT_TRUE(Session().ingame.practiceMenuOpen);
  EXPECT_EQ(SidesPicture(), Sides(kSidesLoop));
  // The loop's row (the sixth) switched off, and the menu closed.
  for (int i = 0; i < 9; ++i) PressInPlay(platform::input::kXDpadUp);
  for (int i = 0; i < 5; ++i) PressInPlay(platform::input::kXDpadDown);
  PressInPlay(platform::input::kXA);
  EXPECT_FALSE(Session().ingame.rangeFlag);
  EXPECT_EQ(SidesPicture(), Sides(kSides)) << "the loop is off, though the menu is open";
  PressInPlay(platform::input::kXB);
  ASSERT_FALSE(Session().ingame.practiceMenuOpen);
  Frame();
  EXPECT_EQ(SidesPicture(), Sides(kSides));
  // With energy on, the energy sides.
  Level().players[0].track.score.energyActive = true;
  device->ClearLog();
  graphics::RenderGameplay(0);
  EXPECT_EQ(SidesPicture(), Sides(kSidesEnergy));
  Level().players[0].track.score.energyActive = false;
  End();
}

// A streak pop-up showing when the player asks for the menu mid-song lies under the
// menu: the pause list in a song played, the practice menu (under which it still
// shows) in a song practised. Drawn by the game's display over the boards with
// documents of one picture each, told apart by the picture's size.
TEST_F(PracticeFlag, AStreakPopUpLiesUnderThePauseListAndThePracticeMenu) {
  struct Case {
    int mainRow;  // Quickplay or Practice
    const char* menu;
    int menuWidth;
  };
  constexpr int kAlertWidth = 3;
  const Case cases[] = {{0, "game_pause", 5}, {2, "game_practice_menu", 7}};
  PictureDocuments documents(*this, {{"game_player_alert", kAlertWidth}, {cases[0].menu, cases[0].menuWidth},
                                     {cases[1].menu, cases[1].menuWidth}});
  ASSERT_NE(documents.Display(), nullptr);
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.menu);
    if (!first) {
      menus::Manager()->SwitchTo(menu::Id::kSongSelect);
      BackOutOfTheSongList();
    }
    first = false;
    ChooseMainRow(c.mainRow);
    CtrlDeviceController pad(&ctrl->devices[0]);
    Start(&pad);
    if (HasFatalFailure()) break;
    Level().players[0].track.score.streak = 60;
    Frame();
    EXPECT_GE(DrawOf(kAlertWidth), 0) << "the pop-up is not drawn in play";
    PressInPlay(platform::input::kXStart);
    EXPECT_TRUE(Session().ingame.paused);
    Frame();
    const int alert = DrawOf(kAlertWidth), menu = DrawOf(c.menuWidth);
    EXPECT_GE(alert, 0) << "the pop-up is not drawn";
    EXPECT_GE(menu, 0) << "the menu is not drawn";
    EXPECT_LT(alert, menu) << "the pop-up is drawn over the menu";
    // The player leaves the practice menu before the song, as its rows do.
    if (Session().ingame.practiceMenuOpen) PressInPlay(platform::input::kXB);
    End();
  }
}

// Paused while the song's banner shows, with an achievement won: the pause list, and
// each page the player opens from it, lies under the banner, and the achievement
// pop-ups over them all. In a song practised the open practice menu is the last thing
// drawn: the pop-up waits under it.
TEST_F(PracticeFlag, ThePauseLiesUnderTheBannerAndThePopUpsAndNothingOverThePracticeMenu) {
  constexpr int kBanner = 9, kPopUps = 11, kPracticeMenu = 7;
  const struct {
    int row;  // of the pause list: 0 the list itself
    const char* document;
    int width;
  } pages[] = {{0, "game_pause", 5},
               {3, "game_options_game", 13},
               {4, "game_options_profile", 15},
               {5, "game_options_song", 17},
               {6, "menu_achievements", 19}};
  PictureDocuments documents(*this, {{"game_osd", kBanner},
                                     {"achievement_box", kPopUps},
                                     {"game_practice_menu", kPracticeMenu},
                                     {pages[0].document, pages[0].width},
                                     {pages[1].document, pages[1].width},
                                     {pages[2].document, pages[2].width},
                                     {pages[3].document, pages[3].width},
                                     {pages[4].document, pages[4].width}});
  menus::InGameMenus* display = documents.Display();
  ASSERT_NE(display, nullptr);
  auto* popUps = display->Hosted<menus::AchievementBox>();
  ASSERT_NE(popUps, nullptr);
  CtrlDeviceController pad(&ctrl->devices[0]);
  // A press of the pad and its release, each with a pass drawn 10 ms after the one
  // before: the banner stays up while the player finds the page.
  auto press = [&](uint16_t buttons) {
    PressThen(buttons, [this] {
      clock.clock.AdvanceMs(10);
      Game().services.gameplay.updateGameplay();
      device->ClearLog();
      graphics::RenderGameplay(0);
    });
  };

  ChooseMainRow(0);
  for (const auto& page : pages) {
    SCOPED_TRACE(page.document);
    Start(&pad);
    if (HasFatalFailure()) return;
    press(platform::input::kXStart);
    ASSERT_TRUE(Session().ingame.paused);
    // The player plays with the profile the seat holds (the profile page edits it).
    Level().info[0].profile = &context->seats[0].profile;
    for (int i = 0; i < page.row; ++i) press(platform::input::kXDpadDown);
    if (page.row != 0) press(platform::input::kXA);
    ASSERT_TRUE(display->BannerOn());
    ASSERT_TRUE(popUps->Push(3, u"Big Band", u"Pat"));
    press(0);
    const int shown = DrawOf(page.width), banner = DrawOf(kBanner), popUp = DrawOf(kPopUps);
    EXPECT_GE(shown, 0) << "the page is not drawn";
    EXPECT_GE(banner, 0) << "the banner is not drawn";
    EXPECT_LT(shown, banner) << "the page is drawn over the banner";
    EXPECT_LT(banner, popUp) << "the pop-ups are not drawn last";
    End();
    menus::Manager()->SwitchTo(menu::Id::kSongSelect);
  }
  BackOutOfTheSongList();

  ChooseMainRow(2);
  Start(&pad);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(popUps->Push(4, u"Comeback", u"Pat"));
  press(platform::input::kXStart);
  ASSERT_TRUE(Session().ingame.practiceMenuOpen);
  press(0);
  EXPECT_GE(DrawOf(kPracticeMenu), 0) << "the practice menu is not drawn";
  EXPECT_EQ(DrawOf(kPopUps), -1) << "a pop-up is drawn over the practice menu";
  EXPECT_EQ(DrawOf(kBanner), -1);
  press(platform::input::kXB);
  EXPECT_FALSE(Session().ingame.practiceMenuOpen);
  End();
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
