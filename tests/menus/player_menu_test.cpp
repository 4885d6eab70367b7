// Player select to the song-load screen: boxes taken and left from several devices,
// the instrument and skill a profile prefers, all ready to the start (one frame
// later the exit), the network messages with values out of range, the drop-down box
// and the song-load state written from a second thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

#include "core/lang_ids.h"
#include "core/shell/shell_state.h"
#include "core/utils.h"
#include "game/level/level_net.h"
#include "game/level/level_session.h"
#include "menus/screens/player_menu.h"
#include "menus/screens/song_load_menu.h"
#include "platform/threads.h"
#include "tests/menus/menu_harness.h"
#include "tests/menus/shipped_columns.h"
#include "tests/support/profile_numbers.h"

namespace menustest {
namespace {

using menus::Menu;
using menus::SlotState;

class PlayerMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h.devices.controllers[0].kind = 3;  // keyboard
    h.devices.controllers[0].keyboard = true;
    h.devices.controllers[1].kind = 1;  // guitar
    h.devices.controllers[2].kind = 0;  // drums (a MIDI kit plays as drums)
    song = h.AddSong("Duo", "Duo", "Pair", {0, 2});
    h.Init();
    for (int c = 0; c < 3; ++c) {
      h.Join(c);
      h.Frame();
    }
    h.manager->SwitchTo(Menu::kSongSelect);
    h.Screen<menus::SongMenu>(menus::Menu::kSongSelect)->OpenPath(song);
    h.Frame();
    ASSERT_EQ(h.manager->current, Menu::kPlayerSelect);
  }
  void TearDown() override {
    if (!online_) return;
    Session().menus = nullptr;
    shell::GameState.store(savedState_);
  }
  menus::PlayerMenu& pm() { return *h.Screen<menus::PlayerMenu>(menus::Menu::kPlayerSelect); }
  // Online in the menus: the server's messages reach player select only through the
  // game's handler and the level session's entries the menus fill.
  void GoOnline() {
    h.actions.online = true;
    menus::FillPlayerSelectEntries(onlineEntries_, [this] { return &pm(); });
    Session().menus = &onlineEntries_;
    savedState_ = shell::GameState.load();
    shell::GameState.store(static_cast<int32_t>(shell::State::kMenus));
    online_ = true;
  }
  static GameMessage Message(GameCode code, int32_t a2, int32_t a3 = 0, int32_t a4 = 0, int32_t a5 = 0) {
    GameMessage m;
    m.Set(code);
    m.a2 = a2, m.a3 = a3, m.a4 = a4, m.a5 = a5;
    return m;
  }
  MenuHarness h{3};
  std::u16string song;

 private:
  LevelMenus onlineEntries_;
  bool online_ = false;
  int32_t savedState_ = 0;
};

// The set list's row is the song's title as it is, however long: the list's max_length
// cuts it where it is drawn.
TEST(PlayerSelectShipped, ALongTitleIsItsRowWhole) {
  MenuHarness h{1};
  std::string title = "Copper Lanterns";
  while (title.size() < 240) title += " Reflected On The Water Of The Old Harbour";
  const std::u16string song = h.AddSong("Long", title, "The Quiet Meridian", {2});
  h.Init();
  h.Join(0);
  h.Frame();
  h.manager->SwitchTo(Menu::kSongSelect);
  h.Screen<menus::SongMenu>(menus::Menu::kSongSelect)->OpenPath(song);
  h.Frame();
  ASSERT_EQ(h.manager->current, Menu::kPlayerSelect);
  RecordingTheme* t = h.Theme("menu_playerselect");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Row("list_playlist", 0), ToWide(title));
}

TEST_F(PlayerMenuTest, SeveralDevicesJoinChooseAndStartTheSong) {
  // Guitar and drums join; the keyboard joins too.
  h.Press(1, 1);
  h.Press(2, 1);
  h.Press(0, 1);
  h.Frame();
  ASSERT_EQ(pm().slotCount, 3);  // boxes in controller order within a frame
  EXPECT_EQ(pm().Slot(0).controllerIndex, 0);
  EXPECT_EQ(pm().Slot(0).instrumentCount, 2);  // the keyboard plays either part
  EXPECT_EQ(pm().Slot(0).ChosenInstrument(), 0);  // and starts on the drums
  EXPECT_EQ(pm().Slot(1).instrumentCount, 1);  // a guitar on drums+guitar: guitar only
  EXPECT_EQ(pm().Slot(1).ChosenInstrument(), 2);
  EXPECT_EQ(pm().Slot(2).ChosenInstrument(), 0);
  // Each box: instrument, skill (the profile's favourite 3), ready.
  for (int step = 0; step < 2; ++step) {
    for (int c = 0; c < 3; ++c) h.Press(c, 1);
    h.Frame();
  }
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(pm().Slot(i).state, SlotState::kReady);
    EXPECT_EQ(pm().Slot(i).ChosenSkill(), 3);
  }
  EXPECT_TRUE(pm().allReady);
  h.Press(2, 1);
  h.Frame();
  EXPECT_EQ(h.manager->current, Menu::kStartSong);
  EXPECT_FALSE(h.manager->exitRequest.load());  // the exit follows one frame later
  EXPECT_TRUE(h.actions.videoCommands.empty());
  h.Frame();
  EXPECT_TRUE(h.manager->exitRequest.load());
  EXPECT_EQ(h.manager->exitCode.load(), 1);
  // The menus' background videos hold still under the song.
  EXPECT_EQ(h.actions.videoCommands, std::vector<int32_t>{static_cast<int32_t>(menu::VideoCommand::kPause)});
  ASSERT_EQ(h.session.rosterCount, 3);
  EXPECT_EQ(h.session.roster[0].kind, 0);
  EXPECT_EQ(h.session.roster[1].kind, 2);
  EXPECT_EQ(h.session.roster[2].kind, 0);
  EXPECT_EQ(h.session.roster[1].difficulty, 3);
  EXPECT_EQ(h.session.roster[1].profile, &h.ctx.seats[1].profile);
}

// The screen is drawn, then the depth cleared, then its boxes: the ones in use and the
// next free one with its join prompt.
TEST_F(PlayerMenuTest, TheBoxesAreDrawnOverAFreshDepthBuffer) {
  h.Press(1, 1);
  h.Frame();
  ASSERT_EQ(pm().slotCount, 1);
  std::vector<std::string>& drawn = h.presentation.drawn;
  drawn.clear();
  h.manager->Render(1280, 720);
  const auto screen = std::find(drawn.begin(), drawn.end(), "menu_playerselect");
  ASSERT_NE(screen, drawn.end());
  ASSERT_NE(screen + 1, drawn.end());
  EXPECT_EQ(*(screen + 1), "<depth clear>");
  EXPECT_EQ(std::count(screen, drawn.end(), "menu_playerslot"), 2);
  EXPECT_EQ(*(screen + 2), "menu_playerslot");
}

// A slow frame gathers the presses of a while: the press that readies the last box
// and the next one come in one fetch. The start goes by the readiness counted at the
// end of a frame, so that second press only sends the box's choice again; the next
// frame's press starts the song.
TEST_F(PlayerMenuTest, TheStartGoesByTheReadinessCountedAtTheEndOfTheFrameBefore) {
  h.Press(0, 1);
  h.Press(1, 1);
  h.Frame();
  ASSERT_EQ(pm().slotCount, 2);
  h.Press(1, 1);
  h.Frame();
  h.Press(1, 1);
  h.Frame();
  ASSERT_EQ(pm().Slot(1).state, SlotState::kReady);
  InputEvent press;
  press.id = 1;
  press.pressed = true;
  // The keyboard's instrument, skill and start in one frame.
  h.devices.controllers[0].frames.push_back({press, press, press});
  h.Frame();
  EXPECT_EQ(pm().Slot(0).state, SlotState::kReady);
  EXPECT_TRUE(pm().allReady);
  EXPECT_EQ(h.manager->current, Menu::kPlayerSelect);
  h.Press(0, 1);
  h.Frame();
  EXPECT_EQ(h.manager->current, Menu::kStartSong);
  EXPECT_EQ(h.session.rosterCount, 2);
}

TEST_F(PlayerMenuTest, LeavingFreesTheBoxAndBackWithoutABoxLeaves) {
  h.Press(1, 1);
  h.Press(0, 1);
  h.Frame();
  ASSERT_EQ(pm().slotCount, 2);
  h.Press(1, 2);  // the guitar's box steps back to empty and leaves
  h.Frame();
  EXPECT_EQ(pm().slotCount, 1);
  EXPECT_EQ(pm().Slot(0).controllerIndex, 0);
  // Back from a controller without a box leaves even with others still in.
  h.session.gameType = 4;
  h.Press(2, 2);
  h.Frame();
  EXPECT_EQ(h.manager->current, Menu::kSongSelect);
  EXPECT_EQ(pm().slotCount, 0);
  EXPECT_EQ(h.session.gameType, 0);
}

TEST_F(PlayerMenuTest, FavouriteSkillFallsToTheHighestBelow) {
  h.ctx.seats[1].profile.FAVOURITEGUITARSKILL = 3;
  h.Press(1, 1);
  h.Frame();
  menus::PlayerSlot& s = pm().Slot(0);
  Song* current = h.session.CurrentSong();
  ASSERT_TRUE(current && current->scores);
  struct Case {
    std::array<uint8_t, 5> levels;
    int32_t chosen;
  };
  for (const Case& c : {Case{{1, 1, 0, 0, 1}, 1}, Case{{0, 0, 0, 1, 1}, 3}, Case{{0, 0, 0, 0, 1}, 4}}) {
    current->scores->availability[2].difficulty = c.levels;
    s.CollectSkills();
    EXPECT_EQ(s.ChosenSkill(), c.chosen);
  }
  // Expert+ is shown disabled on a five-fret part.
  auto* theme = static_cast<RecordingTheme*>(s.theme());
  ASSERT_NE(theme, nullptr);
  EXPECT_GE(theme->Count({"list_skill", "1", "disable_on"}), 1);
}

// The Expert+ row's look is set when the skill list is built for the chosen part; moving
// over the parts afterwards tells the skill list nothing.
TEST_F(PlayerMenuTest, MovingOverThePartsSendsNothingToTheSkillList) {
  h.Press(0, 1);  // the keyboard takes a box: drums or guitar, drums hovered
  h.Frame();
  h.Press(0, 1);  // drums chosen: the skills are collected
  h.Frame();
  h.Press(0, 2);  // back to the parts, the skills kept
  h.Frame();
  menus::PlayerSlot& s = pm().Slot(0);
  ASSERT_EQ(s.state, SlotState::kInstrument);
  ASSERT_EQ(s.skillCount, 5);
  auto* theme = static_cast<RecordingTheme*>(s.theme());
  ASSERT_NE(theme, nullptr);
  const size_t before = theme->events.size();
  for (uint32_t id : {button::kDown, button::kUp, button::kDown}) {
    h.Press(0, id);
    h.Frame();
  }
  EXPECT_EQ(s.instrumentRow, 1);
  EXPECT_EQ(s.ChosenInstrument(), 2);  // the guitar, whose Expert+ row is shown disabled
  std::vector<ThemeEvent> skillEvents;
  for (size_t i = before; i < theme->events.size(); ++i)
    if (theme->events[i].element == "list_skill") skillEvents.push_back(theme->events[i]);
  EXPECT_TRUE(skillEvents.empty()) << skillEvents.size() << " events";
  EXPECT_GE(theme->Count({"list_instrument", "1", "hover_on"}), 1);
}

// Profiles whose every number sits at an end of the integer: no favourite instrument
// or skill matches, so each box starts on its first instrument and on the lowest skill
// (every skill above the favourite) or the highest (every skill below it), and the
// song starts.
TEST_F(PlayerMenuTest, ProfilesAtTheEndsOfTheIntegerChooseAndStart) {
  for (const int32_t value : {INT32_MIN, INT32_MAX}) {
    SCOPED_TRACE(value);
    MenuHarness fresh{3};
    fresh.devices.controllers[0].kind = 3;
    fresh.devices.controllers[0].keyboard = true;
    fresh.devices.controllers[1].kind = 1;
    fresh.devices.controllers[2].kind = 0;
    const std::u16string duo = fresh.AddSong("Duo", "Duo", "Pair", {0, 2});
    fresh.Init();
    for (int c = 0; c < 3; ++c) {
      fresh.Join(c);
      fresh.Frame();
      testsupport::SetEveryProfileNumber(fresh.ctx.seats[static_cast<size_t>(c)].profile, value);
    }
    fresh.manager->SwitchTo(Menu::kSongSelect);
    fresh.Screen<menus::SongMenu>(Menu::kSongSelect)->OpenPath(duo);
    fresh.Frame();
    ASSERT_EQ(fresh.manager->current, Menu::kPlayerSelect);
    auto& players = *fresh.Screen<menus::PlayerMenu>(Menu::kPlayerSelect);
    for (int c = 0; c < 3; ++c) fresh.Press(c, 1);
    fresh.Frame();
    ASSERT_EQ(players.slotCount, 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(players.Slot(i).instrumentRow, 0);
    for (int c = 0; c < 3; ++c) fresh.Press(c, 1);
    fresh.Frame();
    for (int i = 0; i < 3; ++i) {
      const menus::PlayerSlot& s = players.Slot(i);
      ASSERT_GE(s.skillCount, 1);
      EXPECT_EQ(s.ChosenSkill(), value < 0 ? s.skills[0] : s.skills[static_cast<size_t>(s.skillCount - 1)]);
    }
    for (int c = 0; c < 3; ++c) fresh.Press(c, 1);
    fresh.Frame();
    ASSERT_TRUE(players.allReady);
    fresh.Press(2, 1);
    fresh.Frames(2);
    EXPECT_TRUE(fresh.manager->exitRequest.load());
    ASSERT_EQ(fresh.session.rosterCount, 3);
    EXPECT_EQ(fresh.session.roster[1].kind, 2);
  }
}

TEST_F(PlayerMenuTest, GameTypeStepsAndIsRefusedInPractice) {
  h.session.gameType = 6;
  h.Press(0, 19);
  h.Frame();
  EXPECT_EQ(h.session.gameType, 0);
  EXPECT_EQ(h.presentation.sounds.back(), menus::Sound::kGameType);
  h.session.practice = true;
  h.Press(0, 19);
  h.Frame();
  EXPECT_EQ(h.session.gameType, 0);
  EXPECT_EQ(h.presentation.sounds.back(), menus::Sound::kRefused);
}

TEST_F(PlayerMenuTest, NetworkMessagesOutOfRangeAreDropped) {
  GameMessage add;
  add.type = 2;
  add.code = 27;
  add.a2 = 7;
  pm().ApplyNetMessage(add);
  ASSERT_EQ(pm().slotCount, 1);
  EXPECT_TRUE(pm().Slot(0).remote);
  struct Case {
    int32_t code, a2, a3, a4, a5;
  };
  // Each would index past a table: a box position, a player id, a game type.
  for (const Case& c : {Case{17, 3, 15, 0, 0}, Case{17, 3, -1, 0, 0}, Case{27, 50, 0, 0, 0}, Case{27, -2, 0, 0, 0},
                        Case{33, 99, 0, 0, 0}, Case{36, 0, 7, 0, 0}, Case{36, 0, -1, 0, 0}}) {
    GameMessage m;
    m.type = 2;
    m.code = c.code;
    m.a2 = c.a2;
    m.a3 = c.a3;
    pm().ApplyNetMessage(m);
  }
  EXPECT_EQ(pm().slotCount, 1);
  EXPECT_EQ(h.session.gameType, 0);
  // Rows beyond the receiver's lists are clamped.
  GameMessage sel;
  sel.type = 2;
  sel.code = 19;
  sel.a2 = 7;
  sel.a3 = 2;
  sel.a4 = 40;
  sel.a5 = 40;
  pm().ApplyNetMessage(sel);
  EXPECT_EQ(pm().Slot(0).instrumentRow, pm().Slot(0).instrumentCount - 1);
  EXPECT_EQ(pm().Slot(0).skillRow, pm().Slot(0).skillCount - 1);
  // The remote player's data: a device kind outside 0..7 plays as a game pad.
  GameMessage info;
  info.type = 2;
  info.code = 33;
  info.a2 = 7;
  info.a4 = 0x0200'0009;  // kind 9, lefty
  info.str1 = "Remote Rita";
  pm().ApplyNetMessage(info);
  EXPECT_EQ(pm().Slot(0).remoteKind, 2);
  EXPECT_EQ(pm().Slot(0).remoteProfile.PLAYERNAME, "Remote Rita");
  EXPECT_TRUE(pm().Slot(0).remoteProfile.LEFTY);
}

// Online, the server's messages reach player select only through the level session's
// entries the menus fill. The joining machine's box must take the number the server
// gives it (2/17), or its choices go out under no number and its player never joins
// the others' game; a remote box takes its player's name and device (2/33).
TEST_F(PlayerMenuTest, OnlineTheServersMessagesReachTheBoxesThroughTheGamesHandler) {
  GoOnline();
  auto sent = [this](int32_t type, int32_t code) {
    std::vector<menus::NetOut> out;
    for (const menus::NetOut& m : h.actions.sent)
      if (m.type == type && m.code == code) out.push_back(m);
    return out;
  };

  h.ctx.seats[0].profile.PLAYERNAME = "Bea";
  h.Press(0, 1);  // the keyboard takes box 0 and asks for its number
  h.Frame();
  ASSERT_EQ(pm().slotCount, 1);
  ASSERT_EQ(sent(1, 20).size(), 1u);
  EXPECT_EQ(sent(1, 20)[0].a3(), 0);
  OnNetMessage(Message(GameCode::kYourPlayerJoined, 4, 0));
  EXPECT_EQ(pm().Slot(0).playerId, 4);
  ASSERT_EQ(sent(1, 17).size(), 1u) << "the box tells the others who plays it";
  EXPECT_EQ(sent(1, 17)[0].a2(), 4);
  EXPECT_EQ(sent(1, 17)[0].str1, "Bea");
  h.Press(0, 1);  // instrument chosen: the step goes out under the box's number
  h.Frame();
  ASSERT_FALSE(sent(2, 19).empty());
  EXPECT_EQ(sent(2, 19).back().a2(), 4);
  EXPECT_EQ(sent(2, 19).back().a3(), 2);

  // Another machine's player joins, says who it is and readies.
  OnNetMessage(Message(GameCode::kOtherPlayerJoined, 9));
  ASSERT_EQ(pm().slotCount, 2);
  OnNetMessage([&] {
    GameMessage m = Message(GameCode::kPlayerInfo, 9, 0x0000'0100, 0x0200'0001, 3);  // guitar, lefty
    m.str1 = "Ann";
    return m;
  }());
  const menus::PlayerSlot& remote = pm().Slot(1);
  EXPECT_EQ(remote.remoteProfile.PLAYERNAME, "Ann");
  EXPECT_EQ(remote.remoteKind, 1);
  EXPECT_TRUE(remote.remoteProfile.LEFTY);
  EXPECT_EQ(remote.remoteProfile.GUITARASSIST, 1);
  EXPECT_EQ(remote.remoteProfile.NECKSPEED, 3);
  OnNetMessage(Message(GameCode::kSlotState, 9, 3, 0, 0));
  h.Press(0, 1);
  h.Frame();
  EXPECT_TRUE(pm().allReady) << "both boxes ready";

  // A number for a box past the boxes in use changes nothing.
  OnNetMessage(Message(GameCode::kYourPlayerJoined, 7, 5));
  EXPECT_EQ(pm().Slot(0).playerId, 4);
  EXPECT_EQ(pm().Slot(1).playerId, 9);
}

// A remote drummer plays on the lane count its own machine reported (bit 0 of the
// flags in 2/33): the flag reaches the level in that player's profile, follows the
// latest message, and a box taken over by another player starts without it.
TEST_F(PlayerMenuTest, ARemoteDrummersFiveLaneFlagReachesTheLevelInThatPlayersProfile) {
  GoOnline();
  auto message = [](GameCode code, int32_t a2, int32_t a4 = 0) { return Message(code, a2, 0, a4); };
  constexpr int32_t kFiveLanes = 0x0100'0000, kDrumKit = 0;
  auto lanesSwitchOf = [this](int32_t box) {
    const Profile* p = h.session.roster[static_cast<size_t>(box)].profile;
    return p ? p->drumLaneSwitch : -1;
  };

  OnNetMessage(message(GameCode::kOtherPlayerJoined, 9));
  OnNetMessage(message(GameCode::kOtherPlayerJoined, 10));
  ASSERT_EQ(pm().slotCount, 2);
  // The server's load order: the roster is read as the menus take the start, and the
  // players come back to player select for the next round.
  auto start = [this, &message] {
    OnNetMessage(message(GameCode::kLoadingOthers, 0));
    h.Frame();
    ASSERT_EQ(h.manager->current, Menu::kStartSong);
    h.manager->SwitchTo(Menu::kPlayerSelect);
  };
  OnNetMessage(message(GameCode::kPlayerInfo, 9, kFiveLanes | kDrumKit));
  OnNetMessage(message(GameCode::kPlayerInfo, 10, kDrumKit));
  start();
  ASSERT_EQ(h.session.rosterCount, 2);
  EXPECT_EQ(lanesSwitchOf(0), 1) << "five lanes";
  EXPECT_EQ(lanesSwitchOf(1), 0) << "four lanes";

  // The player changed kits: the later message holds.
  OnNetMessage(message(GameCode::kPlayerInfo, 9, kDrumKit));
  start();
  EXPECT_EQ(lanesSwitchOf(0), 0);

  // Another player takes the box of one who had five lanes and says nothing yet.
  OnNetMessage(message(GameCode::kPlayerInfo, 10, kFiveLanes | kDrumKit));
  OnNetMessage(message(GameCode::kOtherPlayerLeft, 10));
  OnNetMessage(message(GameCode::kOtherPlayerJoined, 11));
  ASSERT_EQ(pm().slotCount, 2);
  start();
  EXPECT_EQ(pm().Slot(1).playerId, 11);
  EXPECT_EQ(lanesSwitchOf(1), 0);
}

TEST(PlayerBoxes, PlacementAcrossTheScreen) {
  // Four boxes on 16:9: 70-unit gaps, centres at 320, 960, 1600, 2240 from the left.
  const float expected[] = {-960, -320, 320, 960};
  for (int i = 0; i < 4; ++i) {
    const menus::BoxPlacement p = menus::PlaceBox(i, 4, 1920, 1080);
    EXPECT_NEAR(p.x, expected[i], 0.01f);
    EXPECT_FLOAT_EQ(p.scale, 1.0f);
  }
  EXPECT_NEAR(menus::PlaceBox(0, 15, 1920, 1080).scale, 2560.0f / 7500.0f, 1e-4f);
}

// Four kinds of device join in the same frame: the keyboard, a game pad, a drum kit
// and a MIDI keyboard instrument that speaks in notes only. Each gets its sound, its
// profile and its drop-down box, and each takes a box on player select with the part
// its kind starts on.
TEST(Joining, KeyboardPadDrumKitAndMidiInstrumentInOneFrame) {
  MenuHarness h(4);
  h.devices.controllers[0].kind = 3;
  h.devices.controllers[0].keyboard = true;
  h.devices.controllers[1].kind = 2;  // game pad
  h.devices.controllers[2].kind = 0;  // drum kit
  h.devices.controllers[3].kind = 4;  // MIDI keys: menu codes arrive as notes
  const std::u16string song = h.AddSong("Band", "Band", "Four", {0, 2, 3});
  h.Init();
  for (int c = 0; c < 4; ++c) h.Join(c);
  h.Frame();
  for (int c = 0; c < 4; ++c) {
    EXPECT_TRUE(h.ctx.seats[static_cast<size_t>(c)].inPlay) << c;
    EXPECT_EQ(h.ctx.seats[static_cast<size_t>(c)].profile.PLAYERNAME, "Guest") << c;
    menus::DropDownBox* box = h.manager->FindOverlay<menus::DropDownHolderMenu>()->BoxOf(c);
    ASSERT_NE(box, nullptr) << c;
    EXPECT_EQ(box->controller, c);
  }
  EXPECT_EQ(std::count(h.presentation.sounds.begin(), h.presentation.sounds.end(), menus::Sound::kJoined), 4);
  h.manager->SwitchTo(Menu::kSongSelect);
  h.Screen<menus::SongMenu>(menus::Menu::kSongSelect)->OpenPath(song);
  h.Frame();
  ASSERT_EQ(h.manager->current, Menu::kPlayerSelect);
  // Confirm on each: a button for three of them, C (note 160, an octave step of 0) for
  // the MIDI instrument.
  const uint32_t kMidiConfirm = 160;
  const std::array<uint32_t, 4> confirm{1, 1, 1, kMidiConfirm};
  for (int c = 0; c < 4; ++c) h.Press(c, confirm[static_cast<size_t>(c)]);
  h.Frame();
  menus::PlayerMenu& pm = *h.Screen<menus::PlayerMenu>(menus::Menu::kPlayerSelect);
  ASSERT_EQ(pm.slotCount, 4);
  const std::array<int32_t, 4> startsOn{0, 0, 0, 3};  // drums, drums, drums, keys
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(pm.Slot(i).controllerIndex, i);
    EXPECT_EQ(pm.Slot(i).ChosenInstrument(), startsOn[static_cast<size_t>(i)]) << "box " << i;
  }
  // Two more confirms each (instrument, skill) make every box ready; the MIDI
  // instrument's confirm then starts the song.
  for (int step = 0; step < 2; ++step) {
    for (int c = 0; c < 4; ++c) h.Press(c, confirm[static_cast<size_t>(c)]);
    h.Frame();
  }
  EXPECT_TRUE(pm.allReady);
  h.Press(3, kMidiConfirm);
  h.Frames(2);
  EXPECT_TRUE(h.manager->exitRequest.load());
  ASSERT_EQ(h.session.rosterCount, 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(h.session.roster[i].kind, startsOn[static_cast<size_t>(i)]);
}

TEST(DropDownBoxes, TheBoxTakesItsControllerAndChoosesAProfile) {
  MenuHarness h(2);
  h.AddProfile("Ada");
  h.Init();
  h.Join(0);
  h.Frame();
  h.Join(1);
  h.Frame();
  ASSERT_EQ(h.ctx.seats[0].profile.PLAYERNAME, "Guest");
  h.Press(0, 18);  // opens the box
  h.Frame();
  EXPECT_TRUE(h.ctx.seats[0].boxOpen);
  menus::DropDownBox* box = h.manager->FindOverlay<menus::DropDownHolderMenu>()->BoxOf(0);
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(box->profileNames.size(), 2u);  // Ada, Guest
  EXPECT_EQ(box->profileCursor, 3);        // the player's own profile
  // While open, the box has the controller alone: down moves the box, not the menu.
  h.Press(0, 15);
  h.Frame();
  h.Press(0, 14);
  h.Frame();
  EXPECT_EQ(box->profileCursor, 2);
  EXPECT_EQ(h.Screen<menus::MainMenu>(menus::Menu::kMain)->selectedRow, 0);
  // The other player still drives the menu.
  h.Press(1, 15);
  h.Frame();
  EXPECT_EQ(h.Screen<menus::MainMenu>(menus::Menu::kMain)->selectedRow, 1);
  // Choosing Ada closes the box and loads the profile for that player alone.
  h.Press(0, 1);
  h.Frame();
  EXPECT_FALSE(h.ctx.seats[0].boxOpen);
  EXPECT_EQ(h.ctx.seats[0].profile.PLAYERNAME, "Ada");
  EXPECT_EQ(h.ctx.seats[1].profile.PLAYERNAME, "Guest");
  // Make default from the options of a listed profile.
  h.Press(0, 18);
  h.Frame();
  h.Press(0, 19);  // options of the profile under the cursor
  h.Frame();
  EXPECT_EQ(box->state, menus::DropDownBox::State::kOptions);
  h.Press(0, 15);
  h.Frame();
  h.Press(0, 15);
  h.Frame();
  h.Press(0, 1);
  h.Frame();
  EXPECT_EQ(h.ctx.settings().Record().DEFAULTPROFILE, u"profiles/Ada.dat");
  // Left and right change the kind within 0..7 and the player's device follows.
  h.Press(0, 17);
  h.Frame();
  EXPECT_EQ(h.devices.controllers[0].kind, 4);
  for (int i = 0; i < 6; ++i) {
    h.Press(0, 17);
    h.Frame();
  }
  EXPECT_EQ(h.devices.controllers[0].kind, 7);
}

TEST(SongLoad, StateFromTheTaskThreadAndTheStartConfirm) {
  MenuHarness h(1);
  const std::u16string folder = h.AddSong("Long", "Long", "Talker");
  h.dir.WriteBytes("Music/Long/song.ini",
                   "[song]\nname = Long\ncharter = Fretter Fred\nloading_phrase = " + std::string(60, 'a') + " " +
                       std::string(300, 'b') + "\n");
  h.slots[0].folder = folder;
  h.slots[0].LoadInfo();
  h.Init();
  h.Join(0);
  h.Frame();
  menus::SongLoadMenu& load = *h.Screen<menus::SongLoadMenu>(menus::Menu::kStartSong);
  RecordingTheme* t = h.Theme("menu_songload");
  ASSERT_NE(t, nullptr);
  // The Task thread walks the steps while the main thread refreshes and reads input.
  std::atomic<bool> done{false};
  std::thread task([&] {
    load.SetLoadState(0);
    load.SetLoadState(1);
    done = true;
  });
  while (!done.load()) {
    load.Refresh();
    h.Press(0, 1);  // confirms before the song is ready are dropped
    load.Input();
  }
  task.join();
  load.Refresh();
  load.Input();
  EXPECT_FALSE(load.TakeStart());
  EXPECT_EQ(t->GetText("current_load_item"), u"T" + ToWide(std::to_string(LANG("LANG_GAME_LOAD_STAGE_LAST_CHECKS"))));
  std::thread ready([&] { load.SetLoadState(2); });
  ready.join();
  load.Refresh();
  load.Refresh();
  EXPECT_EQ(t->Count({"menu_trigger", "", "ready_on"}), 1);
  EXPECT_EQ(t->GetText("fretter"), u"Fretter Fred");
  // The screen writes its own texts and no other (the legend names the keys).
  std::set<std::string> written;
  for (const auto& [element, text] : t->texts) written.insert(element);
  EXPECT_EQ(written, (std::set<std::string>{"current_load_item", "play_state", "fretter", "phrase_line_1",
                                            "phrase_line_2", "phrase_line_3", "phrase_line_4", "phrase_line_5",
                                            "link_name_a", "link_name_b"}));
  EXPECT_EQ(t->GetText("phrase_line_1"), ToWide(std::string(60, 'a')));
  EXPECT_FALSE(t->GetText("phrase_line_5").empty());
  h.Press(0, 1);
  load.Input();
  EXPECT_TRUE(load.TakeStart());
  EXPECT_FALSE(load.TakeStart());
}

// Without the song-load mutex (none was made, as in these menus without the shell),
// the failure to open it is said once, however many frames and steps ask for it.
TEST(SongLoad, AMutexThatCannotBeOpenedIsSaidOnce) {
  MenuHarness h(1);
  h.Init();
  ASSERT_EQ(platform::OpenNamedMutex("Song Load Mutex"), nullptr);
  menus::SongLoadMenu& load = *h.Screen<menus::SongLoadMenu>(menus::Menu::kStartSong);
  for (int32_t step = 0; step < 3; ++step) {
    load.SetLoadState(step);
    for (int frame = 0; frame < 50; ++frame) load.Refresh();
  }
  EXPECT_EQ(load.Step(), 2);
  const auto log = h.dir.GameLogTexts();
  EXPECT_EQ(std::count(log.begin(), log.end(), "Error Opening SongLoad Mutex"), 1);
}

TEST(SongLoad, OnlyWebAddressesAreOpened) {
  EXPECT_TRUE(menus::IsSafeWebAddress("https://example.org/song"));
  EXPECT_TRUE(menus::IsSafeWebAddress("HTTP://example.org"));
  EXPECT_FALSE(menus::IsSafeWebAddress("file:///etc/passwd"));
  EXPECT_FALSE(menus::IsSafeWebAddress("/usr/bin/xterm"));
  EXPECT_FALSE(menus::IsSafeWebAddress("http://a\nb"));
  EXPECT_FALSE(menus::IsSafeWebAddress("http://" + std::string(3000, 'a')));
}

}  // namespace
}  // namespace menustest
