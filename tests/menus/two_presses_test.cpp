// Two presses in one frame on each screen: every press acts, in the order pressed,
// and the last request raised stands. Each row opens a screen in a state, gives one
// frame its presses (a controller's in the order listed, controllers in index order)
// and checks the screen shown after the frame and the state the presses left. The
// search screen's typing is the one place a press ends the frame's presses; player
// select starts a song only on the readiness counted at the end of a frame, with every
// box still ready.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/settings.h"
#include "menus/menu_manager.h"
#include "menus/screens/achievements_menu.h"
#include "menus/screens/credits_menu.h"
#include "menus/screens/donate_menu.h"
#include "menus/screens/options_menu.h"
#include "menus/screens/player_menu.h"
#include "menus/screens/search_menu.h"
#include "menus/screens/song_menu.h"
#include "song/song_list.h"
#include "song/song_record.h"
#include "tests/menus/menu_harness.h"

namespace menustest {
namespace {

using menus::Menu;
using menus::OptionsMenu;
using menus::SlotState;

// One frame's presses: (controller, button id), each controller's in order.
using Presses = std::vector<std::pair<int32_t, uint32_t>>;

class TwoPresses : public ::testing::Test {
 protected:
  // The fixture sets the settings record before h.Init() so the menus start from it, with menu
  // music at 0, language index 0 and a config path inside the test's folder. It then adds two
  // songs to disk and to the library and joins controllers 0 and 1. MUSICPATH is set last, and
  // every row restores it to h.music.
  TwoPresses() {
    Settings& s = h.settings.record;
    s.SetDefaults();
    s.mixer = MixerSettings();
    s.mixer.MENUMUSIC = 0;
    s.language.index = 0;
    s.configPath = h.dir.WPath("settings/config.ini");
    s.CheckTheme();
    first = h.AddSong("First", "First Light", "Amber", {0, 2});
    second = h.AddSong("Second", "Second Wind", "Birch", {0, 2});
    // Each library record pairs the song's name with the folder AddSong returned; `first` and
    // `second` are those folders, which the rows compare slot folders against.
    for (const auto& [name, folder] : {std::pair{"First Light", first}, std::pair{"Second Wind", second}}) {
      SongRecord* r = library.Append();
      r->name = name;
      r->folder = folder;
    }
    h.actions.library = &library;
    h.Init();
    // Each controller joins in a frame of its own, so both are known to the menus before any row
    // runs.
    for (int32_t c = 0; c < 2; ++c) {
      h.Join(c);
      h.Frame();
    }
    s.MUSICPATH = h.music;
  }
  ~TwoPresses() override {
    h.settings.record.SetDefaults();
    h.settings.record.mixer = MixerSettings();
  }

  // Unlike Frame(presses), this gives a single press a frame of its own, so it is handled alone.
  void Press(int32_t controller, uint32_t id) {
    h.Press(controller, id);
    h.Frame();
  }
  // The frame of the row: each controller's presses in one fetch.
  void Frame(const Presses& presses) {
    // One batch per controller in the device list, so a press for a controller index outside it
    // would fall outside `batches`. Within a batch, the presses keep the row's order; {{0, kBack},
    // {0, kUp}} gives controller 0 the events Back and then Up.
    std::vector<std::vector<InputEvent>> batches(h.devices.controllers.size());
    for (const auto& [c, id] : presses) {
      InputEvent e;
      e.id = id;
      e.pressed = true;
      batches[static_cast<size_t>(c)].push_back(e);
    }
    // Only controllers that were pressed get a batch, so the others fetch nothing; the single
    // h.Frame() below then handles every batch.
    for (size_t c = 0; c < batches.size(); ++c)
      if (!batches[c].empty()) h.devices.controllers[c].frames.push_back(batches[c]);
    h.Frame();
  }

  // These dereference the screen pointer without a check, so each assumes the harness holds that
  // screen.
  menus::PlayerMenu& Players() { return *h.Screen<menus::PlayerMenu>(Menu::kPlayerSelect); }
  menus::SearchMenu& Search() { return *h.Screen<menus::SearchMenu>(Menu::kSearch); }
  OptionsMenu& Options() { return *h.Screen<OptionsMenu>(Menu::kOptions); }

  // Player select on the first song, the listed controllers' boxes ready.
  void ReadyBoxes(std::vector<int32_t> controllers) {
    h.manager->SwitchTo(Menu::kSongSelect);
    h.Screen<menus::SongMenu>(Menu::kSongSelect)->OpenPath(first);
    h.Frame();
    ASSERT_EQ(h.manager->current, Menu::kPlayerSelect);
    // As the last player-select row shows, the first Confirm joins a box, the second picks the
    // instrument and the third the skill, which leaves the box ready after three steps. Each
    // listed controller presses in the same frame.
    for (int step = 0; step < 3; ++step) {
      for (int32_t c : controllers) h.Press(c, button::kGreen);
      h.Frame();
    }
    h.Frame();  // the readiness of the frame after the last step
    // allReady is expected only when at least one controller readied a box; with an empty list,
    // player select is open with no box.
    ASSERT_EQ(Players().allReady, !controllers.empty());
  }
  // The start requests (1/23) the frame sent to the server.
  int LoadGameRequests() const {
    int n = 0;
    // Adding the bool counts only messages whose type is 1 and whose code is 23; every other
    // message sent is ignored.
    for (const menus::NetOut& m : h.actions.sent) n += m.type == 1 && m.code == 23;
    return n;
  }
  void OpenSearch() {
    h.manager->SwitchTo(Menu::kSearch);
    h.Frame();
    // The rows rely on the search screen listing the library's two songs, with `first` under the
    // cursor and `second` one Down below it.
    ASSERT_EQ(Search().Results().size(), 2u);
  }
  void OpenOptions() {
    h.manager->SwitchTo(Menu::kOptions);
    h.Frame();
  }
  // The restart question, asked by leaving the options with another language.
  void AskRestart() {
    OpenOptions();
    // Changing the language from index 0 to 2 before Back leaves the options with a changed
    // language, which raises the restart question; the row loop puts index 0 back.
    h.settings.record.language.index = 2;
    Press(0, button::kRed);
    ASSERT_EQ(Options().mode, OptionsMenu::kRestartQuestion);
  }

  MenuHarness h{2};
  SongList library;
  std::u16string first, second;
};

// One case of the table: `open` runs after the loop has returned to the main menu, and `check`
// runs after the screen has been compared.
struct Row {
  const char* name;
  std::function<void()> open;  // the screen, in the state the row starts from
  Presses presses;             // in one frame
  Menu screen;                 // shown after the frame
  std::function<void()> check;  // the state the presses left
};

TEST_F(TwoPresses, EveryPressActsInOrderAndTheLastRequestStands) {
  // The table's press names as button ids: on the search screen, typing is started by
  // button::kBack, while the table's Back is button::kRed.
  constexpr uint32_t kConfirm = button::kGreen, kBack = button::kRed, kDown = button::kDown,
                     kUp = button::kYellowTom, kType = button::kBack;
  // Sounds are cleared after each row's `open`, so only sounds from the row's own frame fail this.
  auto silent = [this] { EXPECT_TRUE(h.presentation.sounds.empty()) << "no sound"; };
  const Row rows[] = {
      {"credits: Back, then an up-like symbol",
       [&] { h.manager->SwitchTo(Menu::kCredits); },
       {{0, kBack}, {0, kUp}},
       Menu::kExtras,
       [&] {
         // Back took the screen to extras, yet the Up-like symbol pressed after it in the same
         // frame still counted.
         EXPECT_EQ(h.Screen<menus::CreditsMenu>(Menu::kCredits)->matched, 1) << "the symbol after Back counted";
         silent();
       }},
      {"donate: Back, then Confirm",
       [&] {
         h.manager->SwitchTo(Menu::kExtras);
         h.manager->SwitchTo(Menu::kDonate);
       },
       {{0, kBack}, {0, kConfirm}},
       Menu::kExtras,
       [&] {
         EXPECT_EQ(h.actions.urls.size(), 1u) << "the page opened after Back";
         silent();
       }},
      {"search: Confirm on a result, then Back",
       [&] {
         OpenSearch();
         // Clearing the slot's folder lets the check tell whether song select chose anything.
         h.slots[0].folder.clear();
       },
       {{0, kConfirm}, {0, kBack}},
       Menu::kSongSelect,
       [&] { EXPECT_EQ(h.slots[0].folder, u"") << "song select opens as it was left, choosing nothing"; }},
      {"search: Down, then Confirm",
       [&] { OpenSearch(); },
       {{0, kDown}, {0, kConfirm}},
       Menu::kSongSelect,
       [&] { EXPECT_EQ(h.slots[0].folder, second) << "song select chose the result under the cursor after the move"; }},
      {"search: typing starts, then Back",
       [&] { OpenSearch(); },
       {{0, kType}, {0, kBack}},
       Menu::kSearch,
       [&] {
         EXPECT_TRUE(Search().editing);
         // Starting to type switches device input off; that is why the Back pressed later in the
         // frame is never handled and only the confirm sound is heard.
         EXPECT_FALSE(h.devices.inputEnabled);
         EXPECT_EQ(h.presentation.sounds, std::vector<menus::Sound>{menus::Sound::kConfirm}) << "Back was not heard";
       }},
      {"player select: a join, then a start on the ready box",
       [&] { ReadyBoxes({1}); },
       {{0, kConfirm}, {1, kConfirm}},
       Menu::kPlayerSelect,
       [&] {
         // The join from controller 0 takes box 1, which is at its instrument step. Box 0 stays
         // ready, but allReady is false at the frame's end, so no song starts.
         ASSERT_EQ(Players().slotCount, 2);
         EXPECT_EQ(Players().Slot(1).controllerIndex, 0);
         EXPECT_EQ(Players().Slot(1).state, SlotState::kInstrument);
         EXPECT_EQ(Players().Slot(0).state, SlotState::kReady);
         EXPECT_FALSE(Players().allReady);
       }},
      {"player select: a start, then a join",
       [&] { ReadyBoxes({0}); },
       {{0, kConfirm}, {1, kConfirm}},
       Menu::kPlayerSelect,
       [&] {
         ASSERT_EQ(Players().slotCount, 2);
         EXPECT_EQ(Players().Slot(1).state, SlotState::kInstrument);
       }},
      {"player select: Back three times, then Confirm, on the only box",
       [&] { ReadyBoxes({0}); },
       {{0, kBack}, {0, kBack}, {0, kBack}, {0, kConfirm}},
       Menu::kPlayerSelect,
       [&] {
         // Three Backs step the ready box back through skill and instrument and out; the Confirm
         // after them does not bring the box back in the same frame.
         EXPECT_EQ(Players().slotCount, 0) << "the box left";
         EXPECT_EQ(h.session.rosterCount, 0);
       }},
      {"player select: the press that readies the last box, then Confirm",
       [&] {
         // With no controller listed, ReadyBoxes only opens player select; the two single presses
         // then bring controller 0's box to its skill step.
         ReadyBoxes({});
         Press(0, kConfirm);  // joins
         Press(0, kConfirm);  // the instrument
         ASSERT_EQ(Players().Slot(0).state, SlotState::kSkill);
       },
       {{0, kConfirm}, {0, kConfirm}},
       Menu::kPlayerSelect,
       [&] {
         EXPECT_EQ(Players().Slot(0).state, SlotState::kReady);
         EXPECT_TRUE(Players().allReady) << "counted at the end of the frame; the next Confirm starts";
       }},
      {"player select: a start, then the other box steps back until it leaves",
       [&] { ReadyBoxes({0, 1}); },
       {{0, kConfirm}, {1, kBack}, {1, kBack}, {1, kBack}},
       Menu::kStartSong,
       [&] {
         // Controller 0's Confirm starts, but controller 1's box has left by the frame's end, so
         // the roster holds only seat 0's profile and the screen moves on to start the song.
         ASSERT_EQ(h.session.rosterCount, 1) << "the roster is read after the box left";
         EXPECT_EQ(h.session.roster[0].profile, &h.ctx.seats[0].profile);
       }},
      {"player select online: a start, then a join",
       [&] {
         ReadyBoxes({0});
         // Clearing `sent` after ReadyBoxes makes LoadGameRequests count only this row's frame.
         // The check switches `online` back off itself, because the loop does not.
         h.actions.online = true;
         h.actions.sent.clear();
       },
       {{0, kConfirm}, {1, kConfirm}},
       Menu::kPlayerSelect,
       [&] {
         EXPECT_EQ(LoadGameRequests(), 0) << "the join left a box unready: the server is not asked to start";
         h.actions.online = false;
       }},
      {"player select online: Down, then a start",
       [&] {
         ReadyBoxes({0});
         h.actions.online = true;
         h.actions.sent.clear();
       },
       {{0, kDown}, {0, kConfirm}},
       Menu::kPlayerSelect,
       [&] {
         EXPECT_EQ(LoadGameRequests(), 1) << "every box ready at the frame's end: the server is asked once";
         h.actions.online = false;
       }},
      {"achievements: Back, then another player's Down",
       [&] {
         h.manager->SwitchTo(Menu::kExtras);
         h.manager->SwitchTo(Menu::kAchievements);
         // The check expects Back to leave for extras while controller 1's Down in the same frame
         // moves the shown controller to 1 and the cursor to 1, with no sound.
         ASSERT_EQ(h.Screen<menus::AchievementsMenu>(Menu::kAchievements)->shownController, 0);
       },
       {{0, kBack}, {1, kDown}},
       Menu::kExtras,
       [&] {
         const auto& a = *h.Screen<menus::AchievementsMenu>(Menu::kAchievements);
         EXPECT_EQ(a.shownController, 1);
         EXPECT_EQ(a.cursor, 1);
         silent();
       }},
      {"options: the browser's exit row, then Down on the list",
       [&] {
         OpenOptions();
         // Confirm on the music-path row opens the browser, and Down moves onto its exit row. In
         // the row's frame, Confirm leaves the browser and Down then moves the list cursor one row
         // past the music path, with MUSICPATH unchanged.
         Options().settings.cursor = OptionsMenu::kMusicPath;
         Press(0, kConfirm);
         Press(0, kDown);  // onto "[Exit]"
         ASSERT_EQ(Options().mode, OptionsMenu::kBrowser);
       },
       {{0, kConfirm}, {0, kDown}},
       Menu::kOptions,
       [&] {
         EXPECT_EQ(Options().mode, OptionsMenu::kList);
         EXPECT_EQ(Options().settings.cursor, OptionsMenu::kMusicPath + 1);
         EXPECT_EQ(h.settings.record.MUSICPATH, h.music);
       }},
      {"options: Back on the list, then Confirm on the display row",
       [&] {
         OpenOptions();
         // Back on the list saves the settings once (the loop resets `saves` to 0), and Confirm on
         // the display row opens the apply box, which takes no press.
         Options().settings.cursor = OptionsMenu::kDisplay;
       },
       {{0, kBack}, {0, kConfirm}},
       Menu::kOptions,
       [&] {
         EXPECT_EQ(Options().mode, OptionsMenu::kApply) << "the apply box takes no press";
         EXPECT_EQ(h.settings.saves, 1);
       }},
      {"options: the restart question's Confirm, then Back",
       [&] { AskRestart(); },
       {{0, kConfirm}, {0, kBack}},
       Menu::kOptions,
       [&] {
         // Confirm answers the question with a quit and a restart; the Back after it does not
         // withdraw them.
         EXPECT_TRUE(h.manager->exitRequest.load()) << "the quit stands";
         EXPECT_TRUE(h.manager->restartRequested);
       }},
      {"options: the restart question's Back, then Confirm",
       [&] { AskRestart(); },
       {{0, kBack}, {0, kConfirm}},
       Menu::kOptions,
       [&] {
         // Back on the question goes on to the apply box with a theme reload and no quit; the
         // Confirm after it changes nothing.
         EXPECT_EQ(Options().mode, OptionsMenu::kApply);
         EXPECT_TRUE(Options().reloadThemes);
         EXPECT_FALSE(h.manager->exitRequest.load());
       }},
  };
  // For each row, the exit and restart flags are cleared and the main menu gets a frame before
  // `open` builds the row's state.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    h.manager->exitRequest.store(false);
    h.manager->restartRequested = false;
    h.manager->SwitchTo(Menu::kMain);
    h.Frame();
    row.open();
    // The recorders are cleared after `open`, so the sounds, pages and saves from its own presses
    // do not reach `check`.
    h.presentation.sounds.clear();
    h.actions.urls.clear();
    h.settings.saves = 0;
    Frame(row.presses);
    EXPECT_EQ(h.manager->current, row.screen);
    row.check();
    // What a row leaves behind is no other row's business.
    Players().ResetSlots();
    // These resets return every screen the rows touch to its list or empty state, and return the
    // settings to index 0 and h.music, before the next row's `open`.
    h.manager->Hand().restart = false;
    h.session.rosterCount = 0;
    Options().mode = OptionsMenu::kList;
    Options().settings.editing = 0;
    h.settings.record.language.index = 0;
    h.settings.record.MUSICPATH = h.music;
  }
}

}  // namespace
}  // namespace menustest
