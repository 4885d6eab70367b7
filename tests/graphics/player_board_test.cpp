// A player's board visuals: the effects table it fills and the animations gameplay's
// triggers start on the millisecond clock (they move while the song clock stands),
// and the level's visuals seam that makes and destroys one board per player.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/shell/services.h"
#include "game/lane_map.h"
#include "game/level/level_session.h"
#include "game/player.h"
#include "graphics/player_board.h"
#include "graphics/shell_services.h"
#include "platform/clock.h"
#include "platform/gfx/recording_device.h"
#include "gfx_fixtures.h"
#include "test_support.h"
#include "tests/game/game_fixtures.h"

namespace {

using graphics::NeckPartId;
using graphics::PlayerBoard;

float PartAlpha(const PlayerBoard& b, NeckPartId id) { return b.parts[size_t(id)].alpha; }

TEST(PlayerBoard, FillsThePlayersEffectsAndSetsUpItsParts) {
  Player p;
  p.kind = 14;
  PlayerBoard board(p, nullptr, nullptr);
  EXPECT_EQ(p.track.fx, &board.effects());
  EXPECT_EQ(board.parts[size_t(NeckPartId::kSides)].model, graphics::board_slots::kSidesKeysModel);
  EXPECT_EQ(board.parts[size_t(NeckPartId::kFretBottom)].model, graphics::board_slots::kFretBottomKeysRealModel);
  EXPECT_EQ(PartAlpha(board, NeckPartId::kEnergyNeck), 0.0f);
  EXPECT_EQ(PartAlpha(board, NeckPartId::kWarningNeck), 0.0f);
  // Without an asset store a neck cannot load; the board draws none.
  EXPECT_FALSE(p.track.fx->LoadNeck(u"necks/any.png"));
  EXPECT_EQ(board.neckTexture, nullptr);
}

TEST(PlayerBoard, TriggersStartAnimationsOnTheMillisecondClock) {
  platform::ScopedFakeClock clock;
  clock.clock.ms = 10000;
  Player p;
  p.kind = 2;
  PlayerBoard board(p, nullptr, nullptr);
  BoardEffects& fx = *p.track.fx;

  fx.EnergyGlow(true);
  EXPECT_TRUE(board.energyLook);
  clock.clock.AdvanceMs(250);
  board.Update();
  EXPECT_NEAR(PartAlpha(board, NeckPartId::kEnergyNeck), 0.5f, 1e-3f);
  clock.clock.AdvanceMs(1000);
  board.Update();
  EXPECT_EQ(PartAlpha(board, NeckPartId::kEnergyNeck), 1.0f);
  fx.EnergyGlow(false);
  clock.clock.AdvanceMs(500);
  board.Update();
  EXPECT_EQ(PartAlpha(board, NeckPartId::kEnergyNeck), 0.0f);
  EXPECT_FALSE(board.energyLook);

  // The warning neck swells and fades until the warning ends, then is gone at once.
  fx.Warning(true);
  clock.clock.AdvanceMs(250);
  board.Update();
  EXPECT_NEAR(PartAlpha(board, NeckPartId::kWarningNeck), 0.5f, 1e-3f);
  clock.clock.AdvanceMs(500);
  board.Update();
  clock.clock.AdvanceMs(250);
  board.Update();
  EXPECT_NEAR(PartAlpha(board, NeckPartId::kWarningNeck), 0.5f, 1e-3f);  // on its way back down
  fx.Warning(false);
  EXPECT_EQ(PartAlpha(board, NeckPartId::kWarningNeck), 0.0f);
  clock.clock.AdvanceMs(300);
  board.Update();
  EXPECT_EQ(PartAlpha(board, NeckPartId::kWarningNeck), 0.0f);

  // Holds, hits and sustains land on their own fret; slots outside the 92 are ignored.
  fx.FretHeld(3, true, 4);
  fx.NoteHitEffect(3, false, 1);
  fx.SustainStart(3, 7);
  fx.FretHeld(92, true, 0);
  fx.NoteHitEffect(-1, false, 0);
  fx.SustainStart(92, 9);
  const graphics::Fret& held = board.frets.FretAt(3);
  EXPECT_TRUE(held.button.lit);
  EXPECT_EQ(held.fretNumber, 4);
  EXPECT_EQ(held.glow.alpha, 1.0f);
  EXPECT_EQ(held.hitPane, 1);
  EXPECT_TRUE(held.sustaining);
  EXPECT_EQ(held.sustainNote, 7);
  for (const int32_t edge : {0, 91}) {
    const graphics::Fret& f = board.frets.FretAt(edge);
    EXPECT_FALSE(f.button.lit) << edge;
    EXPECT_EQ(f.glow.alpha, 0.0f) << edge;
    EXPECT_FALSE(f.sustaining) << edge;
  }
  fx.SustainEnd(3);
  EXPECT_FALSE(held.sustaining);
}

TEST(PlayerBoard, TriggersReachTheFretsAndLaneLines) {
  platform::ScopedFakeClock clock;
  clock.clock.ms = 20000;
  Player p;
  p.kind = 2;
  p.laneCount = 5;
  p.track.laneCount = 5;
  PlayerBoard board(p, nullptr, nullptr);
  board.Update();  // lays the row out for five lanes
  EXPECT_EQ(board.frets.laneCount, 5);
  BoardEffects& fx = *p.track.fx;
  fx.NoteHitEffect(3, false, 0);
  fx.FretHeld(2, true, 0);
  fx.EnergyGlow(true);
  fx.Warning(true);
  fx.MissFlash();
  clock.clock.AdvanceMs(100);
  board.Update();
  EXPECT_GT(board.frets.FretAt(3).glow.alpha, 0.0f);
  EXPECT_TRUE(board.frets.FretAt(2).button.lit);
  EXPECT_GT(board.laneLines.energyGlow, 0.0f);
  EXPECT_TRUE(board.laneLines.warningOn);
  EXPECT_GT(board.laneLines.missFlash, 0.0f);
  // The key window of a keys board moving down rolls the neck left.
  fx.KeyRangeMove(0, 20);
  fx.KeyRangeMove(0, 10);
  EXPECT_TRUE(board.rollLeft[0]);
  fx.KeyRangeMove(0, 30);
  EXPECT_FALSE(board.rollLeft[0]);
}

// A key press dips the fret of a key that holds, never the drawn key itself, and
// lane 0 of a keys board (no key) does not dip at all.
TEST(PlayerBoard, KeyPressDipsTheHoldingFretNotTheKey) {
  platform::ScopedFakeClock clock;
  clock.clock.ms = 30000;
  Player p;
  p.kind = 14;
  p.laneCount = 25;
  p.track.laneCount = 25;
  PlayerBoard board(p, nullptr, nullptr);
  board.Update();
  const graphics::Fret& key = board.frets.FretAt(3);
  const graphics::Fret& open = board.frets.FretAt(0);
  ASSERT_TRUE(key.button.holdMode);
  ASSERT_FALSE(open.button.holdMode);
  const float keyY = key.own.position.y, keyButtonY = key.button.button.position.y;
  const float openY = open.own.position.y, openButtonY = open.button.button.position.y;

  p.track.fx->FretPress(3);
  p.track.fx->FretPress(0);
  clock.clock.AdvanceMs(40);
  board.Update();
  EXPECT_GT(key.own.position.y, keyY + 1.0f);  // up: a key is no drum pad
  EXPECT_EQ(key.button.button.position.y, keyButtonY);
  EXPECT_EQ(open.own.position.y, openY);
  EXPECT_EQ(open.button.button.position.y, openButtonY);
  // The dip comes back.
  for (int i = 0; i < 10; ++i) {
    clock.clock.AdvanceMs(50);
    board.Update();
  }
  EXPECT_NEAR(key.own.position.y, keyY, 1e-3f);
}

TEST(PlayerBoard, KickShakesTheCameraAndItSettles) {
  platform::ScopedFakeClock clock;
  clock.clock.ms = 5000;
  Player p;
  p.kind = 0;
  p.laneCount = 5;
  PlayerBoard board(p, nullptr, nullptr);
  const int32_t kick = LaneMap::FretIndex(0, 0, 5);
  ASSERT_GE(kick, 0);
  p.track.fx->NoteHitEffect(kick, false, 0);
  clock.clock.AdvanceMs(40);
  board.Update();
  EXPECT_LT(board.cameraShake.y, 0.0f);
  EXPECT_GE(board.cameraShake.y, -PlayerBoard::kShakeDepth);
  for (int step = 0; step < 3; ++step) {
    clock.clock.AdvanceMs(200);
    board.Update();
  }
  EXPECT_EQ(board.cameraShake.y, 0.0f);
  // A pad does not shake.
  p.track.fx->NoteHitEffect(LaneMap::FretIndex(2, 0, 5), false, 0);
  clock.clock.AdvanceMs(40);
  board.Update();
  EXPECT_EQ(board.cameraShake.y, 0.0f);
}

// On a two-hand keys board each hit glows on its own hand's sub-board, wherever its
// fret slot sits in the two key windows: at the song's start both windows stand at
// the lowest key, so the lowest lanes lie in both and the higher ones in neither.
TEST(PlayerBoard, HitsGlowOnTheSubBoardOfTheirNote) {
  struct Case {
    const char* name;
    int key, channel;  // channel 1 is the right hand (sub-board 0), 2 the left
    int wantPane;
  };
  const Case cases[] = {
      {"right hand in both windows", 21, 1, 0},
      {"left hand in both windows", 22, 2, 1},
      {"left hand above both windows", 80, 2, 1},
      {"right hand above both windows", 81, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::MidiFileBuilder midi(480);
    gametest::TempoTrack(midi);
    midi.Track("PART REAL_KEYS_VL_X").Note(1920, c.key, 60, 100, c.channel);  // at 2000 ms
    gametest::Harness h(midi.Build());
    gametest::PlayerSpec keys;
    keys.kind = 14;
    keys.laneCount = 88;
    keys.trackName = "PART REAL_KEYS_VL_X";
    Player& p = h.Setup(keys);
    PlayerBoard board(p, nullptr, nullptr);
    board.Update();
    const int32_t slot = c.key - 20;  // a piano key's lane is its fret slot
    h.Run({{2000, button::kMidiNoteBase + uint32_t(c.key), true, 128}}, 2010);
    ASSERT_EQ(p.score().hits, 1);
    const graphics::Fret& f = board.frets.FretAt(slot);
    EXPECT_EQ(f.hitPane, c.wantPane);
    EXPECT_GT(f.glow.alpha, 0.0f);
  }
}

// The neck the player's set-up picks reaches the board through its effects: a picture
// that loads becomes the neck, one that does not leaves none, and a release empties it.
TEST(PlayerBoard, NeckPictureLoadsAndReleasesThroughTheEffects) {
  testsupport::TempDir dir;
  dir.MakeDir("necks");
  ASSERT_TRUE(gfxtest::WritePng(dir.Path("necks/Oak.png"), 4, 8, 0xFFFFFFFF));
  dir.WriteBytes("necks/Broken.png", "not a picture");
  platform::gfx::RecordingRenderDevice device;
  graphics::GameAssets assets(&device);
  Player p;
  PlayerBoard board(p, &assets, &device);
  ASSERT_TRUE(p.track.fx->LoadNeck(u"necks/Oak.png"));
  ASSERT_NE(board.neckTexture, nullptr);
  EXPECT_EQ(board.neckTexture->Width(), 4);
  p.track.fx->ReleaseNeck();
  EXPECT_EQ(board.neckTexture, nullptr);
  ASSERT_TRUE(p.track.fx->LoadNeck(u"necks/Oak.png"));
  EXPECT_FALSE(p.track.fx->LoadNeck(u"necks/Broken.png"));
  EXPECT_EQ(board.neckTexture, nullptr);
}

TEST(PlayerBoard, LevelVisualsMakeAndDestroyOneBoardPerPlayer) {
  shell::Services services;
  graphics::RegisterShellServices(services);
  LevelVisuals& visuals = Session().Visuals();
  Player players[3];
  for (int32_t i = 0; i < 3; ++i) visuals.CreateBoard(players[i], i);
  for (int32_t i = 0; i < 3; ++i) {
    PlayerBoard* board = graphics::CurrentLevelBoards().Get(i);
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(&board->player(), &players[i]);
    EXPECT_EQ(players[i].track.fx, &board->effects());
  }
  // A sixteenth player has no board; nothing breaks.
  Player extra;
  visuals.CreateBoard(extra, 15);
  EXPECT_EQ(graphics::CurrentLevelBoards().Get(15), nullptr);
  visuals.DestroyBoards();
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(graphics::CurrentLevelBoards().Get(i), nullptr);
  Session().visuals = nullptr;
}

}  // namespace
