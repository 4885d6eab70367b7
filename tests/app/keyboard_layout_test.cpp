// A keyboard whose layout file gives no layout, on the game's own road: the controller
// manager the start-up makes reads the file, and the keyboard keeps its defaults (no
// codes) without a word, over the menus or in the log. It still joins on a key, as it
// always did, and its keys do nothing. With the shipped layout the keys steer the menus.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/settings.h"
#include "devices/input/ctrl.h"
#include "devices/input/device_files.h"
#include "menus/menu_context.h"
#include "menus/menu_manager.h"
#include "menus/screens/main_menu.h"
#include "menus/shell_services.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/input/sdl_input.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/threads.h"
#include "tests/app/composed_game.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

const std::string kRunFolder = VELORIN_TEST_RUN_DIR;

class KeyboardLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    clock.clock.ms = 1000000;
    savedLanguage = g_Settings.language;
    ASSERT_TRUE(g_Settings.language.LoadAll(platform::PathFromNative(kRunFolder + "/data/languages/")));
    ASSERT_NE(platform::CreateNamedMutex(kCtrlMutexName), nullptr);  // as the shell makes it at start
    game.dir.MakeDir("settings");
    game.dir.MakeDir("profiles");
  }
  void TearDown() override {
    Reset();
    g_Settings.language = savedLanguage;
  }
  // The controllers gone, every seat free and the keyboard file removed.
  void Reset() {
    game.services.devices.destroyCtrlMain();
    if (menus::MenuContext* context = menus::Context())
      for (menus::Seat& seat : context->seats) seat = menus::Seat();
    std::error_code ec;
    fs::remove_all(game.dir.Path(kKeyboardKeysPath), ec);
    platform::InvalidatePathCache();
  }

  // The start-up's order: the controller manager and its scan, then the menus, which
  // have not drawn a frame yet.
  void Start() {
    game.services.devices.createCtrlMain(false);
    ASSERT_NE(g_CtrlMain, nullptr);
    game.services.devices.scanDevices(true);
    game.services.menus.destroyMenus();
    game.services.menus.createMenuManager();
    game.services.menus.initMenus(u"");
    ASSERT_NE(menus::Context(), nullptr);
    keyboard = -1;
    for (int32_t c = 0; c < menus::Context()->devices().Count(); ++c)
      if (menus::Context()->devices().IsKeyboard(c)) keyboard = c;
    ASSERT_GE(keyboard, 0) << "the keyboard is listed";
  }
  // One frame of the menus, 50 ms after the one before.
  void Frame() {
    clock.clock.AdvanceMs(50);
    game.services.menus.update();
  }
  // A key pressed and let go as the window hands it on, a frame each.
  void Press(SDL_Scancode key) {
    auto* sdl = dynamic_cast<platform::input::SdlInputBackend*>(g_CtrlMain->input);
    ASSERT_NE(sdl, nullptr);
    for (const Uint32 type : {Uint32(SDL_KEYDOWN), Uint32(SDL_KEYUP)}) {
      SDL_Event e{};
      e.type = type;
      e.key.keysym.scancode = key;
      sdl->HandleEvent(e);
      Frame();
    }
  }
  std::u16string Showing() const { return menus::Context()->alerts.Showing(clock.clock.ms); }

  composedgame::ComposedGame& game = composedgame::Game();
  Language savedLanguage;
  platform::ScopedFakeClock clock;
  int32_t keyboard = -1;
};

TEST_F(KeyboardLayout, AFileWithoutALayoutLeavesTheKeysWithoutCodesSilentlyAndTheKeyboardStillJoins) {
  using Form = testsupport::TempDir::Form;
  struct Case {
    const char* what;
    Form form;
    std::string bytes;
  };
  const Case cases[] = {
      {"missing", Form::kNothing, ""},
      {"empty", Form::kFile, ""},
      {"random bytes", Form::kFile, testsupport::DamagedBytes(2048, true)},
      {"a FIFO", Form::kFifo, ""},
      {"a folder", Form::kFolder, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(game.dir.Make(kKeyboardKeysPath, c.form, c.bytes));
    platform::InvalidatePathCache();
    const size_t linesBefore = game.dir.GameLogTexts().size();

    Start();
    Frame();
    EXPECT_EQ(Showing(), u"");
    const menus::Seat& seat = menus::Context()->seats[static_cast<size_t>(keyboard)];
    ASSERT_FALSE(seat.inPlay);
    Press(SDL_SCANCODE_Q);
    EXPECT_TRUE(seat.inPlay) << "the keyboard joins on any key";
    EXPECT_EQ(Showing(), u"");
    auto* mainMenu = menus::Manager()->Find<menus::MainMenu>(menu::Id::kMain);
    ASSERT_NE(mainMenu, nullptr);
    const int32_t row = mainMenu->selectedRow;
    Press(SDL_SCANCODE_DOWN);
    EXPECT_EQ(mainMenu->selectedRow, row) << "a keyboard without a layout has no codes";
    const std::vector<std::string> log = game.dir.GameLogTexts();
    for (size_t i = std::min(linesBefore, log.size()); i < log.size(); ++i) {
      EXPECT_EQ(log[i].find("keyboard_keys"), std::string::npos) << log[i];
      EXPECT_NE(log[i].rfind("Alert!", 0), 0u) << log[i];
    }
    Reset();
  }
}

TEST_F(KeyboardLayout, TheShippedLayoutIsSaidNothingOfAndSteersTheMenus) {
  std::string shipped;
  ASSERT_TRUE(platform::ReadWholeFile(kRunFolder + "/" + kKeyboardKeysPath, shipped));
  game.dir.WriteBytes(kKeyboardKeysPath, shipped);
  platform::InvalidatePathCache();
  Start();
  Frame();
  Press(SDL_SCANCODE_Q);
  const menus::Seat& seat = menus::Context()->seats[static_cast<size_t>(keyboard)];
  EXPECT_TRUE(seat.inPlay);
  EXPECT_EQ(Showing(), u"");
  auto* mainMenu = menus::Manager()->Find<menus::MainMenu>(menu::Id::kMain);
  ASSERT_NE(mainMenu, nullptr);
  const int32_t row = mainMenu->selectedRow;
  Press(SDL_SCANCODE_DOWN);
  EXPECT_EQ(mainMenu->selectedRow, row + 1);
}

}  // namespace
