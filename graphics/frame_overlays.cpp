// The small full-screen texts drawn over the game (average delay, version, frame
// rate, debug lines) and the two viewers of the start-up states 9 and 10.
#include <cmath>
#include <memory>
#include <string>

#include "core/settings.h"
#include "core/version.h"
#include "devices/audio/song_audio.h"
#include "game/level/level.h"
#include "graphics/frame_internal.h"
#include "graphics/frame_render.h"
#include "graphics/model.h"
#include "graphics/render_layers.h"
#include "graphics/render_mesh_device.h"
#include "graphics/scene_context.h"
#include "graphics/shell_services.h"
#include "platform/clock.h"
#include "platform/text.h"

namespace graphics {

namespace gfx = platform::gfx;

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kViewerGrey = 0xFF646464u;
constexpr const char* kViewerModelFile = "themes/default/static/notes/Note_Dance_Blue.X";
constexpr const char* kViewerModelRoot = "themes/default/";

// Lives for the whole run behind O(); the flags tell the viewers whether to build their scene on
// the next frame.
struct OverlayState {
  FpsCounter fps;
  // The viewer model draws through the device of the frame it was made in, and is made
  // again (keeping its place and turn) when that device is remade.
  std::unique_ptr<RenderMeshDevice> viewerDevice;
  std::unique_ptr<Model> viewerModel;
  bool viewerStarted = false;
  // Set by frame::RemakeViewerModel; the next RenderModelViewer builds a new device and model and
  // clears it.
  bool viewerRemake = false;
  bool stageViewerStarted = false;
};

// A function-local static, built on first use.
OverlayState& O() {
  static OverlayState state;
  return state;
}

std::string Num(double value) { return platform::FormatNumber(value); }
std::string Num(float value) { return platform::FormatNumber(value); }

const Player* FirstPlayer() {
  const LevelState& level = Level();
  return level.players && level.playerCount > 0 ? &level.players[0] : nullptr;
}

// The song position the debug lines show: the audio's when it keeps the time.
double SongPositionMs() {
  // With sync method 2 the audio's position wins. Otherwise, or when there is no audio, the level
  // clock is used, or 0 without a clock.
  if (g_Settings.SYNCMETHOD == 2) {
    SongAudio* audio = Session().CurrentAudio();
    if (audio) return audio->GetPositionMs(false);
  }
  const LevelState& level = Level();
  return level.clock ? level.clock->GetSongTime() : 0.0;
}

void DebugLine(gfx::SystemFont* font, float y, const std::string& text) {
  DrawTextAnchored(font, kWhite, text, 10.0f, y, 0.0f, 0.0f);
}

void EnableViewLights(gfx::RenderDevice& device) {
  for (int light = 0; light < 3; ++light) device.LightEnable(light, true);
}

}  // namespace

void FpsCounter::Tick(uint32_t nowMs) {
  ++frames;
  // The unsigned subtraction still gives the right elapsed time when the millisecond timer wraps.
  const uint32_t elapsed = nowMs - mark;
  if (elapsed > 1000) {
    // Example: 61 frames over 1016 ms gives about 60.04. The rate changes only once more than a
    // second has passed.
    rate = static_cast<float>(frames) / (static_cast<float>(elapsed) / 1000.0f);
    frames = 0;
    mark = nowMs;
  }
}

std::string AverageDelayText(double delaySum, int32_t hitCount) {
  // A zero sum reads as 0 even when there were hits.
  if (delaySum == 0.0 || hitCount <= 0) return "Avg Delay: 0";
  // The mean is floored, so a sum of -25 over 2 hits shows -13.
  return "Avg Delay: " + std::to_string(static_cast<long long>(std::floor(delaySum / hitCount)));
}

void DrawAverageDelay() {
  gfx::RenderDevice* device = frame::Device();
  if (!device) return;
  // Only the depth buffer is cleared, so the texts draw over the scene already on the target.
  device->Clear(gfx::clear::kZBuffer, 0, 1.0f, 0);
  gfx::Sprite* sprite = frame::SharedSprite();
  if (sprite) sprite->Begin(gfx::sprite_flags::kAlphaBlend);
  if (g_Settings.SHOWAVERAGEDELAY && !Session().practice && !Session().CurrentSongFlagged()) {
    const Player* first = FirstPlayer();
    const std::string text = first ? AverageDelayText(first->hitDelaySum, first->hitDelayCount) : "Avg Delay: 0";
    DrawTextAnchored(OverlayFont(1), kWhite, text, float(frame::RenderWidth() / 2), 100.0f, 50.0f, 50.0f);
  }
  if (g_Settings.SHOWVERSION) {
    const uint32_t t = platform::TimeGetTime();
    // Alpha is fixed at 180 while red, green and blue cycle at different speeds with the timer.
    const uint32_t colour = gfx::Argb(180, (t / 100) % 255, (t / 180) % 120, (t / 160) % 255);
    DrawTextAnchored(OverlayFont(1), colour, "v" + Num(kGameVersion), 5.0f, float(frame::RenderHeight()), 0.0f,
                     100.0f);
  }
  if (sprite) sprite->End();
}

// Each line has a fixed y, so optional lines that are left out leave gaps rather than moving the
// lines below them.
std::vector<DebugText> PlayerDebugLines(const Player& first, double songPositionMs, double rawClockMs,
                                        int32_t audioCalibration) {
  std::vector<DebugText> lines;
  lines.push_back({60.0f, "Tick Count: " + Num(songPositionMs)});
  const double average = first.hitDelayCount > 0 ? first.hitDelaySum / first.hitDelayCount : 0.0;
  // The calibration is added to the mean delay before it is shown.
  lines.push_back({70.0f, "Average Delay: " + Num(average + audioCalibration)});
  lines.push_back({80.0f, "Raw Tick Count: " + Num(rawClockMs)});
  lines.push_back({90.0f, "Current Beat: " + Num(first.track.currentBeat)});
  if (first.strumFlag) lines.push_back({100.0f, "HOPO ALLOWED"});
  if (const LaneSection* solo = first.track.sections.currentSolo()) {
    lines.push_back({110.0f, "SOLO TOTAL: " + std::to_string(solo->soloNotes)});
    lines.push_back({120.0f, "SOLO COUNT: " + std::to_string(solo->soloHits)});
  }
  lines.push_back({130.0f, first.autoStrumGuard ? "Pre Strum Enabled" : "Pre Strum Disabled"});
  lines.push_back({160.0f, "Pre Strum Count :" + std::to_string(first.autoStrumCount)});
  return lines;
}

void DrawPlayOverlays() {
  gfx::RenderDevice* device = frame::Device();
  if (!device) return;
  DrawAverageDelay();
  // The depth buffer is cleared again so the in-game menus are not hidden by the scene's depth.
  device->Clear(gfx::clear::kZBuffer, 0, 1.0f, 0);
  Layers().RenderInGameMenus();
  if (g_Settings.DEBUGMODE) DrawDebugInfo();
  if (g_Settings.DRAWFPS) DrawFps();
}

void DrawFps() {
  OverlayState& o = O();
  o.fps.Tick(platform::TimeGetTime());
  DrawTextAnchored(OverlayFont(1), kWhite, std::to_string(o.fps.Shown(frame::Stereo())), 0.0f, 0.0f, 0.0f, 0.0f);
}

void DrawDebugInfo() {
  gfx::SystemFont* small = OverlayFont(0);
  if (const Camera* stage = frame::GetCamera(CameraId::kStage)) {
    DebugLine(small, 20.0f, "Position X: " + Num(stage->position.x) + " Y: " + Num(stage->position.y) +
                                " Z: " + Num(stage->position.z));
    DebugLine(small, 40.0f, "Yaw: " + Num(stage->yaw) + " Pitch: " + Num(stage->pitch) + " Roll: " + Num(stage->roll));
  }
  const SceneContext* scene = CurrentSceneContext();
  DebugLine(small, 50.0f, "Debug: " + Num(scene ? scene->scale : 0.0f));
  // FAULT-FIX: the song and player lines exist only while a level does; in the menus
  // and the model viewer there is no player to read them from.
  const Player* first = FirstPlayer();
  const LevelState& level = Level();
  // Nothing about the song or players is drawn without a first player.
  if (!first) return;
  for (const DebugText& line : PlayerDebugLines(*first, SongPositionMs(), level.clock ? level.clock->RawTime() : 0.0,
                                                g_Settings.AUDIOCALIBRATION))
    DebugLine(small, line.y, line.text);

  const int32_t count = level.playerCount;
  if (count <= 0) return;
  // The width is split into one column per player, each text centred in its column. Example: 1920
  // with 3 players gives centres at 320, 960 and 1600.
  const int32_t column = frame::RenderWidth() / count;
  const float height = float(frame::RenderHeight());
  gfx::SystemFont* large = OverlayFont(1);
  for (int32_t i = 0; i < count; ++i) {
    const PlayerScore& s = level.players[size_t(i)].score();
    const float x = float(i * column + column / 2);
    DrawTextAnchored(large, kWhite, "Chunks: " + std::to_string(s.stepHits), x, height - 20.0f, 50.0f, 50.0f);
    DrawTextAnchored(large, kWhite, "Multiplier: " + std::to_string(s.multiplier), x, height - 35.0f, 50.0f, 50.0f);
    DrawTextAnchored(large, kWhite, "Score: " + std::to_string(static_cast<long long>(s.score)), x, height - 50.0f,
                     50.0f, 50.0f);
    DrawTextAnchored(large, kWhite, "Velorin: " + Num(s.energy), x, height - 65.0f, 50.0f, 50.0f);
    DrawTextAnchored(large, kWhite, "Rock Meter: " + Num(s.rockMeter), x, height - 80.0f, 50.0f, 50.0f);
    DrawTextAnchored(large, kWhite, "Combo: " + std::to_string(s.streak), x, height - 95.0f, 50.0f, 50.0f);
  }
}

void RenderModelViewer() {
  gfx::RenderDevice* device = frame::Device();
  Camera* camera = frame::GetCamera(CameraId::kFreeLook);
  if (!device || !camera) return;
  OverlayState& o = O();
  // Builds on the first call, or after frame::RemakeViewerModel: a fresh mesh device on the
  // current device, then a model that copies the old model's transform.
  if (!o.viewerStarted || o.viewerRemake) {
    const bool remake = o.viewerStarted;
    o.viewerStarted = true;
    o.viewerRemake = false;
    o.viewerDevice = std::make_unique<RenderMeshDevice>(device);
    auto model = std::make_unique<Model>(o.viewerDevice.get());
    if (o.viewerModel) model->transform = o.viewerModel->transform;
    o.viewerModel = std::move(model);
    // `remake` keeps the model's turn across a device change; the model is handed over only when
    // it loads.
    if (o.viewerModel->LoadFromX(kViewerModelFile, kViewerModelRoot)) SetNoteViewModel(&o.viewerModel->transform, remake);
    // The camera is placed 500 units back only on the first build; a remake keeps wherever the
    // keys had moved it.
    if (!remake) {
      camera->position = glm::vec3(0.0f, 0.0f, -500.0f);
      SyncFreeLookFromCamera(*camera);
    }
  }
  ApplyFreeLookToCamera(*camera);
  ApplyNoteViewTurn();
  EnableViewLights(*device);
  camera->fovDivisor = 5.0f;
  frame::SetPerspective(5.0f, 10000.0f, frame::Aspect());
  device->SetTransform(gfx::TransformKind::kView, camera->GetViewMatrix());
  // The axes are read back after GetViewMatrix, because that call rebuilds them from the angles.
  SyncFreeLookAxes(*camera);
  device->Clear(gfx::clear::kTarget | gfx::clear::kZBuffer, frame::kOpaqueBlack, 1.0f, 0);
  if (o.viewerModel) o.viewerModel->Render();
  if (g_Settings.DEBUGMODE) DrawDebugInfo();
  if (g_Settings.DRAWFPS) DrawFps();
}

void RenderStageViewer() {
  gfx::RenderDevice* device = frame::Device();
  Camera* camera = frame::GetCamera(CameraId::kStage);
  if (!device || !camera) return;
  OverlayState& o = O();
  // The camera is reset only on the first frame, so later changes to it persist while the viewer
  // runs.
  if (!o.stageViewerStarted) {
    // FAULT-FIX: the scene context of start-up serves the viewer too: a second one
    // would leave the first behind with its fonts, never freed.
    o.stageViewerStarted = true;
    camera->position = glm::vec3(0.0f);
    camera->yaw = camera->pitch = camera->roll = 0.0f;
    camera->fovDivisor = 5.0f;
  }
  device->Clear(gfx::clear::kTarget | gfx::clear::kZBuffer, kViewerGrey, 1.0f, 0);
  EnableViewLights(*device);
  frame::SetPerspective(camera->fovDivisor, 5000.0f, frame::Aspect());
  device->SetTransform(gfx::TransformKind::kView, camera->GetViewMatrix());
  Layers().StageViewerStep();
}

namespace frame {
void ReleaseViewerModel() {
  OverlayState& o = O();
  // The note view is detached before the model goes, so it keeps no pointer to the freed
  // transform.
  SetNoteViewModel(nullptr);
  if (o.viewerModel) o.viewerModel->Release();
  o.viewerModel.reset();
  o.viewerDevice.reset();
  // With the flags cleared, the next call to either viewer rebuilds its scene and places its
  // camera afresh.
  o.viewerStarted = false;
  o.viewerRemake = false;
  o.stageViewerStarted = false;
}

void RemakeViewerModel() {
  OverlayState& o = O();
  if (!o.viewerModel) return;
  // Its textures go with the old device; the placement stays for the new model.
  SetNoteViewModel(nullptr, true);
  o.viewerModel->Release();
  o.viewerRemake = true;
}
}  // namespace frame

}  // namespace graphics
