// The miss sounds: a local player's missed note or stray press sounds one of the four
// miss sounds of its instrument's family, as the settings' MISSSFX asks, at most once a
// frame. Played through levels built on the main thread, on a fake clock, by a scripted
// player.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "devices/audio/sound_player.h"
#include "game/level/level_audio.h"
#include "platform/audio/audio.h"
#include "platform/clock.h"
#include "platform/random.h"
#include "tests/game/level_test_harness.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/midi_builder.h"

namespace {

using namespace leveltest;

// The reference chart's guitar player, who can also strum where no note is: at the
// first frame at or after `strumAt` (ms of song time), or in the frame that judges
// the first miss.
class StrayStrummer : public ChartBot {
 public:
  StrayStrummer() {
    getEvents = [this](InputEvent* events, int32_t& count) {
      ChartBot::GetEvents(events, count);
      const Player& p = Level().players[0];
      const bool due = (strumAt >= 0.0 && p.songTime >= strumAt) || (strumOnFirstMiss && p.score().misses > 0);
      if (due && count < static_cast<int32_t>(kMaxFetchEvents)) {
        InputEvent& e = events[count++];
        e = InputEvent();
        e.id = button::kStrumDown;
        e.pressed = true;
        e.value = kDigitalPressValue;
        strumAt = -1.0;
        strumOnFirstMiss = false;
        ++strums;
      }
      return count > 0;
    };
  }
  double strumAt = -1.0;
  bool strumOnFirstMiss = false;
  int32_t strums = 0;
};

class MissSoundTest : public ::testing::Test, public LevelTestBase {
 protected:
  void Build(LevelController* controller, int32_t kind, const std::string& chart) {
    profile.PLAYERNAME = "Alice";
    songs[0].FreeParts();
    songs[0].folder = WriteSongFolder(dir, "Song " + std::to_string(++builds), chart, 0.0);
    LevelSession& s = Session();
    s.rosterCount = 1;
    s.roster[0] = LevelSlot();
    s.roster[0].profile = &profile;
    s.roster[0].kind = kind;
    s.roster[0].difficulty = 3;
    s.roster[0].controller = controller;
    clock.clock.ms = 50000;
    sfx.played.clear();
    SetupLevel(true);
    PrepareSongStart();
  }
  // Frames of 10 ms until the song time reaches `ms`.
  void PlayUntil(double ms) {
    while (LevelSongTime() < ms) {
      clock.clock.AdvanceMs(10);
      UpdateGameplay();
    }
  }
  // The miss sounds played, each as the first of its family (70 drums, 75 bass, 80
  // guitar, 85 keys); a sound outside the families' ids is not counted.
  std::vector<int32_t> MissFamilies() const {
    std::vector<int32_t> out;
    for (int32_t id : sfx.played) {
      for (int32_t base : {70, 75, 80, 85})
        if (id >= base && id < base + 4) out.push_back(base);
    }
    return out;
  }
  Player& P() { return Level().players[0]; }

  Profile profile;
  platform::ScopedFakeClock clock;
  int32_t builds = 0;
};

// Which misses sound under each setting. The reference chart's twelve guitar notes come
// every 500 ms from 2 s; the strum at 2.25 s falls between the first two notes, the one
// at 7.25 s after the eleventh, the one at 1 s in the break before the first note.
TEST_F(MissSoundTest, EachSettingSoundsTheMissesItNames) {
  struct Case {
    const char* name;
    int32_t setting;
    std::set<int32_t> skip;  // chords left to be missed
    double strumAt;          // a stray strum, or -1
    int32_t misses, overhits, sounds;
  };
  const Case cases[] = {
      {"every miss: one missed note", 1, {3}, -1.0, 1, 0, 1},
      {"every miss: two missed notes", 1, {3, 7}, -1.0, 2, 0, 2},
      {"every miss: a stray strum with no streak", 1, {}, 2250.0, 0, 1, 1},
      {"every miss: a strum in the break before the notes", 1, {}, 1000.0, 0, 0, 0},
      {"a broken combo: a miss after three hits", 2, {3}, -1.0, 1, 0, 0},
      {"a broken combo: a miss after ten hits", 2, {10}, -1.0, 1, 0, 1},
      {"a broken combo: a miss after nine hits", 2, {9}, -1.0, 1, 0, 0},
      {"a broken combo: a stray strum after one hit", 2, {}, 2250.0, 0, 1, 0},
      {"a broken combo: a stray strum after eleven hits", 2, {}, 7250.0, 0, 1, 1},
      {"off: a miss after ten hits", 0, {10}, -1.0, 1, 0, 0},
      {"off: a stray strum", 0, {}, 2250.0, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_Settings.mixer.MISSSFX = c.setting;
    StrayStrummer player;
    player.skip = c.skip;
    player.strumAt = c.strumAt;
    Build(&player, 2, ReferenceChart());
    PlayUntil(8500.0);
    ASSERT_EQ(P().score().misses, c.misses);
    ASSERT_EQ(P().score().overhits, c.overhits);
    ASSERT_EQ(P().score().hits, 12 - c.misses);
    const std::vector<int32_t> families = MissFamilies();
    EXPECT_EQ(static_cast<int32_t>(families.size()), c.sounds);
    for (int32_t family : families) EXPECT_EQ(family, 80);  // the guitar's
    ResetLevelState();
  }
}

// A missed note and a stray strum judged in one frame sound once; the strum of a later
// frame sounds again. The sound is one of the four, chosen at random.
TEST_F(MissSoundTest, OneMissSoundAFrameChosenAmongTheFamilysFour) {
  g_Settings.mixer.MISSSFX = 1;
  StrayStrummer player;
  player.skip = {4};
  player.strumOnFirstMiss = true;
  Build(&player, 2, ReferenceChart());
  PlayUntil(5000.0);
  ASSERT_EQ(player.strums, 1);
  ASSERT_EQ(P().score().misses, 1);
  ASSERT_EQ(P().score().overhits, 1);
  EXPECT_EQ(MissFamilies(), std::vector<int32_t>{80});
  player.strumAt = 5250.0;
  PlayUntil(5500.0);
  ASSERT_EQ(P().score().overhits, 2);
  EXPECT_EQ(MissFamilies(), (std::vector<int32_t>{80, 80}));
  ResetLevelState();

  // Forty stray strums in as many frames, between two notes four seconds apart (no
  // break between them): every one of the four is heard.
  testsupport::MidiFileBuilder midi(480);
  midi.Track("tempo").Tempo(0, 500000).TimeSignature(0, 4, 2);
  midi.Track("PART GUITAR").Note(1920, 96, 60).Note(5760, 96, 60);  // at 2 s and 6 s
  platform::SRand(7);
  StrayStrummer strummer;
  Build(&strummer, 2, midi.Build());
  P().score().noFail = true;  // forty stray strums would empty the meter
  PlayUntil(2300.0);
  sfx.played.clear();
  for (int i = 0; i < 40; ++i) {
    strummer.strumAt = 0.0;
    clock.clock.AdvanceMs(10);
    UpdateGameplay();
    ASSERT_EQ(P().score().overhits, i + 1);
  }
  const std::vector<int32_t> families = MissFamilies();
  EXPECT_EQ(families, std::vector<int32_t>(40, 80));
  std::set<int32_t> heard;
  for (int32_t id : sfx.played)
    if (id >= 80 && id < 84) heard.insert(id);
  EXPECT_EQ(heard, (std::set<int32_t>{80, 81, 82, 83}));
}

// Every kind sounds its family's misses: the kinds without a part in the chart play
// a board without notes, where every press is a stray one (dance pads have no stray
// presses: a missed note of their part sounds).
TEST_F(MissSoundTest, EveryKindSoundsItsFamilysMisses) {
  g_Settings.mixer.MISSSFX = 1;
  struct Case {
    const char* name;
    int32_t kind;
    uint32_t press;  // 0: none, the chart's note is missed
    int32_t family;
  };
  const Case cases[] = {
      {"drums", 0, button::kRed, 70},
      {"pro drums", 5, button::kRed, 70},
      {"real drums", 13, button::kRed, 70},
      {"dance", 12, 0, 70},
      {"bass", 1, button::kStrumDown, 75},
      {"real bass", 6, button::kStringVelocity1, 75},
      {"guitar", 2, button::kStrumDown, 80},
      {"rhythm guitar", 10, button::kStrumDown, 80},
      {"co-op guitar", 11, button::kStrumDown, 80},
      {"real guitar", 7, button::kStringVelocity1, 80},
      {"keys", 3, button::kGreen, 85},
      {"pro keys", 8, 150, 85},
      {"real keys", 14, 160, 85},
  };
  testsupport::MidiFileBuilder midi(480);
  midi.Track("tempo").Tempo(0, 500000).TimeSignature(0, 4, 2);
  midi.Track("PART DANCE").Note(1920, 96, 60);  // expert, at 2 s
  const std::string chart = midi.Build();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChartBot player;
    player.skip = {0};  // the dancer misses the one note
    Build(&player, c.kind, chart);
    PlayUntil(1000.0);
    if (c.press != 0) player.pressOnce = c.press;
    PlayUntil(3000.0);
    ASSERT_EQ(P().score().misses + P().score().overhits, 1);
    EXPECT_EQ(MissFamilies(), std::vector<int32_t>{c.family});
    ResetLevelState();
  }
}

// The miss is heard: the level's sound service over the game's effect player renders
// one of the guitar's four miss sounds on the loopback device from the frame of the
// miss on, and nothing at all with the setting off. Each of the four holds a level of
// its own, so the output tells which one sounded.
TEST_F(MissSoundTest, TheMissIsHeardOnTheLoopbackDevice) {
  ASSERT_TRUE(platform::audio::testing::UseLoopback(44100));
  {
    SoundPlayer effects;
    ASSERT_TRUE(effects.engine);
    std::vector<float> levels;
    for (int32_t i = 0; i < 4; ++i) {
      const int16_t level = static_cast<int16_t>(2000 * (i + 1));
      testsupport::WavSpec wav;
      wav.rate = 44100;
      wav.data = testsupport::Pcm16Bytes(std::vector<int16_t>(22050, level));  // half a second
      const std::string name = "miss_" + std::to_string(i) + ".wav";
      dir.WriteBytes(name, testsupport::MakeWav(wav));
      ASSERT_TRUE(effects.LoadWave(static_cast<uint32_t>(80 + i), dir.WPath(name)));
      levels.push_back(level / 32768.0f);
    }
    SoundPlayer* const saved = g_SoundPlayer;
    g_SoundPlayer = &effects;
    SoundPlayerSound sound;
    Session().sound = &sound;
    for (const int32_t setting : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "MISSSFX " << setting);
      g_Settings.mixer.MISSSFX = setting;
      ChartBot player;
      player.skip = {3};  // the note at 3.5 s
      Build(&player, 2, ReferenceChart());
      float before = 0.0f, after = 0.0f;
      while (LevelSongTime() < 4000.0) {
        clock.clock.AdvanceMs(10);
        UpdateGameplay();
        std::vector<float> out;
        ASSERT_TRUE(platform::audio::testing::Render(441, &out));
        float& peak = P().score().misses > 0 ? after : before;
        for (float v : out) peak = std::max(peak, std::fabs(v));
      }
      ASSERT_EQ(P().score().misses, 1);
      EXPECT_EQ(before, 0.0f);
      if (setting == 0) {
        EXPECT_EQ(after, 0.0f);
      } else {
        const bool one = std::any_of(levels.begin(), levels.end(),
                                     [&](float level) { return std::fabs(after - level) < 1e-4f; });
        EXPECT_TRUE(one) << "peak " << after;
      }
      ResetLevelState();
    }
    Session().sound = &sfx;
    g_SoundPlayer = saved;
  }
  EXPECT_TRUE(platform::audio::testing::UseDefaultDevice());
}

}  // namespace
