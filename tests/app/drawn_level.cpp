#include "tests/app/drawn_level.h"

#include "core/log.h"
#include "core/shell/services.h"
#include "core/utils.h"
#include "game/level/level.h"
#include "gfx_fixtures.h"
#include "graphics/gameplay_render.h"
#include "graphics/scene_context.h"
#include "graphics/shell_services.h"
#include "platform/paths.h"
#include "song/shell_services.h"
#include "song/song.h"
#include "tests/app/composed_game.h"
#include "tests/support/midi_builder.h"

namespace drawnlevel {

namespace gfx = platform::gfx;
using composedgame::Game;

namespace {

constexpr int kPracticeNeckSlot = 55;

// Guitar notes from 2 s to 12 s: the song goes on for as long as the tests look.
std::string GuitarChart() {
  testsupport::MidiFileBuilder midi(480);
  midi.Track("tempo").Tempo(0, 500000).TimeSignature(0, 4, 2);
  testsupport::MidiTrackBuilder& part = midi.Track("PART GUITAR");
  for (int beat = 4; beat < 24; ++beat) part.Note(480 * beat, 96, 60);
  return midi.Build();
}

}  // namespace

void DrawnLevel::SetUpTestSuite() {
  // The composed game first: its folder is the working folder until the suite's own
  // theme folder takes over for the suite.
  Game();
  BoardSceneSuite::SetUpTestSuite();
  dir->MakeDir("themes/default/static/necks");
  ASSERT_TRUE(gfxtest::WritePng(dir->Path("themes/default/static/necks/Plain.png"), kProfileNeckWidth, 2,
                                0x336699FFu));
  dir->WriteBytes("Tune/song.ini", "[song]\nname = Tune\nartist = Tester\ndelay = 0\n");
  dir->WriteBytes("Tune/notes.mid", GuitarChart());
}

void DrawnLevel::TearDownTestSuite() {
  BoardSceneSuite::TearDownTestSuite();
  // The suite's folder gave the log and the game's folder back to no folder: the
  // composed game's own are its folder again for the tests after.
  const std::u16string game = platform::PathFromNative(Game().dir.path());
  SetLogFolder(game);
  SetExeFolderOverride(game);
}

void DrawnLevel::SetUp() {
  clock.clock.ms = 60000000;
  savedState_ = shell::CurrentState();
  shell::Services& services = Game().services;
  if (!song::SongSlots()) services.song.createSongSlots();
  // The scene context as the start-up load makes it; the render's objects are the
  // suite's (made after it, as making it hands the graphics layer's own to the render).
  static int sceneWidth = 1280, sceneHeight = 720;
  shell::SceneContextInit init;
  init.backBufferWidth = &sceneWidth;
  init.backBufferHeight = &sceneHeight;
  services.graphics.createSceneContext(init);
  graphics::SceneGlobals& g = graphics::Globals();
  g.device = device;
  g.assets = assets;
  g.cameras = cameras;
  folder_ = dir->WPath("Tune") + u"/";
}

void DrawnLevel::TearDown() {
  Session().practice = false;
  Game().ClearPlayedSong();
  Game().services.graphics.destroySceneContext();
  graphics::SceneGlobals& g = graphics::Globals();
  g.device = nullptr;
  g.assets = nullptr;
  g.cameras = nullptr;
  shell::SetState(savedState_);
  shell::SetTask(shell::Task::kIdle);
}

void DrawnLevel::Start(LevelController* controller, bool untilIn) {
  song::SongSlots()[0].folder = folder_;
  LevelSession& s = Session();
  s.songIndex = 0;
  s.songCount = 1;
  s.rosterCount = 1;
  s.roster[0] = LevelSlot();
  s.roster[0].kind = 2;
  s.roster[0].difficulty = 3;
  s.roster[0].controller = controller ? controller : Game().controller.get();
  Game().StartSong();
  ASSERT_EQ(shell::CurrentState(), shell::State::kPlaying);
  ASSERT_NE(Board(), nullptr);
  if (!untilIn) return;
  // The board fades in over its first frames.
  for (int frame = 0; frame < 100 && (Board()->IntroAlpha() < 1.0f || !NeckDraw()); ++frame) Frame();
  ASSERT_EQ(Board()->IntroAlpha(), 1.0f) << "the board never came in";
}

void DrawnLevel::Frame() {
  clock.clock.AdvanceMs(100);
  Game().services.gameplay.updateGameplay();
  device->ClearLog();
  graphics::RenderGameplay(0);
}

uint32_t DrawnLevel::NeckAlphaScale() const {
  const gfx::RecordedDraw* d = NeckDraw();
  return d ? d->state.render[size_t(gfx::RenderState::kAlphaScale)] : 0u;
}

void DrawnLevel::End() { Game().services.gameplay.quitToMenus(false); }

graphics::PlayerBoard* DrawnLevel::Board() const { return graphics::CurrentLevelBoards().Get(0); }

const gfx::Texture* DrawnLevel::PracticeNeck() const { return assets->fretTextures[kPracticeNeckSlot]; }

const gfx::RecordedDraw* DrawnLevel::NeckDraw() const {
  const graphics::PlayerBoard* board = Board();
  for (const gfx::RecordedDraw& d : device->draws) {
    const gfx::Texture* t = d.state.textures[0];
    if (t && (t == PracticeNeck() || (board && t == board->neckTexture))) return &d;
  }
  return nullptr;
}

const gfx::Texture* DrawnLevel::NeckPicture() const {
  const gfx::RecordedDraw* d = NeckDraw();
  return d ? d->state.textures[0] : nullptr;
}

gfx::Matrix DrawnLevel::NeckView() const {
  const gfx::RecordedDraw* d = NeckDraw();
  return d ? d->state.transforms[size_t(gfx::TransformKind::kView)] : gfx::Matrix();
}

}  // namespace drawnlevel
