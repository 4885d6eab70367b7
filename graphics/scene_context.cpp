// The scene context and the renderer's 2D routines.
#include "graphics/scene_context.h"

#include <algorithm>
#include <cmath>

namespace graphics {

namespace gfx = platform::gfx;

// Made on the first call and shared by every caller for the rest of the process.
SceneGlobals& Globals() {
  static SceneGlobals globals;
  return globals;
}

void SceneContext::Init(int* width, int* height, Settings* settingsRecord) {
  const SceneGlobals& g = Globals();
  screenWidth = width;
  screenHeight = height;
  systemFont = g.systemFont;
  device = g.device;
  // All five slots are null while no cameras exist. Otherwise slot i points at cameras->all[i],
  // which then must hold at least five entries.
  for (size_t i = 0; i < cameras.size(); ++i) cameras[i] = g.cameras ? g.cameras->all[i].get() : nullptr;
  sprite = g.sprite;
  settings = settingsRecord;
  eye = 0;
  resolutionChangeRequested = false;
  // Emptying the font manager here means a second Init also starts without fonts.
  fonts.Release();
  assets = g.assets;
  quad = g.quad;
  scale = 0.5f;
}

gfx::Rect AnchoredTextBox(gfx::SystemFont* font, std::string_view text, float x, float y, float anchorX,
                          float anchorY) {
  gfx::Rect box;
  if (!font) return box;
  // Measures without drawing; only the box's width and height are used below.
  font->DrawText(nullptr, text, box, gfx::text_format::kCalcRect, 0);
  float w = float(box.Width()), h = float(box.Height());
  // E.g. text 100 wide and 20 high at (400, 300) with anchors 50 and 100 gives left 350 and top
  // 280; the edges are then truncated by int().
  float left = x - w * anchorX / 100.0f;
  float top = y - h * anchorY / 100.0f;
  return gfx::Rect{int(left), int(top), int(left + w), int(top + h)};
}

void DrawTextAnchored(gfx::SystemFont* font, uint32_t argb, std::string_view text, float x, float y, float anchorX,
                      float anchorY) {
  if (!font) return;
  gfx::Rect box = AnchoredTextBox(font, text, x, y, anchorX, anchorY);
  font->DrawText(nullptr, text, box, gfx::text_format::kCenter, argb);
}

float StereoDepthOffset(int32_t level, int32_t width, float aspect) {
  static constexpr float kDepth[] = {0.008f, 0.021f, 0.034f, 0.047f, 0.052f, -0.012f};
  // Levels outside 0 to 5 use the first entry. With level 0, width 1280 and aspect 1.6, the offset
  // is 1280 * 0.008 / 1.6 = 6.4.
  float k = (level >= 0 && level < 6) ? kDepth[level] : kDepth[0];
  return float(width) * k / aspect;
}

void Sprite::DrawCropped(gfx::Sprite** sprite, const gfx::Texture* texture, float depth, float rotation, int32_t fit,
                         int32_t targetWidth, int32_t targetHeight, float alpha, float stereoOffset,
                         int32_t stereoRight, float x, float y, float scaleX, float scaleY, float centreX,
                         float centreY, float left, float top, float right, float bottom) {
  if (!texture || !sprite || !*sprite) return;
  // A crop of all zeros means the whole texture.
  if (left == 0.0f && top == 0.0f && right == 0.0f && bottom == 0.0f) {
    right = float(texture->Width());
    bottom = float(texture->Height());
  }
  gfx::Rect src{int(left), int(top), int(right), int(bottom)};
  float w = float(src.Width()), h = float(src.Height());
  gfx::Vec2 centre(centreX * w / 100.0f, centreY * h / 100.0f);
  x -= centre.x;
  y -= centre.y;
  // kFitHeight scales both axes so the source height fills targetHeight (a 256-high crop into 512
  // gives 2). kStretch fits each axis separately. A zero size or kKeepScale keeps the given
  // scales.
  if (fit == kFitHeight && h != 0.0f) {
    scaleX = scaleY = float(targetHeight) / h;
  } else if (fit == kStretch && w != 0.0f && h != 0.0f) {
    scaleX = float(targetWidth) / w;
    scaleY = float(targetHeight) / h;
  }
  if (stereoOffset != 0.0f) {
    // E.g. an offset of 6.4 on a 1280-wide target enlarges by 6.4 / 640 + 1 = 1.01. Eye 0
    // (stereoRight 0) shifts left by the offset, the other eye right.
    float f = stereoOffset / (float(targetWidth) * 0.5f) + 1.0f;
    scaleX *= f;
    scaleY *= f;
    x = stereoRight == 0 ? x - stereoOffset : x + stereoOffset;
  }
  gfx::Sprite* s = *sprite;
  s->SetTransform(gfx::Matrix::Transformation2D(centre, gfx::Vec2(scaleX, scaleY), centre, rotation,
                                                gfx::Vec2(x, y)));
  gfx::Vec3 position(0.0f, 0.0f, depth);
  // Alpha is clamped to 0..1 before scaling, so 1.5 gives 255 and -0.2 gives 0; the colour stays
  // full white.
  uint32_t a = uint32_t(std::max(0.0f, std::min(alpha, 1.0f)) * 255.0f);
  s->Draw(texture, &src, nullptr, &position, gfx::Argb(a, 255, 255, 255));
  // Back to identity, so later draws with the shared sprite are not transformed.
  s->SetTransform(gfx::Matrix());
}

uint32_t StereoEyeTint(int32_t eye, int32_t method) {
  switch (StereoMethod(method)) {
    case StereoMethod::kCyanRed: return eye == 0 ? 0xFF00FFFFu : 0xFFFF0000u;
    case StereoMethod::kMagentaGreen: return eye == 0 ? 0xFFFF00FFu : 0xFF00FF00u;
    case StereoMethod::kBlueYellow: return eye == 0 ? 0xFF0000FFu : 0xFFFFFF00u;
    // Any other method, side by side included, draws untinted.
    default: return 0xFFFFFFFFu;
  }
}

void DrawStereoEye(gfx::Sprite* sprite, const gfx::Texture* texture, int32_t eye, int32_t method, int32_t width) {
  if (!sprite || !texture) return;
  gfx::Vec2 scaling(1.0f, 1.0f), placement(0.0f, 0.0f);
  if (method == int32_t(StereoMethod::kSideBySide)) {
    scaling = gfx::Vec2(0.5f, 1.0f);
    // Integer halving: width 1279 puts the second eye at x 639.
    if (eye == 1) placement.x = float(width / 2);
  }
  sprite->SetTransform(gfx::Matrix::Transformation2D(gfx::Vec2(0.0f), scaling, gfx::Vec2(0.0f), 0.0f, placement));
  sprite->Draw(texture, nullptr, nullptr, nullptr, StereoEyeTint(eye, method));
  sprite->SetTransform(gfx::Matrix());
}

gfx::Matrix BuildTextureMatrix2D(float x, float y, float scaleX, float scaleY, float width, float height) {
  gfx::Matrix m;
  m.at(1, 1) = scaleX;
  m.at(2, 2) = scaleY;
  // The offset keeps the texture centre fixed while scaling: scale 1 adds nothing and scale 2
  // shifts by 0.5. E.g. x 64 over width 256 moves 0.25, and y moves the other way.
  m.at(3, 1) = x / width + (scaleX * 0.5f - 0.5f);
  m.at(3, 2) = -(y / height) - (scaleY * 0.5f - 0.5f);
  return m;
}

}  // namespace graphics
