// A menu theme drawn through the frame's two stereoscopic passes on the Recording back
// end: the background gives each eye its own picture, and the fx animations move once
// per frame, so that both eyes show the same moment of them.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/settings.h"
#include "core/shell/shell_state.h"
#include "graphics/camera.h"
#include "graphics/frame_render.h"
#include "graphics/render_layers.h"
#include "graphics/scene_context.h"
#include "platform/clock.h"
#include "recording_theme.h"

namespace {

namespace gfx = platform::gfx;

constexpr int kWidth = 1280, kHeight = 720;

class ThemeStereoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_.clock.ms = 30000;
    savedMethod_ = g_Settings.STEREOSCOPICMETHOD;
    g_Settings.STEREOSCOPICMETHOD = 1;
    h_.settings.STEREOSCOPICMETHOD = 1;
    shell::BackBufferWidth = kWidth;
    shell::BackBufferHeight = kHeight;
    shell::ScreenFade.store(0.0f);
    shell::SetState(shell::State::kMenus);
    cameras_ = graphics::CreateCameras();
    graphics::SceneGlobals& g = graphics::Globals();
    g.device = &h_.device;
    g.sprite = &h_.spritePointer;
    g.cameras = cameras_.get();
    h_.WritePicture("themes/t/dynamic/bg.png", 64, 32);
    h_.WritePicture("themes/t/dynamic/dot.png", 8, 8);
    // The dot slides 1000 units to the right over a second.
    h_.WriteDocument("themes/t/dynamic/menu.ini",
                     "<background><path>bg.png</path></background>"
                     "<image><path>dot.png</path><fx><target>position_x</target><fx_type>linear</fx_type>"
                     "<start>0</start><end>1000</end><speed>1000</speed><loop>false</loop></fx></image>");
    theme_ = h_.Load(u"themes/t/dynamic/", u"menu");
    ASSERT_NE(theme_, nullptr);
    // Each pass draws the theme and takes 20 ms, as a real pass takes its time.
    graphics::Layers().renderMenus = [this](int32_t) {
      const size_t first = h_.device.draws.size();
      theme_->Render(nullptr);
      passes_.emplace_back(h_.device.draws.begin() + std::ptrdiff_t(first), h_.device.draws.end());
      clock_.clock.AdvanceMs(20);
    };
  }
  void TearDown() override {
    graphics::Layers().renderMenus = nullptr;
    graphics::ReleaseFrameResources();
    graphics::SceneGlobals& g = graphics::Globals();
    g.device = nullptr;
    g.sprite = nullptr;
    g.cameras = nullptr;
    shell::SetState(shell::State::kStartupLoading);
    g_Settings.STEREOSCOPICMETHOD = savedMethod_;
  }

  // One frame: its two passes' draws.
  std::vector<std::vector<gfx::RecordedDraw>> Frame() {
    passes_.clear();
    h_.device.ClearLog();
    graphics::RenderFrame();
    return passes_;
  }
  // The draw of a pass whose texture is that wide.
  static const gfx::RecordedDraw* DrawOfWidth(const std::vector<gfx::RecordedDraw>& pass, int width) {
    for (const gfx::RecordedDraw& d : pass)
      if (d.state.textures[0] && d.state.textures[0]->Width() == width) return &d;
    return nullptr;
  }

  platform::ScopedFakeClock clock_;
  themetest::RecordingTheme h_{kWidth, kHeight};
  std::unique_ptr<graphics::Cameras> cameras_;
  std::unique_ptr<theme::MenuTheme> theme_;
  std::vector<std::vector<gfx::RecordedDraw>> passes_;
  int32_t savedMethod_ = 0;
};

TEST_F(ThemeStereoTest, TheBackgroundMovesToEachEyesOwnSide) {
  const auto passes = Frame();
  ASSERT_EQ(passes.size(), 2u);
  const gfx::RecordedDraw* left = DrawOfWidth(passes[0], 64);
  const gfx::RecordedDraw* right = DrawOfWidth(passes[1], 64);
  ASSERT_NE(left, nullptr);
  ASSERT_NE(right, nullptr);
  // Without a link to the board's depth the picture stands 0.034 of the width (over the
  // aspect) to each side of the centre.
  const float offset = kWidth * 0.034f / (float(kWidth) / float(kHeight));
  EXPECT_NEAR(themetest::RectOf(*left).Centre().x, kWidth / 2.0f - offset, 0.5f);
  EXPECT_NEAR(themetest::RectOf(*right).Centre().x, kWidth / 2.0f + offset, 0.5f);
}

TEST_F(ThemeStereoTest, AnFxMovesOncePerFrameAndBothEyesShowTheSameMoment) {
  std::vector<float> firstEye, secondEye;
  for (int frame = 0; frame < 3; ++frame) {
    const auto passes = Frame();
    ASSERT_EQ(passes.size(), 2u);
    const gfx::RecordedDraw* a = DrawOfWidth(passes[0], 8);
    const gfx::RecordedDraw* b = DrawOfWidth(passes[1], 8);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    firstEye.push_back(themetest::RectOf(*a).Centre().x);
    secondEye.push_back(themetest::RectOf(*b).Centre().x);
  }
  for (size_t f = 0; f < firstEye.size(); ++f) EXPECT_FLOAT_EQ(firstEye[f], secondEye[f]) << "frame " << f;
  // 40 ms of the slide from one frame to the next, at the same pace throughout.
  EXPECT_GT(firstEye[1], firstEye[0]);
  EXPECT_NEAR(firstEye[2] - firstEye[1], firstEye[1] - firstEye[0], 1e-3f);
}

}  // namespace
