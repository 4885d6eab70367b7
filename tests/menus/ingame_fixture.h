// A level as the screens over the boards see it: real Player records with their
// profiles and scripted controllers, the level's in-game rules (InGameScreens) with
// the display and every screen registered over the boards attached, the menus'
// fakes, and one clock for both the level and the screens.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "game/level/level.h"
#include "menus/screens/achievements_menu.h"
#include "menus/screens/ingame_menus.h"
#include "platform/clock.h"
#include "song/profile.h"
#include "tests/menus/menu_harness.h"

namespace menustest {

// A player's controller whose presses the test queues; what the level does not read
// in a frame is dropped at its end, as the player's own update does in the game.
class QueuedController : public LevelController {
 public:
  QueuedController() {
    getEvents = [this](InputEvent* events, int32_t& count) {
      count = 0;
      for (const InputEvent& e : queued) events[count++] = e;
      queued.clear();
      return true;
    };
    clearEvents = [this] { queued.clear(); };
  }
  void Press(uint32_t id) {
    InputEvent e;
    e.id = id;
    e.pressed = true;
    e.value = 128;
    queued.push_back(e);
  }
  std::vector<InputEvent> queued;
};

class CountedSounds : public GameSound {
 public:
  CountedSounds() {
    play = [this](int32_t id, float, float) {
      played.push_back(id);
      return 1;
    };
  }
  int Count(int32_t id) const { return static_cast<int>(std::count(played.begin(), played.end(), id)); }
  std::vector<int32_t> played;
};

class InGameFixture : public ::testing::Test {
 protected:
  using Doc = menus::InGameMenus::Doc;

  void SetUp() override {
    clock.clock.ms = 50000;
    Session().Reset();
    h.actions.level = &Session();
    Session().settings = &h.ctx.settings().Record();
    h.presentation.now = [this] { return clock.clock.ms; };
    Session().songs = h.slots.data();
    auto info = std::make_unique<SongInfo>();
    info->name = "Night Drive";
    info->artist = "The Examples";
    info->song_length = 187400;
    h.slots[0].info = std::move(info);
    // A song without audio is as long as its "song.ini" says within its chart's bound,
    // which a set-up takes from the chart: this song's chart reaches past that length.
    Level().claimLengthBoundMs = 187400.0 + 30000.0;
    Session().sound = &sounds;
    Session().screens = &screens;
    // The controllers in use are the test's pads, whoever plays on them.
    Session().controllerEvents = [this](std::vector<InputEvent>& out) {
      for (QueuedController& pad : pads) {
        out.insert(out.end(), pad.queued.begin(), pad.queued.end());
        pad.queued.clear();
      }
    };
    onlineLink.isConnected = [] { return true; };
    display = std::make_unique<menus::InGameMenus>(h.ctx, &h.registry);
    display->LoadTheme(u"dynamic/");
    // The menus' achievements screen, handed to the display as the menus hand theirs.
    achievements.LoadTheme(u"dynamic/");
    display->AddPausePage(&achievements);
    display->Attach(screens);
  }
  void TearDown() override {
    display->Detach(screens);
    Level().players.reset();
    Level().playerCount = 0;
    Level().info.fill(LevelPlayerInfo());
    Level().lyrics.reset();
    Level().rating.reset();
    Level().claimLengthBoundMs = 0.0;
    Level().allRemote = false;
    Session().Reset();
  }

  // The level's players, each with a profile of that name and its own controller.
  void StartLevel(int32_t count, std::initializer_list<const char*> names = {}) {
    Session().ingame = InGameState();
    Level().players = std::make_unique<Player[]>(static_cast<size_t>(count));
    Level().playerCount = count;
    auto name = names.begin();
    for (int32_t i = 0; i < count; ++i) {
      LevelPlayerInfo& info = Level().info[static_cast<size_t>(i)];
      info.controller = &pads[static_cast<size_t>(i)];
      profileStore[static_cast<size_t>(i)] = Profile();
      if (name != names.end()) profileStore[static_cast<size_t>(i)].PLAYERNAME = *name++;
      info.profile = &profileStore[static_cast<size_t>(i)];
    }
    screens.Start(count);
    screens.Restart();
    Frame();
  }
  // One frame of the level: the screens' update, then the players read what is left.
  void Frame(double songMs = 1000.0) {
    screens.Update(songMs, songMs, 1.0);
    for (QueuedController& pad : pads) pad.queued.clear();
  }
  void Advance(uint32_t ms) { clock.clock.AdvanceMs(ms); }
  RecordingTheme* T(Doc doc) const { return static_cast<RecordingTheme*>(display->Theme(doc)); }
  InGameAction TakeAction() {
    InGameState& ui = Session().ingame;
    if (!ui.actionPending) return InGameAction::kNone;
    ui.actionPending = false;
    return ui.action;
  }
  std::u16string Lang(int id) const { return h.ctx.settings().Text(id); }

  platform::ScopedFakeClock clock;
  MenuHarness h{2};
  CountedSounds sounds;
  InGameScreens screens;
  GameNetLink onlineLink;
  std::array<QueuedController, 15> pads;
  std::array<Profile, 15> profileStore;
  std::unique_ptr<menus::InGameMenus> display;
  menus::StandaloneHost menusHost{h.ctx};
  menus::AchievementsMenu achievements{menusHost};
};

}  // namespace menustest
