// The window procedure and the device callbacks of the framework.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "core/log.h"
#include "core/menu_ids.h"
#include "core/settings.h"
#include "core/shell/shell_internal.h"
#include "platform/clock.h"
#include "platform/text.h"

namespace shell {

using namespace internal;
using namespace platform::gfx;

namespace internal {
// Time in ms of the last WM_MOUSEMOVE, compared by unsigned subtraction, so a wrap of the
// millisecond counter still gives a small gap.
uint32_t g_lastMouseMoveTime = 0;
// Moves in a row, each within 1000 ms of the one before; a longer gap starts the count again at 0.
int g_quickMouseMoves = 0;
// Whether the cursor is hidden; the mouse-move handler shows the cursor again and clears the flag.
bool g_cursorHidden = false;
}  // namespace internal

namespace {

// 2π, the range WrapAngle keeps the free-look angles in.
constexpr float kTwoPi = 6.28318530718f;

// The one sprite object made in OnCreateDevice, handed out by SharedSprite and freed by
// ReleaseDeviceObjects.
std::unique_ptr<DeviceObject> g_sprite;
// The overlay fonts, index 0 at height 18 and index 1 at height 22, both at weight 700;
// OverlayFont hands them out by index.
std::array<std::unique_ptr<DeviceObject>, 2> g_fonts;
// The current device, not owned: set on create and on reset, cleared on release, so the debug
// fill-mode keys do nothing while there is none.
Device* g_device = nullptr;

float WrapAngle(float a) {
  if (a > kTwoPi) a -= kTwoPi;
  if (a < 0.0f) a += kTwoPi;
  return a;
}

// A negative amount moves the point backwards along dir.
void Move(Vec3& p, const Vec3& dir, float amount) {
  p.x += dir.x * amount;
  p.y += dir.y * amount;
  p.z += dir.z * amount;
}

// Camera keys of the model and stage views. Page Up/Down and keypad 6/4 turn the free-look camera
// by 0.04 with wrapping, and Home/End and keypad 8/2/9/7 move it 8 units along its up, look and
// right axes. The arrow keys turn the note-view model by 0.1. Each key checks its pointer first,
// so a missing camera or model leaves that key doing nothing.
void HandleViewKey(uint32_t vk) {
  FreeLookCamera* cam = Query(g_services.graphics.freeLookCamera, "Graphics: free-look camera", static_cast<FreeLookCamera*>(nullptr));
  NoteViewTurn* model = Query(g_services.graphics.noteViewModel, "Graphics: note-view model", static_cast<NoteViewTurn*>(nullptr));
  switch (vk) {
    case VK_PRIOR: if (cam) cam->pitch = WrapAngle(cam->pitch + 0.04f); break;
    case VK_NEXT: if (cam) cam->pitch = WrapAngle(cam->pitch - 0.04f); break;
    case VK_NUMPAD6: if (cam) cam->yaw = WrapAngle(cam->yaw + 0.04f); break;
    case VK_NUMPAD4: if (cam) cam->yaw = WrapAngle(cam->yaw - 0.04f); break;
    case VK_HOME: if (cam) Move(cam->position, cam->up, 8.0f); break;
    case VK_END: if (cam) Move(cam->position, cam->up, -8.0f); break;
    case VK_NUMPAD8: if (cam) Move(cam->position, cam->look, 8.0f); break;
    case VK_NUMPAD2: if (cam) Move(cam->position, cam->look, -8.0f); break;
    case VK_NUMPAD9: if (cam) Move(cam->position, cam->right, 8.0f); break;
    case VK_NUMPAD7: if (cam) Move(cam->position, cam->right, -8.0f); break;
    case VK_LEFT: if (model) model->angle1 += 0.1f; break;
    case VK_RIGHT: if (model) model->angle1 -= 0.1f; break;
    case VK_UP: if (model) model->angle2 += 0.1f; break;
    case VK_DOWN: if (model) model->angle2 -= 0.1f; break;
    default: break;
  }
}

// Debug keys in the other states. The same keys as the view keys drive the board camera instead,
// by 0.04 in angle with no wrapping and by 5 units in height, x and z. Plus and minus nudge the
// scene scale by 0.01, F8 and F9 push test achievements, F10 and F11 switch between solid and
// wireframe fill, and F12 reloads the menu themes and the reactive background.
void HandleDebugKey(uint32_t vk) {
  switch (vk) {
    case VK_PRIOR: case VK_NEXT: case VK_NUMPAD6: case VK_NUMPAD4: case VK_HOME: case VK_END:
    case VK_NUMPAD9: case VK_NUMPAD7: case VK_NUMPAD8: case VK_NUMPAD2: {
      BoardCamera* c = Query(g_services.graphics.boardCamera, "Graphics: board camera", static_cast<BoardCamera*>(nullptr));
      if (!c) return;
      if (vk == VK_PRIOR) c->pitch += 0.04f;
      else if (vk == VK_NEXT) c->pitch -= 0.04f;
      else if (vk == VK_NUMPAD6) c->yaw += 0.04f;
      else if (vk == VK_NUMPAD4) c->yaw -= 0.04f;
      else if (vk == VK_HOME) c->height += 5.0f;
      else if (vk == VK_END) c->height -= 5.0f;
      else if (vk == VK_NUMPAD9) c->x += 5.0f;
      else if (vk == VK_NUMPAD7) c->x -= 5.0f;
      else if (vk == VK_NUMPAD8) c->z += 5.0f;
      else c->z -= 5.0f;
      return;
    }
    case VK_ADD:
    case VK_SUBTRACT: {
      // The scale is only touched once the scene context has been made.
      if (!g_made.sceneContext.load()) return;
      float* scale = Query(g_services.graphics.sceneScale, "Graphics: SceneContext scale", static_cast<float*>(nullptr));
      if (scale) *scale += vk == VK_ADD ? 0.01f : -0.01f;
      return;
    }
    case VK_F8:
      Invoke(g_services.menus.pushAchievement, "Menu screens: AchievementBox::Push", 0,
             std::u16string(u"Test Achievement"), std::u16string(u"A test of the achievement pop-up"));
      return;
    case VK_F9:
      Invoke(g_services.menus.pushAchievement, "Menu screens: AchievementBox::Push", 1,
             std::u16string(u"Second Test Achievement"), std::u16string(u"Another test of the pop-up"));
      return;
    case VK_F10:
      if (g_device) g_device->SetFillMode(FillMode::kSolid);
      return;
    case VK_F11:
      if (g_device) g_device->SetFillMode(FillMode::kWireframe);
      return;
    case VK_F12:
      // Themes reload from the settings' theme folder only once the menu manager exists; the
      // background reloads either way.
      if (g_made.menuManager.load())
        Invoke(g_services.menus.loadMenuThemes, "Menu screens: LoadMenuThemes", g_Settings.themeFolder);
      Invoke(g_services.graphics.reloadReactiveBackground, "Graphics: ReactiveBackground::Reload");
      return;
    default:
      return;
  }
}

// False when no connection check is registered, so losing focus then pauses as it does offline.
bool ClientConnected() {
  return g_services.net.isConnected ? g_services.net.isConnected() : false;
}

}  // namespace

// Handles the few messages the game needs and returns 0 for every one. A message counted as
// handled sets *noFurtherProcessing, when that pointer is given, so the framework does not act on
// it as well. Device changes, video events, cursor showing, focus and keys each take one case; any
// other message passes through untouched.
intptr_t MsgProc(WindowHandle, uint32_t msg, uintptr_t wParam, intptr_t, bool* noFurtherProcessing) {
  bool handled = false;
  switch (msg) {
    case WM_DEVICECHANGE:
      // Only the notice that the set of devices changed is acted on; other device-change notices
      // stay unhandled.
      if (wParam == DBT_DEVNODES_CHANGED) {
        platform::SleepMs(100);
        // The controller layer hears of the change only once it has been made; NoteDeviceChange
        // runs either way.
        if (g_made.ctrlMain.load()) Invoke(g_services.devices.deviceChange, "Devices: CtrlDevice::DeviceChange");
        NoteDeviceChange();
        handled = true;
      }
      break;
    // The graphics side, the menu videos (once the menu manager exists) and the reactive
    // background each handle their own video events; the message is not marked handled.
    case WM_APP + 1:
      Invoke(g_services.graphics.videoEvent, "Graphics: VideoTexture::Play");
      if (g_made.menuManager.load()) Invoke(g_services.menus.controlAllVideos, "Menu screens: ControlAllVideos",
                                             static_cast<int>(menu::VideoCommand::kHandleEvents));
      Invoke(g_services.graphics.reactiveVideoEvent, "Graphics: reactive background videos");
      break;
    case WM_MOUSEMOVE: {
      const uint32_t now = platform::TimeGetTime();
      if (now - g_lastMouseMoveTime > 1000) g_quickMouseMoves = 0;
      else ++g_quickMouseMoves;
      g_lastMouseMoveTime = now;
      // In a window, a hidden cursor comes back on the fifth move in a row with each gap at most
      // 1000 ms (the count goes 0, 1, 2, 3, 4), so a single bump of the mouse leaves it hidden; in
      // full screen it stays hidden.
      if (g_Settings.WINDOWED && g_cursorHidden && g_quickMouseMoves >= 4) {
        if (g_framework) g_framework->ShowCursor(true);
        g_cursorHidden = false;
      }
      break;
    }
    case WM_ACTIVATEAPP:
      // wParam is nonzero when the window gains focus and zero when it loses it.
      if (wParam) {
        WindowActive.store(true);
        if (g_Settings.XINPUT) Invoke(g_services.devices.xinputEnable, "Devices: XInputEnable", true);
      } else {
        WindowActive.store(false);
        // An online song never pauses for focus.
        if (!ClientConnected() && CurrentState() == State::kPlaying &&
            Query(g_services.gameplay.hasLevelPlayers, "Gameplay: level players", false))
          Invoke(g_services.gameplay.requestPause, "Gameplay: Player::RequestPause");
        // XInput is switched off while the window lacks focus and back on when focus returns, in
        // both cases only when the XINPUT setting is on.
        if (g_Settings.XINPUT) Invoke(g_services.devices.xinputEnable, "Devices: XInputEnable", false);
      }
      break;
    case WM_SYSKEYDOWN:
      // Alt+Enter switches between window and full screen, and the device events queued until then
      // are cleared once the controller layer exists.
      if (wParam == VK_RETURN) {
        handled = true;
        ToggleFullscreen();
        if (g_made.ctrlMain.load()) Invoke(g_services.devices.clearAllEvents, "Devices: CtrlMain::ClearAllEvents");
      } else if (wParam == VK_MENU) {
        handled = true;  // the window menu never opens from the keyboard
      }
      break;
    case WM_KEYDOWN: {
      const uint32_t vk = static_cast<uint32_t>(wParam);
      Invoke(g_services.devices.textEntryOnKey, "Devices: TextEntry::OnKey", vk);
      // Text entry sees every key first. In the note-model and stage views keys then go to the
      // view camera; otherwise they reach the debug keys only in debug mode. Every key-down counts
      // as handled.
      const State state = CurrentState();
      if (state == State::kNoteModelView || state == State::kStageView) HandleViewKey(vk);
      else if (g_Settings.DEBUGMODE) HandleDebugKey(vk);
      handled = true;
      break;
    }
    default:
      break;
  }
  if (handled && noFurtherProcessing) *noFurtherProcessing = true;
  return 0;
}

namespace {

// Gives text such as "1280x720" for the log lines.
std::u16string SizeText(int width, int height) {
  return platform::FormatIntW(width) + u"x" + platform::FormatIntW(height);
}

// A window larger than the room the desktop gives it hides the menus that could make
// it smaller again: it is made at most as large as the usable area of its display, or
// of every display when the picture spans them. The settings keep what the player set.
void BoundWindowToUsableArea(DeviceSettings& s) {
  DisplayArea area;
  // Full screen, or a usable area the framework cannot give, leaves the size as it is; with
  // MULTIDISPLAY above 1 the area of all displays is asked for.
  if (!s.windowed || !g_framework->UsableArea(s.adapter, g_Settings.MULTIDISPLAY > 1, area)) return;
  // Each side is cut on its own: 2560x1440 in a 1920x1040 area becomes 1920x1040, while 1280x720
  // is left alone and logs nothing.
  const int width = std::min(s.width, area.width), height = std::min(s.height, area.height);
  if (width == s.width && height == s.height) return;
  Log(0, u"Windowed " + SizeText(s.width, s.height) + u" Larger Than The Usable Area " +
             SizeText(area.width, area.height) + u", Using " + SizeText(width, height));
  s.width = width;
  s.height = height;
}

}  // namespace

// Fills in the device settings before the device is made: display adapter, refresh rate, present
// interval, buffer count, window size, multisampling and vertex processing. Returns false only
// when the display mode cannot be read.
bool ModifyDeviceSettings(DeviceSettings& s) {
  const int displays = g_framework ? g_framework->DisplayCount() : 0;
  int adapter = g_Settings.DISPLAYADAPTOR;
  // A hand-edited display number the system does not have would leave no device to
  // make: it is held to the first display, and the line says so.
  if (adapter < 0 || (displays > 0 && adapter >= displays)) {
    Log(0, u"Display Adaptor " + platform::FormatIntW(adapter) + u" Not Found, Using Display Adaptor 0");
    adapter = 0;
  }
  s.adapter = adapter;
  DisplayMode mode;
  if (!g_framework || !g_framework->GetDisplayMode(adapter, mode)) {
    Log(0, u"ERROR:Could not get Present Parameters");
    return false;
  }
  const DeviceCaps caps = g_framework->GetDeviceCaps(adapter);
  // The mode asked for, with the framework's command-line flags already applied.
  s.refreshRate = s.windowed ? 0 : mode.refreshRate;
  s.presentInterval = g_Settings.VSYNC ? PresentInterval::kOne : PresentInterval::kImmediate;
  // Triple buffering means two back buffers; otherwise there is one.
  s.backBufferCount = g_Settings.TRIPLEBUFFER ? 2 : 1;
  BoundWindowToUsableArea(s);
  Log(0, u"ModifyDeviceSettings() REZ = " + SizeText(s.width, s.height));

  const int aa = g_Settings.ANTIALIASING;
  // Only 2, 4 or 8 samples are asked for; any other setting, 6 say, means none. When the check
  // fails the multisample fields keep what they held; when it passes, quality is the highest
  // level, levels - 1.
  const int samples = (aa == 2 || aa == 4 || aa == 8) ? aa : 0;
  int levels = 0;
  if (g_framework->CheckMultiSample(adapter, samples, &levels)) {
    s.multisampleSamples = samples;
    s.multisampleQuality = levels > 0 ? levels - 1 : 0;
  }

  // Vertex processing goes to software when the hardware has no transform and lighting, when its
  // vertex shader version is below 1.1 (major 1, minor 0 gives 10), or when it has fewer than 2
  // blend matrices.
  const bool software = !caps.hardwareTransformAndLight ||
                        caps.vertexShaderMajor * 10 + caps.vertexShaderMinor < 11 || caps.maxVertexBlendMatrices < 2;
  if (software)
    s.behaviorFlags = (s.behaviorFlags & ~(kHardwareVertexProcessing | kMixedVertexProcessing)) |
                      kSoftwareVertexProcessing;
  // Hardware processing that survives becomes mixed processing with the multithreaded flag; after
  // the software case above this bit is already clear.
  if (s.behaviorFlags & kHardwareVertexProcessing)
    s.behaviorFlags = (s.behaviorFlags & ~kHardwareVertexProcessing) | kMixedVertexProcessing | kMultithreaded;
  return true;
}

// Keeps the device, takes the framework's current window as the main window, then makes the sprite
// and the two fonts through the graphics services; a missing service is reported and its objects
// stay empty.
void OnCreateDevice(Device& device, const BackBufferDesc&) {
  g_device = &device;
  // A device made again comes with a window made again.
  *MainWindowHandle() = g_framework ? g_framework->GetWindow() : nullptr;
  if (g_services.graphics.createSprite) {
    g_sprite = g_services.graphics.createSprite(device);
    Log(0, g_sprite ? u"Sprites Loaded" : u"ERROR:Sprite Load Failed");
  } else {
    ReportMissing("Graphics: sprite");
  }
  if (g_services.graphics.createFont) {
    g_fonts[0] = g_services.graphics.createFont(device, 18, 700, u"Arial");
    g_fonts[1] = g_services.graphics.createFont(device, 22, 700, u"Arial");
  } else {
    ReportMissing("Graphics: overlay fonts");
  }
}

// Runs after each reset. It takes the real back-buffer size when both sides are positive, restores
// the sprite and fonts, and resets the videos and the menu videos. The projection is set last,
// after the size above is updated.
void OnResetDevice(Device& device, const BackBufferDesc& desc) {
  g_device = &device;
  // PLATFORM: the renderers draw at the size the device really has, which the command
  // line, the display or the window manager may have set apart from the settings.
  if (desc.width > 0 && desc.height > 0) {
    BackBufferWidth = desc.width;
    BackBufferHeight = desc.height;
  }
  Invoke(g_services.graphics.setupStageLight, "Graphics: Stage::SetupLight");
  if (g_sprite) g_sprite->OnResetDevice();
  for (auto& f : g_fonts)
    if (f) f->OnResetDevice();
  Invoke(g_services.graphics.videosDeviceReset, "Graphics: VideoTexture::Reset");
  if (g_made.menuManager.load()) Invoke(g_services.menus.controlAllVideos, "Menu screens: ControlAllVideos",
                                             static_cast<int>(menu::VideoCommand::kDeviceReset));
  Invoke(g_services.graphics.setupProjection, "Graphics: SetupProjection");
}

// Tells every device object that the device is lost, in the same order the reset restores them:
// sprite, fonts, videos, then the menu videos once the menu manager exists.
void OnLostDevice() {
  if (g_sprite) g_sprite->OnLostDevice();
  for (auto& f : g_fonts)
    if (f) f->OnLostDevice();
  Invoke(g_services.graphics.videosDeviceLost, "Graphics: video device lost");
  if (g_made.menuManager.load()) Invoke(g_services.menus.controlAllVideos, "Menu screens: ControlAllVideos",
                                             static_cast<int>(menu::VideoCommand::kDeviceLost));
}

// Destroying the device frees everything OnCreateDevice made.
void OnDestroyDevice() { internal::ReleaseDeviceObjects(); }

namespace internal {
// Frees the fonts, then the sprite, and forgets the device, so SharedSprite and OverlayFont give
// null until the next device is made.
void ReleaseDeviceObjects() {
  for (auto& f : g_fonts) f.reset();
  g_sprite.reset();
  g_device = nullptr;
}
}  // namespace internal

DeviceObject* SharedSprite() { return g_sprite.get(); }
// Index 0 or 1; any other index gives null.
DeviceObject* OverlayFont(int index) { return index >= 0 && index < 2 ? g_fonts[index].get() : nullptr; }

}  // namespace shell
