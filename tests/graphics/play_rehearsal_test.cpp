// The rehearsal of the gameplay pass (what the song load draws before play): after
// one rehearsed frame, a board going through everything play shows (hits with their
// flames, sparks and glows, held and dropped sustains, misses, energy, warnings,
// timing marks, key-range moves, every kind of note) draws under no state the device
// had not met. Counted by the OpenGL back end over its counting stub; without the
// rehearsal the same frames meet new states, so the count can tell.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "board_fixtures.h"
#include "gfx_fixtures.h"
#include "game/player.h"
#include "graphics/gameplay_render.h"
#include "graphics/image.h"
#include "graphics/player_board.h"
#include "graphics/scene_context.h"
#include "platform/clock.h"
#include "platform/gfx/render_device.h"
#include "test_support.h"

namespace {

namespace gfx = platform::gfx;

// A device of its own (its count of states met starts empty) with the fixture's
// asset store, cameras and a scene with the sparks' quad.
struct Rig {
  Rig() {
    device = gfx::CreateGlRenderDeviceOverStub(1280, 720);
    assets = std::make_unique<graphics::GameAssets>(device.get());
    assets->LoadTextures(u"themes/default/");
    assets->LoadModels(u"themes/default/");
    cameras = graphics::CreateCameras();
    quad = std::make_unique<graphics::Quad>(device.get());
    quad->Create();
    scene.device = device.get();
    scene.assets = assets.get();
    scene.quad = quad.get();
  }

  void Draw(Player& p, graphics::PlayerBoard& board, bool rehearse) {
    std::vector<graphics::GameplayBoard> boards{{&p, &board, {}}};
    graphics::GameplayView view;
    view.device = device.get();
    view.assets = assets.get();
    view.boardCamera = cameras->Get(graphics::CameraId::kBoard);
    view.freeLook = cameras->Get(graphics::CameraId::kFreeLook);
    view.boards = boards.data();
    view.boardCount = 1;
    view.songPosition = 1000.0;
    view.hitAccuracy = true;
    view.drawNoteId = true;
    view.rehearse = rehearse;
    device->BeginScene();
    graphics::RenderGameplay(view, 0);
    device->EndScene();
  }

  std::unique_ptr<gfx::RenderDevice> device;
  std::unique_ptr<graphics::GameAssets> assets;
  std::unique_ptr<graphics::Cameras> cameras;
  std::unique_ptr<graphics::Quad> quad;
  graphics::SceneContext scene;
};

// Everything play can start on a board, and notes of every look on its lanes.
void PlayEverything(Player& p, uint32_t now) {
  BoardEffects& fx = *p.track.fx;
  int32_t slot = 0;
  for (int32_t lane = 0; lane <= p.laneCount && slot + 6 < kNoteSlots; ++lane) {
    fx.FretHeld(lane, true, lane % 10);
    fx.NoteHitEffect(lane, lane % 2 == 1, 0);
    fx.TimingGrade(lane, lane % 5);
    p.track.meters.MarkAccuracy(lane, 0, lane % 5, now);
    boardtest::PutNote(p, slot++, lane, 100.0f + float(lane) * 10.0f);
    boardtest::PutNote(p, slot++, lane, 200.0f).missed = true;
    boardtest::PutNote(p, slot++, lane, 300.0f).energyPhrase = true;
    boardtest::PutNote(p, slot++, lane, 350.0f).hammerOn = true;
    boardtest::PutNote(p, slot, lane, 0.0f);
    boardtest::PutSustain(p, slot++, 250.0f, true, true);
    boardtest::PutNote(p, slot, lane, 50.0f);
    boardtest::PutSustain(p, slot++, 400.0f, true, false);
  }
  fx.SustainStart(1, 4);
  fx.EnergyGlow(true);
  fx.EnergyFlash();
  fx.MissFlash();
  fx.Warning(true);
  fx.BoardState(68);
  fx.KeyRangeMove(0, 2);
  p.track.score.energyActive = true;
}

TEST(PlayRehearsal, AfterOneRehearsedFramePlayMeetsNoNewState) {
  testsupport::TempDir dir;
  ASSERT_TRUE(boardtest::WriteBoardTheme(dir.path(), {}, {}, 0xFFFFFFFF));
  // The sparks' pictures, which the fixed lists leave out.
  for (const char* colour : {"Green", "Red", "Yellow", "Blue", "Orange", "Yellow_2", "Blue_2", "Green_2", "Purple"}) {
    ASSERT_TRUE(gfxtest::WritePng(dir.Path(std::string("themes/default/static/frets/Particle_") + colour + ".png"), 2,
                                  2, 0xFFFFFFFF));
  }
  struct Kind {
    int32_t kind, lanes;
  } kinds[] = {{2, 5}, {13, 5}, {14, 24}, {7, 6}, {12, 4}, {3, 5}, {0, 4}};
  for (const Kind& k : kinds) {
    for (const bool rehearse : {true, false}) {
      platform::ScopedFakeClock clock;
      clock.clock.ms = 20000;
      Rig rig;
      Player p;
      boardtest::SetupPlayer(p, k.kind, k.lanes);
      p.track.meters.Setup(k.kind == 14);
      graphics::PlayerBoard board(p, rig.assets.get(), rig.device.get(), &rig.scene);
      board.SetupParts();
      rig.Draw(p, board, rehearse);
      const uint64_t before = rig.device->Counters().newDriverStates;
      PlayEverything(p, clock.clock.ms);
      for (int frame = 0; frame < 3; ++frame) {
        clock.clock.AdvanceMs(40);
        rig.Draw(p, board, false);
      }
      const uint64_t met = rig.device->Counters().newDriverStates - before;
      if (rehearse) EXPECT_EQ(met, 0u) << "kind " << k.kind << ": play met states the rehearsal did not draw";
      else EXPECT_GT(met, 0u) << "kind " << k.kind << ": play shows nothing its first frame did not";
    }
  }
}

}  // namespace
