// The start-up loading screen, the menus, the song-load screen and the play
// background, with the picture behind play.
#include <cmath>
#include <memory>
#include <mutex>

#include "core/log.h"
#include "core/settings.h"
#include "core/shell/shell.h"
#include "core/utils.h"
#include "core/version.h"
#include "game/level/level_session.h"
#include "graphics/frame_internal.h"
#include "graphics/frame_render.h"
#include "graphics/render_layers.h"
#include "graphics/scene_context.h"
#include "graphics/shell_services.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace graphics {

namespace gfx = platform::gfx;

namespace {

// The index handed to the shell's loading-screen texture lookup.
enum class LoadingImage : int { kLogo = 0, kBackground = 1, kFrame = 2, kBar = 3 };
// The loading step whose text also shows the number of songs found.
constexpr int32_t kSongListStep = 6;
constexpr float kBarHalfLength = 122.0f;  // the bar image is 244 pixels long
// The frame and bar are centred this far above the bottom edge; the texts' bottom edge sits
// kTextFromBottom above it.
constexpr float kBarFromBottom = 45.0f;
constexpr float kTextFromBottom = 5.0f;


// The picture behind play: decoded on the Task thread, made a texture on the main
// thread at its first draw.
struct PlayPicture {
  // Guards every field below. LoadPlayBackgroundImage and ReleasePlayBackgroundImage may run on
  // the Task thread, while PlayBackgroundTexture runs on the main thread.
  std::mutex mutex;
  gfx::ImageData pending;
  // True while pending holds decoded pixels not yet made into a texture.
  bool hasPending = false;
  // Set by the release so the main thread drops the texture at its next PlayBackgroundTexture
  // call. A later load clears it.
  bool releaseRequested = false;
  std::unique_ptr<gfx::Texture> texture;
  // The pixels of the uploaded picture, for making it again on a new device.
  gfx::ImageData uploaded;
};

// A function-local static: one picture state shared by all the functions below.
PlayPicture& Picture() {
  static PlayPicture picture;
  return picture;
}

// Draws one loading-screen texture centred on (x, y), scaled horizontally by scaleX and vertically
// by 1, with the given fit, alpha and stereo offset.
void DrawLoadingImage(LoadingImage which, float x, float y, float scaleX, int32_t fit, float alpha,
                      float stereoOffset, int32_t eye) {
  Sprite::DrawCropped(frame::SpriteSlot(), shell::LoadingScreenTexture(int(which)), 0.0f, 0.0f, fit,
                      frame::RenderWidth(), frame::RenderHeight(), alpha, stereoOffset, eye, x, y, scaleX, 1.0f,
                      50.0f, 50.0f, 0.0f, 0.0f, 0.0f, 0.0f);
}

// Background mode after the overrides: practice shows the reactive theme, a song's
// own video or picture wins over the setting.
BackgroundMode PlayBackgroundMode(int32_t* raw) {
  int32_t mode = g_Settings.BACKGROUND;
  if (Session().practice) mode = int32_t(BackgroundMode::kReactive);
  if (g_Settings.songVideoBackgroundOn) mode = int32_t(BackgroundMode::kVideo);
  if (g_Settings.songImageBackgroundOn) mode = int32_t(BackgroundMode::kImage);
  *raw = mode;
  return BackgroundMode(mode);
}

// Draws the texture centred on the screen. In stereo it is offset by the board depth, so the
// picture sits at the boards' depth.
void DrawCentredPicture(const gfx::Texture* texture, int32_t fit) {
  gfx::Sprite* sprite = frame::SharedSprite();
  if (!sprite || !texture) return;
  const int32_t width = frame::RenderWidth(), height = frame::RenderHeight();
  const float offset = frame::Stereo() ? StereoDepthOffset(g_Settings.BOARDDEPTH, width, frame::Aspect()) : 0.0f;
  sprite->Begin(gfx::sprite_flags::kAlphaBlend);
  Sprite::DrawCropped(frame::SpriteSlot(), texture, 0.0f, 0.0f, fit, width, height, 1.0f, offset, CurrentEye(),
                      float(width / 2), float(height / 2), 1.0f, 1.0f, 50.0f, 50.0f, 0.0f, 0.0f, 0.0f, 0.0f);
  sprite->End();
}

// Board depths 1 to 4 get their own angle; any other value, 0 included, gets 0.8.
float ReactiveAngle(int32_t depth) {
  switch (depth) {
    case 1: return 1.2f;
    case 2: return 1.7f;
    case 3: return 2.1f;
    case 4: return 2.5f;
    default: return 0.8f;
  }
}

}  // namespace

// The count is appended only at the song-list step and only when the count is not negative.
// Example: step 6 with 250 songs gives the step's text, a space and "250".
std::string LoadingStepText(int32_t step, int32_t songCount) {
  std::string text = ToNarrow(g_Settings.language.GetString(step));
  if (step == kSongListStep && songCount >= 0) text += " " + std::to_string(songCount);
  return text;
}

void RenderLoadingScreen(int32_t eye, bool full, float alpha) {
  gfx::RenderDevice* device = frame::Device();
  if (!device) return;
  // The full screen takes the board camera's view and clears colour too. Over the menus only depth
  // is cleared, so the menus stay visible under the fade.
  if (full) {
    Camera* board = frame::GetCamera(CameraId::kBoard);
    if (board) device->SetTransform(gfx::TransformKind::kView, board->GetViewMatrix());
    device->Clear(gfx::clear::kTarget | gfx::clear::kZBuffer, frame::kOpaqueBlack, 1.0f, 0);
  } else {
    device->Clear(gfx::clear::kZBuffer, 0, 1.0f, 0);
  }
  const float width = float(frame::RenderWidth()), height = float(frame::RenderHeight());
  // Clamped to 0..1, so the bar never grows past its full length or shrinks below nothing.
  const float progress = std::fmin(std::fmax(shell::LoadProgress.load(), 0.0f), 1.0f);
  // The stereo offset is -1.2% of the width over the aspect. Example: at 1920x1080 it is 1920
  // times -0.012 divided by 1.778, about -12.96.
  const float offset = frame::Stereo() ? width * -0.012f / frame::Aspect() : 0.0f;
  gfx::Sprite* sprite = frame::SharedSprite();
  if (sprite) {
    sprite->Begin(gfx::sprite_flags::kAlphaBlend);
    DrawLoadingImage(LoadingImage::kBackground, width / 2.0f, height / 2.0f, 1.0f, Sprite::kStretch, alpha, offset,
                     eye);
    DrawLoadingImage(LoadingImage::kLogo, width / 2.0f, height / 2.0f, 1.0f, Sprite::kKeepScale, alpha, offset, eye);
    DrawLoadingImage(LoadingImage::kFrame, width / 2.0f, height - kBarFromBottom, 1.0f, Sprite::kKeepScale, alpha,
                     offset, eye);
    // The bar grows to the right from a fixed left end.
    DrawLoadingImage(LoadingImage::kBar, width / 2.0f - kBarHalfLength + progress * kBarHalfLength,
                     height - kBarFromBottom, progress, Sprite::kKeepScale, alpha, offset, eye);
    sprite->End();
  }
  gfx::SystemFont* font = OverlayFont(1);
  // The alpha byte is alpha times 255, truncated and masked to 8 bits. Example: 1.0 gives 255 and
  // 0.4 gives 102.
  const uint32_t colour = gfx::Argb(uint32_t(alpha * 255.0f) & 0xFF, 255, 255, 255);
  const int32_t step = shell::LoadStep.load();
  DrawTextAnchored(font, colour, LoadingStepText(step, Layers().SongListCount()), width / 2.0f,
                   height - kTextFromBottom, 50.0f, 100.0f);
  DrawTextAnchored(font, colour, "v" + platform::FormatNumber(kGameVersion), 10.0f, height - kTextFromBottom, 0.0f,
                   100.0f);
}

void RenderMenus(int32_t eye) {
  gfx::RenderDevice* device = frame::Device();
  if (!device) return;
  // The camera is set before the clear and the layers, so the menus draw under this eye's view.
  frame::SetMenuCamera(eye);
  device->Clear(gfx::clear::kTarget | gfx::clear::kZBuffer, frame::kOpaqueBlack, 1.0f, 0);
  Layers().RenderMenus(eye);
  // The debug lines and frame rate are drawn last, over the menus.
  if (g_Settings.DEBUGMODE) DrawDebugInfo();
  if (g_Settings.DRAWFPS) DrawFps();
}

void RenderSongLoadScreen(int32_t eye) {
  gfx::RenderDevice* device = frame::Device();
  if (!device) return;
  frame::SetMenuCamera(eye);
  device->Clear(gfx::clear::kTarget | gfx::clear::kZBuffer, frame::kOpaqueBlack, 1.0f, 0);
  Layers().RenderSongLoadTheme(eye);
  if (g_Settings.DRAWFPS) DrawFps();
}

void RenderPlayBackground(int32_t eye) {
  gfx::RenderDevice* device = frame::Device();
  if (!device) return;
  // Cleared first, so a mode that draws nothing, or a missing camera, leaves a black frame.
  device->Clear(gfx::clear::kTarget | gfx::clear::kZBuffer, frame::kOpaqueBlack, 1.0f, 0);
  int32_t raw = 0;
  switch (PlayBackgroundMode(&raw)) {
    case BackgroundMode::kImage:
      // PlayBackgroundTexture also makes the texture here if a picture is pending; a null texture
      // draws nothing.
      DrawCentredPicture(PlayBackgroundTexture(), Sprite::kStretch);
      break;
    case BackgroundMode::kReactive: {
      Camera* camera = frame::GetCamera(CameraId::kFreeLook);
      if (!camera) break;
      // The reactive camera uses a fixed divisor and distance, and its angle follows the board
      // depth through ReactiveAngle.
      camera->fovDivisor = 5.0f;
      Camera::SetStereoEye(*camera, g_Settings.STEREOSCOPICMETHOD, glm::vec3(0.0f, 0.0f, -2220.0f), 0.0f, 0.0f,
                           0.0f, 27.0f, eye, ReactiveAngle(g_Settings.BOARDDEPTH));
      frame::SetPerspective(5.0f, 10000.0f, frame::Aspect());
      device->SetTransform(gfx::TransformKind::kView, camera->GetViewMatrix());
      Layers().DrawReactiveBackground(eye);
      break;
    }
    case BackgroundMode::kStage: {
      Camera* camera = frame::GetCamera(CameraId::kStage);
      if (!camera) break;
      // Lights 0 to 2 are enabled for the stage and are left enabled afterwards.
      for (int light = 0; light < 3; ++light) device->LightEnable(light, true);
      frame::SetPerspective(camera->fovDivisor, 5000.0f, frame::Aspect());
      device->SetTransform(gfx::TransformKind::kView, camera->GetViewMatrix());
      Layers().DrawStage(eye);
      break;
    }
    case BackgroundMode::kVideo:
      // The fit mode for the video comes straight from the video scaling setting.
      DrawCentredPicture(Layers().VideoBackgroundTexture(), g_Settings.VIDEOSCALING);
      break;
    default:
      break;  // modes above 3 keep the clear
  }
}

// The file is decoded before the lock is taken, so the mutex is not held during decoding. An empty
// path or a failed decode returns false and leaves the current picture as it is.
bool LoadPlayBackgroundImage(const std::u16string& path) {
  gfx::ImageData image;
  if (path.empty() || !gfx::DecodeImageFile(platform::PathToNative(path), image)) return false;
  PlayPicture& p = Picture();
  std::lock_guard<std::mutex> lock(p.mutex);
  p.pending = std::move(image);
  p.hasPending = true;
  // A release still waiting would otherwise drop the texture made from this new picture once the
  // main thread uploads it.
  p.releaseRequested = false;
  return true;
}

// Clears pending and uploaded at once; the texture can only be dropped on the main thread.
void ReleasePlayBackgroundImage() {
  PlayPicture& p = Picture();
  std::lock_guard<std::mutex> lock(p.mutex);
  p.pending = gfx::ImageData();
  p.hasPending = false;
  p.uploaded = gfx::ImageData();
  // The texture belongs to the main thread's device: dropped at its next draw.
  p.releaseRequested = true;
}

// Runs on the main thread. A requested release is carried out first, then any pending picture is
// uploaded, so a load after a release still shows.
const gfx::Texture* PlayBackgroundTexture() {
  PlayPicture& p = Picture();
  std::lock_guard<std::mutex> lock(p.mutex);
  if (p.releaseRequested) {
    p.texture.reset();
    p.releaseRequested = false;
  }
  if (p.hasPending) {
    gfx::RenderDevice* device = frame::Device();
    // Without a device the pending picture is kept and null is returned; the upload is tried again
    // at the next draw.
    if (!device) return nullptr;
    // A copy of the pixels is kept before they are moved into the device, so the picture can be
    // remade after a device change.
    p.uploaded = p.pending;
    p.texture = device->CreateTexture(std::move(p.pending));
    p.pending = gfx::ImageData();
    p.hasPending = false;
  }
  return p.texture.get();
}

namespace frame {
// The main thread's own release (shutdown), where the device still exists.
void DropPlayPicture() {
  PlayPicture& p = Picture();
  std::lock_guard<std::mutex> lock(p.mutex);
  p.texture.reset();
  p.pending = gfx::ImageData();
  p.uploaded = gfx::ImageData();
  p.hasPending = false;
  p.releaseRequested = false;
}

// Drops the texture made on the old device. Unless a release or a newer picture is waiting, it
// queues the kept pixels again, so the next draw uploads them to the new device.
void RemakePlayPicture() {
  PlayPicture& p = Picture();
  std::lock_guard<std::mutex> lock(p.mutex);
  if (!p.texture) return;  // nothing uploaded, or a newer picture still pending
  p.texture.reset();
  if (p.releaseRequested || p.hasPending) return;
  p.pending = p.uploaded;
  p.hasPending = true;
}
}  // namespace frame

}  // namespace graphics
