// Pixel tests of the OpenGL back end on a headless context: lighting terms, the
// alpha test against depth, texture scroll, viewport clears and render textures.
// Each reads back a few probe points with a tolerance.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "gfx_fixtures.h"
#include "platform/gfx/render_device.h"
#include "platform/gfx/sprite.h"

namespace {

namespace gfx = platform::gfx;
// Width and height of the back buffer each test draws to and reads back, so probe coordinates such
// as (16, 32) are pixels of a 64 x 64 picture, counted from the top-left.
constexpr int kSize = 64;

// Each test gets a fresh headless context and a device over it, with a scene already begun under
// an orthographic view. Tests draw in the -1..1 square or in screen pixels, then read back. The
// device is reset before the context in TearDown, so it is destroyed while the context it was
// created over still exists.
class GlPixelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context = std::make_unique<gfxtest::GlContext>(kSize, kSize);
    // When no context can be made the test body is skipped and the device stays null; TearDown
    // then only resets empty pointers.
    if (!context->Ok()) GTEST_SKIP() << "no OpenGL context could be made: " << context->Error();
    device = gfx::CreateGlRenderDevice(kSize, kSize);
    // The scene is begun once here, so most tests draw straight away; the static geometry test
    // begins its own scene for each of its frames.
    device->BeginScene();
    // A view of the square -1..1 with depth 0..1, nothing culled or lit unless asked.
    device->SetTransform(gfx::TransformKind::kProjection, gfx::Matrix::OrthoOffCenterLH(-1, 1, -1, 1, 0, 1));
    // Culling is off, so the strips in DrawSquare draw whichever way their triangles wind.
    device->SetRenderState(gfx::RenderState::kCullMode, uint32_t(gfx::CullMode::kNone));
    device->SetRenderState(gfx::RenderState::kLighting, 0);
  }
  void TearDown() override {
    device.reset();
    context.reset();
  }

  // A square from (x0, y0) to (x1, y1) at depth z, facing the viewer, u 0..1 left to
  // right, v 0..1 top to bottom.
  void DrawSquare(float x0, float y0, float x1, float y1, float z) {
    // Under the projection's bottom of -1, y0 is the lower edge, so it gets v 1 and y1 gets v 0.
    // The normal (0, 0, -1) points toward the viewer in the left-handed view; the lit test's light
    // is aimed against it.
    const gfx::VertexPosNormalTex v[4] = {
        {x0, y0, z, 0, 0, -1, 0, 1}, {x0, y1, z, 0, 0, -1, 0, 0}, {x1, y0, z, 0, 0, -1, 1, 1}, {x1, y1, z, 0, 0, -1, 1, 0}};
    device->SetFVF(gfx::fvf::kXyz | gfx::fvf::kNormal | gfx::fvf::kTex1);
    device->DrawPrimitiveUP(gfx::PrimitiveType::kTriangleStrip, 2, v, sizeof v[0]);
  }

  // A 2 x 1 texture, left texel then right. `put` writes the constant's bytes from the highest
  // down, so 0xFF0000FF becomes R 255, G 0, B 0, A 255, and 0xFFFFFF00 is white with alpha 0.
  std::unique_ptr<gfx::Texture> SplitTexture(uint32_t left, uint32_t right) {
    gfx::ImageData image;
    image.width = 2;
    image.height = 1;
    auto put = [&](uint32_t c) {
      for (int s = 24; s >= 0; s -= 8) image.rgba.push_back(uint8_t(c >> s));
    };
    put(left);
    put(right);
    return device->CreateTexture(image);
  }

  // Reads pixel (x, y) at byte (y * width + x) * 4, with row 0 at the top; at width 64, (16, 32)
  // is byte 8256. Each channel may be off by 3 for rounding, and alpha is not checked.
  void ExpectPixel(const gfx::ImageData& img, int x, int y, int r, int g, int b, const char* what) {
    const uint8_t* p = &img.rgba[(size_t(y) * img.width + x) * 4];
    EXPECT_NEAR(p[0], r, 3) << what << " red at " << x << "," << y;
    EXPECT_NEAR(p[1], g, 3) << what << " green at " << x << "," << y;
    EXPECT_NEAR(p[2], b, 3) << what << " blue at " << x << "," << y;
  }

  // The width check catches a read from the wrong surface: a 32-wide render texture must not come
  // back as the 64-wide back buffer.
  gfx::ImageData Read() {
    gfx::ImageData img;
    EXPECT_TRUE(device->ReadPixels(img));
    EXPECT_EQ(img.width, device->GetRenderTarget() ? device->GetRenderTarget()->Width() : kSize);
    return img;
  }

  std::unique_ptr<gfxtest::GlContext> context;
  std::unique_ptr<gfx::RenderDevice> device;
};

TEST_F(GlPixelTest, LitMaterialAddsEmissiveAmbientAndDiffuse) {
  device->Clear(gfx::clear::kTarget | gfx::clear::kZBuffer, 0xFF000000, 1.0f, 0);
  device->SetRenderState(gfx::RenderState::kLighting, 1);
  // A global ambient of 128/255, about 0.5, which the material's ambient colour is multiplied by.
  device->SetRenderState(gfx::RenderState::kAmbient, gfx::Argb(255, 128, 128, 128));
  gfx::Light light;
  light.type = gfx::LightType::kDirectional;
  light.direction = {0, 0, 1};  // into the screen, onto the square's front
  light.diffuse = {1, 1, 1, 1};
  device->SetLight(0, light);
  device->LightEnable(0, true);
  gfx::Material m;
  m.diffuse = {0.6f, 0, 0, 1};
  m.ambient = {0, 0, 0.4f, 1};
  m.emissive = {0, 0.25f, 0, 1};
  device->SetMaterial(m);
  device->SetTexture(0, nullptr);
  DrawSquare(-1, -1, 0, 1, 0.5f);  // left half lit
  device->LightEnable(0, false);
  DrawSquare(0, -1, 1, 1, 0.5f);   // right half: emissive and ambient only
  gfx::ImageData img = Read();
  // The expected values add up as red 0.6 × 255 = 153 from the diffuse term (the light faces the
  // normal head on), green 0.25 × 255 ≈ 64 from the emissive, and blue 0.4 × 0.5 × 255 ≈ 51 from
  // the ambient. The right half keeps green and blue and loses the diffuse red.
  ExpectPixel(img, 16, 32, 153, 64, 51, "lit");
  ExpectPixel(img, 48, 32, 0, 64, 51, "unlit by the light");
}

TEST_F(GlPixelTest, AlphaTestedGlyphLeavesNoHoleInTheDepthBuffer) {
  device->Clear(gfx::clear::kTarget | gfx::clear::kZBuffer, 0xFF000000, 1.0f, 0);
  // Through `put`, 0xFFFFFF00 is white with alpha 0 and 0xFFFFFFFF is opaque white.
  auto glyph = SplitTexture(0xFFFFFF00, 0xFFFFFFFF);  // left transparent, right opaque white
  device->SetRenderState(gfx::RenderState::kAlphaTestEnable, 1);
  // With reference 1 and greater-or-equal, a texel of alpha 0 fails the test and one of alpha 255
  // passes.
  device->SetRenderState(gfx::RenderState::kAlphaRef, 1);
  device->SetRenderState(gfx::RenderState::kAlphaFunc, uint32_t(gfx::CompareFunc::kGreaterEqual));
  device->SetTexture(0, glyph.get());
  DrawSquare(-1, -1, 1, 1, 0.2f);  // near
  device->SetRenderState(gfx::RenderState::kAlphaTestEnable, 0);
  device->SetTexture(0, nullptr);
  // The green square lies at depth 0.8, behind the glyph at 0.2. Where the glyph's fragments were
  // discarded, the depth buffer still holds the clear's 1.0, so green shows there. Where the
  // opaque half wrote 0.2, green is hidden.
  const gfx::VertexPosColorTex behind[4] = {{-1, -1, 0.8f, 0xFF00FF00, 0, 0}, {-1, 1, 0.8f, 0xFF00FF00, 0, 0},
                                            {1, -1, 0.8f, 0xFF00FF00, 0, 0}, {1, 1, 0.8f, 0xFF00FF00, 0, 0}};
  device->SetFVF(gfx::fvf::kXyz | gfx::fvf::kDiffuse | gfx::fvf::kTex1);
  device->DrawPrimitiveUP(gfx::PrimitiveType::kTriangleStrip, 2, behind, sizeof behind[0]);
  gfx::ImageData img = Read();
  ExpectPixel(img, 10, 32, 0, 255, 0, "behind the transparent half");
  ExpectPixel(img, 54, 32, 255, 255, 255, "the opaque half");
}

// The alpha scale fades a draw over what lies beneath, whatever its vertex colours say,
// in the specialised programs and the general one alike; below the alpha test's
// reference nothing is left of it.
TEST_F(GlPixelTest, AlphaScaleFadesADrawAsAWhole) {
  // The second pass replaces the device with one from CreateGlRenderDeviceGeneral, which starts
  // with no scene or states. It therefore repeats SetUp's scene, projection, culling and lighting
  // before drawing the same bands.
  for (bool general : {false, true}) {
    SCOPED_TRACE(general ? "general program" : "specialised programs");
    if (general) {
      device.reset();
      device = gfx::CreateGlRenderDeviceGeneral(kSize, kSize);
      device->BeginScene();
      device->SetTransform(gfx::TransformKind::kProjection, gfx::Matrix::OrthoOffCenterLH(-1, 1, -1, 1, 0, 1));
      device->SetRenderState(gfx::RenderState::kCullMode, uint32_t(gfx::CullMode::kNone));
      device->SetRenderState(gfx::RenderState::kLighting, 0);
    }
    device->Clear(gfx::clear::kTarget | gfx::clear::kZBuffer, 0xFF000000, 1.0f, 0);
    device->SetRenderState(gfx::RenderState::kZEnable, 0);
    device->SetRenderState(gfx::RenderState::kAlphaBlendEnable, 1);
    device->SetRenderState(gfx::RenderState::kSrcBlend, uint32_t(gfx::BlendFactor::kSrcAlpha));
    device->SetRenderState(gfx::RenderState::kDestBlend, uint32_t(gfx::BlendFactor::kInvSrcAlpha));
    device->SetRenderState(gfx::RenderState::kAlphaTestEnable, 1);
    // As the expected values show, the alpha scale multiplies the white vertices' alpha by
    // scale/255. A scale of 128 leaves alpha 128, which blends to about 128 over black; a scale of
    // 2 leaves alpha 2, which fails this reference of 3 and draws nothing.
    device->SetRenderState(gfx::RenderState::kAlphaRef, 3);
    device->SetRenderState(gfx::RenderState::kAlphaFunc, uint32_t(gfx::CompareFunc::kGreaterEqual));
    device->SetFVF(gfx::fvf::kXyz | gfx::fvf::kDiffuse | gfx::fvf::kTex1);
    // Each band is a full-height white strip from x0 to x1; depth is off, so each band blends over
    // the black clear alone.
    auto band = [&](float x0, float x1, uint32_t scale) {
      device->SetRenderState(gfx::RenderState::kAlphaScale, scale);
      const gfx::VertexPosColorTex v[4] = {{x0, -1, 0.5f, 0xFFFFFFFF, 0, 0}, {x0, 1, 0.5f, 0xFFFFFFFF, 0, 0},
                                           {x1, -1, 0.5f, 0xFFFFFFFF, 0, 0}, {x1, 1, 0.5f, 0xFFFFFFFF, 0, 0}};
      device->DrawPrimitiveUP(gfx::PrimitiveType::kTriangleStrip, 2, v, sizeof v[0]);
    };
    // The four bands cover the 16-pixel columns 0..16, 16..32, 32..48 and 48..64, and the probes
    // at x 8, 24, 40 and 56 sit in their middles.
    band(-1.0f, -0.5f, 255);
    band(-0.5f, 0.0f, 128);
    band(0.0f, 0.5f, 2);
    band(0.5f, 1.0f, 0);
    gfx::ImageData img = Read();
    ExpectPixel(img, 8, 32, 255, 255, 255, "unscaled");
    ExpectPixel(img, 24, 32, 128, 128, 128, "at half");
    ExpectPixel(img, 40, 32, 0, 0, 0, "under the alpha test's reference");
    ExpectPixel(img, 56, 32, 0, 0, 0, "at 0");
  }
}

TEST_F(GlPixelTest, TextureScrollMovesStageCoordinates) {
  device->Clear(gfx::clear::kTarget | gfx::clear::kZBuffer, 0xFF000000, 1.0f, 0);
  // With the depth test always passing, the second square at the same depth replaces the first
  // one's pixels.
  device->SetRenderState(gfx::RenderState::kZFunc, uint32_t(gfx::CompareFunc::kAlways));
  // Through `put`, the left texel is opaque red and the right one is opaque green.
  auto tex = SplitTexture(0xFF0000FF, 0x00FF00FF);  // red | green
  device->SetTexture(0, tex.get());
  device->SetTextureStageState(0, gfx::TextureStageState::kTextureTransformFlags,
                               uint32_t(gfx::TextureTransform::kCount2));
  gfx::Matrix scroll;
  // As in the matrices test elsewhere, row 3 holds a 2D texture matrix's offset. This moves u by
  // 0.5, so the left half samples u 0.5..1 (green) and the right half samples u 1..1.5, which
  // wraps to the red texel.
  scroll.at(3, 1) = 0.5f;
  device->SetTransform(gfx::TransformKind::kTexture0, scroll);
  DrawSquare(-1, -1, 1, 1, 0.5f);
  gfx::ImageData img = Read();
  ExpectPixel(img, 8, 32, 0, 255, 0, "scrolled left half");
  ExpectPixel(img, 56, 32, 255, 0, 0, "scrolled right half wraps");
  // The scroll matrix stays set, but with the stage's transform disabled, the unshifted
  // coordinates are used again.
  device->SetTextureStageState(0, gfx::TextureStageState::kTextureTransformFlags,
                               uint32_t(gfx::TextureTransform::kDisable));
  DrawSquare(-1, -1, 1, 1, 0.5f);
  img = Read();
  ExpectPixel(img, 8, 32, 255, 0, 0, "unscrolled left half");
}

TEST_F(GlPixelTest, ClearIsLimitedToTheViewportMeasuredFromTheTop) {
  device->Clear(gfx::clear::kTarget, 0xFFFF0000, 1.0f, 0);
  // A 32 x 16 viewport at the top-left. The probe at y 40 lies below it, and the one at x 48 lies
  // right of it.
  device->SetViewport(gfx::Viewport{0, 0, 32, 16, 0.0f, 1.0f});
  device->Clear(gfx::clear::kTarget, 0xFF0000FF, 1.0f, 0);
  gfx::ImageData img = Read();
  ExpectPixel(img, 4, 4, 0, 0, 255, "inside the top-left viewport");
  ExpectPixel(img, 4, 40, 255, 0, 0, "below it");
  ExpectPixel(img, 48, 4, 255, 0, 0, "right of it");
}

// A 32 x 32 render texture is drawn with red in its top half over green, read back directly, then
// drawn onto the back buffer through a sprite, to show that neither path turns it upside down.
TEST_F(GlPixelTest, RenderTextureDrawnBackUpsideRight) {
  auto target = device->CreateRenderTexture(32, 32);
  ASSERT_NE(target, nullptr);
  device->SetRenderTarget(target.get());
  device->Clear(gfx::clear::kTarget | gfx::clear::kZBuffer, 0xFF00FF00, 1.0f, 0);  // green
  // The top half red, in screen pixels of the target.
  const gfx::VertexScreenColorTex top[4] = {{0, 0, 0.5f, 1, 0xFFFF0000, 0, 0}, {32, 0, 0.5f, 1, 0xFFFF0000, 0, 0},
                                            {0, 16, 0.5f, 1, 0xFFFF0000, 0, 0}, {32, 16, 0.5f, 1, 0xFFFF0000, 0, 0}};
  device->SetTexture(0, nullptr);
  device->SetFVF(gfx::fvf::kXyzRhw | gfx::fvf::kDiffuse | gfx::fvf::kTex1);
  device->DrawPrimitiveUP(gfx::PrimitiveType::kTriangleStrip, 2, top, sizeof top[0]);
  gfx::ImageData inside = Read();
  ExpectPixel(inside, 16, 4, 255, 0, 0, "target top");
  ExpectPixel(inside, 16, 28, 0, 255, 0, "target bottom");
  // Back on the back buffer; the clear and the sprite draw go there, not to the texture.
  device->SetRenderTarget(nullptr);
  device->Clear(gfx::clear::kTarget | gfx::clear::kZBuffer, 0xFF000000, 1.0f, 0);
  gfx::Sprite sprite(device.get());
  sprite.Begin(gfx::sprite_flags::kAlphaBlend);
  // Scaling by 2 stretches the 32 x 32 texture over the 64 x 64 back buffer, so the target's row 4
  // lands near row 8 and its row 28 near row 56.
  sprite.SetTransform(gfx::Matrix::Scaling(2, 2, 1));
  sprite.Draw(target.get(), nullptr, nullptr, nullptr, 0xFFFFFFFF);
  sprite.End();
  gfx::ImageData img = Read();
  ExpectPixel(img, 32, 8, 255, 0, 0, "drawn back: top");
  ExpectPixel(img, 32, 56, 0, 255, 0, "drawn back: bottom");
}

// A multisampled render texture reads back resolved (a slanted edge between its two
// colours), and keeps that picture when the device goes on into another context.
TEST_F(GlPixelTest, MultisampledRenderTextureReadsResolvedAndCarriesItsPicture) {
  // Four samples per pixel, which the next line checks the target reports.
  auto target = device->CreateRenderTexture(32, 32, 4);
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->Samples(), 4);
  device->SetRenderTarget(target.get());
  device->Clear(gfx::clear::kTarget | gfx::clear::kZBuffer, 0xFF000000, 1.0f, 0);
  // Blue above the line x + y = 32, which runs through the centres of the pixels with
  // x + y = 31.
  const gfx::VertexScreenColorTex v[3] = {
      {0, 0, 0.5f, 1, 0xFF0000FF, 0, 0}, {32, 0, 0.5f, 1, 0xFF0000FF, 0, 0}, {0, 32, 0.5f, 1, 0xFF0000FF, 0, 0}};
  device->SetTexture(0, nullptr);
  device->SetFVF(gfx::fvf::kXyzRhw | gfx::fvf::kDiffuse | gfx::fvf::kTex1);
  device->DrawPrimitiveUP(gfx::PrimitiveType::kTriangleList, 1, v, sizeof v[0]);
  auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    gfx::ImageData img = Read();
    // (5, 5) has x + y = 10, well inside the blue triangle; (28, 28) has 56, well outside it.
    ExpectPixel(img, 5, 5, 0, 0, 255, "inside");
    ExpectPixel(img, 28, 28, 0, 0, 0, "outside");
    // Pixel (11, 20) has x + y = 31, so its centre lies on the edge. A resolved read gives it
    // partial blue; the tolerance of 64 around 128 rejects both 0 and 255, the values a read of
    // single samples would give.
    const uint8_t* edge = &img.rgba[(size_t(20) * img.width + 11) * 4];
    EXPECT_NEAR(edge[2], 128, 64) << "blue on the edge";
  };
  check("drawn");
  device->SetRenderTarget(nullptr);
  // After detaching and attaching again, the target holds no GL object (its name is 0) until
  // Preload makes one. The second check shows that the picture was carried over into it.
  device->DetachContext();
  device->AttachContext();
  EXPECT_EQ(target->GlName(), 0u);
  device->SetRenderTarget(target.get());
  device->Preload(*target);
  check("carried");
}

TEST_F(GlPixelTest, ScissorRectKeepsDrawsAndClearsInsideMeasuredFromTheTop) {
  device->Clear(gfx::clear::kTarget | gfx::clear::kZBuffer, 0xFFFF0000, 1.0f, 0);  // red
  // The depth test always passes, so the final unscissored square at the same depth covers
  // everything it reaches.
  device->SetRenderState(gfx::RenderState::kZFunc, uint32_t(gfx::CompareFunc::kAlways));
  device->SetTexture(0, nullptr);
  // Left, top, right and bottom, with top counted from the top. The probe at (16, 52) in the same
  // columns near the bottom stays red, which it would not do if the rectangle were measured from
  // the bottom.
  device->SetScissorRect({8, 4, 24, 20});  // near the top-left corner
  device->SetRenderState(gfx::RenderState::kScissorTestEnable, 1);
  const gfx::VertexPosColorTex blue[4] = {{-1, -1, 0.5f, 0xFF0000FF, 0, 0}, {-1, 1, 0.5f, 0xFF0000FF, 0, 0},
                                          {1, -1, 0.5f, 0xFF0000FF, 0, 0}, {1, 1, 0.5f, 0xFF0000FF, 0, 0}};
  device->SetFVF(gfx::fvf::kXyz | gfx::fvf::kDiffuse | gfx::fvf::kTex1);
  device->DrawPrimitiveUP(gfx::PrimitiveType::kTriangleStrip, 2, blue, sizeof blue[0]);
  // A clear of the whole viewport reaches only the scissor rectangle.
  device->SetScissorRect({40, 40, 56, 56});
  // The clear covers the whole viewport but changes only the second scissor rectangle. The probe
  // at (48, 12) stays red.
  device->Clear(gfx::clear::kTarget, 0xFF00FF00, 1.0f, 0);
  gfx::ImageData img = Read();
  ExpectPixel(img, 16, 12, 0, 0, 255, "inside the drawn rectangle");
  ExpectPixel(img, 16, 52, 255, 0, 0, "the same columns near the bottom");
  ExpectPixel(img, 40, 12, 255, 0, 0, "right of the drawn rectangle");
  ExpectPixel(img, 48, 48, 0, 255, 0, "inside the cleared rectangle");
  ExpectPixel(img, 48, 12, 255, 0, 0, "the same columns near the top");
  // Off again: the whole target is drawn.
  device->SetRenderState(gfx::RenderState::kScissorTestEnable, 0);
  device->DrawPrimitiveUP(gfx::PrimitiveType::kTriangleStrip, 2, blue, sizeof blue[0]);
  img = Read();
  ExpectPixel(img, 48, 48, 0, 0, 255, "scissor off");
}

TEST_F(GlPixelTest, ScissorRectOnARenderTextureIsMeasuredFromItsTop) {
  auto target = device->CreateRenderTexture(32, 32);
  ASSERT_NE(target, nullptr);
  device->SetRenderTarget(target.get());
  device->Clear(gfx::clear::kTarget | gfx::clear::kZBuffer, 0xFF00FF00, 1.0f, 0);  // green
  // Rows 0..8 of the target counted from its top; the probe at row 2 must turn red and the one at
  // row 28 stay green.
  device->SetScissorRect({0, 0, 32, 8});  // the top quarter
  device->SetRenderState(gfx::RenderState::kScissorTestEnable, 1);
  device->Clear(gfx::clear::kTarget, 0xFFFF0000, 1.0f, 0);  // red
  gfx::ImageData img = Read();
  ExpectPixel(img, 16, 2, 255, 0, 0, "top rows of the target");
  ExpectPixel(img, 16, 28, 0, 255, 0, "bottom rows of the target");
}

// A mesh drawn from the device's own copy, subset by subset, with streamed draws in
// between (which use other buffers): each draw lands where its own vertices say,
// also in the next frame, and a subset holding an index past the vertices is refused
// while the sound one beside it draws.
TEST_F(GlPixelTest, StaticGeometryDrawsItsSubsetsAmongStreamedDraws) {
  // Two squares: the top-left one (indices 0..5) and the top-right one (6..11).
  const gfx::VertexPosNormalTex v[8] = {
      {-1, 0, 0.5f, 0, 0, -1, 0, 0}, {-1, 1, 0.5f, 0, 0, -1, 0, 0}, {0, 0, 0.5f, 0, 0, -1, 0, 0},
      {0, 1, 0.5f, 0, 0, -1, 0, 0},  {0, 0, 0.5f, 0, 0, -1, 0, 0},  {0, 1, 0.5f, 0, 0, -1, 0, 0},
      {1, 0, 0.5f, 0, 0, -1, 0, 0},  {1, 1, 0.5f, 0, 0, -1, 0, 0}};
  // Vertices 2 and 4 are both (0, 0), and 3 and 5 are both (0, 1). Subset 0 (indices 0..5) covers
  // the top-left quarter, and subset 6 (indices 6..11) covers the top-right quarter.
  const uint32_t indices[12] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
  auto geometry = device->CreateStaticGeometry(v, 8, sizeof v[0], indices, 12);
  ASSERT_NE(geometry, nullptr);
  // Unlit by any light, a square shows its material's emissive colour.
  device->SetRenderState(gfx::RenderState::kLighting, 1);
  device->SetTexture(0, nullptr);
  auto emissive = [&](float r, float g, float b) {
    gfx::Material m;
    m.diffuse = {0, 0, 0, 1};
    m.emissive = {r, g, b, 1};
    device->SetMaterial(m);
  };
  auto drawSubset = [&](const gfx::StaticGeometry& g, uint32_t first) {
    device->SetFVF(gfx::fvf::kXyz | gfx::fvf::kNormal | gfx::fvf::kTex1);
    device->DrawStaticGeometry(g, gfx::PrimitiveType::kTriangleList, first, 2);
  };
  // The second frame checks that the device's copies still draw in place after the previous
  // frame's streamed draws.
  for (int frame = 0; frame < 2; ++frame) {
    device->BeginScene();
    device->Clear(gfx::clear::kTarget | gfx::clear::kZBuffer, 0xFF000000, 1.0f, 0);
    emissive(1, 0, 0);
    drawSubset(*geometry, 0);
    emissive(0, 1, 0);
    // The streamed square covers y -1..0, the bottom half of the screen (rows 32..64), and lies
    // between the two subsets.
    DrawSquare(-1, -1, 1, 0, 0.5f);  // the bottom half, streamed
    emissive(0, 0, 1);
    drawSubset(*geometry, 6);
    gfx::ImageData img = Read();
    ExpectPixel(img, 16, 16, 255, 0, 0, frame ? "first subset, next frame" : "first subset");
    ExpectPixel(img, 48, 16, 0, 0, 255, frame ? "second subset, next frame" : "second subset");
    ExpectPixel(img, 32, 48, 0, 255, 0, frame ? "streamed square, next frame" : "streamed square");
  }

  // Only the second subset holds the bad index 99; there are eight vertices. The first subset is
  // unchanged.
  const uint32_t broken[12] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 99};
  auto half = device->CreateStaticGeometry(v, 8, sizeof v[0], broken, 12);
  ASSERT_NE(half, nullptr);
  device->Clear(gfx::clear::kTarget | gfx::clear::kZBuffer, 0xFF000000, 1.0f, 0);
  emissive(1, 1, 1);
  drawSubset(*half, 0);
  drawSubset(*half, 6);
  // Starting at index 9, two triangles would need indices 9..14, but the mesh has 12. The probe at
  // (48, 16), which this range would also reach, must stay black.
  device->DrawStaticGeometry(*half, gfx::PrimitiveType::kTriangleList, 9, 2);  // runs past the indices
  gfx::ImageData img = Read();
  ExpectPixel(img, 16, 16, 255, 255, 255, "sound subset of a broken mesh");
  ExpectPixel(img, 48, 16, 0, 0, 0, "subset with an index past the vertices");
}

}  // namespace
