// The frame's passes and their dispatch on the game state, the stereoscopic combine
// and the device's base render state.
#include "graphics/frame_render.h"

#include <array>
#include <cmath>
#include <functional>
#include <memory>

#include "core/settings.h"
#include "core/shell/shell_state.h"
#include "graphics/frame_internal.h"
#include "graphics/gameplay_render.h"
#include "graphics/scene_context.h"
#include "graphics/shell_services.h"
#include "platform/clock.h"

namespace graphics {

namespace gfx = platform::gfx;

namespace {

// Per-frame pass state that DrawPasses writes and SecondEyePass, CurrentEye and the combine read.
// It also holds the eye images and the overlay fonts, so everything about the current pass lives
// in one place.
struct FrameState {
  // True only while pass 1 of a stereoscopic frame is drawn. DrawPasses clears it before every
  // pass and again after the last, so a mono frame never sees it set.
  bool secondEye = false;
  // Index of the pass being drawn, 0 or 1. It is put back to 0 after the passes, so code running
  // between frames reads eye 0.
  int32_t eye = 0;
  // The two eye images of a stereoscopic frame, of the back buffer's size and
  // multisampling; made again whenever either changes (a resize, a mode switch, another
  // anti-aliasing setting). None is held until a stereoscopic frame is drawn.
  std::array<std::unique_ptr<gfx::Texture>, 2> eyeImages;
  int32_t eyeSamples = 0;  // the samples the pair was asked for (the device may give fewer)
  // Set through SetOverlayFont and read through OverlayFont, which only accept indices 0 and 1.
  // They are held as plain pointers, and nothing in this file frees them.
  std::array<gfx::SystemFont*, 2> fonts{};
};

// A function-local static, so one FrameState is made at its first use and shared by every caller
// for the rest of the program.
FrameState& F() {
  static FrameState state;
  return state;
}

// Makes sure both eye images match the back buffer. A change in the back buffer's sample count
// drops both images; then each image that is missing or of another size is made again. Example: a
// resize from 1280x720 to 1920x1080 at the same sampling fails the size check for both images, so
// both are remade. The function returns false as soon as one creation fails.
bool EnsureEyeImages(gfx::RenderDevice& device, int32_t width, int32_t height) {
  const int32_t samples = device.BackBufferSamples();
  FrameState& f = F();
  // A sampling change drops the pair even when the sizes still match, because the size check below
  // cannot see it.
  if (f.eyeSamples != samples) {
    for (auto& image : f.eyeImages) image.reset();
    f.eyeSamples = samples;
  }
  for (auto& image : f.eyeImages) {
    if (image && image->Width() == width && image->Height() == height) continue;
    // The old texture is freed before the new one is made, so the two never exist on the device at
    // the same time.
    image.reset();
    // Multisampled like the back buffer; the device resolves each eye before the
    // combine draws it.
    image = device.CreateRenderTexture(width, height, samples);
    // An image already remade earlier in this loop is kept. The next call reuses it and only
    // retries the one that failed.
    if (!image) return false;
  }
  return true;
}

// Names the screen a frame's draws belong to, for the device's frame trace.
const char* StateMarker(shell::State state) {
  // kPlaying and kOnlineStart share one marker, as DrawState draws the same play screen for both.
  // kIdle, the two viewers and any unnamed state all fall to "viewer".
  switch (state) {
    case shell::State::kStartupLoading: return "loading screen";
    case shell::State::kMenus: return "menus";
    case shell::State::kPlaying:
    case shell::State::kOnlineStart: return "play background";
    case shell::State::kSongLoading: return "song-load screen";
    default: return "viewer";
  }
}

void DrawState(shell::State state, int32_t eye) {
  if (gfx::RenderDevice* device = frame::Device()) device->SetMarker(StateMarker(state));
  switch (state) {
    case shell::State::kStartupLoading:
      RenderLoadingScreen(eye, true, 1.0f);
      break;
    case shell::State::kMenus: {
      RenderMenus(eye);
      // The shell's fade value is read atomically. When it is above 0, the loading screen is drawn
      // over the menus at that alpha and clears only depth. Example: a fade of 0.4 draws the
      // loading images and texts at 40% over the menus.
      const float fade = shell::ScreenFade.load();
      if (fade > 0.0f) RenderLoadingScreen(eye, false, fade);
      break;
    }
    case shell::State::kPlaying:
    case shell::State::kOnlineStart:
      RenderPlayBackground(eye);
      RenderGameplay(eye);
      break;
    case shell::State::kSongLoading:
      RenderSongLoadScreen(eye);
      break;
    case shell::State::kIdle:
      // Idle draws nothing and holds the pass for 100 ms. In a stereoscopic frame both passes
      // sleep, so the frame takes about 200 ms.
      platform::SleepMs(100);
      break;
    case shell::State::kNoteModelView:
      RenderModelViewer();
      break;
    case shell::State::kStageView:
      RenderStageViewer();
      break;
    default:
      break;  // 5, 6, 7: an empty scene
  }
}

// The two eye images added up on the back buffer: pass 1's image shows as eye 0.
void CombineEyes(gfx::RenderDevice& device, int32_t method) {
  // The passes left an eye image bound as the target; the combine draws onto the back buffer, at
  // the full render size.
  device.SetRenderTarget(nullptr);
  device.SetViewport(gfx::Viewport{0, 0, frame::RenderWidth(), frame::RenderHeight(), 0.0f, 1.0f});
  device.Clear(gfx::clear::kTarget | gfx::clear::kZBuffer, frame::kOpaqueBlack, 1.0f, 0);
  device.BeginScene();
  device.SetRenderState(gfx::RenderState::kZEnable, 0);
  device.SetRenderState(gfx::RenderState::kZWriteEnable, 0);
  device.SetRenderState(gfx::RenderState::kLighting, 0);
  gfx::Sprite* sprite = frame::SharedSprite();
  if (sprite) {
    sprite->Begin(0);
    // The sprite starts unblended; the eyes add up.
    device.SetRenderState(gfx::RenderState::kAlphaBlendEnable, 1);
    // With One/One the result is source plus destination, so the second eye drawn is added onto
    // the first instead of covering it.
    device.SetRenderState(gfx::RenderState::kSrcBlend, uint32_t(gfx::BlendFactor::kOne));
    device.SetRenderState(gfx::RenderState::kDestBlend, uint32_t(gfx::BlendFactor::kOne));
    DrawStereoEye(sprite, F().eyeImages[1].get(), 0, method, frame::RenderWidth());
    DrawStereoEye(sprite, F().eyeImages[0].get(), 1, method, frame::RenderWidth());
    sprite->End();
  }
  // These states are set whether or not a sprite existed to draw. Alpha blending stays enabled, as
  // in the base state, and the blend factors go back to SrcAlpha/InvSrcAlpha.
  device.SetRenderState(gfx::RenderState::kLighting, 1);
  device.SetRenderState(gfx::RenderState::kZEnable, 1);
  device.SetRenderState(gfx::RenderState::kZWriteEnable, 1);
  device.SetRenderState(gfx::RenderState::kSrcBlend, uint32_t(gfx::BlendFactor::kSrcAlpha));
  device.SetRenderState(gfx::RenderState::kDestBlend, uint32_t(gfx::BlendFactor::kInvSrcAlpha));
  device.EndScene();
}

}  // namespace

namespace frame {

gfx::RenderDevice* Device() { return Globals().device; }
gfx::Sprite** SpriteSlot() { return Globals().sprite; }
// Null when the global sprite slot itself is null, as well as when the slot holds no sprite.
gfx::Sprite* SharedSprite() { return Globals().sprite ? *Globals().sprite : nullptr; }
int32_t RenderWidth() { return shell::BackBufferWidth; }
int32_t RenderHeight() { return shell::BackBufferHeight; }
// Width over height, and 1 when the height is 0, so callers never divide by zero. Example:
// 1920x1080 gives about 1.778.
float Aspect() {
  return RenderHeight() > 0 ? static_cast<float>(RenderWidth()) / static_cast<float>(RenderHeight()) : 1.0f;
}
// Any method other than 0 counts as stereoscopic output.
bool Stereo() { return g_Settings.STEREOSCOPICMETHOD != 0; }
// Null when the global camera set is absent or has no camera for the id.
Camera* GetCamera(CameraId id) { return Globals().cameras ? Globals().cameras->Get(id) : nullptr; }

// The vertical field of view is pi divided by divisor, with the near plane at 1. Example: a
// divisor of 5 gives pi/5, or 36 degrees. A divisor of 0 or a missing device leaves the projection
// unchanged.
void SetPerspective(float divisor, float farPlane, float aspect) {
  gfx::RenderDevice* device = Device();
  if (!device || divisor == 0.0f) return;
  device->SetTransform(gfx::TransformKind::kProjection,
                       gfx::Matrix::PerspectiveFovLH(kPi / divisor, aspect, 1.0f, farPlane));
}

// Places the free-look camera for the given eye from the stereo settings, then sets projection and
// view. SetStereoEye must run before GetViewMatrix so the view belongs to this eye.
void SetMenuCamera(int32_t eye) {
  Camera* camera = GetCamera(CameraId::kFreeLook);
  gfx::RenderDevice* device = Device();
  if (!camera || !device) return;
  camera->fovDivisor = kMenuFovDivisor;
  Camera::SetStereoEye(*camera, g_Settings.STEREOSCOPICMETHOD, glm::vec3(0.0f, 0.0f, -kMenuEyeDistance), 0.0f, 0.0f,
                       0.0f, g_Settings.cameraValue1, eye, g_Settings.cameraValue2);
  SetPerspective(kMenuFovDivisor, 10000.0f, Aspect());
  device->SetTransform(gfx::TransformKind::kView, camera->GetViewMatrix());
}

}  // namespace frame

namespace {

// The frame's passes: one, or in stereoscopic output one per eye into the eye images,
// added up on the back buffer after. `draw` draws a pass for its eye index.
void DrawPasses(gfx::RenderDevice& device, const std::function<void(int32_t)>& draw) {
  // The method is read once, so a settings change during the frame cannot give one pass in stereo
  // and the other in mono.
  const int32_t method = g_Settings.STEREOSCOPICMETHOD;
  const bool stereo = method != 0;
  const int32_t width = frame::RenderWidth(), height = frame::RenderHeight();
  // A zero-sized back buffer skips the frame entirely, before any image is made.
  if (width < 1 || height < 1) return;
  // If the eye images cannot be made, the whole frame is skipped and the draw callback is never
  // called.
  if (stereo && !EnsureEyeImages(device, width, height)) return;
  // The scene context's eye is kept equal to FrameState's eye, for code that reads it there.
  SceneContext* scene = CurrentSceneContext();
  const int32_t passes = stereo ? 2 : 1;
  for (int32_t i = 0; i < passes; ++i) {
    F().eye = i;
    if (scene) scene->eye = i;
    F().secondEye = false;
    if (stereo) {
      F().secondEye = i != 0;
      // In mono the target is left as the device has it; in stereo each pass draws into its own
      // image.
      device.SetRenderTarget(F().eyeImages[size_t(i)].get());
    }
    device.BeginScene();
    // Starting from the device's own viewport keeps its depth range; only the origin and size are
    // forced to the full render area.
    gfx::Viewport viewport = device.GetViewport();
    viewport.x = 0;
    viewport.y = 0;
    viewport.width = width;
    viewport.height = height;
    device.SetViewport(viewport);
    draw(i);
    device.EndScene();
  }
  // The combine runs only after both eye images hold their pass.
  if (stereo) CombineEyes(device, method);
  // Reset so that anything drawn or updated between frames sees eye 0 and not the second pass.
  F().secondEye = false;
  F().eye = 0;
  if (scene) scene->eye = 0;
}

}  // namespace

// The state is read once, so both passes of a stereoscopic frame draw the same screen even if the
// shell changes state between them.
void RenderFrame() {
  gfx::RenderDevice* device = frame::Device();
  if (!device) return;
  const shell::State state = shell::CurrentState();
  DrawPasses(*device, [&](int32_t eye) { DrawState(state, eye); });
}

void SetupProjection() {
  gfx::RenderDevice* device = frame::Device();
  if (!device) return;
  using gfx::RenderState;
  using gfx::TextureStageState;
  device->SetRenderState(RenderState::kLighting, 1);
  device->SetRenderState(RenderState::kZEnable, 1);
  device->SetRenderState(RenderState::kZWriteEnable, 1);
  // LessEqual lets a surface drawn again at the same depth pass the depth test.
  device->SetRenderState(RenderState::kZFunc, uint32_t(gfx::CompareFunc::kLessEqual));
  device->SetRenderState(RenderState::kCullMode, uint32_t(gfx::CullMode::kCounterClockwise));
  device->SetRenderState(RenderState::kAlphaBlendEnable, 1);
  device->SetRenderState(RenderState::kBlendOp, uint32_t(gfx::BlendOp::kAdd));
  device->SetRenderState(RenderState::kSrcBlend, uint32_t(gfx::BlendFactor::kSrcAlpha));
  device->SetRenderState(RenderState::kDestBlend, uint32_t(gfx::BlendFactor::kInvSrcAlpha));
  // With a reference of 3 and GreaterEqual, pixels with alpha 0 to 2 are discarded and 3 to 255
  // are kept. DrawKey turns the test off around the kill box.
  device->SetRenderState(RenderState::kAlphaTestEnable, 1);
  device->SetRenderState(RenderState::kAlphaRef, 3);
  device->SetRenderState(RenderState::kAlphaFunc, uint32_t(gfx::CompareFunc::kGreaterEqual));

  // In stage 0 the colour is the texture times the current colour, and the alpha is the texture
  // alpha times the diffuse alpha, from coordinate set 0.
  device->SetTextureStageState(0, TextureStageState::kColorOp, uint32_t(gfx::TextureOp::kModulate));
  device->SetTextureStageState(0, TextureStageState::kColorArg1, uint32_t(gfx::TextureArg::kTexture));
  device->SetTextureStageState(0, TextureStageState::kColorArg2, uint32_t(gfx::TextureArg::kCurrent));
  device->SetTextureStageState(0, TextureStageState::kAlphaOp, uint32_t(gfx::TextureOp::kModulate));
  device->SetTextureStageState(0, TextureStageState::kAlphaArg1, uint32_t(gfx::TextureArg::kTexture));
  device->SetTextureStageState(0, TextureStageState::kAlphaArg2, uint32_t(gfx::TextureArg::kDiffuse));
  device->SetTextureStageState(0, TextureStageState::kTexCoordIndex, 0);
  // In stage 1 the colour passes stage 0's result through unchanged, while the alpha is multiplied
  // by the texture alpha of coordinate set 1.
  device->SetTextureStageState(1, TextureStageState::kColorOp, uint32_t(gfx::TextureOp::kSelectArg2));
  device->SetTextureStageState(1, TextureStageState::kColorArg2, uint32_t(gfx::TextureArg::kCurrent));
  device->SetTextureStageState(1, TextureStageState::kAlphaOp, uint32_t(gfx::TextureOp::kModulate));
  device->SetTextureStageState(1, TextureStageState::kAlphaArg1, uint32_t(gfx::TextureArg::kTexture));
  device->SetTextureStageState(1, TextureStageState::kAlphaArg2, uint32_t(gfx::TextureArg::kCurrent));
  device->SetTextureStageState(1, TextureStageState::kTexCoordIndex, 1);

  // PLATFORM: the render device offers no anisotropic filter; linear filtering with
  // mipmaps is the nearest it has and stands in for anisotropic minification.
  if (g_Settings.TEXTUREFILTERING) {
    // When the setting is off, the sampler states are left as they already are.
    device->SetSamplerState(0, gfx::SamplerState::kMinFilter, uint32_t(gfx::Filter::kLinear));
    device->SetSamplerState(0, gfx::SamplerState::kMagFilter, uint32_t(gfx::Filter::kLinear));
    device->SetSamplerState(0, gfx::SamplerState::kMipFilter, uint32_t(gfx::Filter::kLinear));
  }

  Camera* board = frame::GetCamera(CameraId::kBoard);
  // Uses the board camera's divisor, or 5 when there is no board camera or its divisor is 0, since
  // SetPerspective would ignore a 0.
  const float divisor = board && board->fovDivisor != 0.0f ? board->fovDivisor : 5.0f;
  frame::SetPerspective(divisor, 5000.0f, frame::Aspect());

  SetFrameLights(*device, g_Settings.SPECULARHIGHLIGHTS);
}

// The order matters: model meshes and waiting textures are handed over first, then one rehearsal
// frame runs between BeginWarmUp and EndWarmUp. The marker is cleared at the end.
void WarmUpPlay() {
  gfx::RenderDevice* device = frame::Device();
  if (!device) return;
  device->SetMarker("warm-up");
  // Model preloading is skipped when no asset store exists; the texture upload still runs.
  if (GameAssets* assets = Globals().assets) assets->PreloadModels();
  device->PreloadWaitingTextures();
  device->BeginWarmUp();
  // This goes through DrawPasses, so in stereo the rehearsal fills both eye images and also runs
  // the combine.
  DrawPasses(*device, [&](int32_t eye) {
    device->SetMarker("play background");
    RenderPlayBackground(eye);
    RehearseGameplay(eye);
  });
  device->EndWarmUp();
  device->SetMarker(nullptr);
}

// False outside DrawPasses and in every mono pass.
bool SecondEyePass() { return F().secondEye; }
int32_t CurrentEye() { return F().eye; }

void SetOverlayFont(int index, gfx::SystemFont* font) {
  // An index outside 0 and 1 is ignored.
  if (index >= 0 && index < 2) F().fonts[size_t(index)] = font;
}
// Returns null for an index out of range or a slot never set.
gfx::SystemFont* OverlayFont(int index) { return index >= 0 && index < 2 ? F().fonts[size_t(index)] : nullptr; }

// eyeSamples is kept; with the images null, the next stereoscopic frame's EnsureEyeImages makes
// both again.
void OnFrameDeviceLost() {
  for (auto& image : F().eyeImages) image.reset();
}

// Drops the eye images and asks for the play picture and the viewer model to be remade for the new
// device.
void OnFrameDeviceDestroyed() {
  for (auto& image : F().eyeImages) image.reset();
  frame::RemakePlayPicture();
  frame::RemakeViewerModel();
}

void ReleaseFrameResources() {
  for (auto& image : F().eyeImages) image.reset();
  frame::ReleaseViewerModel();
}

}  // namespace graphics
