// A player's board visuals and the effect triggers gameplay calls on them.
#include "graphics/player_board.h"

#include <algorithm>

#include "game/lane_map.h"
#include "game/player.h"
#include "graphics/scene_context.h"
#include "song/instrument.h"

namespace graphics {

namespace slots = board_slots;

// Without a caller's scene the board owns one over `assets` and `device`. Fill runs before
// track.fx is pointed at effects_, so every entry is set by the time gameplay can reach the table.
PlayerBoard::PlayerBoard(Player& player, GameAssets* assets, platform::gfx::RenderDevice* device,
                         SceneContext* scene)
    : player_(player), assets_(assets), scene_(scene) {
  if (!scene_) {
    ownScene_ = std::make_unique<SceneContext>();
    ownScene_->device = device;
    ownScene_->assets = assets;
    scene_ = ownScene_.get();
  }
  sections.Init(scene_);
  for (TailRibbon& tail : tails) tail.SetDevice(device);
  SetupParts();
  Fill();
  player_.track.fx = &effects_;
}

PlayerBoard::~PlayerBoard() {
  // The player is gone by now when the level is torn down; only the neck picture,
  // which the asset store's cache owns, is left behind.
  neckTexture = nullptr;
}

// Every part is first reset to its defaults, then the six are enabled with their models. For
// example, keys_real takes kSidesKeysModel and kFretBottomKeysRealModel, while other keys kinds
// take the ordinary sides with kFretBottomKeysModel.
void PlayerBoard::SetupParts() {
  const int32_t kind = player_.kind;
  for (NeckPart& part : parts) part = NeckPart();
  NeckPart& neck = parts[size_t(NeckPartId::kNeck)];
  neck.model = slots::kBoardModel;
  neck.enabled = true;
  NeckPart& energy = parts[size_t(NeckPartId::kEnergyNeck)];
  energy.model = slots::kBoardModel;
  energy.texture = slots::kEnergyNeckTexture;
  // The energy and warning necks start invisible until their triggers fade them in.
  energy.alpha = 0.0f;
  energy.enabled = true;
  NeckPart& warning = parts[size_t(NeckPartId::kWarningNeck)];
  warning.model = slots::kBoardModel;
  warning.texture = slots::kWarningNeckTexture;
  warning.alpha = 0.0f;
  warning.enabled = true;
  NeckPart& sides = parts[size_t(NeckPartId::kSides)];
  sides.model = kind == Instrument::keys_real ? slots::kSidesKeysModel : slots::kSidesModel;
  sides.texture = slots::kSidesTexture;
  sides.enabled = true;
  NeckPart& fretSides = parts[size_t(NeckPartId::kFretSides)];
  fretSides.model = slots::kFretSidesModel;
  fretSides.enabled = true;
  NeckPart& bottom = parts[size_t(NeckPartId::kFretBottom)];
  bottom.model = kind == Instrument::keys_real ? slots::kFretBottomKeysRealModel
                 : IsKeysKind(kind)   ? slots::kFretBottomKeysModel
                                               : slots::kFretBottomModel;
  bottom.enabled = true;
  energyLook = false;
  warningOn = false;
  // Fresh animators no longer write to the parts' alpha.
  energyFade_ = ValueAnimator();
  warningPulse_ = ValueAnimator();
}

// shape_ starts with kind, lane count and mode at -1. A change in anything but the offsets reloads
// the frets and lines, while moved offsets alone only re-place them.
void PlayerBoard::LayoutEffects() {
  const PlayerTrack& track = player_.track;
  // The track's board option is the lane spacing mode: a drummer's profile picks even
  // lanes or alternating wide and narrow ones.
  laneSpacing = track.boardOption;
  Shape now;
  now.kind = player_.kind;
  // A track lane count of 0 or less falls back to the player's.
  now.laneCount = track.laneCount > 0 ? track.laneCount : player_.laneCount;
  now.mode = laneSpacing;
  now.lefty = player_.lefty;
  const bool keyWindow = player_.kind == Instrument::keys_real || player_.kind == Instrument::keys_adv;
  for (int s = 0; s < 2; ++s) {
    // Only keys_real and keys_adv with a positive key count get a window. For example,
    // visibleKeys[0] = 10 with keyWindow[0] = 3.5 gives visible 10 and offset 3.5; any other board
    // shows all lanes at offset 0.
    now.visible[s] = keyWindow && track.visibleKeys[s] > 0 ? track.visibleKeys[s] : now.laneCount;
    now.offset[s] = keyWindow && track.visibleKeys[s] > 0 ? track.keyWindow[s] : 0.0f;
  }
  if (now == shape_) return;
  const bool reshaped = now.kind != shape_.kind || now.laneCount != shape_.laneCount || now.mode != shape_.mode ||
                        now.lefty != shape_.lefty || now.visible[0] != shape_.visible[0] ||
                        now.visible[1] != shape_.visible[1];
  if (reshaped) {
    frets.Load(now.laneCount, now.mode, now.lefty, scene_, now.kind, now.offset, now.visible);
    laneLines.Setup(now.laneCount, now.mode, now.lefty, scene_, now.kind, now.offset, now.visible);
  } else {
    frets.Layout(now.offset);
    laneLines.Layout(now.offset);
  }
  shape_ = now;
}

void PlayerBoard::Update() {
  LayoutEffects();
  const PlayerTrack& track = player_.track;
  // Slots 0 through laneCount, inclusive, capped at kLaneSlots. For example, a sustain from 1000
  // to 1600 at currentTime 1300 gives length 600 and position 300.
  for (int32_t slot = 0; slot <= frets.laneCount && slot < kLaneSlots; ++slot) {
    Fret& f = frets.FretAt(slot);
    const LaneState& lane = track.lanes[slot];
    if (!f.sustaining) continue;
    f.sustainLength = lane.sustainEnd - lane.sustainStart;
    f.sustainPosition = track.currentTime - lane.sustainStart;
  }
  frets.Update(player_.pedalState, track.whammyValue);
  laneLines.Update();
  BoardTimeline timeline;
  timeline.songTimeMs = track.currentTime;
  timeline.calibrationMs = track.videoCalibration();
  timeline.speedFactor = track.noteSpeedFactor();
  // Uses shape_ after LayoutEffects, so the overlays follow this frame's lane count.
  sections.Sync(track.sections, timeline, shape_.laneCount, player_.kind, player_.lefty, laneSpacing);
  energyFade_.Update();
  warningPulse_.Update();
  shake_.Update();
  introAnim_.Update();
}

void PlayerBoard::Shown() {
  // Only one intro starts per introFade request.
  if (!introPending_) return;
  introPending_ = false;
  intro_ = 0.0f;
  introAnim_.Start(&intro_, false, false, 0, kIntroSpeed, 1.0f);
}

// The clamp keeps the animator's value within 0..1. Without an intro, intro_ stays at 1 and the
// board is fully shown.
float PlayerBoard::IntroAlpha() const { return std::clamp(intro_, 0.0f, 1.0f); }

bool PlayerBoard::LoadNeck(const std::u16string& path) {
  // Cleared first, so a failed load leaves no neck picture.
  neckTexture = nullptr;
  if (!assets_) return false;
  platform::gfx::Texture* texture = nullptr;
  if (!assets_->GetTexture(&texture, false, path)) return false;
  neckTexture = texture;
  return true;
}

void PlayerBoard::StartShake() {
  // x and z are zeroed, and a shake started during another restarts from 0.
  cameraShake = glm::vec3(0.0f);
  // Down and back once.
  shake_.Start(&cameraShake.y, true, false, 0, kShakeSpeed, -kShakeDepth);
}

void PlayerBoard::Fill() {
  // Every slot trigger ignores slots outside 0..91.
  auto inRange = [](int32_t slot) { return slot >= 0 && slot < 92; };
  effects_.loadNeck = [this](const std::u16string& path) { return LoadNeck(path); };
  effects_.releaseNeck = [this] { neckTexture = nullptr; };
  effects_.fretHeld = [this, inRange](int32_t slot, bool held, int32_t value) {
    if (!inRange(slot)) return;
    Fret& f = frets.FretAt(slot);
    f.button.SetHeld(held);
    f.fretNumber = value;
  };
  effects_.fretPress = [this, inRange](int32_t slot) {
    if (!inRange(slot)) return;
    // A key press dips the fret itself, and only on the keys that hold (not lane 0);
    // the drawn key answers the press through SetHeld (its tilt), not with a dip.
    Fret& f = frets.FretAt(slot);
    if (f.button.holdMode) f.Press();
  };
  effects_.noteHitEffect = [this, inRange](int32_t slot, bool mine, int32_t pane) {
    if (!inRange(slot)) return;
    frets.NoteHit(slot, mine ? FretGlow::kMine : FretGlow::kNoteHit, pane, false);
    const int32_t kind = player_.kind;
    // On a drum board, the hit on lane 0's fret (as the lane map places it) starts the camera
    // shake.
    if (IsDrumKind(kind) && slot == LaneMap::FretIndex(0, kind, player_.laneCount)) StartShake();
  };
  // A mine stepped on: its fret glows in the mine's colour; nothing burns or dips.
  effects_.badHit = [this, inRange](int32_t slot, int32_t pane) {
    if (!inRange(slot)) return;
    Fret& f = frets.FretAt(slot);
    // Any pane other than 1 counts as pane 0.
    f.hitPane = pane == 1 ? 1 : 0;
    if (f.effects) f.glow.Start(FretGlow::kMine);
  };
  effects_.sustainStart = [this, inRange](int32_t slot, int32_t note) {
    if (!inRange(slot)) return;
    Fret& f = frets.FretAt(slot);
    f.sustaining = true;
    f.sustainNote = note;
    const LaneState& lane = player_.track.lanes[slot];
    f.sustainLength = lane.sustainEnd - lane.sustainStart;
    // Update keeps the length and position current while the fret sustains.
    f.sustainPosition = 0.0f;
  };
  effects_.sustainEnd = [this, inRange](int32_t slot) {
    if (!inRange(slot)) return;
    frets.FretAt(slot).sustaining = false;
  };
  effects_.missFlash = [this] { laneLines.StartMissFlash(); };
  // energyLook is true only for the sides-energy texture slot; any other state turns it off.
  effects_.boardState = [this](int32_t state) { energyLook = state == slots::kSidesEnergyTexture; };
  effects_.energyGlow = [this](bool on) {
    energyLook = on;
    if (on) {
      laneLines.EnergyGlowOn();
    } else {
      laneLines.EnergyGlowOff();
    }
    NeckPart& energy = parts[size_t(NeckPartId::kEnergyNeck)];
    // The energy neck fades from its current alpha toward 1 or 0, while energyLook switches at
    // once.
    energyFade_.Start(&energy.alpha, false, false, 0, kEnergyFadeSpeed, on ? 1.0f : 0.0f);
  };
  effects_.energyFlash = [this] { laneLines.StartHitFlash(); };
  effects_.fillGlow = [this] { laneLines.StartFillGlow(); };
  // Waits for the board's first frame on screen (Shown).
  effects_.introFade = [this] {
    // Resetting the animator stops a running intro from writing intro_. Setting intro_ to 0 keeps
    // the board hidden until Shown.
    introAnim_ = ValueAnimator();
    intro_ = 0.0f;
    introPending_ = true;
  };
  effects_.keyRangeMove = [this](int32_t hand, int32_t rangeStart) {
    const int32_t pane = hand == 1 ? 1 : 0;
    // For example, a start moving from 12 to 5 rolls left. keyRange_ begins at 0, so a first move
    // rolls left only to a negative start.
    rollLeft[pane] = rangeStart < keyRange_[pane];
    keyRange_[pane] = rangeStart;
    laneLines.ShowRangeMove(rangeStart, pane);
  };
  effects_.warning = [this](bool on) {
    warningOn = on;
    laneLines.SetWarning(on);
    NeckPart& warning = parts[size_t(NeckPartId::kWarningNeck)];
    if (on) {
      // Each warning restarts its pulse from 0.
      warning.alpha = 0.0f;
      warningPulse_.Start(&warning.alpha, true, true, 0, kWarningPulseSpeed, 1.0f);
    } else {
      // Off at once: the pulse stops and the warning neck is gone.
      warningPulse_ = ValueAnimator();
      warning.alpha = 0.0f;
    }
  };
}

PlayerBoard* LevelBoards::Create(Player& player, int32_t index, GameAssets* assets,
                                 platform::gfx::RenderDevice* device, SceneContext* scene) {
  if (index < 0 || index >= kMaxBoards) return nullptr;
  auto& slot = boards_[size_t(index)];
  // The old board is destroyed before the new one is built.
  slot.reset();
  slot = std::make_unique<PlayerBoard>(player, assets, device, scene);
  return slot.get();
}

void LevelBoards::DestroyAll() {
  for (auto& board : boards_) board.reset();
}

PlayerBoard* LevelBoards::Get(int32_t index) const {
  // Null both for an index outside 0..14 and for an empty slot.
  return index >= 0 && index < kMaxBoards ? boards_[size_t(index)].get() : nullptr;
}

LevelBoards& CurrentLevelBoards() {
  // Made on first use and kept until the process ends.
  static LevelBoards boards;
  return boards;
}

}  // namespace graphics
