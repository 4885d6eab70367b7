// Screens plug into the menus from outside: registered by menu number (or as an
// overlay, or over the boards), made when the menus are made, themed with the document
// they name, reached by their number, and asked for their legend, without the manager
// knowing them. The template screen's whole life runs here too, and the network layer's
// screen registers through the same call.
#include <gtest/gtest.h>

#include "core/lang_ids.h"
#include "core/utils.h"
#include "devices/input_event.h"
#include "menus/screens/alert_box.h"
#include "menus/screens/ingame_menus.h"
#include "menus/screens/message_box.h"
#include "menus/screens/main_menu.h"
#include "menus/screens/song_menu.h"
#include "menus/screens/template_screen.h"
#include "net/screens/network_menu.h"
#include "net/screens/version_box.h"
#include "tests/menus/menu_harness.h"

namespace menustest {
namespace {

using menus::LegendHints;
using menus::Menu;

// A screen from outside the menus: it counts its hooks and asks for song select on a
// confirm.
class OutsideScreen : public menus::Screen {
 public:
  explicit OutsideScreen(menus::ScreenHost& host) : Screen(host) {}
  std::string DocumentName() const override { return "outside_screen"; }
  void Enter(Menu from) override { entered.push_back(from); }
  void Leave(Menu to) override { left.push_back(to); }
  void Update() override {
    ++updates;
    menus::ForEachPress(owner_, events_, [&](int32_t, uint32_t, const menus::MenuActions& a) {
      if (a.confirm) Request(Menu::kSongSelect);
      return true;
    });
  }
  void Legend(LegendHints& hints) const override { hints[LegendHints::kFunction] = u"outside function"; }
  void PlayerJoined(int32_t controller) override { joined.push_back(controller); }

  std::vector<Menu> entered, left;
  std::vector<int32_t> joined;
  int updates = 0;

 private:
  menus::EventBuffer events_{};
};

TEST(ScreenSeam, AScreenRegisteredFromOutsideIsReachedByItsNumberWithItsThemeAndLegend) {
  MenuHarness h;
  h.registry.Add(Menu::kExtras, "Outside Screen", menus::MakeScreen<OutsideScreen>());
  h.Init();
  auto* screen = h.Screen<OutsideScreen>(Menu::kExtras);
  ASSERT_NE(screen, nullptr);
  RecordingTheme* theme = h.Theme("outside_screen");
  ASSERT_NE(theme, nullptr) << "the document the screen names is loaded with the menus";
  EXPECT_EQ(screen->theme(), theme);

  h.Join(0);
  h.Frame();
  EXPECT_EQ(screen->joined, std::vector<int32_t>{0}) << "broadcasts reach screens that are not current";
  EXPECT_EQ(screen->updates, 0);

  // The main menu's Extras row (the sixth) reaches the registered screen.
  for (int i = 0; i < 5; ++i) {
    h.Press(0, button::kDown);
    h.Frame();
  }
  h.Press(0, button::kGreen);
  h.Frame();
  ASSERT_EQ(h.manager->current, Menu::kExtras);
  EXPECT_EQ(screen->entered, std::vector<Menu>{Menu::kMain});

  h.Frame();
  EXPECT_EQ(screen->updates, 1);
  RecordingTheme* overlay = h.Theme("menu_overlay");
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->GetText("button_select"), u"outside function");
  EXPECT_EQ(overlay->GetText("button_green"), h.ctx.settings().Text(LANG("LANG_BUTTONS_SELECT")));
  const int renders = theme->renders;
  h.manager->Render(1280, 720);
  EXPECT_EQ(theme->renders, renders + 1);

  // Its request switches after its own frame, running its leave hook.
  h.Press(0, button::kGreen);
  h.Frame();
  EXPECT_EQ(h.manager->current, Menu::kSongSelect);
  EXPECT_EQ(screen->left, std::vector<Menu>{Menu::kSongSelect});
}

TEST(ScreenSeam, AnUnregisteredNumberShowsNothingAndBackReturnsToTheMainMenu) {
  MenuHarness h;
  h.Init();
  h.ctx.seats[0].inPlay = true;
  // 8 is a number no screen will ever have.
  h.manager->SwitchTo(static_cast<Menu>(8));
  EXPECT_EQ(h.manager->Current(), nullptr);
  h.Frame();
  h.Press(0, button::kRed);
  h.Frame();
  EXPECT_EQ(h.manager->current, Menu::kMain);
}

TEST(ScreenSeam, ALaterRegistrationOfTheSameNumberReplacesTheFirst) {
  MenuHarness h;
  h.registry.Add(Menu::kMain, "Outside Main", menus::MakeScreen<OutsideScreen>());
  h.Init();
  EXPECT_NE(h.Screen<OutsideScreen>(Menu::kMain), nullptr);
  EXPECT_EQ(h.Screen<menus::MainMenu>(Menu::kMain), nullptr);
}

// An overlay updates every frame over whichever screen is current and draws after it.
class CountingOverlay : public menus::Screen {
 public:
  explicit CountingOverlay(menus::ScreenHost& host) : Screen(host) {}
  std::string DocumentName() const override { return "counting_overlay"; }
  void Update() override { ++updates; }
  void Render(float, float) override {
    currentAtRender = host_.Current();
    ++renders;
  }
  int updates = 0, renders = 0;
  menus::Screen* currentAtRender = nullptr;
};

TEST(ScreenSeam, AnOverlayUpdatesAndDrawsOverEveryScreen) {
  MenuHarness h;
  h.registry.AddOverlay("Counting Overlay", menus::MakeScreen<CountingOverlay>());
  h.Init();
  auto* overlay = h.manager->FindOverlay<CountingOverlay>();
  ASSERT_NE(overlay, nullptr);
  EXPECT_NE(h.Theme("counting_overlay"), nullptr);
  for (Menu m : {Menu::kMain, Menu::kSongSelect, Menu::kCareer}) {
    h.manager->SwitchTo(m);
    const int before = overlay->updates;
    h.Frame();
    h.manager->Render(1280, 720);
    EXPECT_EQ(overlay->updates, before + 1) << menu::Number(m);
    EXPECT_EQ(overlay->currentAtRender, h.manager->Current()) << menu::Number(m);
  }
  EXPECT_EQ(overlay->renders, 3);
}

// Overlays that write their making, updates and draws into one journal.
std::vector<std::string>& OverlayJournal() {
  static std::vector<std::string> journal;
  return journal;
}
template <int N>
class NumberedOverlay : public menus::Screen {
 public:
  explicit NumberedOverlay(menus::ScreenHost& host) : Screen(host) { OverlayJournal().push_back("made " + Name()); }
  void Update() override { OverlayJournal().push_back("update " + Name()); }
  void Render(float, float) override { OverlayJournal().push_back("draw " + Name()); }
  static std::string Name() { return "Overlay " + std::to_string(N); }
};

// The menus make their screens in the registry's start-up order, each after its log
// line, and those it does not name after them without one (the display over the
// boards among them); the overlays still update and draw in the order they were
// registered in, which the one that answers another's request in the same frame needs.
TEST(ScreenSeam, ScreensAreMadeInTheStartUpOrderAndOverlaysRunInTheirRegistrationOrder) {
  MenuHarness h;
  OverlayJournal().clear();
  h.registry.AddOverlay("Overlay 1", menus::MakeScreen<NumberedOverlay<1>>());
  h.registry.AddOverlay("Overlay 2", menus::MakeScreen<NumberedOverlay<2>>());
  h.registry.SetStartOrder({"Overlay 2", "Main Menu", "Overlay 1", "Not Registered"});
  h.Init();
  std::vector<std::string> lines;
  for (const std::string& line : h.dir.GameLogTexts())
    if (line.rfind("Initializing: ", 0) == 0) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"Initializing: Overlay 2", "Initializing: Main Menu",
                                             "Initializing: Overlay 1"}));
  EXPECT_EQ(OverlayJournal(), (std::vector<std::string>{"made Overlay 2", "made Overlay 1"}));
  EXPECT_NE(h.Screen<menus::MainMenu>(Menu::kMain), nullptr);
  EXPECT_NE(h.Screen<menus::SongMenu>(Menu::kSongSelect), nullptr) << "a screen the order does not name is made too";
  EXPECT_NE(h.manager->InGame(), nullptr);

  OverlayJournal().clear();
  h.Frame();
  h.manager->Render(1280, 720);
  EXPECT_EQ(OverlayJournal(),
            (std::vector<std::string>{"update Overlay 1", "update Overlay 2", "draw Overlay 1", "draw Overlay 2"}));
}

// An overlay that, while shown, holds the menus, as the newer-version box does.
class HoldingOverlay : public menus::Screen {
 public:
  explicit HoldingOverlay(menus::ScreenHost& host) : Screen(host) {}
  std::string DocumentName() const override { return "holding_overlay"; }
  void Update() override {}
  void Render(float w, float h) override {
    if (shown) Screen::Render(w, h);
  }
  bool HoldsMenus() const override { return shown; }
  bool shown = false;
};

// The menus' layers and the depth states each is drawn with: the container and the
// legend flat (depth off), the screen and the overlays over it with depth, the profile
// editor flat, then a fresh depth buffer, the holding box flat over it, the legend last.
TEST(ScreenSeam, TheMenusDrawTheirLayersInOrderWithTheDepthStatesOfEach) {
  MenuHarness h;
  h.registry.AddOverlay("Holding Overlay", menus::MakeScreen<HoldingOverlay>());
  h.Init();
  auto* holding = h.manager->FindOverlay<HoldingOverlay>();
  ASSERT_NE(holding, nullptr);
  std::vector<std::string>& drawn = h.presentation.drawn;
  drawn.clear();
  h.manager->Render(1280, 720);
  // The drop-down boxes clear the depth for themselves, with no box in use too.
  EXPECT_EQ(drawn, (std::vector<std::string>{"<depth off>", "menu_container", "<depth on>", "menu_main",
                                             "<depth clear>", "<depth clear>", "<depth off>", "menu_overlay",
                                             "<depth on>"}));

  h.ctx.seats[0].inPlay = true;
  h.ctx.seats[0].editProfileRequest = true;
  h.Frame();
  holding->shown = true;
  drawn.clear();
  h.manager->Render(1280, 720);
  EXPECT_EQ(drawn, (std::vector<std::string>{"<depth off>", "menu_container", "<depth on>", "menu_main",
                                             "<depth clear>", "<depth off>", "menu_profile", "<depth on>", "<depth clear>",
                                             "<depth off>", "holding_overlay", "<depth on>", "<depth off>",
                                             "menu_overlay", "<depth on>"}));
}

// The start-up: the menus' line, a line for each screen made, the themes' line; then
// the container, the legend and the message box (read once for every screen that shows
// it), each screen's document in the theme order (the display over the boards with its
// own, and the song options among them), and the fonts last, their failure said there.
TEST(ScreenSeam, TheMenusReadTheSharedDocumentsThenEachScreensThenTheFonts) {
  MenuHarness h;
  net::RegisterNetScreens(h.registry);
  h.presentation.fontsLoad = false;
  h.Init();
  const std::vector<std::string>& loads = h.presentation.loads;
  ASSERT_GE(loads.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(loads.begin(), loads.begin() + 3),
            (std::vector<std::string>{"menu_container", "menu_overlay", "message_box"}));
  // The menus' one copy, and the display over the boards' own for its alert box.
  EXPECT_EQ(std::count(loads.begin(), loads.end(), "message_box"), 2);
  EXPECT_EQ(loads.back(), "<fonts>");
  EXPECT_EQ(std::count(loads.begin(), loads.end(), "<fonts>"), 1);
  const std::vector<std::string> order = {
      "menu_main",         "menu_calibration", "menu_options",        "menu_osd",         "menu_display",
      "menu_audio",        "menu_serverlist",  "menu_songselect",     "menu_playerselect", "menu_network",
      "menu_lobby",        "menu_profile",     "menu_songload",       "game_osd",         "game_options_song",
      "menu_midilink",     "menu_dropdownbox", "menu_extras",         "menu_achievements", "menu_career",
      "menu_career_profile", "menu_musicstudio", "menu_search"};
  // Each screen's own read is the last of its document (the pause's pages over the
  // boards read some of the same documents for themselves, in the display's step).
  size_t last = 2;
  for (const std::string& document : order) {
    const auto at = std::find(loads.rbegin(), loads.rend(), document);
    ASSERT_NE(at, loads.rend()) << document;
    const size_t index = static_cast<size_t>(loads.rend() - at) - 1;
    EXPECT_GT(index, last) << document << " is read out of order";
    last = index;
  }
  // The boxes that show the message box draw the one copy.
  auto* version = h.manager->FindOverlay<net::VersionBox>();
  auto* alert = h.manager->FindOverlay<menus::AlertBox>();
  auto* message = h.manager->FindOverlay<menus::MessageBoxOverlay>();
  ASSERT_TRUE(version && alert && message);
  EXPECT_NE(version->theme(), nullptr);
  EXPECT_EQ(version->theme(), alert->theme());
  EXPECT_EQ(version->theme(), message->theme());

  std::vector<std::string> lines;
  for (const std::string& line : h.dir.GameLogTexts())
    if (line == "Initializing Menus" || line.rfind("Initializing: ", 0) == 0 || line == "Loading Menu Themes" ||
        line == "Font Load Failed!")
      lines.push_back(line);
  ASSERT_EQ(lines.size(), 24u + 3u);
  EXPECT_EQ(lines.front(), "Initializing Menus");
  EXPECT_EQ(lines[1], "Initializing: Main Menu");
  EXPECT_EQ(lines[24], "Initializing: Search Menu");
  EXPECT_EQ(lines[25], "Loading Menu Themes");
  EXPECT_EQ(lines[26], "Font Load Failed!");
}

// The template screen, as its author would use it: registered, entered, moved
// through, its rows' requests, its legend.
TEST(ScreenSeam, TheTemplateScreenLivesItsWholeLife) {
  MenuHarness h;
  h.registry.Add(Menu::kExtras, "Template Screen", menus::MakeScreen<menus::TemplateScreen>());
  h.Init();
  auto* screen = h.Screen<menus::TemplateScreen>(Menu::kExtras);
  ASSERT_NE(screen, nullptr);
  RecordingTheme* theme = h.Theme("menu_template");
  ASSERT_NE(theme, nullptr);
  EXPECT_EQ(theme->Row("list_name", 1), h.ctx.settings().Text(LANG("LANG_MENU_MAIN_OPTIONS")));
  EXPECT_EQ(theme->Count({"list_name", "0", "hover_on"}), 1);
  h.ctx.seats[0].inPlay = true;

  h.manager->SwitchTo(Menu::kExtras);
  EXPECT_EQ(screen->entries, 1);
  EXPECT_EQ(screen->cameFrom, Menu::kMain);
  h.Press(0, button::kDown);
  h.Frame();
  EXPECT_EQ(screen->selectedRow, 1);
  EXPECT_EQ(theme->Count({"list_name", "0", "hover_off"}), 1);
  EXPECT_EQ(theme->Count({"list_name", "1", "hover_on"}), 1);
  EXPECT_EQ(h.Theme("menu_overlay")->GetText("button_start"), u"") << "no profile box here";

  h.Press(0, button::kGreen);
  h.Frame();
  EXPECT_EQ(h.manager->current, Menu::kOptions);
  EXPECT_EQ(h.presentation.sounds.back(), menus::Sound::kConfirm);

  h.manager->SwitchTo(Menu::kExtras);
  EXPECT_EQ(screen->entries, 2);
  h.Press(0, button::kRed);
  h.Frame();
  EXPECT_EQ(h.manager->current, Menu::kMain);

  // The quit row's request is carried out by the manager: the menus end.
  h.manager->SwitchTo(Menu::kExtras);
  for (int i = 0; i < 3; ++i) {
    h.Press(0, button::kDown);
    h.Frame();
  }
  h.Press(0, button::kGreen);
  h.Frame();
  EXPECT_TRUE(h.manager->exitRequest.load());
  EXPECT_EQ(h.manager->exitCode.load(), static_cast<int32_t>(menu::ExitCode::kQuit));
}

TEST(ScreenSeam, TheNetworkLayerRegistersItsScreenThroughTheSameCall) {
  MenuHarness h;
  net::RegisterNetScreens(h.registry);
  const menus::ScreenEntry* entry = h.registry.Find(Menu::kNetwork);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->name, "Network Menu");
  h.Init();
  ASSERT_NE(h.Screen<net::NetworkMenu>(Menu::kNetwork), nullptr);
  h.ctx.seats[0].inPlay = true;
  // The main menu's Network row (the fourth) opens it; Back returns.
  for (int i = 0; i < 3; ++i) {
    h.Press(0, button::kDown);
    h.Frame();
  }
  h.Press(0, button::kGreen);
  h.Frame();
  ASSERT_EQ(h.manager->current, Menu::kNetwork);
  h.Press(0, button::kRed);
  h.Frame();
  EXPECT_EQ(h.manager->current, Menu::kMain);
  EXPECT_EQ(h.presentation.sounds.back(), menus::Sound::kBack);
}

// A screen over the boards: made and themed with InGameMenus, updated with its display
// and drawn over it, whatever the display draws, but for the open practice menu, over
// which nothing is drawn.
class BoardScreen : public menus::Screen {
 public:
  explicit BoardScreen(menus::ScreenHost& host) : Screen(host) {}
  std::string DocumentName() const override { return "board_screen"; }
  void Update() override { ++updates; }
  int updates = 0;
};

TEST(ScreenSeam, AScreenOverTheBoardsIsHostedByTheInGameMenus) {
  MenuHarness h;
  h.registry.AddInGame("Board Screen", menus::MakeScreen<BoardScreen>());
  menus::InGameMenus inGame(h.ctx, &h.registry);
  auto* screen = inGame.Hosted<BoardScreen>();
  ASSERT_NE(screen, nullptr);
  inGame.LoadTheme(u"themes/default/dynamic/");
  RecordingTheme* theme = h.Theme("board_screen");
  ASSERT_NE(theme, nullptr);
  inGame.Update(0.0, 0.0, 1.0);
  EXPECT_EQ(screen->updates, 1);
  // No player is bound: the display draws nothing of its own, the hosted screen still.
  inGame.Render(1280, 720);
  EXPECT_EQ(theme->renders, 1);
  inGame.Start(1);
  inGame.Render(1280, 720);
  EXPECT_EQ(theme->renders, 2);
  h.session.ingame.practiceMenuOpen = true;
  inGame.Render(1280, 720);
  EXPECT_EQ(theme->renders, 2);
}

}  // namespace
}  // namespace menustest
