// The reactive background's song events: beats per step with catch-up, energy on and
// off across players, notes per lane and the combo break (once per combo a player's
// judging breaks), with and without a theme.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/utils.h"
#include "game/player.h"
#include "recording_theme.h"
#include "tests/game/game_fixtures.h"
#include "theme/menu_theme.h"
#include "theme/reactive_background.h"
#include "theme/theme_fx.h"

namespace theme {
namespace {

// One fx for each event the background can send (id, row, trigger): a frame's events
// are the fxs it set running.
std::string Document() {
  auto fx = [](const std::string& id, const std::string& row, const std::string& trigger) {
    return "<fx><id>" + id + "</id>" + (row.empty() ? "" : "<sub_id>" + row + "</sub_id>") + "<trigger>" +
           trigger + "</trigger><target>alpha</target><fx_type>set</fx_type><end>50</end></fx>";
  };
  std::string doc = "<image><id>ring</id><path>ring.png</path>";
  for (const char* step : {"1", "2", "4", "8"}) doc += fx("beat_event", "", step);
  for (const char* state : {"vl_on", "vl_off", "combo_break"}) doc += fx("state_event", "", state);
  for (const char* lane : {"", "0", "1", "2", "3", "5", "9", "91"}) doc += fx("note_event", lane, "hit");
  return doc + "</image>\n";
}

class ReactiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h_.WritePicture("bg/ring.png", 16, 16);
    h_.WriteDocument("bg/abstract_main.ini", Document());
    ASSERT_TRUE(reactive_.Load(u"abstract_main", u"bg/"));
    players_ = std::make_unique<Player[]>(2);
  }
  // The events that reach the theme in one send, in document order, as
  // "id|row|trigger"; every fx is stopped first, so only this send's show.
  std::vector<std::string> Send(const Player* players, int32_t count) {
    MenuTheme* theme = reactive_.Theme();
    if (theme) theme->StopAnimations();
    reactive_.SendSongEvents(players, count);
    std::vector<std::string> events;
    if (!theme) return events;
    for (const auto& image : theme->Images()) {
      for (const ThemeFx& fx : image->fxs) {
        if (fx.Active()) events.push_back(ToNarrow(fx.id) + "|" + ToNarrow(fx.subId) + "|" + ToNarrow(fx.trigger));
      }
    }
    return events;
  }
  std::vector<std::string> Frame() {
    std::vector<std::string> events = Send(players_.get(), 2);
    for (int p = 0; p < 2; ++p) {
      for (bool& hit : players_[p].laneHit) hit = false;
    }
    return events;
  }

  themetest::RecordingTheme h_;
  ReactiveBackground reactive_{&h_.context};
  std::unique_ptr<Player[]> players_;
};

using Events = std::vector<std::string>;

TEST_F(ReactiveTest, EachBeatStepFiresOnceAFrameAndCatchesUp) {
  players_[0].track.currentBeat = 0.5;
  EXPECT_EQ(Frame(), Events{});
  players_[0].track.currentBeat = 8.0;
  EXPECT_EQ(Frame(), (Events{"beat_event||1", "beat_event||2", "beat_event||4", "beat_event||8"}));
  EXPECT_FLOAT_EQ(reactive_.NextBeat(1), 2.0f);
  EXPECT_FLOAT_EQ(reactive_.NextBeat(2), 4.0f);
  EXPECT_FLOAT_EQ(reactive_.NextBeat(4), 8.0f);
  EXPECT_FLOAT_EQ(reactive_.NextBeat(8), 16.0f);
  // Step 1 and 2 still lag behind beat 8: one event each per frame until caught up.
  EXPECT_EQ(Frame(), (Events{"beat_event||1", "beat_event||2", "beat_event||4"}));
  EXPECT_EQ(Frame(), (Events{"beat_event||1", "beat_event||2"}));
  for (int i = 0; i < 5; ++i) Frame();  // up to 9: beat 8 itself fires too
  EXPECT_FLOAT_EQ(reactive_.NextBeat(1), 9.0f);
  EXPECT_EQ(Frame(), Events{});
  // The second player's beat is never read.
  players_[1].track.currentBeat = 100.0;
  EXPECT_EQ(Frame(), Events{});
}

TEST_F(ReactiveTest, EnergyOnOnceWhileAnyPlayerHasItAndOffWhenNone) {
  players_[0].score().energyActive = true;
  EXPECT_EQ(Frame(), Events{"state_event||vl_on"});
  players_[1].score().energyActive = true;
  EXPECT_EQ(Frame(), Events{});
  players_[0].score().energyActive = false;
  EXPECT_EQ(Frame(), Events{});
  EXPECT_TRUE(reactive_.EnergyShown());
  players_[1].score().energyActive = false;
  EXPECT_EQ(Frame(), Events{"state_event||vl_off"});
  EXPECT_EQ(Frame(), Events{});
}

TEST_F(ReactiveTest, NotesSendTheirLaneOncePerFrameAndKeysFoldToSeven) {
  struct Case {
    int32_t kind;
    int lane;
    const char* value;
  };
  const Case cases[] = {{8, 9, "3"}, {14, 9, "3"}, {2, 9, "9"}, {0, 0, "0"}, {3, 91, "91"}, {8, 91, "1"}};
  for (const Case& c : cases) {
    players_[0].kind = c.kind;
    players_[1].kind = 2;
    players_[0].laneHit[c.lane] = true;
    players_[1].laneHit[c.lane] = true;  // the first player decides; one event pair
    EXPECT_EQ(Frame(), (Events{"note_event||hit", std::string("note_event|") + c.value + "|hit"}))
        << c.kind << " " << c.lane;
  }
  players_[0].kind = 2;
  players_[1].laneHit[2] = true;
  players_[0].laneHit[5] = true;
  EXPECT_EQ(Frame(), (Events{"note_event||hit", "note_event|2|hit", "note_event|5|hit"}));
}

// A guitarist plays 25 notes and lets the 11th, the 22nd and the last go: the first two
// misses end streaks of ten, the last one a streak of two. Fed every frame of the
// play, the background flashes once at each of the two breaks and is quiet between
// them, though the score's broken flag stays up from the first break on.
TEST_F(ReactiveTest, EachBrokenComboFlashesOnceAndOtherFramesSendNone) {
  testsupport::MidiFileBuilder midi(480);
  gametest::TempoTrack(midi);
  testsupport::MidiTrackBuilder& part = midi.Track("PART GUITAR");
  std::vector<std::pair<double, int32_t>> played;
  for (int k = 0; k < 25; ++k) {
    part.Note(1920 + 480 * k, 96 + k % 3, 60);
    if (k != 10 && k != 21 && k != 24) played.push_back({2000.0 + 500.0 * k, 1 + k % 3});
  }
  gametest::Harness h(midi.Build());
  Player& p = h.Setup(gametest::PlayerSpec());
  std::map<double, std::vector<gametest::Step>> script;
  for (const gametest::Step& s : gametest::StrumNotes(played)) script[s.time].push_back(s);
  std::vector<double> breaks;
  for (double t = 0.0; t <= 15000.0; t += 10.0) {
    for (const gametest::Step& s : script[t]) h.input.Push(s.code, s.pressed, s.value);
    h.Frame(t);
    for (const std::string& e : Send(&p, 1)) {
      if (e == "state_event||combo_break") breaks.push_back(t);
    }
  }
  ASSERT_EQ(p.score().misses, 3);
  EXPECT_TRUE(p.score().comboBroken);
  ASSERT_EQ(breaks.size(), 2u) << "one flash per broken combo";
  // Each flash comes as its note's hit window closes.
  EXPECT_NEAR(breaks[0], 2000.0 + 500.0 * 10, 150.0);
  EXPECT_NEAR(breaks[1], 2000.0 + 500.0 * 21, 150.0);
}

// Players breaking combos in the same frame flash once; a song started again (the
// counts go back to 0) is no break.
TEST_F(ReactiveTest, OneFlashForBreaksOfOneFrameAndNoneForARestart) {
  auto breakCombo = [](PlayerScore& s) {
    for (int i = 0; i < 12; ++i) s.AddHits(1);
    s.AddMisses(1);
  };
  breakCombo(players_[0].score());
  breakCombo(players_[1].score());
  EXPECT_EQ(Frame(), Events{"state_event||combo_break"});
  EXPECT_EQ(Frame(), Events{});
  players_[0].score().Reset(false);
  players_[1].score().Reset(false);
  EXPECT_EQ(Frame(), Events{});
  breakCombo(players_[1].score());
  EXPECT_EQ(Frame(), Events{"state_event||combo_break"});
}

TEST_F(ReactiveTest, WithoutAThemeNothingIsSentButTheCountsMoveOn) {
  EXPECT_FALSE(reactive_.Load(u"missing_theme", u"nowhere/"));
  EXPECT_EQ(reactive_.Theme(), nullptr);
  // The name and folder of the last good load stay, so a reload brings it back.
  EXPECT_EQ(reactive_.Name(), u"abstract_main");
  EXPECT_EQ(reactive_.Folder(), u"bg/");
  players_[0].track.currentBeat = 4.0;
  players_[0].score().energyActive = true;
  players_[0].laneHit[3] = true;
  EXPECT_EQ(Frame(), Events{});
  EXPECT_FLOAT_EQ(reactive_.NextBeat(1), 2.0f);
  EXPECT_FLOAT_EQ(reactive_.NextBeat(4), 8.0f);
  EXPECT_TRUE(reactive_.EnergyShown());
  EXPECT_TRUE(reactive_.Reload());
  EXPECT_NE(reactive_.Theme(), nullptr);
}

TEST_F(ReactiveTest, TheThemeIsDrawnAndItsFxAnswerTheBeat) {
  ASSERT_NE(reactive_.Theme(), nullptr);
  const auto before = h_.Render(*reactive_.Theme());
  ASSERT_FALSE(before.empty());
  players_[0].track.currentBeat = 1.0;
  EXPECT_EQ(Frame(), Events{"beat_event||1"});
  EXPECT_FALSE(h_.Render(*reactive_.Theme()).empty());
}

}  // namespace
}  // namespace theme
