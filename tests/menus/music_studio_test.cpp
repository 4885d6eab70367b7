// The music studio: its columns and controls over a song audio the test steers (the
// loop, the jumps, the meters under mute and solo, the browser), and over a
// real song on the loopback device, where a muted stem must be gone from what plays
// and a soloed one must be all that plays.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "core/lang_ids.h"
#include "core/settings.h"
#include "core/utils.h"
#include "menus/screens/music_studio_menu.h"
#include "menus/studio_audio.h"
#include "platform/audio/audio.h"
#include "platform/paths.h"
#include "tests/menus/menu_harness.h"
#include "tests/support/audio_fixtures.h"

namespace menustest {
namespace {

using menus::Menu;
using menus::MusicStudioMenu;

// A song audio the test moves by hand; what the studio asks of it is recorded.
class FakeStudioAudio : public menus::StudioAudio {
 public:
  bool HasStem(int32_t stem) const override { return stem == 0 || stem == 2; }
  bool AnyStem() const override { return true; }
  void Update() override { ++updates; }
  bool Start() override { return playing = true; }
  bool Pause() override {
    playing = false;
    return true;
  }
  bool Stop() override {
    playing = false;
    return true;
  }
  bool Playing() const override { return playing; }
  double PositionMs() override { return position; }
  bool SeekMs(double ms) override {
    seeks.push_back(ms);
    position = ms;
    return true;
  }
  double LengthMs() const override { return 60000.0; }
  void ChangeMix(const std::function<void()>& change) override {
    change();
    ++mixes;
  }
  float Meter(int32_t stem) override { return HasStem(stem) ? 0.8f : 0.0f; }
  bool playing = false;
  double position = 0.0;
  std::vector<double> seeks;
  std::atomic<int> updates{0};
  int mixes = 0;
};

class StudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    song = h.AddSong("Pack/Tune", "Tune", "Band");
    h.dir.MakeDir("Music/Pack/Deeper");
    h.actions.loadStudio = [this](const std::u16string& folder, const MixerSettings*) {
      loaded.push_back(folder);
      auto a = std::make_unique<FakeStudioAudio>();
      audio = a.get();
      return a;
    };
    h.Init();
    h.Join(0);
    h.Frame();
    h.manager->SwitchTo(Menu::kMusicStudio);
    h.Frame();
  }
  MusicStudioMenu& studio() { return *h.Screen<MusicStudioMenu>(Menu::kMusicStudio); }
  void Press(uint32_t id) {
    h.Press(0, id);
    h.Frame();
  }
  // From the controls to the song list, into "Pack", onto "Tune", and load it.
  void LoadTune() {
    studio().controlCursor = MusicStudioMenu::kSongList;
    Press(button::kGreen);
    ASSERT_EQ(studio().column, MusicStudioMenu::kBrowserColumn);
    ASSERT_GE(studio().Browser().count, 2);
    Press(button::kGreen);  // "Pack"
    while (studio().Browser().entries[static_cast<size_t>(studio().browserSelection)].info.name != "Tune")
      Press(button::kDown);
    Press(button::kGreen);
    ASSERT_NE(audio, nullptr);
  }
  MenuHarness h{1};
  std::u16string song;
  std::vector<std::u16string> loaded;
  FakeStudioAudio* audio = nullptr;
};

TEST_F(StudioTest, BrowserPicksTheSongAndBackClimbsToTheFolderLeft) {
  RecordingTheme* t = h.Theme("menu_musicstudio");
  ASSERT_NE(t, nullptr);
  LoadTune();
  EXPECT_EQ(loaded.back(), song);
  EXPECT_EQ(studio().column, MusicStudioMenu::kControlsColumn);
  EXPECT_TRUE(audio->playing);
  EXPECT_EQ(studio().ControlWord(), MusicStudioMenu::kRunning);
  EXPECT_EQ(studio().pointB, 60000.0);
  h.Frame();  // the display follows on the next frame
  EXPECT_EQ(t->texts["song_name"], u"Tune");
  EXPECT_EQ(t->texts["point_b"], u"01:00:00");
  // Back in the browser inside "Pack" climbs to the music folder with "Pack" selected.
  studio().controlCursor = MusicStudioMenu::kSongList;
  Press(button::kGreen);
  ASSERT_EQ(studio().browserFolder, h.music + u"Pack/");
  Press(button::kRed);
  EXPECT_EQ(studio().browserFolder, h.music);
  EXPECT_EQ(t->Row("song_browser_list", studio().browserSelection), u"Pack");
  EXPECT_EQ(t->Row("song_browser_list", 0), u"[T" + ToWide(std::to_string(LANG("LANG_STUDIO_EXIT"))) + u"]");
  // At the music folder Back gives the focus to the controls; the first entry does too.
  Press(button::kRed);
  EXPECT_EQ(studio().column, MusicStudioMenu::kControlsColumn);
  studio().controlCursor = MusicStudioMenu::kSongList;
  Press(button::kGreen);
  studio().browserSelection = 0;
  Press(button::kGreen);
  EXPECT_EQ(studio().column, MusicStudioMenu::kControlsColumn);
  EXPECT_EQ(studio().browserSelection, 1);
}

// The name of the folder Back last left stays after the browser opens another folder,
// whether the player entered it or the options made it the music folder: a folder of
// that name in it is where the selection lands.
TEST_F(StudioTest, AFolderOpenedSelectsTheOneNamedAsTheFolderLastLeft) {
  RecordingTheme* t = h.Theme("menu_musicstudio");
  ASSERT_NE(t, nullptr);
  h.dir.MakeDir("Music/Crate/Alpha");
  h.dir.MakeDir("Music/Crate/Pack");
  const auto selected = [&] { return t->Row("song_browser_list", studio().browserSelection); };
  const auto moveTo = [&](const std::u16string& name) {
    for (int32_t i = 0; i < studio().Browser().count && selected() != name; ++i) Press(button::kDown);
    ASSERT_EQ(selected(), name);
  };
  struct Case {
    const char* how;
    bool entered;  // else the music folder changed to it
  };
  studio().controlCursor = MusicStudioMenu::kSongList;
  Press(button::kGreen);
  for (const Case& c : {Case{"entered", true}, Case{"music folder changed", false}}) {
    SCOPED_TRACE(c.how);
    ASSERT_EQ(studio().browserFolder, h.music);
    moveTo(u"Pack");
    Press(button::kGreen);
    ASSERT_EQ(studio().browserFolder, h.music + u"Pack/");
    Press(button::kRed);
    ASSERT_EQ(studio().browserFolder, h.music);
    if (c.entered) {
      moveTo(u"Crate");
      Press(button::kGreen);
    } else {
      studio().MusicFolderChanged(h.music + u"Crate/");
    }
    ASSERT_EQ(studio().browserFolder, h.music + u"Crate/");
    EXPECT_EQ(selected(), u"Pack") << "not the first entry, Alpha";
    Press(button::kRed);
  }
}

// A song name is its browser row as it is; the list's max_length cuts it where drawn.
TEST_F(StudioTest, ALongSongNameInTheBrowserIsItsRowWhole) {
  RecordingTheme* t = h.Theme("menu_musicstudio");
  ASSERT_NE(t, nullptr);
  h.AddSong("Pack/Long", "A Silent Chart (damaged)", "Band");
  t->fitChars = {{"song_browser_list", 20}};
  studio().controlCursor = MusicStudioMenu::kSongList;
  Press(button::kGreen);
  Press(button::kGreen);  // "Pack"
  ASSERT_EQ(studio().browserFolder, h.music + u"Pack/");
  h.Frame();
  std::vector<std::u16string> rows;
  for (int32_t i = 0; i < studio().Browser().count; ++i) rows.push_back(t->Row("song_browser_list", i));
  EXPECT_NE(std::find(rows.begin(), rows.end(), u"A Silent Chart (damaged)"), rows.end());
  EXPECT_NE(std::find(rows.begin(), rows.end(), u"Tune"), rows.end());
}

// The theme hears the cursors of five lists and no other: the controls, the levels,
// mute, solo and the browser, whose selection it is given and told of whichever column
// has the focus. After every binding of the rows (the theme's load, the browser opened
// anew for a song) the cursor rows are lit again.
TEST_F(StudioTest, OnlyTheFiveCursorListsAreToldOfTheirCursors) {
  RecordingTheme* t = h.Theme("menu_musicstudio");
  ASSERT_NE(t, nullptr);
  const auto lit = [&](const std::string& list, int32_t row) {
    return t->LastRowEvent(list, row, {"hover_on", "hover_off"}) == "hover_on";
  };
  ASSERT_EQ(studio().column, MusicStudioMenu::kControlsColumn);
  EXPECT_EQ(t->Selected("song_browser_list"), studio().browserSelection) << "the browser's selection, always";
  EXPECT_TRUE(lit("song_browser_list", studio().browserSelection));
  EXPECT_TRUE(lit("song_ctrl_list_name", 0));
  LoadTune();
  h.Frame();
  ASSERT_EQ(studio().column, MusicStudioMenu::kControlsColumn);
  EXPECT_TRUE(lit("song_ctrl_list_name", studio().controlCursor)) << "lit again on the new rows";
  EXPECT_TRUE(lit("song_browser_list", studio().browserSelection));
  EXPECT_EQ(t->Selected("song_browser_list"), studio().browserSelection);
  // Through every column: the levels (and into a level's edit), mute, solo, the browser.
  for (uint32_t key : {button::kDown, button::kGreen, button::kUp, button::kRed, button::kDown, button::kRight,
                       button::kDown, button::kUp, button::kUp, button::kUp})
    Press(key);
  studio().controlCursor = MusicStudioMenu::kSongList;
  Press(button::kGreen);
  Press(button::kDown);
  h.Frame();
  ASSERT_EQ(studio().column, MusicStudioMenu::kBrowserColumn);
  const std::set<std::string> cursorLists = {"song_ctrl_list_name", "song_levels_list_value", "song_levels_list_mute",
                                             "song_levels_list_solo", "song_browser_list"};
  std::set<std::string> hovered;
  for (const ThemeEvent& e : t->events)
    if (e.event == "hover_on" || e.event == "hover_off") hovered.insert(e.element);
  EXPECT_EQ(hovered, cursorLists);
  EXPECT_EQ(t->texts.count("keys_hint"), 0u) << "the legend says what the keys do";
}

TEST_F(StudioTest, ColumnsCycleAndLevelsStopAtTheirEnds) {
  LoadTune();
  Press(button::kUp);  // from the controls backwards: the solo buttons
  EXPECT_EQ(studio().column, MusicStudioMenu::kSoloColumn);
  EXPECT_EQ(studio().controlCursor, -1);
  EXPECT_EQ(studio().soloCursor, 0);
  Press(button::kRight);
  Press(button::kRight);
  Press(button::kDown);  // forwards from solo: the controls, the cursor they had
  EXPECT_EQ(studio().column, MusicStudioMenu::kControlsColumn);
  EXPECT_EQ(studio().controlCursor, MusicStudioMenu::kSongList);
  Press(button::kDown);  // the levels take the stem the solo row had
  ASSERT_EQ(studio().column, MusicStudioMenu::kLevelsColumn);
  EXPECT_EQ(studio().levelCursor, 2);
  Press(button::kGreen);
  ASSERT_TRUE(studio().levelEdit);
  for (int i = 0; i < 12; ++i) Press(button::kUp);
  EXPECT_EQ(studio().mixer.stemVolume[2], 150);
  for (int i = 0; i < 40; ++i) Press(button::kDown);
  EXPECT_EQ(studio().mixer.stemVolume[2], 0);
  EXPECT_GT(audio->mixes, 0);
  Press(button::kRed);  // leaves the edit, not the studio
  EXPECT_FALSE(studio().levelEdit);
  EXPECT_EQ(h.manager->current, Menu::kMusicStudio);
  // A stem the song does not have is locked: no edit.
  Press(button::kLeft);
  EXPECT_TRUE(studio().StemLocked(1));
  Press(button::kGreen);
  EXPECT_FALSE(studio().levelEdit);
  Press(button::kRed);
  EXPECT_EQ(h.manager->current, Menu::kExtras);
  EXPECT_FALSE(audio->playing);
}

TEST_F(StudioTest, TheLoopJumpsToAOnlyWhenBLiesAfterItAndJumpsAreTenSecondsFromThePosition) {
  LoadTune();
  audio->seeks.clear();
  audio->position = 60000.0;  // the end: A 0, B the length
  h.Frame();
  ASSERT_EQ(audio->seeks.size(), 1u);
  EXPECT_EQ(audio->seeks.back(), 0.0);
  // The jumps ask for ten seconds either way, also before the start or past the end
  // (where the audio's own seek lands them).
  audio->position = 4000.0;
  studio().controlCursor = MusicStudioMenu::kBackTen;
  Press(button::kGreen);
  EXPECT_EQ(audio->seeks.back(), -6000.0);
  audio->position = 55000.0;
  studio().controlCursor = MusicStudioMenu::kForwardTen;
  Press(button::kGreen);
  EXPECT_EQ(audio->seeks.back(), 65000.0);
  // B before A: the loop never jumps.
  audio->position = 30000.0;
  studio().controlCursor = MusicStudioMenu::kSetA;
  Press(button::kGreen);
  audio->position = 20000.0;
  studio().controlCursor = MusicStudioMenu::kSetB;
  Press(button::kGreen);
  EXPECT_EQ(h.Theme("menu_musicstudio")->Count({"section", "", "change_b"}), 1);
  const size_t seeks = audio->seeks.size();
  audio->position = 59000.0;
  h.Frame();
  EXPECT_EQ(audio->seeks.size(), seeks);
  // A set while the position lies past B: the next frame goes to A.
  audio->position = 10000.0;
  studio().controlCursor = MusicStudioMenu::kSetA;
  Press(button::kGreen);
  audio->position = 25000.0;
  h.Frame();
  EXPECT_EQ(audio->seeks.back(), 10000.0);
  // The loop switched off: no jump.
  studio().controlCursor = MusicStudioMenu::kLoop;
  Press(button::kGreen);
  audio->position = 25000.0;
  const size_t before = audio->seeks.size();
  h.Frame();
  EXPECT_EQ(audio->seeks.size(), before);
}

TEST_F(StudioTest, MetersFollowMuteAndSolo) {
  LoadTune();
  EXPECT_EQ(studio().ShownMeter(0), 80);
  EXPECT_EQ(studio().ShownMeter(1), 0);  // no such stem
  studio().mixer.stemVolume[0] = 50;
  EXPECT_EQ(studio().ShownMeter(0), 40);
  studio().mixer.stemSolo[2] = true;
  EXPECT_EQ(studio().ShownMeter(0), 0);
  EXPECT_EQ(studio().ShownMeter(2), 80);
  studio().mixer.stemMute[2] = true;
  EXPECT_EQ(studio().ShownMeter(2), 0);
  h.Frame();
  EXPECT_EQ(h.Theme("menu_musicstudio")->Row("song_levels_list_mute", 2), u"On");
}

TEST_F(StudioTest, TheThreadStopsAtOnceWhenASongFollowsASong) {
  // Two loads back to back and the studio's end: each waits for the old thread, none
  // hangs, and the thread pumps while it runs.
  LoadTune();
  FakeStudioAudio* first = audio;
  for (int guard = 0; guard < 400 && first->updates.load() == 0; ++guard)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_GT(first->updates.load(), 0);
  EXPECT_TRUE(studio().LoadSong(song));
  EXPECT_TRUE(studio().LoadSong(song));
  EXPECT_EQ(studio().ControlWord(), MusicStudioMenu::kRunning);
}

// ---- What the loopback device plays ------------------------------------------------

constexpr uint32_t kRate = 44100;

// The strength of one frequency in the left channel (Goertzel).
double Strength(const std::vector<float>& stereo, double frequency) {
  const size_t n = stereo.size() / 2;
  const double w = 2.0 * M_PI * frequency / kRate;
  double s1 = 0.0, s2 = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const double s0 = stereo[2 * i] + 2.0 * std::cos(w) * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return std::sqrt(s1 * s1 + s2 * s2 - 2.0 * std::cos(w) * s1 * s2) / static_cast<double>(n);
}

class StudioLoopbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::audio::testing::UseLoopback(kRate));
    song = h.AddSong("Tune", "Tune", "Band");
    // Drums at 300 Hz, guitar at 1100 Hz: each stem known by its tone.
    WriteTone("Music/Tune/drums.ogg", 300.0);
    WriteTone("Music/Tune/guitar.ogg", 1100.0);
    h.actions.loadStudio = [](const std::u16string& folder, const MixerSettings* mixer) {
      return menus::MakeSongStudioAudio(folder, mixer);
    };
    h.Init();
    h.Join(0);
    h.Frame();
    h.manager->SwitchTo(Menu::kMusicStudio);
    h.Frame();
  }
  void TearDown() override { h.manager->DestroyMenus(); }
  void WriteTone(const std::string& rel, double frequency) {
    testsupport::OggSpec params;
    params.channels = 2;
    params.rate = static_cast<int>(kRate);
    params.frames = 4 * kRate;
    params.signal = testsupport::Sine(frequency, 0.25f, static_cast<int>(kRate));
    h.dir.WriteBytes(rel, testsupport::MakeOgg(params));
    platform::InvalidatePathCache();
  }
  std::vector<float> Play(uint32_t frames) {
    std::vector<float> out;
    EXPECT_TRUE(platform::audio::testing::Render(frames, &out));
    return out;
  }
  MusicStudioMenu& studio() { return *h.Screen<MusicStudioMenu>(Menu::kMusicStudio); }
  void Press(uint32_t id) {
    h.Press(0, id);
    h.Frame();
  }
  MenuHarness h{1};
  std::u16string song;
};

TEST_F(StudioLoopbackTest, AMutedStemIsGoneFromTheMixAndASoloedOneIsAllThatPlays) {
  ASSERT_TRUE(studio().LoadSong(song));
  ASSERT_NE(studio().Audio(), nullptr);
  ASSERT_TRUE(studio().Audio()->HasStem(0));
  ASSERT_TRUE(studio().Audio()->HasStem(2));
  const std::vector<float> both = Play(kRate / 4);
  const double drums = Strength(both, 300.0), guitar = Strength(both, 1100.0);
  ASSERT_GT(drums, 0.02);
  ASSERT_GT(guitar, 0.02);
  // Mute the guitar through the screen: the mute column, stem 2, confirm.
  Press(button::kUp);
  Press(button::kUp);  // controls -> solo -> mute
  ASSERT_EQ(studio().column, MusicStudioMenu::kMuteColumn);
  Press(button::kRight);
  Press(button::kRight);
  ASSERT_EQ(studio().muteCursor, 2);
  Press(button::kGreen);
  ASSERT_TRUE(studio().mixer.stemMute[2]);
  // The layer mixes the stems a little ahead of the device; half a second later the
  // change is in what plays.
  Play(kRate / 2);
  const std::vector<float> muted = Play(kRate / 4);
  EXPECT_LT(Strength(muted, 1100.0), guitar * 0.01);
  EXPECT_GT(Strength(muted, 300.0), drums * 0.5);
  // Unmute, then solo the guitar: the drums are gone instead.
  Press(button::kGreen);
  Press(button::kDown);  // mute -> solo, on the same stem
  ASSERT_EQ(studio().column, MusicStudioMenu::kSoloColumn);
  ASSERT_EQ(studio().soloCursor, 2);
  Press(button::kGreen);
  ASSERT_TRUE(studio().mixer.stemSolo[2]);
  Play(kRate / 2);
  const std::vector<float> solo = Play(kRate / 4);
  EXPECT_LT(Strength(solo, 300.0), drums * 0.01);
  EXPECT_GT(Strength(solo, 1100.0), guitar * 0.5);
  // The meters read the PCM that plays: the soloed stem's moves, the other shows 0.
  EXPECT_EQ(studio().ShownMeter(0), 0);
  EXPECT_GT(studio().ShownMeter(2), 0);
}

}  // namespace
}  // namespace menustest

namespace menustest {
namespace {

// Without a sound device the audio layer plays into nowhere at the real-time pace:
// the studio's meters read what plays there. A stem of known level (a sine of peak
// 0.25, so 25 on the meter at level 100) shows 25 while it plays.
class StudioSilentDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("VELORIN_AUDIO", "null", 1);
    ASSERT_TRUE(platform::audio::testing::UseDefaultDevice());
    song = h.AddSong("Tune", "Tune", "Band");
    testsupport::OggSpec params;
    params.channels = 2;
    params.rate = static_cast<int>(kRate);
    params.frames = 20 * kRate;
    params.signal = testsupport::Sine(440.0, 0.25f, static_cast<int>(kRate));
    h.dir.WriteBytes("Music/Tune/guitar.ogg", testsupport::MakeOgg(params));
    platform::InvalidatePathCache();
    h.actions.loadStudio = [](const std::u16string& folder, const MixerSettings* mixer) {
      return menus::MakeSongStudioAudio(folder, mixer);
    };
    h.Init();
    h.Join(0);
    h.Frame();
    h.manager->SwitchTo(Menu::kMusicStudio);
    h.Frame();
  }
  void TearDown() override {
    h.manager->DestroyMenus();
    ::unsetenv("VELORIN_AUDIO");
    platform::audio::Shutdown();
  }
  MusicStudioMenu& studio() { return *h.Screen<MusicStudioMenu>(Menu::kMusicStudio); }
  MenuHarness h{1};
  std::u16string song;
};

TEST_F(StudioSilentDeviceTest, TheMetersShowTheLevelThatPlays) {
  ASSERT_TRUE(studio().LoadSong(song));
  ASSERT_TRUE(platform::audio::GetDeviceInfo().silent);
  RecordingTheme* t = h.Theme("menu_musicstudio");
  ASSERT_NE(t, nullptr);
  const auto shown = [&](int32_t stem) { return std::stoi(ToNarrow(t->Row("song_levels_list_meter", stem))); };
  // Frames at the game's pace, since the device plays in real time.
  const auto frame = [&] {
    h.Frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  };
  for (int i = 0; i < 600 && shown(2) == 0; ++i) frame();
  ASSERT_GT(shown(2), 0) << "the meter never moved in ten seconds";
  // From then on every frame shows the stem's level, also the frames that come
  // between two of the device's periods.
  for (int i = 0; i < 60; ++i) {
    frame();
    ASSERT_NEAR(shown(2), 25, 2) << "frame " << i;
    ASSERT_EQ(shown(0), 0) << "a stem the song does not have";
  }
  // The level scales what the meter shows; paused, it falls to 0.
  studio().ChangeMix([&] { studio().mixer.stemVolume[2] = 50; });
  frame();
  EXPECT_NEAR(shown(2), 12, 1);
  ASSERT_TRUE(studio().TogglePlay());
  frame();
  EXPECT_EQ(shown(2), 0);
}

}  // namespace
}  // namespace menustest
