// The composed game's jukebox and song preview, heard through the loopback device: the
// jukebox plays at the menu music's volume, a song's preview fades it out, the song's
// start pauses it, and back from the song it is heard again; the preview of a song's
// stems fades in.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/settings.h"
#include "menus/menu_context.h"
#include "menus/shell_services.h"
#include "platform/audio/audio.h"
#include "platform/clock.h"
#include "tests/app/composed_game.h"
#include "tests/support/audio_fixtures.h"

namespace {

constexpr uint32_t kRate = 44100;

double Rms(const std::vector<float>& stereo) {
  if (stereo.empty()) return 0.0;
  double sum = 0.0;
  for (float s : stereo) sum += static_cast<double>(s) * s;
  return std::sqrt(sum / static_cast<double>(stereo.size()));
}

class JukeboxSound : public ::testing::Test {
 protected:
  void SetUp() override {
    composedgame::Game();
    ASSERT_EQ(platform::audio::testing::LiveEngineCount(), 0u);
    ASSERT_TRUE(platform::audio::testing::UseLoopback(kRate));
    clock.clock.ms = 50000000;
    saved = g_Settings.mixer;
  }
  void TearDown() override {
    g_Settings.mixer = saved;
    platform::audio::testing::UseDefaultDevice();
  }

  // 100 ms of play: the Music thread's pump, then what the device renders.
  double Listen(menus::MenuMusic& music, int pieces = 10) {
    std::vector<float> out;
    for (int i = 0; i < pieces; ++i) {
      music.Update();
      clock.clock.AdvanceMs(10);
      out.clear();
      EXPECT_TRUE(platform::audio::testing::Render(kRate / 100, &out));
    }
    return Rms(out);
  }

  platform::ScopedFakeClock clock;
  MixerSettings saved;
};

TEST_F(JukeboxSound, TheJukeboxIsHeardAgainAfterASongThatFollowedAPreview) {
  testsupport::OggSpec tone;
  tone.channels = 2;
  tone.rate = static_cast<int>(kRate);
  tone.frames = kRate * 20;
  tone.signal = testsupport::Sine(440.0, 0.25f, tone.rate);
  composedgame::Game().dir.WriteBytes("music/tune/song.ogg", testsupport::MakeOgg(tone));
  // The jukebox plays at the menu music's volume, whatever the songs' own is.
  g_Settings.mixer.GAMEMUSICVOL = 0;
  g_Settings.mixer.MENUMUSICVOL = 100;

  std::unique_ptr<menus::MenuMusic> music =
      menus::Context()->session().LoadMusic(composedgame::Game().dir.WPath("music/tune/"));
  ASSERT_NE(music, nullptr);
  music->Update();
  music->Start();
  const double playing = Listen(*music);
  EXPECT_GT(playing, 0.05) << "the jukebox plays";

  music->FadeOut(1000);  // song select plays a song's preview
  Listen(*music, 120);
  EXPECT_LT(Listen(*music), playing / 100.0) << "faded out";
  music->Pause();  // the song starts

  ASSERT_TRUE(music->Resume());  // back from the song
  Listen(*music, 120);           // its fade in
  EXPECT_GT(Listen(*music), playing * 0.8) << "heard again";
  music.reset();
}

// Song select's preview as the game loads it, heard through the loopback device: a
// preview of the song's stems rises from silence over its first second; the song's
// own "preview.ogg", played under preview type 1, starts at its level.
TEST_F(JukeboxSound, APreviewOfTheStemsFadesInAndThePreviewFileStartsAtItsLevel) {
  testsupport::OggSpec tone;
  tone.channels = 2;
  tone.rate = static_cast<int>(kRate);
  tone.frames = kRate * 4;
  tone.signal = testsupport::Sine(440.0, 0.25f, tone.rate);  // one level all through
  const std::string stem = testsupport::MakeOgg(tone);
  testsupport::TempDir& dir = composedgame::Game().dir;
  dir.WriteBytes("music/stems_only/song.ogg", stem);
  dir.WriteBytes("music/with_file/song.ogg", stem);
  dir.WriteBytes("music/with_file/preview.ogg", stem);
  g_Settings.mixer.MENUMUSICVOL = 100;
  const struct {
    const char* folder;
    int32_t type;
    bool fades;
  } cases[] = {{"music/stems_only/", 1, true}, {"music/with_file/", 2, true}, {"music/with_file/", 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + " type " + std::to_string(c.type));
    g_Settings.mixer.SONGPREVIEWTYPE = c.type;
    std::unique_ptr<menus::PreviewStream> preview =
        menus::Context()->session().LoadPreview(dir.WPath(c.folder), 0.0, c.type);
    ASSERT_NE(preview, nullptr);
    // Two seconds as the preview thread plays them: a pump, then 10 ms rendered.
    std::vector<float> heard, piece;
    for (int i = 0; i < 200; ++i) {
      preview->Update();
      clock.clock.AdvanceMs(10);
      piece.clear();
      ASSERT_TRUE(platform::audio::testing::Render(kRate / 100, &piece));
      heard.insert(heard.end(), piece.begin(), piece.end());
    }
    preview->Stop();
    preview.reset();
    const auto part = [&](uint32_t fromMs, uint32_t toMs) {
      return std::vector<float>(heard.begin() + 2 * kRate * fromMs / 1000, heard.begin() + 2 * kRate * toMs / 1000);
    };
    const double first = Rms(part(0, 200)), second = Rms(part(1000, 2000));
    ASSERT_GT(second, 0.05) << "the preview is heard";
    const double ratio = first / second;
    std::printf("preview %s type %d: first 200 ms at %.3f of the second second\n", c.folder, c.type, ratio);
    if (c.fades) EXPECT_LE(ratio, 0.5);
    else EXPECT_GE(ratio, 0.9);
  }
}

}  // namespace
