// The level's video background and the stage, plugged into the level and the frame.
#include "graphics/play_backgrounds.h"

#include <mutex>
#include <thread>
#include <vector>

#include "core/settings.h"
#include "game/level/level_session.h"
#include "graphics/camera.h"
#include "graphics/game_assets.h"
#include "graphics/render_mesh_device.h"
#include "graphics/render_layers.h"
#include "graphics/scene_context.h"
#include "graphics/video_render_device.h"
#include "platform/gfx/render_device.h"

namespace graphics {

namespace gfx = platform::gfx;

namespace {

// One process-wide record that the level hooks and frame layers below share. The mutex guards the
// video, its slot, the retired list and the textures; the stage fields are read and written
// without it.
struct Backgrounds {
  // Set by RegisterPlayBackgrounds. Until then it holds the default id, which no running thread's
  // id equals, so every video deleted before registration is retired rather than freed.
  std::thread::id mainThread;
  // Recursive because LoadVideo holds the lock while DeleteVideo takes it again.
  std::recursive_mutex mutex;
  std::unique_ptr<VideoTexture> video;
  // Written by CreateVideoTexture through the pointer LoadVideo passes it. It is cleared whenever
  // the video goes, since it belonged to that video.
  DynamicTexture* videoSlot = nullptr;
  // Videos deleted off the main thread: their textures go with the next frame.
  std::vector<std::unique_ptr<VideoTexture>> retired;
  std::unique_ptr<RenderDeviceVideoTextures> textures;
  gfx::RenderDevice* texturesDevice = nullptr;
  std::unique_ptr<Stage> stage;
  // The stage viewer runs without the start-up load, so without its asset store: the
  // stage it makes draws through a mesh device of its own.
  std::unique_ptr<RenderMeshDevice> viewerMeshes;
  bool viewerStarted = false;
};

Backgrounds& B() {
  static Backgrounds backgrounds;
  return backgrounds;
}

bool OnMainThread() { return std::this_thread::get_id() == B().mainThread; }

DynamicTextureDevice* VideoDevice() {
  Backgrounds& b = B();
  gfx::RenderDevice* device = Globals().device;
  if (!device) return nullptr;
  // The factory is rebuilt whenever Globals().device points at another device than the one it was
  // made for.
  if (!b.textures || b.texturesDevice != device) {
    b.textures = std::make_unique<RenderDeviceVideoTextures>(*device);
    b.texturesDevice = device;
  }
  return b.textures.get();
}

// On the main thread the video is destroyed at once; on any other thread it moves to the retired
// list. Either way the slot is dropped.
void DeleteVideo() {
  Backgrounds& b = B();
  std::lock_guard<std::recursive_mutex> lock(b.mutex);
  if (!b.video) return;
  if (OnMainThread()) {
    b.video.reset();
  } else {
    b.retired.push_back(std::move(b.video));
  }
  b.videoSlot = nullptr;
}

// Opens a looping, silent video from the start to its end; it stays stopped until
// the song starts.
bool LoadVideo(const std::u16string& path) {
  Backgrounds& b = B();
  std::lock_guard<std::recursive_mutex> lock(b.mutex);
  // The old video is gone before the new one opens, so a failed load leaves no video at all.
  DeleteVideo();
  auto video = std::make_unique<VideoTexture>();
  if (!video->CreateVideoTexture(VideoDevice(), true, &b.videoSlot, 0, 0, path)) {
    // The failed call may already have written the slot, so it is cleared. The failed object is
    // then disposed of under the same thread rule as DeleteVideo.
    b.videoSlot = nullptr;
    if (OnMainThread()) {
      video.reset();
    } else {
      b.retired.push_back(std::move(video));
    }
    return false;
  }
  // videoRun mutes again after every Run.
  video->SetVolume(kMutedVolume);
  b.video = std::move(video);
  return true;
}

const gfx::Texture* VideoFrame() {
  Backgrounds& b = B();
  std::lock_guard<std::recursive_mutex> lock(b.mutex);
  // Every call frees the videos retired since the last one.
  b.retired.clear();
  if (!b.video) return nullptr;
  b.video->Update();
  // The slot was made by the RenderDeviceVideoTextures factory that VideoDevice hands out, which
  // is what this cast relies on.
  auto* texture = static_cast<RenderDeviceVideoTexture*>(b.videoSlot);
  return texture ? texture->DeviceTexture() : nullptr;
}

// Runs `fn` under the lock, and only when a video exists; every video hook goes through it, so a
// hook called without a video does nothing.
template <class Fn>
void WithVideo(Fn&& fn) {
  Backgrounds& b = B();
  std::lock_guard<std::recursive_mutex> lock(b.mutex);
  if (b.video) fn(*b.video);
}

Camera* StageCamera() { return Globals().cameras ? Globals().cameras->Get(CameraId::kStage) : nullptr; }

// Prefers the asset store's mesh device. Otherwise it falls back to the viewer's own, which stays
// null unless StageViewerStep made it.
MeshDevice* StageMeshDevice() {
  if (Globals().assets) return Globals().assets->MeshDeviceOf();
  return B().viewerMeshes.get();
}

// Made once. It reads the session's settings when the session has them, else the global ones. The
// camera and device given here are refreshed by later callers through SetCamera and SetDevice.
void EnsureStage() {
  Backgrounds& b = B();
  if (b.stage) return;
  const Settings& s = Session().settings ? *Session().settings : g_Settings;
  b.stage = std::make_unique<Stage>(s.STAGEDETAIL, StageMeshDevice(), Globals().device, StageCamera());
}

void StageViewerStep() {
  Backgrounds& b = B();
  if (!b.viewerStarted) {
    b.viewerStarted = true;
    // A stage that already exists keeps the mesh device it was made with.
    if (!Globals().assets && Globals().device && !b.stage) b.viewerMeshes = std::make_unique<RenderMeshDevice>(Globals().device);
    EnsureStage();
    b.stage->DeactivateAll();
    // No players and nothing active: the viewer shows the bare stage.
    b.stage->SetPlayers(nullptr, 0);
  }
  Stage& stage = *b.stage;
  stage.SetCamera(StageCamera());
  stage.SetDevice(Globals().device);
  if (!stage.eventsOff) stage.CameraCycle();
  stage.UpdateActivation();
  stage.Draw();
}

}  // namespace

Stage* CurrentStage() { return B().stage.get(); }

VideoTexture* CurrentVideoBackground() { return B().video.get(); }

void RegisterPlayBackgrounds(LevelVisuals& visuals, RenderLayers& layers) {
  // Must run on the main thread, before any video is deleted, for the thread rule of DeleteVideo
  // to hold.
  B().mainThread = std::this_thread::get_id();

  // Both hooks share one LoadVideo, so loading either video replaces the other.
  visuals.loadSongVideo = [](const std::u16string& path) { return LoadVideo(path); };
  visuals.loadBackgroundVideo = [](const std::u16string& path) { return LoadVideo(path); };
  visuals.hasVideo = [] {
    std::lock_guard<std::recursive_mutex> lock(B().mutex);
    return B().video != nullptr;
  };
  visuals.videoRun = [] {
    WithVideo([](VideoTexture& v) {
      v.Run();
      v.SetVolume(kMutedVolume);
    });
  };
  visuals.videoPause = [] { WithVideo([](VideoTexture& v) { v.Pause(); }); };
  visuals.videoStop = [] { WithVideo([](VideoTexture& v) { v.Stop(); }); };
  visuals.deleteVideo = [] { DeleteVideo(); };

  visuals.ensureStage = [] { EnsureStage(); };
  visuals.hasStage = [] { return B().stage != nullptr; };
  // Does nothing until ensureStage has made a stage.
  visuals.bindStage = [](Player* players, int32_t count) {
    if (!B().stage) return;
    B().stage->SetPlayers(players, count);
    B().stage->DeactivateAll();
  };
  visuals.updateStage = [] {
    if (!B().stage) return;
    B().stage->SetCamera(StageCamera());
    B().stage->Update();
  };

  layers.videoBackgroundTexture = [] { return VideoFrame(); };
  layers.drawStage = [](int32_t) {
    if (!B().stage) return;
    B().stage->SetDevice(Globals().device);
    B().stage->Draw();
  };
  layers.stageViewerStep = [] { StageViewerStep(); };
  layers.videoEvent = [] { WithVideo([](VideoTexture& v) { v.HandleEvents(); }); };
  layers.videosDeviceLost = [] { WithVideo([](VideoTexture& v) { v.Release(); }); };
  layers.videosDeviceReset = [] { WithVideo([](VideoTexture& v) { v.Reset(VideoDevice()); }); };
  layers.setupStageLight = [] {
    if (!B().stage) return;
    B().stage->SetDevice(Globals().device);
    B().stage->SetupLight();
  };
  // Frees the video whatever the thread, along with the retired ones, before the factory they were
  // made through. The next VideoDevice call builds a fresh factory.
  layers.destroyVideoBackground = [] {
    std::lock_guard<std::recursive_mutex> lock(B().mutex);
    B().video.reset();
    B().videoSlot = nullptr;
    B().retired.clear();
    B().textures.reset();
    B().texturesDevice = nullptr;
  };
  layers.destroyStage = [] {
    // The stage goes before the viewer's mesh device it may draw through. Clearing viewerStarted
    // makes the next viewer step set up again.
    B().stage.reset();
    B().viewerMeshes.reset();
    B().viewerStarted = false;
  };
}

}  // namespace graphics
