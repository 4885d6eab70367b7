// The stage background: its models, objects and copies, the camera cycle and the
// energy activation of the animated objects.
#include "graphics/stage.h"

#include "core/log.h"
#include "core/utils.h"
#include "game/player.h"
#include "platform/clock.h"
#include "platform/gfx/render_device.h"

namespace graphics {

// Read by CameraCycle as a camera position with its yaw and pitch, one entry per shot in cycle
// order.
const std::array<StageShot, kStageShots> kStageShotTable = {{
    {0.0f, 75.0f, -300.0f, 0.0f, 0.12f},
    {-134.0f, -60.0f, 435.0f, 0.48f, 5.64f},
    {67.0f, -89.0f, -638.0f, 3.08f, 0.12f},
    {453.3f, -115.5f, -311.8f, 5.85f, 6.2f},
    {-85.0f, 239.0f, 1134.0f, 3.12f, 0.28f},
    {-357.6f, 444.0f, -851.0f, 0.28f, 0.36f},
    {1011.0f, 391.0f, 269.5f, 5.08f, 0.44f},
}};

// E.g. "DO-speaker-amp-ab" gives speaker, amp and ab, and "DO-lamp" gives lamp with the other two
// empty. Text before the first dash is dropped, and a name without a dash leaves all three empty.
void SplitStageFrameName(const std::string& name, std::string& first, std::string& second, std::string& rest) {
  first.clear();
  second.clear();
  rest.clear();
  const size_t d1 = name.find('-');
  if (d1 == std::string::npos) return;
  const size_t d2 = name.find('-', d1 + 1);
  first = name.substr(d1 + 1, d2 == std::string::npos ? std::string::npos : d2 - d1 - 1);
  if (d2 == std::string::npos) return;
  const size_t d3 = name.find('-', d2 + 1);
  second = name.substr(d2 + 1, d3 == std::string::npos ? std::string::npos : d3 - d2 - 1);
  if (d3 != std::string::npos) rest = name.substr(d3 + 1);
}

namespace {

// The frames directly under the layout model's root, in sibling order.
template <class Fn>
void ForEachTopFrame(const MeshInstance& layout, Fn&& fn) {
  const MeshHierarchy* h = layout.Hierarchy();
  if (!h || !h->HasFrames()) return;
  const auto& frames = h->Data().frames;
  // Frame 0 is taken as the root; children are walked from its first child along next-sibling
  // links until a negative index.
  for (int c = frames[0].firstChild; c >= 0; c = frames[size_t(c)].nextSibling) fn(frames[size_t(c)].name);
}

// The set plays once; onEnd then switches the instance to a looping steady set.
void PlayOnce(MeshInstance& instance, const char* set, void (*onEnd)(MeshInstance&)) {
  instance.loop = false;
  if (MeshHierarchy* h = instance.Hierarchy()) h->SetAnimationSetByName(set);
  instance.endCallback = onEnd;
}

void OnActivateEnd(MeshInstance& instance) {
  instance.loop = true;
  if (MeshHierarchy* h = instance.Hierarchy()) h->SetAnimationSetByName("active");
}

void OnDeactivateEnd(MeshInstance& instance) {
  instance.loop = true;
  if (MeshHierarchy* h = instance.Hierarchy()) h->SetAnimationSetByName("unactive");
}

}  // namespace

Stage::Stage(int32_t detail, MeshDevice* meshDevice, platform::gfx::RenderDevice* device, Camera* camera,
             std::u16string root)
    : meshDevice_(meshDevice), device_(device), camera_(camera), root_(std::move(root)), detail_(detail) {
  Load();
  SetupLight();
}

Stage::~Stage() {
  // Objects hold raw pointers into instances_, so they are dropped first.
  objects_.clear();
  instances_.clear();
}

std::string Stage::DataFolder() const { return ToNarrow(root_) + "data/"; }

std::string Stage::StageFolder() const { return DataFolder() + "backgrounds/stage/"; }

void Stage::Load() {
  const std::string folder = StageFolder();
  for (auto& instance : fixed_) instance.SetDevice(meshDevice_);
  fixed_[0].Load(folder + "background.X", DataFolder());
  fixed_[0].loop = true;
  // A detail outside 1 to 3 loads no layout model.
  const char* layout = detail_ == 1 ? "dummy_low.X" : detail_ == 2 ? "dummy_medium.X" : detail_ == 3 ? "dummy_high.X"
                                                                                                      : nullptr;
  if (layout) fixed_[1].Load(folder + layout, DataFolder());
  fixed_[1].loop = true;
  fixed_[2].Load(folder + "cat_medium.X", DataFolder());
  fixed_[2].loop = true;
  // Objects load before copies because each copy looks its source up among the objects already
  // made.
  LoadObjects();
  LoadCopies();
}

void Stage::LoadObjects() {
  const std::string folder = StageFolder();
  ForEachTopFrame(fixed_[1], [&](const std::string& name) {
    // The marker may appear anywhere in the name, not only at its start.
    if (name.find("DO-") == std::string::npos) return;
    // HARDENING: the object table is bounded; the rest of the model's objects are skipped.
    if (objects_.size() >= size_t(kMaxStageObjects) || instances_.size() >= size_t(kMaxStageObjects)) {
      LogNarrow("Too Many Stage Objects, Skipped: " + name);
      return;
    }
    // A frame without a model name still makes an object: its load (of ".X") fails and
    // leaves the instance empty, so it draws nothing, while copies keyed to it find it.
    std::string model, key, flags;
    SplitStageFrameName(name, model, key, flags);
    auto instance = std::make_unique<MeshInstance>(meshDevice_);
    instance->Load(folder + model + ".X", DataFolder());
    auto object = std::make_unique<StageObject>();
    // instances_ owns the instance; the object only points at it, and copies will point at it too.
    object->instance = instance.get();
    object->rawName = name;
    object->parentName = key;
    // Only a, b and c mean anything; other letters are ignored.
    for (char c : flags) {
      if (c == 'a') object->animated = true;
      if (c == 'b') object->flagB = true;
      if (c == 'c') object->flagC = true;
    }
    instances_.push_back(std::move(instance));
    objects_.push_back(std::move(object));
  });
}

void Stage::LoadCopies() {
  ForEachTopFrame(fixed_[1], [&](const std::string& name) {
    if (name.find("IO-") == std::string::npos) return;
    // HARDENING: copies share the same bounded table.
    if (objects_.size() >= size_t(kMaxStageObjects)) {
      LogNarrow("Too Many Stage Objects, Skipped: " + name);
      return;
    }
    std::string key, second, rest;
    // The key is the field after the first dash and is matched against the parent names of objects
    // loaded so far. E.g. "IO-amp-amp2" copies the first object whose parent name is amp and
    // renames itself amp2, so a later copy can key to amp2.
    SplitStageFrameName(name, key, second, rest);
    auto object = std::make_unique<StageObject>();
    const StageObject* source = nullptr;
    for (const auto& o : objects_) {
      if (o->parentName == key) {
        source = o.get();
        break;
      }
    }
    if (source) {
      *object = *source;
      object->copy = true;
      object->rawName = name;
    } else {
      // With no source, the object keeps its defaults but is still added and keyed.
      LogNarrow("ERROR: Could Not Find Parent Object: " + key);
    }
    // The new key is everything after the second dash.
    const size_t d1 = name.find('-');
    const size_t d2 = d1 == std::string::npos ? std::string::npos : name.find('-', d1 + 1);
    object->parentName = d2 == std::string::npos ? std::string() : name.substr(d2 + 1);
    objects_.push_back(std::move(object));
  });
}

void Stage::SetupLight() {
  if (!device_) return;
  platform::gfx::Light light;
  light.type = platform::gfx::LightType::kPoint;
  light.diffuse = platform::gfx::Vec4(1.0f);
  light.specular = platform::gfx::Vec4(0.0f);
  light.ambient = platform::gfx::Vec4(0.0f);
  light.position = platform::gfx::Vec3(0.0f, 0.0f, 600.0f);
  light.range = 3000.0f;
  light.attenuation0 = 1.0f;
  light.attenuation1 = 0.0f;
  light.attenuation2 = 0.0f;
  // Constant attenuation 1 with the others 0 keeps the light at full strength anywhere within its
  // 3000-unit range.
  device_->SetLight(2, light);
}

void Stage::Update() {
  // eventsOff freezes the camera on its shot, but activation still follows the players.
  if (!eventsOff) CameraCycle();
  UpdateActivation();
}

void Stage::Draw() {
  // The layout goes first, before its frames are looked up to place each object; the background
  // comes last.
  fixed_[1].Update(false);
  const MeshHierarchy* layout = fixed_[1].Hierarchy();
  for (const auto& object : objects_) {
    MeshInstance* instance = object->instance;
    if (!instance) continue;
    glm::mat4 matrix(1.0f);
    // If the frame is not found, the instance keeps its previous extra matrix.
    if (layout && layout->FindFrame(object->rawName, matrix)) instance->extra = matrix;
    instance->rotationZ = roll;
    instance->Update(false);
  }
  fixed_[0].Update(false);
}

void Stage::CameraCycle() {
  const uint32_t now = platform::TimeGetTime();
  if (shotTimer_ == 0) shotTimer_ = now;
  // Unsigned subtraction keeps the interval right when the millisecond clock wraps; after the last
  // shot the cycle returns to 0.
  if (now - shotTimer_ >= kStageShotMs) {
    shotTimer_ = now;
    shotIndex_ = shotIndex_ >= kStageShots - 1 ? 0 : shotIndex_ + 1;
  }
  // While activated, the held shot shows and the timer keeps restarting, so the cycle resumes a
  // full interval after deactivation.
  if (activated_) {
    shotTimer_ = now;
    shotIndex_ = kStageHeldShot;
  }
  if (!camera_) return;
  const StageShot& shot = kStageShotTable[size_t(shotIndex_)];
  camera_->position = glm::vec3(shot.x, shot.y, shot.z);
  camera_->yaw = shot.yaw;
  camera_->pitch = shot.pitch;
  camera_->roll = 0.0f;
  camera_->fovDivisor = 5.0f;
}

void Stage::UpdateActivation() {
  bool active = forcedActive;
  // Active when forced or when any player's energy is; the loop stops at the first active player.
  for (int32_t i = 0; players_ && i < playerCount_ && !active; ++i) active = players_[i].score().energyActive;
  // Animations start only on a change, not on every update.
  if (active == activated_) return;
  activated_ = active;
  for (const auto& object : objects_) {
    // Copies are skipped because their instance is their source's, which this loop already starts.
    if (!object->animated || object->copy || !object->instance) continue;
    if (active) {
      PlayOnce(*object->instance, "activate", OnActivateEnd);
    } else {
      PlayOnce(*object->instance, "deactivate", OnDeactivateEnd);
    }
  }
}

void Stage::DeactivateAll() {
  const uint32_t now = platform::TimeGetTime();
  for (const auto& instance : instances_) {
    // Clearing the end callback stops a running activate or deactivate from switching the set when
    // it ends.
    instance->endCallback = nullptr;
    instance->updatePending = true;
    instance->loop = true;
    if (MeshHierarchy* h = instance->Hierarchy()) {
      h->lastUpdate = now;
      h->SetAnimationSet(0);
      h->SetAnimationSetByName("unactive");
    }
  }
  // With forcing cleared, the next UpdateActivation starts animations again only if a player's
  // energy is active.
  activated_ = false;
  forcedActive = false;
}

}  // namespace graphics
