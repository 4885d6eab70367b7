// What the OpenGL back end asks of the driver besides drawing, and how it keeps that
// out of the frames: the counters and the frame trace that name each first-time item
// (a program, a new state, an upload), the streaming rings that go round without new
// storage, and the warm-up that puts a frame's states, textures and geometry through
// the driver before the frame and is never shown.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gfx_fixtures.h"
#include "platform/gfx/render_device.h"

namespace {

namespace gfx = platform::gfx;
using gfx::RenderState;
using gfx::TextureStageState;
using gfxtest::Quad;
constexpr int kSize = 64;

std::unique_ptr<gfx::Texture> Picture(gfx::RenderDevice& d, int width, int height, uint32_t abgr) {
  gfx::ImageData image;
  image.width = width;
  image.height = height;
  for (int i = 0; i < width * height; ++i)
    for (int c = 0; c < 4; ++c) image.rgba.push_back(uint8_t(abgr >> (8 * c)));
  return d.CreateTexture(image);
}

void Blend(gfx::RenderDevice& d, bool on) {
  d.SetRenderState(RenderState::kAlphaBlendEnable, on ? 1 : 0);
  d.SetRenderState(RenderState::kSrcBlend, uint32_t(gfx::BlendFactor::kSrcAlpha));
  d.SetRenderState(RenderState::kDestBlend, uint32_t(gfx::BlendFactor::kOne));
}

// One frame over the stub: `draw` between the frame's start and end, under a marker.
const gfx::FrameTrace& StubFrame(gfx::RenderDevice& d, const std::function<void()>& draw) {
  d.BeginFrameRecording();
  gfxtest::BeginFlatScene(d, kSize, kSize, false);
  d.SetMarker("test layer");
  draw();
  d.EndScene();
  d.EndFrameRecording(false);
  return *d.LastFrameTrace();
}

TEST(GlDriverWork, TheTraceNamesWhatEachFrameAskedOfTheDriverForTheFirstTime) {
  auto d = gfx::CreateGlRenderDeviceOverStub(kSize, kSize);
  EXPECT_EQ(d->LastFrameTrace(), nullptr) << "no trace while it is off";
  d->SetTraceMode(gfx::TraceMode::kTimed);
  auto texture = Picture(*d, 4, 2, 0xFF30C060u);
  struct Step {
    const char* what;
    std::function<void()> draw;
    uint32_t newStates, uploads;
  } steps[] = {
      {"a plain quad", [&] { Quad(*d, 0, 0, 20, 20, 0.5f, 0xFF8080FFu); }, 1, 0},
      {"the texture's first draw",
       [&] {
         d->SetTexture(0, texture.get());
         Quad(*d, 0, 0, 20, 20, 0.5f, 0xFFFFFFFFu);
       },
       1, 1},
      {"the same state again, elsewhere",
       [&] {
         d->SetTexture(0, texture.get());
         Quad(*d, 30, 30, 50, 50, 0.5f, 0xFFFFFFFFu);
       },
       0, 0},
      {"blended",
       [&] {
         d->SetTexture(0, texture.get());
         Blend(*d, true);
         Quad(*d, 30, 30, 50, 50, 0.5f, 0xFFFFFFFFu);
       },
       1, 0},
  };
  for (const Step& s : steps) {
    const gfx::DeviceCounters before = d->Counters();
    d->ResetStates();
    const gfx::FrameTrace& trace = StubFrame(*d, s.draw);
    const gfx::DeviceCounters after = d->Counters();
    EXPECT_EQ(trace.count[size_t(gfx::TraceKind::kNewState)], s.newStates) << s.what;
    EXPECT_EQ(trace.count[size_t(gfx::TraceKind::kTextureUpload)], s.uploads) << s.what;
    EXPECT_EQ(after.newDriverStates - before.newDriverStates, s.newStates) << s.what;
    EXPECT_EQ(after.textureUploads - before.textureUploads, s.uploads) << s.what;
    EXPECT_GE(trace.count[size_t(gfx::TraceKind::kDraw)] + trace.count[size_t(gfx::TraceKind::kNewState)], 1u)
        << s.what;
    // Each first-time item is named: the upload by its size, the draw by its layer.
    size_t named = 0;
    for (const gfx::TraceSpan& span : trace.firsts) {
      if (span.kind == gfx::TraceKind::kTextureUpload) named += span.what == "texture 4x2";
      if (span.kind == gfx::TraceKind::kNewState) named += span.what.rfind("test layer: ", 0) == 0;
    }
    EXPECT_EQ(named, s.newStates + s.uploads) << s.what;
  }
}

// A draw whose colour is the texture factor: one uniform block each.
void FactorStage(gfx::RenderDevice& d) {
  d.SetTextureStageState(0, TextureStageState::kColorOp, uint32_t(gfx::TextureOp::kSelectArg1));
  d.SetTextureStageState(0, TextureStageState::kColorArg1, uint32_t(gfx::TextureArg::kTFactor));
  d.SetTextureStageState(0, TextureStageState::kAlphaOp, uint32_t(gfx::TextureOp::kSelectArg1));
  d.SetTextureStageState(0, TextureStageState::kAlphaArg1, uint32_t(gfx::TextureArg::kTFactor));
}

TEST(GlDriverWork, StreamingRingsGoRoundWithoutNewStorageAndEveryDrawReadsItsOwnData) {
  gfxtest::GlContext context(kSize, kSize);
  if (!context.Ok()) GTEST_SKIP() << "no OpenGL context could be made: " << context.Error();
  auto d = gfx::CreateGlRenderDevice(kSize, kSize);
  const gfx::DeviceCounters start = d->Counters();
  EXPECT_GT(start.streamBuffersMade, 0u) << "the rings are made with the device";
  constexpr int kSide = 128;
  auto target = d->CreateRenderTexture(kSide, kSide);
  ASSERT_TRUE(target);
  d->SetRenderTarget(target.get());
  gfxtest::BeginFlatScene(*d, kSide, kSide, false);
  d->Clear(gfx::clear::kTarget, 0xFF000000u, 1.0f, 0);
  FactorStage(*d);
  d->SetFVF(gfx::fvf::kXyzRhw | gfx::fvf::kDiffuse | gfx::fvf::kTex1);
  // Each draw paints one pixel of its own in a colour of its own (a uniform block
  // each), from vertices and indices of its own; every fiftieth is preceded by a long
  // run of degenerate triangles that fills the vertex and index rings. Every ring goes
  // round its buffers several times, and a draw right after a turn must read what it
  // just wrote, not what the buffer held before.
  constexpr uint32_t kLong = 30000;
  std::vector<gfx::VertexScreenColorTex> run(kLong, gfx::VertexScreenColorTex{1, 1, 0.5f, 1, 0xFFFFFFFFu, 0, 0});
  std::vector<uint32_t> runOrder(2 * kLong);
  for (uint32_t i = 0; i < runOrder.size(); ++i) runOrder[i] = i % kLong;
  constexpr int kDraws = 7000;
  auto colour = [](int i) { return 0xFF000000u | ((uint32_t(i) * 2654435761u) >> 8); };
  const uint32_t order[6] = {0, 1, 2, 2, 1, 3};
  for (int i = 0; i < kDraws; ++i) {
    if (i % 50 == 0)
      d->DrawIndexedPrimitiveUP(gfx::PrimitiveType::kTriangleList, kLong, uint32_t(runOrder.size() / 3),
                                runOrder.data(), run.data(), sizeof run[0]);
    d->SetRenderState(RenderState::kTextureFactor, colour(i));
    const float x = float(i % kSide), y = float(i / kSide);
    const gfx::VertexScreenColorTex pixel[4] = {{x, y, 0.5f, 1, 0, 0, 0},
                                                {x + 1, y, 0.5f, 1, 0, 1, 0},
                                                {x, y + 1, 0.5f, 1, 0, 0, 1},
                                                {x + 1, y + 1, 0.5f, 1, 0, 1, 1}};
    d->DrawIndexedPrimitiveUP(gfx::PrimitiveType::kTriangleList, 4, 2, order, pixel, sizeof pixel[0]);
  }
  d->EndScene();
  const gfx::DeviceCounters end = d->Counters();
  EXPECT_EQ(end.streamBuffersMade, start.streamBuffersMade) << "no storage made for a full ring";
  EXPECT_GE(end.ringMoves - start.ringMoves, 9u) << "each of the three rings went round its buffers";
  gfx::ImageData image;
  ASSERT_TRUE(d->ReadPixels(image));
  ASSERT_EQ(image.rgba.size(), size_t(kSide) * kSide * 4);
  int wrong = 0, first = -1;
  for (int i = 0; i < kDraws; ++i) {
    const uint8_t* px = &image.rgba[size_t(i) * 4];  // pixel i: row i / kSide, top row first
    const uint32_t c = colour(i);
    if (px[0] != uint8_t(c >> 16) || px[1] != uint8_t(c >> 8) || px[2] != uint8_t(c)) {
      if (first < 0) first = i;
      ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0) << "the first wrong draw: " << first;
}

TEST(GlDriverWork, AWarmUpMeetsAFramesStatesBeforeItAndIsNeverShown) {
  gfxtest::GlContext context(kSize, kSize);
  if (!context.Ok()) GTEST_SKIP() << "no OpenGL context could be made: " << context.Error();
  auto d = gfx::CreateGlRenderDevice(kSize, kSize);
  d->SetBackBufferKept(true);
  auto texture = Picture(*d, 4, 4, 0xFF40E040u);
  const gfx::VertexScreenColorTex corners[4] = {{8, 8, 0.5f, 1, 0xFFFFFFFFu, 0, 0},
                                                {24, 8, 0.5f, 1, 0xFFFFFFFFu, 1, 0},
                                                {8, 24, 0.5f, 1, 0xFFFFFFFFu, 0, 1},
                                                {24, 24, 0.5f, 1, 0xFFFFFFFFu, 1, 1}};
  const uint32_t order[6] = {0, 1, 2, 2, 1, 3};
  auto geometry = d->CreateStaticGeometry(corners, 4, sizeof corners[0], order, 6);
  ASSERT_TRUE(geometry);
  // The scene: a background, a textured and blended quad, a static mesh and a small
  // quad at `x` (the part that changes from frame to frame).
  auto scene = [&](float x) {
    gfxtest::BeginFlatScene(*d, kSize, kSize, false);
    Quad(*d, 0, 0, kSize, kSize, 0.5f, 0xFF202060u);
    d->SetTexture(0, texture.get());
    Blend(*d, true);
    Quad(*d, 32, 32, 60, 60, 0.5f, 0xFFFFFFFFu);
    Blend(*d, false);
    d->SetTexture(0, nullptr);
    d->SetFVF(gfx::fvf::kXyzRhw | gfx::fvf::kDiffuse | gfx::fvf::kTex1);
    d->DrawStaticGeometry(*geometry, gfx::PrimitiveType::kTriangleList, 0, 2);
    Quad(*d, x, 40, x + 4, 44, 0.5f, 0xFFE0E0E0u);
    d->EndScene();
  };
  auto frame = [&](float x) {
    d->BeginFrameRecording();
    scene(x);
    return d->EndFrameRecording(false);
  };
  auto warmUp = [&] {
    d->BeginWarmUp();
    scene(2);
    // Painted over the whole picture, which must never be shown.
    gfxtest::BeginFlatScene(*d, kSize, kSize, false);
    Quad(*d, 0, 0, kSize, kSize, 0.5f, 0xFFFF0000u);
    d->EndScene();
    d->EndWarmUp();
  };
  auto red = [&] {
    gfx::ImageData image;
    EXPECT_TRUE(d->ReadPixels(image));
    const size_t at = (size_t(4) * kSize + 4) * 4;
    return image.rgba.size() > at + 2 && image.rgba[at] == 0xFF && image.rgba[at + 1] == 0 && image.rgba[at + 2] == 0;
  };

  const gfx::DeviceCounters start = d->Counters();
  d->PreloadWaitingTextures();
  d->Preload(*geometry);
  const gfx::DeviceCounters loaded = d->Counters();
  EXPECT_EQ(loaded.textureUploads - start.textureUploads, 1u);
  EXPECT_EQ(loaded.geometryUploads - start.geometryUploads, 1u);
  warmUp();
  const gfx::DeviceCounters warm = d->Counters();
  EXPECT_GT(warm.newDriverStates, loaded.newDriverStates);
  EXPECT_EQ(warm.textureUploads, loaded.textureUploads) << "the texture was in already";

  // Frames after it, whole and partial (the changed part over the underlay), meet
  // nothing new and show the frame, not the warm-up.
  EXPECT_TRUE(frame(2));
  EXPECT_FALSE(red());
  for (float x = 4; x < 20; x += 4) EXPECT_TRUE(frame(x));
  const gfx::DeviceCounters played = d->Counters();
  EXPECT_EQ(played.newDriverStates, warm.newDriverStates);
  EXPECT_EQ(played.programsMade, warm.programsMade);
  EXPECT_EQ(played.textureUploads, warm.textureUploads);
  EXPECT_EQ(played.geometryUploads, warm.geometryUploads);

  // A frame like the last one drawn is not drawn again, unless a warm-up painted the
  // picture in between.
  EXPECT_FALSE(frame(16));
  warmUp();
  EXPECT_TRUE(frame(16));
  EXPECT_FALSE(red());
}

}  // namespace
