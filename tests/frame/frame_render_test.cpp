// The frame's passes, the screen each game state draws, the stereoscopic combine, the
// play background and the overlay texts, read from the Recording back end's log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/settings.h"
#include "core/shell/shell.h"
#include "core/shell/shell_state.h"
#include "game/level/level.h"
#include "graphics/frame_render.h"
#include "graphics/render_layers.h"
#include "graphics/scene_context.h"
#include "graphics/shell_services.h"
#include "platform/gfx/recording_device.h"
#include "platform/gfx/window_messages.h"
#include "tests/graphics/gfx_fixtures.h"
#include "tests/support/test_support.h"

namespace {

namespace gfx = platform::gfx;
using graphics::Layers;

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = std::make_unique<SettingsSnapshot>();
    g_Settings.SetDefaults();
    shell::BackBufferWidth = 1280;
    shell::BackBufferHeight = 720;
    shell::SetState(shell::State::kMenus);
    shell::ScreenFade.store(0.0f);
    cameras_ = graphics::CreateCameras();
    graphics::SceneGlobals& g = graphics::Globals();
    g.device = &device_;
    g.sprite = &spritePtr_;
    g.cameras = cameras_.get();
  }
  void TearDown() override {
    graphics::ReleaseFrameResources();
    graphics::ReleasePlayBackgroundImage();
    graphics::PlayBackgroundTexture();  // the release takes effect at the next draw
    graphics::SceneGlobals& g = graphics::Globals();
    g.device = nullptr;
    g.sprite = nullptr;
    g.cameras = nullptr;
    graphics::RenderLayers& l = Layers();
    l.renderMenus = nullptr;
    l.renderSongLoadTheme = nullptr;
    l.drawReactiveBackground = nullptr;
    l.videoBackgroundTexture = nullptr;
    l.stageViewerStep = nullptr;
    shell::SetState(shell::State::kStartupLoading);
    saved_.reset();
  }

  // Keeps the process's settings record for the test's changes.
  struct SettingsSnapshot {
    int32_t stereo = g_Settings.STEREOSCOPICMETHOD, background = g_Settings.BACKGROUND;
    bool songImage = g_Settings.songImageBackgroundOn, songVideo = g_Settings.songVideoBackgroundOn;
    ~SettingsSnapshot() {
      g_Settings.STEREOSCOPICMETHOD = stereo;
      g_Settings.BACKGROUND = background;
      g_Settings.songImageBackgroundOn = songImage;
      g_Settings.songVideoBackgroundOn = songVideo;
    }
  };

  int Count(const std::string& line) const {
    return int(std::count(device_.log.begin(), device_.log.end(), line));
  }

  gfx::RecordingRenderDevice device_{1280, 720};
  gfx::Sprite sprite_{&device_};
  gfx::Sprite* spritePtr_ = &sprite_;
  std::unique_ptr<graphics::Cameras> cameras_;
  std::unique_ptr<SettingsSnapshot> saved_;
};

TEST_F(FrameTest, EachGameStateDrawsItsScreenInOneScene) {
  struct Case {
    shell::State state;
    int clears;
    uint32_t firstFlags, firstColour;
    const char* hook;  // the layer entry the screen reaches, or null
  };
  const uint32_t kTargetDepth = gfx::clear::kTarget | gfx::clear::kZBuffer;
  const Case cases[] = {
      {shell::State::kStartupLoading, 1, kTargetDepth, 0xFF000000u, nullptr},
      {shell::State::kMenus, 1, kTargetDepth, 0xFF000000u, "menus"},
      {shell::State::kPlaying, 1, kTargetDepth, 0xFF000000u, nullptr},
      {shell::State::kOnlineStart, 1, kTargetDepth, 0xFF000000u, nullptr},
      {shell::State::kSongLoading, 1, kTargetDepth, 0xFF000000u, "song load"},
      {shell::State::kStageView, 1, kTargetDepth, 0xFF646464u, "stage viewer"},
      {shell::State(5), 0, 0, 0, nullptr},
      {shell::State(6), 0, 0, 0, nullptr},
      {shell::State(7), 0, 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.state));
    std::vector<std::string> reached;
    Layers().renderMenus = [&](int32_t) { reached.push_back("menus"); };
    Layers().renderSongLoadTheme = [&](int32_t) { reached.push_back("song load"); };
    Layers().stageViewerStep = [&] { reached.push_back("stage viewer"); };
    device_.SetViewport(gfx::Viewport{10, 20, 30, 40, 0.0f, 1.0f});
    device_.ClearLog();
    shell::SetState(c.state);
    graphics::RenderFrame();
    EXPECT_EQ(Count("BeginScene"), 1);
    EXPECT_EQ(Count("EndScene"), 1);
    ASSERT_EQ(int(device_.clears.size()), c.clears);
    if (c.clears > 0) {
      EXPECT_EQ(device_.clears[0].flags, c.firstFlags);
      EXPECT_EQ(device_.clears[0].color, c.firstColour);
      // The pass covers the whole render size.
      EXPECT_EQ(device_.clears[0].viewport, (gfx::Viewport{0, 0, 1280, 720, 0.0f, 1.0f}));
    }
    EXPECT_EQ(reached, c.hook ? std::vector<std::string>{c.hook} : std::vector<std::string>{});
  }
}

TEST_F(FrameTest, TheLoadingScreenFadesOverTheMenusWithADepthClearOnly) {
  bool menusDrawn = false;
  Layers().renderMenus = [&](int32_t) { menusDrawn = true; };
  shell::ScreenFade.store(0.5f);
  device_.ClearLog();
  graphics::RenderFrame();
  EXPECT_TRUE(menusDrawn);
  ASSERT_EQ(device_.clears.size(), 2u);
  EXPECT_EQ(device_.clears[1].flags, gfx::clear::kZBuffer);  // the menus stay visible under it
}

TEST_F(FrameTest, StereoDrawsTwoEyePassesAndAddsThemUpOnTheBackBuffer) {
  struct Pass {
    int32_t eye;
    bool second;
    const gfx::Texture* target;
  };
  struct Case {
    int32_t method;
    int32_t leftX0, leftX1, rightX0, rightX1;
    uint32_t firstTint, secondTint;
  };
  const Case cases[] = {
      {1, 0, 640, 640, 1280, 0xFFFFFFFFu, 0xFFFFFFFFu},  // side by side, each squeezed to half
      {2, 0, 1280, 0, 1280, 0xFF00FFFFu, 0xFFFF0000u},   // cyan and red over each other
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    g_Settings.STEREOSCOPICMETHOD = c.method;
    std::vector<Pass> passes;
    Layers().renderMenus = [&](int32_t eye) {
      passes.push_back({eye, graphics::SecondEyePass(), device_.GetRenderTarget()});
    };
    device_.ClearLog();
    graphics::RenderFrame();
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_EQ(passes[0].eye, 0);
    EXPECT_FALSE(passes[0].second);
    EXPECT_EQ(passes[1].eye, 1);
    EXPECT_TRUE(passes[1].second);
    ASSERT_NE(passes[0].target, nullptr);
    ASSERT_NE(passes[1].target, nullptr);
    EXPECT_NE(passes[0].target, passes[1].target);
    EXPECT_FALSE(graphics::SecondEyePass());
    EXPECT_EQ(device_.GetRenderTarget(), nullptr);
    // Three scenes: the two passes and the combine, which starts from a black back
    // buffer with its depth cleared.
    EXPECT_EQ(Count("BeginScene"), 3);
    ASSERT_FALSE(device_.clears.empty());
    EXPECT_EQ(device_.clears.back().flags, gfx::clear::kTarget | gfx::clear::kZBuffer);
    EXPECT_EQ(device_.clears.back().color, 0xFF000000u);
    ASSERT_GE(device_.draws.size(), 2u);
    const gfx::RecordedDraw& first = device_.draws[device_.draws.size() - 2];
    const gfx::RecordedDraw& second = device_.draws.back();
    // Pass 1's picture is shown as eye 0, pass 0's as eye 1.
    EXPECT_EQ(first.state.textures[0], passes[1].target);
    EXPECT_EQ(second.state.textures[0], passes[0].target);
    for (const gfx::RecordedDraw* d : {&first, &second}) {
      EXPECT_EQ(d->state.render[size_t(gfx::RenderState::kAlphaBlendEnable)], 1u);
      EXPECT_EQ(d->state.render[size_t(gfx::RenderState::kSrcBlend)], uint32_t(gfx::BlendFactor::kOne));
      EXPECT_EQ(d->state.render[size_t(gfx::RenderState::kDestBlend)], uint32_t(gfx::BlendFactor::kOne));
    }
    auto span = [](const gfx::RecordedDraw& d) {
      float lo = 1e9f, hi = -1e9f;
      for (const gfx::DrawnVertex& v : d.vertices) {
        lo = std::min(lo, v.world.x);
        hi = std::max(hi, v.world.x);
      }
      return std::pair<int, int>(int(std::lround(lo)), int(std::lround(hi)));
    };
    EXPECT_EQ(span(first), (std::pair<int, int>(c.leftX0, c.leftX1)));
    EXPECT_EQ(span(second), (std::pair<int, int>(c.rightX0, c.rightX1)));
    EXPECT_EQ(first.vertices[0].color, c.firstTint);
    EXPECT_EQ(second.vertices[0].color, c.secondTint);
  }
}

TEST_F(FrameTest, EyeImagesFollowTheRenderSize) {
  g_Settings.STEREOSCOPICMETHOD = 1;
  const gfx::Texture* target = nullptr;
  Layers().renderMenus = [&](int32_t) { target = device_.GetRenderTarget(); };
  graphics::RenderFrame();
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->Width(), 1280);
  shell::BackBufferWidth = 800;
  shell::BackBufferHeight = 600;
  graphics::RenderFrame();
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->Width(), 800);
  EXPECT_EQ(target->Height(), 600);
  shell::BackBufferWidth = 1280;
  shell::BackBufferHeight = 720;
}

// The eye images take the back buffer's multisampling; none exists before a
// stereoscopic method is chosen, and the pair is made again when the back buffer's
// sample count changes (another anti-aliasing setting remakes the device).
TEST_F(FrameTest, EyeImagesTakeTheBackBuffersSampleCount) {
  std::vector<const gfx::Texture*> targets;
  Layers().renderMenus = [&](int32_t) { targets.push_back(device_.GetRenderTarget()); };
  auto made = [&] {
    return int(std::count_if(device_.log.begin(), device_.log.end(),
                             [](const std::string& l) { return l.rfind("CreateRenderTexture", 0) == 0; }));
  };
  device_.SetBackBufferSamples(4);
  graphics::RenderFrame();
  EXPECT_EQ(made(), 0) << "no eye image without a stereoscopic method";
  g_Settings.STEREOSCOPICMETHOD = 2;
  struct Step {
    int samples;
    int made;  // eye images made by the frame
  };
  const Step steps[] = {{4, 2}, {4, 0}, {8, 2}, {0, 2}, {0, 0}, {2, 2}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.samples);
    device_.SetBackBufferSamples(s.samples);
    device_.ClearLog();
    targets.clear();
    graphics::RenderFrame();
    EXPECT_EQ(made(), s.made);
    ASSERT_EQ(targets.size(), 2u);
    for (const gfx::Texture* t : targets) {
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->Samples(), s.samples);
      EXPECT_EQ(t->Width(), 1280);
    }
  }
  EXPECT_EQ(Count("CreateRenderTexture 1280x720 2 samples"), 2);
}

// On the OpenGL device: with four samples a pixel on a slanted edge drawn into the
// eyes comes out of the combine between the two colours, and each eye target holds
// four samples.
TEST_F(FrameTest, MultisampledEyesAreResolvedBeforeTheCombine) {
  constexpr int kSide = 64;
  gfxtest::GlContext context(kSide, kSide);
  if (!context.Ok()) GTEST_SKIP() << "no OpenGL context could be made: " << context.Error();
  auto gl = gfx::CreateGlRenderDevice(kSide, kSide);
  gl->SetBackBufferSamples(4);
  gfx::Sprite sprite(gl.get());
  gfx::Sprite* shared = &sprite;
  graphics::SceneGlobals& g = graphics::Globals();
  g.device = gl.get();
  g.sprite = &shared;
  shell::BackBufferWidth = kSide;
  shell::BackBufferHeight = kSide;
  g_Settings.STEREOSCOPICMETHOD = 2;  // the eyes added up over each other, red and cyan
  std::vector<int> samples;
  Layers().renderMenus = [&](int32_t) {
    const gfx::Texture* target = gl->GetRenderTarget();
    samples.push_back(target ? target->Samples() : -1);
    gl->Clear(gfx::clear::kTarget | gfx::clear::kZBuffer, 0xFF000000u, 1.0f, 0);
    gl->SetRenderState(gfx::RenderState::kZEnable, 0);
    gl->SetRenderState(gfx::RenderState::kLighting, 0);
    gl->SetRenderState(gfx::RenderState::kAlphaBlendEnable, 0);
    gl->SetRenderState(gfx::RenderState::kCullMode, uint32_t(gfx::CullMode::kNone));
    gl->SetTexture(0, nullptr);
    // White above the line x + y = 64, which runs through the centres of the pixels
    // with x + y = 63.
    const gfx::VertexScreenColorTex v[3] = {{0, 0, 0.5f, 1, 0xFFFFFFFFu, 0, 0},
                                            {float(kSide), 0, 0.5f, 1, 0xFFFFFFFFu, 0, 0},
                                            {0, float(kSide), 0.5f, 1, 0xFFFFFFFFu, 0, 0}};
    gl->SetFVF(gfx::fvf::kXyzRhw | gfx::fvf::kDiffuse | gfx::fvf::kTex1);
    gl->DrawPrimitiveUP(gfx::PrimitiveType::kTriangleList, 1, v, sizeof v[0]);
  };
  graphics::RenderFrame();
  EXPECT_EQ(samples, (std::vector<int>{4, 4}));
  gfx::ImageData image;
  gl->SetRenderTarget(nullptr);
  const bool read = gl->ReadPixels(image);
  graphics::ReleaseFrameResources();  // while the context lives
  g.device = &device_;
  g.sprite = &spritePtr_;
  shell::BackBufferWidth = 1280;
  shell::BackBufferHeight = 720;
  ASSERT_TRUE(read);
  auto pixel = [&](int x, int y) { return &image.rgba[(size_t(y) * size_t(image.width) + size_t(x)) * 4]; };
  struct Probe {
    int x, y;
    int value;  // in red (the left eye) and green and blue (the right)
    int tolerance;
    const char* what;
  };
  const Probe probes[] = {{10, 10, 255, 3, "inside"},
                          {50, 50, 0, 3, "outside"},
                          {20, 43, 128, 64, "on the edge"},
                          {40, 23, 128, 64, "on the edge, further along"}};
  for (const Probe& p : probes)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(pixel(p.x, p.y)[c], p.value, p.tolerance) << p.what << " channel " << c;
}

TEST_F(FrameTest, WithoutStereoEveryPassIsEyeZero) {
  std::vector<int32_t> eyes;
  Layers().renderMenus = [&](int32_t eye) {
    eyes.push_back(eye);
    EXPECT_FALSE(graphics::SecondEyePass());
    EXPECT_EQ(device_.GetRenderTarget(), nullptr);
  };
  graphics::RenderFrame();
  graphics::RenderFrame();
  EXPECT_EQ(eyes, (std::vector<int32_t>{0, 0}));
}

TEST_F(FrameTest, ThePlayBackgroundFollowsTheModeAndItsOverrides) {
  testsupport::TempDir dir;
  const std::string picture = dir.Path("back.png");
  ASSERT_TRUE(gfxtest::WritePng(picture, 64, 32, 0xFF336699u));
  std::vector<int32_t> reactive;
  Layers().drawReactiveBackground = [&](int32_t eye) { reactive.push_back(eye); };
  gfx::Texture video(320, 240, gfx::TextureKind::kDynamic);
  Layers().videoBackgroundTexture = [&]() -> const gfx::Texture* { return &video; };
  shell::SetState(shell::State::kPlaying);

  ASSERT_TRUE(graphics::LoadPlayBackgroundImage(std::u16string(picture.begin(), picture.end())));
  EXPECT_FALSE(graphics::LoadPlayBackgroundImage(u"/no/such/picture.png"));
  g_Settings.BACKGROUND = 0;
  device_.ClearLog();
  graphics::RenderFrame();
  ASSERT_EQ(device_.draws.size(), 1u);
  // Stretched over the whole screen.
  float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
  for (const gfx::DrawnVertex& v : device_.draws[0].vertices) {
    x0 = std::min(x0, v.world.x);
    x1 = std::max(x1, v.world.x);
    y0 = std::min(y0, v.world.y);
    y1 = std::max(y1, v.world.y);
  }
  EXPECT_NEAR(x0, 0.0f, 0.5f);
  EXPECT_NEAR(x1, 1280.0f, 0.5f);
  EXPECT_NEAR(y0, 0.0f, 0.5f);
  EXPECT_NEAR(y1, 720.0f, 0.5f);
  EXPECT_EQ(device_.draws[0].state.textures[0]->Width(), 64);

  // A song's video wins over the setting; its frame is drawn the same way.
  g_Settings.songVideoBackgroundOn = true;
  device_.ClearLog();
  graphics::RenderFrame();
  ASSERT_EQ(device_.draws.size(), 1u);
  EXPECT_EQ(device_.draws[0].state.textures[0], &video);
  g_Settings.songVideoBackgroundOn = false;

  g_Settings.BACKGROUND = 1;
  device_.ClearLog();
  graphics::RenderFrame();
  EXPECT_TRUE(device_.draws.empty());
  EXPECT_EQ(reactive, (std::vector<int32_t>{0}));
  // The song's own picture wins over the reactive background.
  g_Settings.songImageBackgroundOn = true;
  device_.ClearLog();
  graphics::RenderFrame();
  EXPECT_EQ(device_.draws.size(), 1u);
  g_Settings.songImageBackgroundOn = false;

  // Beyond the known modes only the clear is left; a released picture is not drawn.
  g_Settings.BACKGROUND = 4;
  device_.ClearLog();
  graphics::RenderFrame();
  EXPECT_TRUE(device_.draws.empty());
  EXPECT_EQ(device_.clears.size(), 1u);
  g_Settings.BACKGROUND = 0;
  graphics::ReleasePlayBackgroundImage();
  device_.ClearLog();
  graphics::RenderFrame();
  EXPECT_TRUE(device_.draws.empty());
}

// A practised song, whichever road made it one, shows the reactive background whatever
// the setting says and no average delay.
TEST_F(FrameTest, APractisedSongShowsTheReactiveBackgroundAndNoAverageDelay) {
  auto font = gfx::SystemFont::Create(&device_, 22, 700, u"Arial");
  ASSERT_TRUE(font);
  graphics::SetOverlayFont(1, font.get());
  std::vector<int32_t> reactive;
  Layers().drawReactiveBackground = [&](int32_t eye) { reactive.push_back(eye); };
  shell::SetState(shell::State::kPlaying);
  g_Settings.BACKGROUND = 4;  // nothing of its own
  g_Settings.SHOWAVERAGEDELAY = true;
  g_Settings.SHOWVERSION = false;
  for (bool practice : {false, true}) {
    SCOPED_TRACE(practice ? "practice" : "quick play");
    Session().practice = practice;
    reactive.clear();
    graphics::RenderFrame();
    EXPECT_EQ(reactive.size(), practice ? 1u : 0u) << "the reactive background";
    device_.ClearLog();
    graphics::DrawAverageDelay();
    EXPECT_EQ(device_.draws.empty(), practice) << "the average delay";
  }
  Session().practice = false;
  graphics::SetOverlayFont(1, nullptr);
}

// A device that counts the textures made on it.
class CountingDevice : public gfx::RecordingRenderDevice {
 public:
  using gfx::RecordingRenderDevice::RecordingRenderDevice;
  std::unique_ptr<gfx::Texture> CreateTexture(const gfx::ImageData& image) override {
    ++made;
    return gfx::RecordingRenderDevice::CreateTexture(image);
  }
  std::unique_ptr<gfx::Texture> CreateTexture(gfx::ImageData&& image) override {
    ++made;
    return gfx::RecordingRenderDevice::CreateTexture(std::move(image));
  }
  int made = 0;
};

// Another adapter or multisampling destroys the device and makes a new one: the play
// picture and the viewer model are made again on the new device and drawn through it.
TEST_F(FrameTest, AFullDeviceRemakeMakesThePlayPictureAndTheViewerModelAgain) {
  testsupport::TempDir dir;
  const std::string picture = dir.Path("back.png");
  ASSERT_TRUE(gfxtest::WritePng(picture, 64, 32, 0xFF336699u));
  graphics::SceneGlobals& g = graphics::Globals();
  auto first = std::make_unique<CountingDevice>(1280, 720);
  auto firstSprite = std::make_unique<gfx::Sprite>(first.get());
  gfx::Sprite* firstShared = firstSprite.get();
  g.device = first.get();
  g.sprite = &firstShared;

  shell::SetState(shell::State::kPlaying);
  g_Settings.BACKGROUND = 0;
  ASSERT_TRUE(graphics::LoadPlayBackgroundImage(std::u16string(picture.begin(), picture.end())));
  graphics::RenderFrame();
  const int pictureMade = first->made;
  EXPECT_GT(pictureMade, 0);

  CountingDevice second(1280, 720);
  gfx::Sprite secondSprite(&second);
  gfx::Sprite* secondShared = &secondSprite;
  auto remake = [&] {
    graphics::OnFrameDeviceDestroyed();  // while the old device still exists
    firstSprite.reset();
    first.reset();
    g.device = &second;
    g.sprite = &secondShared;
  };
  remake();
  graphics::RenderFrame();
  EXPECT_EQ(second.made, pictureMade) << "the picture is made again from its pixels";
  ASSERT_EQ(second.draws.size(), 1u);
  ASSERT_NE(second.draws[0].state.textures[0], nullptr);
  EXPECT_EQ(second.draws[0].state.textures[0]->Width(), 64);

  // The note-model viewer: its model's textures come from the device it draws on.
  const char* run = std::getenv("VELORIN_RUN_DIR");
  const std::filesystem::path folder = run && *run ? run : VELORIN_TEST_RUN_DIR;
  if (!std::filesystem::exists(folder / "themes/default/static/notes/Note_Dance_Blue.X")) return;
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  shell::SetState(shell::State::kNoteModelView);
  graphics::RenderFrame();
  const int modelPictures = second.made - pictureMade;
  EXPECT_GT(modelPictures, 0) << "the model's pictures";
  CountingDevice third(1280, 720);
  gfx::Sprite thirdSprite(&third);
  gfx::Sprite* thirdShared = &thirdSprite;
  graphics::OnFrameDeviceDestroyed();
  g.device = &third;
  g.sprite = &thirdShared;
  graphics::RenderFrame();
  std::filesystem::current_path(previous);
  EXPECT_EQ(third.made, modelPictures) << "the same pictures again, on the new device";
  EXPECT_FALSE(third.draws.empty()) << "the model draws through the new device";
  graphics::ReleaseFrameResources();
  g.device = &device_;
  g.sprite = &spritePtr_;
}

// The note-model viewer's view keys move its camera along the way it faced when last
// drawn: turned a quarter of a turn, "forward" and "right" are no longer the world's z
// and x, and tilted, "up" leans with it.
TEST_F(FrameTest, TheViewKeysMoveTheViewerCameraAlongItsOwnAxes) {
  shell::Services services;
  graphics::RegisterShellServices(services);
  shell::FreeLookCamera* keys = services.graphics.freeLookCamera();
  ASSERT_NE(keys, nullptr);
  *keys = shell::FreeLookCamera();
  shell::AttachForTesting(nullptr, services);
  shell::BackBufferWidth = 1280;  // attaching starts the shell afresh, with no window size
  shell::BackBufferHeight = 720;
  auto press = [](uint32_t vk, int times = 1) {
    for (int i = 0; i < times; ++i) {
      bool noFurther = false;
      shell::MsgProc(nullptr, gfx::WM_KEYDOWN, vk, 0, &noFurther);
    }
  };
  // How far one press moves the camera, seen in the record and in the next drawing.
  auto moveOf = [&](uint32_t vk) {
    const glm::vec3 before = cameras_->Get(graphics::CameraId::kFreeLook)->position;
    press(vk);
    graphics::RenderFrame();
    return cameras_->Get(graphics::CameraId::kFreeLook)->position - before;
  };
  auto expectNear = [](glm::vec3 got, glm::vec3 want) {
    EXPECT_NEAR(got.x, want.x, 1e-3f);
    EXPECT_NEAR(got.y, want.y, 1e-3f);
    EXPECT_NEAR(got.z, want.z, 1e-3f);
  };
  shell::SetState(shell::State::kNoteModelView);
  graphics::RenderFrame();

  press(gfx::VK_NUMPAD6, 39);  // yaw 1.56
  graphics::RenderFrame();
  const float s = std::sin(1.56f), c = std::cos(1.56f);
  {
    SCOPED_TRACE("turned");
    expectNear(moveOf(gfx::VK_NUMPAD8), 8.0f * glm::vec3(s, 0.0f, c));
    expectNear(moveOf(gfx::VK_NUMPAD7), -8.0f * glm::vec3(c, 0.0f, -s));
    expectNear(moveOf(gfx::VK_HOME), glm::vec3(0.0f, 8.0f, 0.0f));
  }
  press(gfx::VK_NUMPAD4, 39);
  press(gfx::VK_PRIOR, 39);  // pitch 1.56
  graphics::RenderFrame();
  {
    SCOPED_TRACE("tilted");
    expectNear(moveOf(gfx::VK_END), -8.0f * glm::vec3(0.0f, c, s));
    expectNear(moveOf(gfx::VK_NUMPAD2), -8.0f * glm::vec3(0.0f, -s, c));
    expectNear(moveOf(gfx::VK_NUMPAD9), glm::vec3(8.0f, 0.0f, 0.0f));
  }
  *keys = shell::FreeLookCamera();
  shell::AttachForTesting(nullptr, shell::Services());
}

TEST_F(FrameTest, TheBaseRenderStateAndProjection) {
  graphics::SetupProjection();
  using gfx::RenderState;
  EXPECT_EQ(device_.GetRenderState(RenderState::kZFunc), uint32_t(gfx::CompareFunc::kLessEqual));
  EXPECT_EQ(device_.GetRenderState(RenderState::kCullMode), uint32_t(gfx::CullMode::kCounterClockwise));
  EXPECT_EQ(device_.GetRenderState(RenderState::kAlphaTestEnable), 1u);
  EXPECT_EQ(device_.GetRenderState(RenderState::kAlphaRef), 3u);
  EXPECT_EQ(device_.GetRenderState(RenderState::kAlphaFunc), uint32_t(gfx::CompareFunc::kGreaterEqual));
  EXPECT_EQ(device_.GetRenderState(RenderState::kAmbient), 0xFF505050u);
  EXPECT_EQ(device_.GetTextureStageState(1, gfx::TextureStageState::kColorOp),
            uint32_t(gfx::TextureOp::kSelectArg2));
  EXPECT_EQ(device_.GetTextureStageState(1, gfx::TextureStageState::kTexCoordIndex), 1u);
  EXPECT_EQ(device_.GetTransform(gfx::TransformKind::kProjection),
            gfx::Matrix::PerspectiveFovLH(3.14159265358979f / 5.0f, 1280.0f / 720.0f, 1.0f, 5000.0f));
}

TEST_F(FrameTest, PlayOverlaysClearDepthBeforeTheInGameMenus) {
  size_t clearsBeforeMenus = 0;
  Layers().renderInGameMenus = [&] { clearsBeforeMenus = device_.clears.size(); };
  device_.ClearLog();
  graphics::DrawPlayOverlays();
  Layers().renderInGameMenus = nullptr;
  // The average delay's depth clear, then the one that puts the menus over everything.
  ASSERT_EQ(clearsBeforeMenus, 2u);
  EXPECT_EQ(device_.clears[1].flags, gfx::clear::kZBuffer);
}

// In a stereoscopic frame of play, the screens over the boards (results, pause, alerts)
// are seen from each eye as the menus are: the two passes look from two places, each
// the menus' own for that eye.
TEST_F(FrameTest, TheScreensOverTheBoardsAreSeenWithTheMenusEyes) {
  graphics::GameAssets assets(&device_);
  graphics::Globals().assets = &assets;
  std::vector<gfx::Matrix> menus, overTheBoards;
  Layers().renderMenus = [&](int32_t) { menus.push_back(device_.GetTransform(gfx::TransformKind::kView)); };
  Layers().renderInGameMenus = [&] { overTheBoards.push_back(device_.GetTransform(gfx::TransformKind::kView)); };
  for (const int32_t method : {1, 3}) {
    SCOPED_TRACE(method);
    g_Settings.STEREOSCOPICMETHOD = method;
    menus.clear();
    overTheBoards.clear();
    shell::SetState(shell::State::kMenus);
    graphics::RenderFrame();
    shell::SetState(shell::State::kPlaying);
    graphics::RenderFrame();
    ASSERT_EQ(menus.size(), 2u);
    ASSERT_EQ(overTheBoards.size(), 2u);
    EXPECT_FALSE(overTheBoards[0] == overTheBoards[1]) << "both eyes see the screens from one place";
    for (size_t eye = 0; eye < 2; ++eye) {
      for (int r = 1; r <= 4; ++r) {
        for (int c = 1; c <= 4; ++c) EXPECT_NEAR(overTheBoards[eye].at(r, c), menus[eye].at(r, c), 1e-4f) << eye;
      }
    }
  }
  Layers().renderInGameMenus = nullptr;
  graphics::Globals().assets = nullptr;
}

TEST(FrameTexts, LoadingStepAndAverageDelay) {
  EXPECT_TRUE(graphics::LoadingStepText(6, 1234).ends_with(" 1234"));
  EXPECT_FALSE(graphics::LoadingStepText(6, -1).ends_with(" -1"));  // no song list yet
  EXPECT_FALSE(graphics::LoadingStepText(5, 1234).ends_with(" 1234"));
  struct Case {
    double sum;
    int32_t hits;
    const char* text;
  };
  const Case cases[] = {
      {0.0, 0, "Avg Delay: 0"}, {25.0, 0, "Avg Delay: 0"}, {25.0, 2, "Avg Delay: 12"}, {-25.0, 2, "Avg Delay: -13"}};
  for (const Case& c : cases) EXPECT_EQ(graphics::AverageDelayText(c.sum, c.hits), c.text);
}

// The debug column about the first player: a solo's count shows only while one is
// under way, the pre-strum state always.
TEST(FrameTexts, TheDebugColumnNamesTheSoloAndThePreStrum) {
  Player p;
  p.kind = 2;
  p.difficulty = 3;
  p.track.sections.Setup(116, 2, 5, 0, 3);
  const uint32_t spanNotes[5] = {10, 20, 30, 40, 50};
  ChartEventInfo on;
  on.kind = 0x90;
  on.note = 103;
  on.timeMs = 1000.0;
  on.tick = 480.0;
  on.spanNotes = spanNotes;
  ChartEventInfo off = on;
  off.kind = 0x80;
  off.timeMs = 5000.0;
  off.tick = 2400.0;
  p.track.sections.OnChartEvent(on, 480);
  p.track.sections.OnChartEvent(off, 480);
  p.track.sections.CountSoloHit(600.0);
  p.autoStrumGuard = false;
  p.autoStrumCount = 7;
  auto text = [](const std::vector<graphics::DebugText>& lines, float y) -> std::string {
    for (const graphics::DebugText& l : lines)
      if (l.y == y) return l.text;
    return "(none)";
  };

  p.track.sections.FindActive(500.0, 85.0);
  std::vector<graphics::DebugText> lines = graphics::PlayerDebugLines(p, 500.0, 510.0, 0);
  EXPECT_EQ(text(lines, 110.0f), "(none)") << "no solo under way";
  EXPECT_EQ(text(lines, 120.0f), "(none)");
  EXPECT_EQ(text(lines, 130.0f), "Pre Strum Disabled");
  EXPECT_EQ(text(lines, 160.0f), "Pre Strum Count :7");

  p.track.sections.FindActive(2000.0, 85.0);
  p.autoStrumGuard = true;
  lines = graphics::PlayerDebugLines(p, 2000.0, 2010.0, 0);
  EXPECT_EQ(text(lines, 110.0f), "SOLO TOTAL: 40");
  EXPECT_EQ(text(lines, 120.0f), "SOLO COUNT: 1");
  EXPECT_EQ(text(lines, 130.0f), "Pre Strum Enabled");
  EXPECT_EQ(text(lines, 60.0f), "Tick Count: 2000");
}

TEST(FrameTexts, TheFrameRateIsHalvedInStereo) {
  graphics::FpsCounter fps;
  fps.mark = 1000;
  for (int i = 0; i < 60; ++i) fps.Tick(1000 + uint32_t(i) * 10);
  EXPECT_EQ(fps.Shown(false), 0);  // no second has passed yet
  fps.Tick(2001);
  EXPECT_EQ(fps.frames, 0);
  EXPECT_NEAR(fps.rate, 61.0f / 1.001f, 0.01f);
  EXPECT_EQ(fps.Shown(false), 60);
  EXPECT_EQ(fps.Shown(true), 30);
}

TEST_F(FrameTest, DebugLinesDrawWithAndWithoutALevel) {
  auto small = gfx::SystemFont::Create(&device_, 18, 700, u"Arial");
  auto large = gfx::SystemFont::Create(&device_, 22, 700, u"Arial");
  ASSERT_TRUE(small && large);
  graphics::SetOverlayFont(0, small.get());
  graphics::SetOverlayFont(1, large.get());
  shell::BackBufferWidth = 1920;
  shell::BackBufferHeight = 1080;
  // No level: the camera lines only (no player to read, no division by a count of 0).
  ASSERT_EQ(Level().playerCount, 0);
  device_.ClearLog();
  graphics::DrawDebugInfo();
  const size_t withoutLevel = device_.draws.size();
  EXPECT_GT(withoutLevel, 0u);

  // Four players on a 1920-pixel screen: a column each, centred at 240, 720, 1200, 1680.
  LevelState& level = Level();
  level.players = std::make_unique<Player[]>(4);
  level.playerCount = 4;
  device_.ClearLog();
  graphics::DrawDebugInfo();
  EXPECT_GT(device_.draws.size(), withoutLevel);
  for (int column = 0; column < 4; ++column) {
    float lo = 1e9f, hi = -1e9f;
    for (const gfx::RecordedDraw& d : device_.draws)
      for (const gfx::DrawnVertex& v : d.vertices)
        if (v.world.y > 1080.0f - 30.0f && v.world.x >= column * 480.0f && v.world.x < (column + 1) * 480.0f) {
          lo = std::min(lo, v.world.x);
          hi = std::max(hi, v.world.x);
        }
    ASSERT_LT(lo, hi) << column;
    EXPECT_NEAR((lo + hi) / 2.0f, 240.0f + 480.0f * float(column), 6.0f) << column;
  }
  level.players.reset();
  level.playerCount = 0;
  graphics::SetOverlayFont(0, nullptr);
  graphics::SetOverlayFont(1, nullptr);
  shell::BackBufferWidth = 1280;
  shell::BackBufferHeight = 720;
}

}  // namespace
