// The boards of a level the level's own set-up makes from its roster (the profiles and
// controllers the player select handed it), played frame by frame and drawn through
// the game's gameplay pass on the Recording back end: the fret numbers a pro-strings
// player's presses show, locally and on another machine's board, and the lane widths a
// drummer's profile chooses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "board_fixtures.h"
#include "board_scene_suite.h"
#include "core/settings.h"
#include "core/shell/services.h"
#include "core/shell/shell_state.h"
#include "devices/input_event.h"
#include "game/level/level.h"
#include "game/level/level_net.h"
#include "graphics/game_asset_lists.h"
#include "graphics/gameplay_render.h"
#include "graphics/scene_context.h"
#include "graphics/shell_services.h"
#include "platform/clock.h"
#include "platform/gfx/recording_device.h"
#include "song/profile.h"
#include "song/song.h"
#include "song/song_stems.h"
#include "test_support.h"
#include "tests/support/midi_builder.h"

namespace {

namespace gfx = platform::gfx;

int32_t ModelSlot(std::u16string_view name) {
  for (const graphics::StaticAssetRow& r : graphics::kModelRows)
    if (r.name == name) return r.slot;
  return -1;
}

// The model a recorded draw drew, by its fixture quad's depth.
int32_t ModelOf(const gfx::RecordedDraw& d) {
  float maxZ = -1e9f;
  for (const auto& v : d.vertices) maxZ = std::max(maxZ, v.position.z);
  return boardtest::SlotOfQuadDepth(maxZ);
}

glm::vec2 CentreOf(const gfx::RecordedDraw& d) {
  glm::vec2 sum(0.0f);
  for (const auto& v : d.vertices) sum += glm::vec2(v.world.x, v.world.y);
  return d.vertices.empty() ? sum : sum / float(d.vertices.size());
}

// A controller the test presses buttons on.
class ScriptedPad : public LevelController {
 public:
  ScriptedPad() {
    getEvents = [this](InputEvent* events, int32_t& count) {
      count = 0;
      for (const InputEvent& e : queue) events[count++] = e;
      queue.clear();
      return count > 0;
    };
  }
  void Push(uint32_t id, bool pressed, int32_t value) {
    InputEvent e;
    e.id = id;
    e.pressed = pressed;
    e.value = value;
    queue.push_back(e);
  }
  std::vector<InputEvent> queue;
};

// The network as the game client would carry it: connected, and every message a
// player sends kept.
class LoopNet : public GameNetLink {
 public:
  LoopNet() {
    isConnected = [] { return true; };
    send = [this](const GameMessage& m) { sent.push_back(m); };
  }
  std::vector<GameMessage> sent;
};

class LevelBoardTest : public boardtest::BoardSceneSuite {
 protected:
  void SetUp() override {
    clock.clock.ms = 50000;
    saved_ = std::make_unique<Settings>(g_Settings);
    Settings& s = g_Settings;
    s.BACKGROUND = 4;  // no background files to look for
    s.SYNCMETHOD = 0;
    s.AUDIOCALIBRATION = s.VIDEOCALIBRATION = 0;
    s.NOFAILMODE = 0;
    s.RECORDGAMEPLAY = false;
    s.configPath = u"settings/config.ini";
    dir->MakeDir("settings");
    SetSongStemsFactory(nullptr);
    Session().Reset();
    ResetLevelState();
    // The game's level visuals: the level's set-up makes its boards through them.
    graphics::RegisterShellServices(services_);
    graphics::SceneGlobals& g = graphics::Globals();
    g.device = device;
    g.assets = assets;
    g.cameras = cameras;
    songs_ = std::make_unique<Song[]>(kSongSlotCount);
    Session().songs = songs_.get();
    Session().practice = true;  // no neck pictures to pick
  }
  void TearDown() override {
    graphics::CurrentLevelBoards().DestroyAll();
    ResetLevelState();
    Session().Reset();
    for (int32_t i = 0; i < kSongSlotCount; ++i) songs_[size_t(i)].FreeParts();
    graphics::SceneGlobals& g = graphics::Globals();
    g.device = nullptr;
    g.assets = nullptr;
    g.cameras = nullptr;
    shell::SetState(shell::State::kStartupLoading);
    g_Settings = *saved_;
  }

  // A song whose part `partName` has notes at 10 s on the MIDI notes given.
  void WriteSong(const std::string& name, const std::string& partName, const std::vector<int>& notes) {
    testsupport::MidiFileBuilder midi(480);
    midi.Track("tempo").Tempo(0, 500000).TimeSignature(0, 4, 2);
    testsupport::MidiTrackBuilder& part = midi.Track(partName);
    for (int n : notes) part.Note(9600, n, 60);
    dir->WriteBytes(name + "/song.ini", "[song]\nname = " + name + "\nartist = Tester\ndelay = 0\n");
    dir->WriteBytes(name + "/notes.mid", midi.Build());
    songs_[0].FreeParts();
    songs_[0].folder = dir->WPath(name) + u"/";
  }
  LevelSlot& Slot(int32_t i, int32_t kind) {
    LevelSlot& s = Session().roster[size_t(i)];
    s = LevelSlot();
    s.kind = kind;
    s.difficulty = 3;
    s.controller = &pad;
    Session().rosterCount = std::max(Session().rosterCount, i + 1);
    return s;
  }
  // The level set up and played to `ms` after its start, its boards faded in (drawn
  // at every frame, as the game does: their intro runs from the first).
  void Play(uint32_t ms) {
    clock.clock.ms = start;
    SetupLevel(true);
    shell::SetState(shell::State::kPlaying);
    StartSongPlayback();
    for (uint32_t t = 0; t <= ms; t += 100) {
      Frame(t);
      Draw();
    }
  }
  void Frame(uint32_t ms) {
    clock.clock.ms = start + ms;
    UpdateGameplay();
  }
  // The gameplay pass as the frame draws it.
  void Draw() {
    device->ClearLog();
    graphics::RenderGameplay(0);
  }

  platform::ScopedFakeClock clock;
  const uint32_t start = 50000;
  ScriptedPad pad;
  shell::Services services_;
  std::unique_ptr<Song[]> songs_;
  std::unique_ptr<Settings> saved_;
};

// Pro strings: the fret a string is pressed on shows as that fret's number, on the
// player's own board and, through the lane state it sends, on the board another machine
// draws for it; a fret above 9 has no picture and shows none; the release of every lane
// (the pause button) brings each back to 0.
TEST_F(LevelBoardTest, AProStringsFretShowsTheFretItsStringIsPressedOn) {
  WriteSong("Pro", "PART REAL_GUITAR", {});
  Slot(0, 6);
  LevelSlot& remote = Slot(1, 6);  // the same player's board on another machine
  remote.remote = true;
  remote.controller = nullptr;
  LoopNet net;
  Session().net = &net;
  Play(1100);
  const int32_t numberModel = ModelSlot(u"Fret_Number");
  ASSERT_GE(numberModel, 0);
  // Per board (by its viewport's left edge), the numbers its frets show.
  auto shown = [&] {
    Draw();
    std::map<int32_t, std::vector<int32_t>> boards;
    for (const gfx::RecordedDraw& d : device->draws) {
      if (ModelOf(d) != numberModel) continue;
      int32_t digit = -1;
      for (int32_t k = 0; k < 10; ++k)
        if (d.state.textures[0] == assets->numberTextures[size_t(k)]) digit = k;
      boards[d.state.viewport.x].push_back(digit);
    }
    std::vector<std::vector<int32_t>> out;
    for (auto& [x, digits] : boards) {
      std::sort(digits.begin(), digits.end());
      out.push_back(digits);
    }
    return out;
  };
  // The lane states sent since the last look reach the level as the network brings them.
  auto deliver = [&] {
    std::vector<GameMessage> sent;
    sent.swap(net.sent);
    for (const GameMessage& m : sent) OnNetMessage(m);
  };
  using Boards = std::vector<std::vector<int32_t>>;
  // The open strings: every fret the row draws shows 0, on both boards alike.
  const Boards open = shown();
  ASSERT_EQ(open.size(), 2u);
  ASSERT_GE(open[0].size(), 5u);
  ASSERT_EQ(open[0], std::vector<int32_t>(open[0].size(), 0));
  ASSERT_EQ(open[1], open[0]);
  // The open strings with one fret's 0 replaced (`shown` sorts them) or dropped.
  std::vector<int32_t> seven = open[0];
  seven.back() = 7;
  std::vector<int32_t> sevenAndNone(seven.begin() + 1, seven.end());

  pad.Push(button::kStringFret1, true, 7);
  Frame(1200);
  deliver();
  EXPECT_EQ(shown(), (Boards{seven, seven}));

  pad.Push(button::kStringFret1 + 1, true, 12);
  Frame(1300);
  deliver();
  EXPECT_EQ(shown(), (Boards{sevenAndNone, sevenAndNone})) << "fret 12 shows no number";

  pad.Push(button::kStart, true, 1);
  Frame(1400);
  deliver();
  EXPECT_EQ(shown(), open);
}

// Real drums: the profile's layout spaces the lanes evenly, or alternately wide and
// narrow (a wide lane 1.5 times a narrow one) starting wide or narrow, and the frets and
// the notes keep to the lanes the lines draw.
TEST_F(LevelBoardTest, ARealDrummersLayoutSpacesItsLanes) {
  // Pads and cymbals on every lane of the seven-lane kit.
  WriteSong("Kit", "PART REAL_DRUMS_VL", {97, 98, 99, 100, 101});
  const int32_t lineModel = ModelSlot(u"Lane");
  const int32_t fretModel = ModelSlot(u"Fret");
  ASSERT_GE(lineModel, 0);
  ASSERT_GE(fretModel, 0);
  std::set<int32_t> noteModels;
  for (const graphics::StaticAssetRow& r : graphics::kModelRows) {
    const std::u16string_view name = r.name;
    if (name.starts_with(u"Note_Drum") || name.starts_with(u"Note_Cymbal")) noteModels.insert(r.slot);
  }
  constexpr double kArc = 0.23561944;
  struct Case {
    int32_t layout;
    std::vector<double> widths;  // of lanes 1..7, in radians of the board's arc
  };
  const double even = kArc / 7.0, narrow1 = kArc / 9.0, narrow2 = kArc / 8.5;
  const Case cases[] = {
      {0, {even, even, even, even, even, even, even}},
      {1, {1.5 * narrow1, narrow1, 1.5 * narrow1, narrow1, 1.5 * narrow1, narrow1, 1.5 * narrow1}},
      {2, {narrow2, 1.5 * narrow2, narrow2, 1.5 * narrow2, narrow2, 1.5 * narrow2, narrow2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    Profile profile;
    profile.REALDRUMLAYOUT = c.layout;
    Slot(0, 13).profile = &profile;
    // Far enough into the song for its notes to be on the board.
    Play(9000);
    Draw();
    // The lane lines stand at the lanes' edges on the board's arc (radius 1000).
    std::vector<glm::vec2> edges;
    std::vector<float> frets, notes;
    for (const gfx::RecordedDraw& d : device->draws) {
      const int32_t model = ModelOf(d);
      const glm::vec2 at = CentreOf(d);
      if (model == lineModel) {
        const bool known = std::any_of(edges.begin(), edges.end(),
                                       [&](const glm::vec2& e) { return glm::distance(e, at) < 0.01f; });
        if (!known) edges.push_back(at);
      } else if (model == fretModel) {
        frets.push_back(at.x);
      } else if (noteModels.count(model)) {
        notes.push_back(at.x);
      }
    }
    std::sort(edges.begin(), edges.end(), [](const glm::vec2& a, const glm::vec2& b) { return a.x < b.x; });
    ASSERT_EQ(edges.size(), c.widths.size() + 1);
    std::vector<float> middles;
    for (size_t i = 0; i < c.widths.size(); ++i) {
      const double chord = 2.0 * 1000.0 * std::sin(c.widths[i] / 2.0);
      EXPECT_NEAR(glm::distance(edges[i], edges[i + 1]), chord, 0.05) << "lane " << i + 1;
      middles.push_back((edges[i].x + edges[i + 1].x) / 2.0f);
    }
    // Every fret of a pad and every note head stands in the middle of a lane.
    auto onALane = [&](float x) {
      return std::any_of(middles.begin(), middles.end(), [&](float m) { return std::fabs(m - x) < 0.05f; });
    };
    ASSERT_EQ(frets.size(), c.widths.size());
    for (float x : frets) EXPECT_TRUE(onALane(x)) << "a fret at x " << x;
    ASSERT_GE(notes.size(), 4u);
    for (float x : notes) EXPECT_TRUE(onALane(x)) << "a note at x " << x;
    graphics::CurrentLevelBoards().DestroyAll();
    ResetLevelState();
  }
}

// Each board's neck is picked and loaded once, by its player's own set-up after the
// board is made: with a theme that has no neck pictures and a default neck that does
// not load, every player's set-up says so once, after its "Creating Board:" line.
TEST_F(LevelBoardTest, EachBoardLoadsItsNeckOnceAfterItIsCreated) {
  WriteSong("Necks", "PART GUITAR", {96});
  dir->MakeDir("themes/bare");
  dir->WriteBytes("themes/default/static/necks/Broken.png", "not a picture");
  g_Settings.THEME = u"themes/bare/";
  g_Settings.themeFolder.clear();
  Session().practice = false;
  Slot(0, 1);
  Slot(1, 1);
  SetupLevel(true);
  std::filesystem::remove(dir->Path("themes/default/static/necks/Broken.png"));
  std::vector<std::string> lines = dir->GameLogTexts();
  const auto from = std::find(lines.rbegin(), lines.rend(), "Setup Level Start");
  ASSERT_NE(from, lines.rend());
  lines.erase(lines.begin(), from.base() - 1);
  const std::vector<std::string> expected = {
      "Creating Board:0",
      "ERROR:No Random Files Found:themes/bare/static/necks/",
      "Loading From Default Necks",
      "ERROR! Could Not Load Neck:themes/default/static/necks/Broken.png",
      "Creating Board:1",
      "ERROR:No Random Files Found:themes/bare/static/necks/",
      "Loading From Default Necks",
      "ERROR! Could Not Load Neck:themes/default/static/necks/Broken.png",
      "Players Created",
  };
  // The set-up's board and neck lines, in the order written.
  std::vector<std::string> seen;
  for (const std::string& line : lines) {
    if (std::find(expected.begin(), expected.end(), line) != expected.end()) seen.push_back(line);
    if (line == "Players Created") break;
  }
  EXPECT_EQ(seen, expected);
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_FALSE(Level().players[size_t(i)].neckLoaded);
    EXPECT_EQ(graphics::CurrentLevelBoards().Get(i)->neckTexture, nullptr);
  }
}

}  // namespace
