// What the boards draw as a level starts and ends, and at a drum fill, on the Recording
// back end: the level's play fade carried into every draw of every board while the
// in-game screens over them (results, pause, alerts) stay opaque, the intro that
// fades a new board in from its first frame on screen, the fade-in at
// every start the level's own flow makes after a song was left mid-way, and the glow
// of the board's sides when a drum activation note is placed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "board_fixtures.h"
#include "board_scene_suite.h"
#include "core/settings.h"
#include "core/shell/services.h"
#include "core/shell/shell_state.h"
#include "game/level/level.h"
#include "graphics/gameplay_render.h"
#include "graphics/player_board.h"
#include "graphics/render_layers.h"
#include "graphics/scene_context.h"
#include "graphics/shell_services.h"
#include "platform/clock.h"
#include "platform/gfx/recording_device.h"
#include "song/song.h"
#include "test_support.h"
#include "tests/game/game_fixtures.h"

namespace {

namespace gfx = platform::gfx;

// A drum part of a few notes from 2 s at 120 beats per minute, and one at 24 s: the
// chart's beat lines reach far enough for an activation note 25 beats ahead.
std::string DrumChart(int firstBeat = 4) {
  testsupport::MidiFileBuilder midi(480);
  gametest::TempoTrack(midi);
  testsupport::MidiTrackBuilder& part = midi.Track("PART DRUMS");
  for (int k = 0; k < 8; ++k) part.Note(480 * (firstBeat + k), 97 + k % 3, 60);
  part.Note(480 * 48, 97, 60);
  return midi.Build();
}

class BoardFadeTest : public boardtest::BoardSceneSuite {
 protected:
  void SetUp() override {
    graphics::SceneGlobals& g = graphics::Globals();
    g.device = device;
    g.assets = assets;
    g.cameras = cameras;
    clock.clock.ms = 50000;
    // The in-game screens draw one quad here: the results, the pause and the alerts
    // all come through this layer.
    graphics::Layers().renderInGameMenus = [] {
      device->SetMarker("in-game screens");
      device->SetFVF(gfx::fvf::kXyzRhw | gfx::fvf::kDiffuse | gfx::fvf::kTex1);
      const gfx::VertexScreenColorTex v[4] = {{100, 100, 0, 1, 0xFFFFFFFF, 0, 0},
                                              {100, 200, 0, 1, 0xFFFFFFFF, 0, 1},
                                              {300, 100, 0, 1, 0xFFFFFFFF, 1, 0},
                                              {300, 200, 0, 1, 0xFFFFFFFF, 1, 1}};
      device->DrawPrimitiveUP(gfx::PrimitiveType::kTriangleStrip, 2, v, sizeof v[0]);
    };
  }
  void TearDown() override {
    graphics::Layers().renderInGameMenus = nullptr;
    graphics::CurrentLevelBoards().DestroyAll();
    ResetLevelState();
    Session().ingame = InGameState();
    graphics::SceneGlobals& g = graphics::Globals();
    g.device = nullptr;
    g.assets = nullptr;
    g.cameras = nullptr;
  }

  // A level of one drummer playing DrumChart, its board made before the player's
  // set-up, as the level's set-up does.
  Player& BuildLevel(double lengthMs, int firstBeat = 4) {
    chart.LoadFromBytes(false, DrumChart(firstBeat));
    LevelState& level = Level();
    level.context.settings = &settings;
    level.context.practice = true;  // no neck picture to pick in the tests
    level.players = std::make_unique<Player[]>(1);
    level.playerCount = 1;
    level.fallbackLengthMs = lengthMs;
    level.clock = std::make_unique<SongClock>(&Session());
    Player& p = level.players[0];
    p.context = &level.context;
    p.input = &input;
    p.kind = 0;
    p.difficulty = 3;
    p.laneCount = 4;
    graphics::CurrentLevelBoards().Create(p, 0, assets, device);
    int32_t track = -1;
    for (int32_t i = 0; i < kMidiTrackSlots; ++i)
      if (chart.tracks[size_t(i)].name == "PART DRUMS") track = i;
    p.SetupBoard(&chart, track);
    return p;
  }

  // One frame of the level at `ms` after the start: its update, then its drawing.
  void Frame(uint32_t ms) {
    clock.clock.ms = start + ms;
    UpdateGameplay();
    device->ClearLog();
    graphics::RenderGameplay(0);
  }

  struct Pass {
    std::vector<const gfx::RecordedDraw*> board;    // the draws before the in-game screens
    std::vector<const gfx::RecordedDraw*> screens;  // the in-game screens' draws
  };
  // The last pass split where the in-game screens start (their quad is the first
  // screen-space draw with the white quad's corners).
  static Pass Split() {
    Pass pass;
    bool screens = false;
    for (const gfx::RecordedDraw& d : device->draws) {
      if (!screens && (d.state.fvf & gfx::fvf::kXyzRhw) && !d.vertices.empty() && d.vertices[0].position.x == 100.0f)
        screens = true;
      (screens ? pass.screens : pass.board).push_back(&d);
    }
    return pass;
  }
  static uint32_t Scale(const gfx::RecordedDraw* d) { return d->state.render[size_t(gfx::RenderState::kAlphaScale)]; }
  // Every board draw of the pass carries the alpha scale of `fade` (0..1), and there
  // are plenty of them; the screens are drawn at full.
  static void ExpectBoardsAt(float fade, const char* when) {
    SCOPED_TRACE(when);
    const Pass pass = Split();
    ASSERT_EQ(pass.screens.size(), 1u) << "the in-game screens are drawn whatever the fade";
    EXPECT_EQ(Scale(pass.screens[0]), 255u) << "the in-game screens are not faded";
    if (fade == 0.0f) {
      EXPECT_TRUE(pass.board.empty()) << "a board at 0 draws nothing";
      return;
    }
    ASSERT_GT(pass.board.size(), 20u);
    const uint32_t scale = Scale(pass.board[0]);
    EXPECT_NEAR(double(scale), fade * 255.0, 1.0);
    for (const gfx::RecordedDraw* d : pass.board) ASSERT_EQ(Scale(d), scale) << "the board fades as one";
  }

  // The view the pass's first board draw was made with.
  static gfx::Matrix BoardView() {
    const Pass pass = Split();
    return pass.board.empty() ? gfx::Matrix() : pass.board[0]->state.transforms[size_t(gfx::TransformKind::kView)];
  }

  platform::ScopedFakeClock clock;
  const uint32_t start = 50000;
  Settings settings;
  MidiFile chart;
  gametest::ScriptInput input;
};

// Playback starts: the board is not there at its first frame and comes in over a second
// as one; over the first half second of being seen its intro fades it in from nothing
// as well, where it stands. The screens over it are opaque throughout.
TEST_F(BoardFadeTest, TheBoardsComeInOverTheFirstSecondOfPlayback) {
  BuildLevel(60000.0);
  // The song load's rehearsal draws the boards whole, but nobody sees it.
  graphics::RehearseGameplay(0);
  clock.clock.ms = start;
  StartSongPlayback();
  Frame(0);
  ExpectBoardsAt(0.0f, "playback's first frame");
  // Long after the set-up and the rehearsal, the intro waits for the board to be seen:
  // it starts here, at nothing.
  Frame(200);
  ExpectBoardsAt(0.0f, "at 200 ms, the board's first frame on screen");
  Frame(450);
  ExpectBoardsAt(0.45f * 0.5f, "at 450 ms, the intro half way");
  const gfx::Matrix half = BoardView();
  Frame(700);
  ExpectBoardsAt(0.7f, "at 700 ms, the intro done");
  Frame(1000);
  ExpectBoardsAt(1.0f, "at 1 s");
  EXPECT_TRUE(BoardView() == half) << "the board stands in its place throughout";
}

// A stereo frame draws its second eye from what the first eye's pass advanced: the
// board's animations move once a frame, however late the second pass comes.
TEST_F(BoardFadeTest, TheSecondEyeDrawsTheFrameTheFirstAdvanced) {
  BuildLevel(60000.0);
  clock.clock.ms = start;
  StartSongPlayback();
  Frame(0);
  Frame(200);  // the board's first frame on screen: its intro starts
  Frame(450);
  const graphics::PlayerBoard* board = graphics::CurrentLevelBoards().Get(0);
  ASSERT_NE(board, nullptr);
  EXPECT_NEAR(board->IntroAlpha(), 0.5f, 0.01f);
  clock.clock.ms = start + 600;
  graphics::RenderGameplay(1);
  EXPECT_NEAR(board->IntroAlpha(), 0.5f, 0.01f) << "the second eye advances nothing";
  graphics::RenderGameplay(0);
  EXPECT_NEAR(board->IntroAlpha(), 0.8f, 0.01f) << "the next frame's first eye does";
}

// A song whose first note comes early gets a count-in: the boards come in over its
// first second, so the player sees the first notes before they move, and playback
// after the count-down leaves them in.
TEST_F(BoardFadeTest, ACountInBringsTheBoardsInAndPlaybackKeepsThem) {
  BuildLevel(60000.0, 2);  // the first note at 1 s
  clock.clock.ms = start;
  ASSERT_TRUE(PrepareSongStart(true)) << "a note within 2 s of the start arms a count-in";
  Frame(0);
  ExpectBoardsAt(0.0f, "the count-in's first frame");
  Frame(100);
  ExpectBoardsAt(0.0f, "the board's first frame on screen: its intro starts");
  Frame(500);
  ExpectBoardsAt(0.5f * 0.8f, "half a second into the count-in");
  Frame(1500);
  ExpectBoardsAt(1.0f, "later in the count-in");
  clock.clock.ms = start + 3000;
  Session().ingame.countIn = false;
  StartSongPlayback();
  Frame(3000);
  ExpectBoardsAt(1.0f, "playback's first frame after the count-in");
}

// The song's end: the boards fade out over a second while the results over them stay
// opaque, and are gone after it; the results are still drawn.
TEST_F(BoardFadeTest, AtTheSongsEndTheBoardsFadeAndTheResultsDoNot) {
  BuildLevel(3000.0);
  clock.clock.ms = start;
  StartSongPlayback();
  for (uint32_t t = 0; t <= 2900; t += 100) Frame(t);
  ExpectBoardsAt(1.0f, "playing");
  ASSERT_FALSE(Session().ingame.songFinished);
  Frame(3000);
  ASSERT_TRUE(Session().ingame.songFinished);
  ExpectBoardsAt(1.0f, "the song's last frame");
  Frame(3500);
  ExpectBoardsAt(0.5f, "half a second after the end");
  Frame(4000);
  ExpectBoardsAt(0.0f, "a second after the end");
  Frame(6000);
  ExpectBoardsAt(0.0f, "later");
}

// A controller whose presses the test queues, as the level reads a player's pad.
class QueuedPad : public LevelController {
 public:
  QueuedPad() {
    getEvents = [this](InputEvent* events, int32_t& count) {
      count = 0;
      while (!queue.empty() && count < static_cast<int32_t>(kMaxFetchEvents)) {
        events[count++] = queue.front();
        queue.pop_front();
      }
      return true;
    };
  }
  void Press(uint32_t id) {
    InputEvent e;
    e.id = id;
    e.pressed = true;
    e.value = kDigitalPressValue;
    queue.push_back(e);
  }
  std::deque<InputEvent> queue;
};

// The level's own flow from a song folder on disk: the load job's set-up, the song-load
// screen's start, the actions of the pause and end screens, with the boards the game's
// graphics make for it. One guitarist, whose notes (every quarter second from 4 s, so
// no count-in) go unplayed unless the test says otherwise.
class BoardFadeRoadTest : public BoardFadeTest {
 protected:
  void SetUp() override {
    BoardFadeTest::SetUp();
    saved = g_Settings;
    g_Settings.BACKGROUND = 4;  // none: no background pictures to look for
    g_Settings.USESONGVID = false;
    g_Settings.USESONGIMAGE = false;
    g_Settings.NOFAILMODE = 0;
    g_Settings.DRUNK = false;
    g_Settings.AUDIOCALIBRATION = 0;
    graphics::RegisterShellServices(services);  // the boards, as the game makes them
    testsupport::MidiFileBuilder midi(480);
    gametest::TempoTrack(midi);
    testsupport::MidiTrackBuilder& part = midi.Track("PART GUITAR");
    for (int k = 0; k < 60; ++k) part.Note(480 * 8 + 240 * k, 96 + k % 3, 60);
    dir->WriteBytes("Road/song.ini", "[song]\nname = Road\ndelay = 0\n");
    dir->WriteBytes("Road/notes.mid", midi.Build());
    songs = std::make_unique<Song[]>(kSongSlotCount);
    songs[0].folder = dir->WPath("Road") + u"/";
    LevelSession& session = Session();
    session.songs = songs.get();
    session.rosterCount = 1;
    session.roster[0] = LevelSlot();
    session.roster[0].kind = 2;
    session.roster[0].difficulty = 3;
    session.roster[0].controller = &pad;
    // The guitarist's pad is the one controller in use.
    session.controllerEvents = [this](std::vector<InputEvent>& out) {
      out.insert(out.end(), pad.queue.begin(), pad.queue.end());
      pad.queue.clear();
    };
  }
  void TearDown() override {
    BoardFadeTest::TearDown();
    Session().Reset();
    for (int32_t i = 0; i < kSongSlotCount; ++i) songs[static_cast<size_t>(i)].FreeParts();
    shell::SetState(shell::State::kStartupLoading);
    shell::SetTask(shell::Task::kIdle);
    g_Settings = saved;
  }

  // The song chosen in the menus: the load job builds the level, then the song-load
  // screen finds the load done with the player's confirm and starts it.
  void LoadAndStart() {
    shell::SetState(shell::State::kSongLoading);
    SetupLevel(true);
    shell::SetTask(shell::Task::kLevelLoadDone);
    Session().songLoadStart = true;
    UpdateSongLoad();
    ASSERT_EQ(shell::CurrentState(), shell::State::kPlaying);
    ASSERT_FALSE(Session().ingame.paused) << "no count-in: playback runs";
  }
  // One frame `ms` after the last: the level's update, then its drawing.
  void Step(uint32_t ms) {
    clock.clock.AdvanceMs(ms);
    UpdateGameplay();
    device->ClearLog();
    graphics::RenderGameplay(0);
  }
  void Act(InGameAction action) {
    Session().ingame.action = action;
    Session().ingame.actionPending = true;
    Step(10);
  }
  // The frame just drawn started playback: the boards are not there yet, and come in
  // over the second after it, their intro fading them in over the first half second
  // of being seen as well.
  void ExpectBoardsComeIn(const char* road) {
    SCOPED_TRACE(road);
    ExpectBoardsAt(0.0f, "playback's first frame");
    Step(100);
    ExpectBoardsAt(0.0f, "the boards' first frame on screen: their intro starts");
    Step(400);
    ExpectBoardsAt(0.5f * 0.8f, "half a second in");
    Step(500);
    ExpectBoardsAt(1.0f, "a second in");
  }
  // Playing on until the song time passes `ms`, the boards in.
  void PlayUntil(double ms) {
    while (LevelSongTime() < ms) Step(100);
    ExpectBoardsAt(1.0f, "playing");
  }

  shell::Services services;
  std::unique_ptr<Song[]> songs;
  QueuedPad pad;
  Settings saved;
};

// Every road out of a song that was playing leads to a start whose boards come in from
// nothing: quit from the pause, fail then quit from the end screen, restart from the
// pause, and a skip back in practice (which builds the level again at once).
TEST_F(BoardFadeRoadTest, EveryPlaybackStartAfterASongLeftMidWayFadesTheBoardsIn) {
  clock.clock.ms = start;
  LoadAndStart();
  Step(0);
  ExpectBoardsComeIn("the first start");

  // Quit from the pause: without a pause list bound, the level's own pause rules read
  // back as quit.
  PlayUntil(3000.0);
  pad.Press(button::kStart);
  Step(10);
  ASSERT_TRUE(Session().ingame.paused);
  pad.Press(button::kRed);
  Step(10);
  Step(10);
  ASSERT_EQ(shell::CurrentState(), shell::State::kMenus) << "quit";
  LoadAndStart();
  Step(0);
  ExpectBoardsComeIn("the start after a quit");

  // Every note missed: the song fails, and back on the end screen quits.
  while (!Session().ingame.songFailed && LevelSongTime() < 30000.0) Step(100);
  ASSERT_TRUE(Session().ingame.songFailed);
  Step(InGameScreens::kSongEndLockMs);
  pad.Press(button::kRed);
  Step(10);
  Step(10);
  ASSERT_EQ(shell::CurrentState(), shell::State::kMenus) << "quit after the failure";
  LoadAndStart();
  Step(0);
  ExpectBoardsComeIn("the start after a failure and a quit");

  // Restart, as the pause list orders it.
  PlayUntil(3000.0);
  Act(InGameAction::kRestart);
  ASSERT_LT(LevelSongTime(), 50.0) << "started over";
  ExpectBoardsComeIn("the start after a restart");

  // A skip back in practice.
  Act(InGameAction::kQuit);
  Session().practice = true;
  LoadAndStart();
  Step(0);
  ExpectBoardsComeIn("the practice start");
  PlayUntil(6000.0);
  Act(InGameAction::kSkipBack);
  ASSERT_LT(LevelSongTime(), 50.0) << "back to the start";
  ExpectBoardsComeIn("the start after a skip back");
}

// A drum activation note placed by the track's scroll step lights the board's sides in
// the lane-glow picture for 200 ms; the lane lines stay plain.
TEST_F(BoardFadeTest, AnActivationNotePlacedGlowsTheBoardsSidesFor200Ms) {
  Player& p = BuildLevel(60000.0);
  clock.clock.ms = start;
  StartSongPlayback();
  for (uint32_t t = 0; t <= 1500; t += 100) Frame(t);
  auto sideGlows = [] {
    std::vector<float> alphas;
    for (const gfx::RecordedDraw& d : device->draws) {
      float maxZ = -1e9f;
      for (const auto& v : d.vertices) maxZ = std::max(maxZ, v.position.z);
      const int32_t model = boardtest::SlotOfQuadDepth(maxZ);
      const gfx::Texture* glow = assets->fretTextures[62];  // "Lane_Glow"
      if (model == 52 && d.state.textures[0] == glow) alphas.push_back(d.state.material.diffuse.a);
      if (model == 51) {
        EXPECT_NE(d.state.textures[0], glow) << "a lane line glows";
      }
    }
    return alphas;
  };
  EXPECT_TRUE(sideGlows().empty());
  ASSERT_FALSE(p.track.notes[kActivationSlot].active);

  p.score().energy = 50.0f;
  Frame(1510);
  ASSERT_TRUE(p.track.notes[kActivationSlot].active) << "the activation note is placed";
  EXPECT_EQ(sideGlows(), std::vector<float>{1.0f});
  Frame(1610);
  const std::vector<float> half = sideGlows();
  ASSERT_EQ(half.size(), 1u);
  EXPECT_NEAR(half[0], 0.5f, 1e-3f);
  Frame(1710);
  EXPECT_TRUE(sideGlows().empty()) << "gone after 200 ms";
  EXPECT_TRUE(p.track.notes[kActivationSlot].active);
}

}  // namespace
