// Background elements: an image or a muted looping video stretched over the window.
#include "theme/theme_background.h"

#include <iterator>

#include "core/log.h"
#include "core/settings.h"
#include "core/text_document.h"
#include "graphics/frame_render.h"
#include "graphics/scene_context.h"
#include "graphics/video_render_device.h"
#include "platform/gfx/sprite.h"

namespace theme {

namespace {

// The depth factor of each board depth level.
constexpr float kBoardDepthFactors[] = {0.008f, 0.021f, 0.034f, 0.047f, 0.052f, -0.012f};
// Used in place of the board depth table whenever the stereo link is off, whatever the board depth
// setting holds.
constexpr float kUnlinkedDepthFactor = 0.034f;

}  // namespace

ThemeBackground::ThemeBackground() = default;

ThemeBackground::~ThemeBackground() {
  // The video's texture goes before the device that made it.
  video.reset();
  videoTexture = nullptr;
}

// Remembers the owner and folder before reading, so Setup can find its files. Always returns true,
// even when nothing loads; whether anything loaded shows in loaded.
bool ThemeBackground::Parse(TextDocument& document, graphics::SceneContext* ownerContext, std::u16string_view folder) {
  owner = ownerContext;
  themeFolder = std::u16string(folder);
  // Reading stops at "/background" or at the end of the document, so an unclosed block still sets
  // up with the keys read so far.
  while (document.cursor < document.count) {
    const std::u16string tag = document.NextTag();
    if (IsEndTag(tag, u"background")) break;
    if (SameName(u"path", tag)) {
      path = document.NextValue();
    } else if (SameName(u"board_depth_stereo_link", tag)) {
      boardDepthStereoLink = ParseBool(document.NextValue());
    } else if (SameName(u"bg_type", tag)) {
      const std::u16string v = document.NextValue();
      // Any other bg_type value leaves bgType as it was.
      if (SameName(u"image", v)) bgType = static_cast<int32_t>(BackgroundType::kImage);
      else if (SameName(u"video", v)) bgType = static_cast<int32_t>(BackgroundType::kVideo);
    }
  }
  Setup();
  return true;
}

// Runs once the block is read: it loads from the theme's folder first, then the same relative path
// under the default dynamic folder.
void ThemeBackground::Setup() {
  // A path that is not allowed loads nothing and marks the background as not loaded, without
  // trying the fallback.
  if (!ThemePathAllowed(path)) {
    loaded = false;
    return;
  }
  const std::u16string full = JoinThemePath(themeFolder, path);
  const std::u16string fallback = JoinThemePath(kDefaultDynamicFolder, path);
  if (bgType == static_cast<int32_t>(BackgroundType::kImage)) {
    graphics::GameAssets* assets = owner ? owner->assets : nullptr;
    loaded = image.Load(assets, full);
    if (!loaded) {
      Log(0, u"Failed To Load BG Image: " + full + u" Loading Default");
      loaded = image.Load(assets, fallback);
    }
    return;
  }
  // A type that is neither image nor video loads nothing and leaves loaded unchanged.
  if (bgType != static_cast<int32_t>(BackgroundType::kVideo)) return;
  // When menu video backgrounds are switched off, no video is made at all, so Draw later returns
  // false for this element.
  if (!owner || !owner->settings || !owner->settings->MENUVIDEOBG) {
    Log(0, u"Video Background Setup Skipped (Disabled)");
    loaded = false;
    return;
  }
  loaded = SetupVideo(full);
  if (loaded) return;
  Log(0, u"Failed To Load BG Video: " + full + u" Loading Default");
  loaded = SetupVideo(fallback);
}

// A device given from outside wins. Otherwise one is made on first use over the owner's render
// device and kept for later calls. Null when there is neither a device nor an owner.
graphics::DynamicTextureDevice* ThemeBackground::VideoDevice() {
  if (videoDevice_) return videoDevice_;
  if (!ownVideoDevice_ && owner && owner->device) {
    ownVideoDevice_ = std::make_unique<graphics::RenderDeviceVideoTextures>(*owner->device);
  }
  return ownVideoDevice_.get();
}

bool ThemeBackground::SetupVideo(std::u16string_view fullPath) {
  // Any earlier video and its texture are dropped first, so a failed fallback attempt leaves no
  // half-made video behind.
  video.reset();
  videoTexture = nullptr;
  video = std::make_unique<graphics::VideoTexture>();
  if (!video->CreateVideoTexture(VideoDevice(), true, &videoTexture, 0, 0, std::u16string(fullPath))) {
    Log(0, u"Could Not Setup Menu Video Background!");
    video.reset();
    videoTexture = nullptr;
    return false;
  }
  video->Run();
  // Videos start muted. ControlVideo's run command mutes again after every restart.
  video->SetVolume(graphics::kMutedVolume);
  return true;
}

bool ThemeBackground::ControlVideo(int32_t command) {
  if (!video) return false;
  // Numbers outside the known commands do nothing but still report success. Only a missing video
  // reports false.
  if (command < 0 || command > static_cast<int32_t>(graphics::VideoCommand::kReset)) return true;
  const auto c = static_cast<graphics::VideoCommand>(command);
  if (c == graphics::VideoCommand::kRun) {
    video->Run();
    video->SetVolume(graphics::kMutedVolume);
    return true;
  }
  return video->Control(c, VideoDevice());
}

float ThemeBackground::DepthFactor(bool linked, int32_t boardDepth) {
  if (!linked) return kUnlinkedDepthFactor;
  // A board depth outside the table falls back to its first entry.
  if (boardDepth < 0 || boardDepth >= static_cast<int32_t>(std::size(kBoardDepthFactors))) return kBoardDepthFactors[0];
  return kBoardDepthFactors[boardDepth];
}

// Zero without stereo or a sized window. The width over the aspect is the window's height, so at
// 1920x1080, linked, with board depth 2, the offset is 1080 × 0.034 = 36.72.
float ThemeBackground::DepthOffset() const {
  if (!owner || !owner->settings || owner->settings->STEREOSCOPICMETHOD == 0) return 0.0f;
  const float aspect = WindowAspect();
  if (aspect <= 0.0f) return 0.0f;
  const float width = static_cast<float>(*owner->screenWidth);
  return width * DepthFactor(boardDepthStereoLink, owner->settings->BOARDDEPTH) / aspect;
}

const platform::gfx::Texture* ThemeBackground::VideoDeviceTexture() const {
  auto* deviceTexture = dynamic_cast<const graphics::RenderDeviceVideoTexture*>(videoTexture);
  return deviceTexture ? deviceTexture->DeviceTexture() : nullptr;
}

bool ThemeBackground::Render(const graphics::Transform* parent) {
  (void)parent;  // backgrounds always fill the window
  return Draw();
}

bool ThemeBackground::Draw() {
  // Nothing loaded reports false. A missing sprite or an unsized window only skips the draw and
  // still reports true.
  if (!loaded) return false;
  if (!owner || !owner->sprite || !*owner->sprite || WindowAspect() <= 0.0f) return true;
  const bool videoEnabled = owner->settings && owner->settings->MENUVIDEOBG;
  const platform::gfx::Texture* texture = nullptr;
  float right = 0.0f, bottom = 0.0f;
  if (bgType == static_cast<int32_t>(BackgroundType::kImage)) {
    texture = image.texture;
  } else if (videoEnabled && video) {
    video->Update();
    texture = VideoDeviceTexture();
    // Only a padded video is cropped to its own width and height. Otherwise both crop edges stay
    // 0.
    if (video->padded) {
      right = video->videoWidth;
      bottom = video->videoHeight;
    }
  }
  // A video that has no texture yet, or is switched off, draws nothing this frame.
  if (!texture) return true;
  const int w = *owner->screenWidth;
  const int h = *owner->screenHeight;
  const bool stereo = owner->settings && owner->settings->STEREOSCOPICMETHOD != 0;
  // Each eye's pass moves the picture to its own side.
  const int32_t eye = stereo && graphics::SecondEyePass() ? 1 : 0;
  platform::gfx::Sprite* sprite = *owner->sprite;
  sprite->Begin(platform::gfx::sprite_flags::kAlphaBlend);
  graphics::Sprite::DrawCropped(owner->sprite, texture, 0.0f, 0.0f, graphics::Sprite::kStretch, w, h, 1.0f,
                                DepthOffset(), eye, float(w) * 0.5f, float(h) * 0.5f, 1.0f, 1.0f, 50.0f, 50.0f,
                                0.0f, 0.0f, right, bottom);
  sprite->End();
  return true;
}

}  // namespace theme
