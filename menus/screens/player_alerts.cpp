#include "menus/screens/player_alerts.h"

#include "core/settings.h"
#include "core/utils.h"
#include "game/level/level.h"
#include "game/level/level_session.h"

namespace menus {
namespace {

// A wrapping millisecond time has been reached (signed difference).
bool Reached(uint32_t now, uint32_t at) { return static_cast<int32_t>(now - at) >= 0; }

}  // namespace

bool PlayerAlerts::LoadTheme(const std::u16string& dynamicFolder) {
  bool any = false;
  for (int32_t i = 0; i < InGameMenus::kSlots; ++i) any = LoadSlot(i, dynamicFolder) || any;
  return any;
}

bool PlayerAlerts::LoadSlot(int32_t slot, const std::u16string& dynamicFolder) {
  if (slot < 0 || slot >= InGameMenus::kSlots) return false;
  std::unique_ptr<ScreenTheme>& theme = slots_[static_cast<size_t>(slot)].theme;
  theme.reset();
  theme = owner_.presentation().LoadTheme(DocumentName(), dynamicFolder);
  return theme != nullptr;
}

void PlayerAlerts::AttachLevel(InGameScreens& screens) {
  // The display is bound first; the tables start over with it.
  std::function<void(int32_t)> display = screens.startDisplay;
  screens.startDisplay = [this, display](int32_t count) {
    if (display) display(count);
    rebind_.store(true);
  };
}

void PlayerAlerts::DetachLevel(InGameScreens& screens) { screens.startDisplay = nullptr; }

void PlayerAlerts::Show(Slot& slot, int32_t milestone) {
  if (!slot.theme || !owner_.settings().Record().COMBOALERTS) return;
  slot.theme->TriggerEvent("state_event", "", "new_combo_on");
  slot.theme->SetText("combo_tier", ToWide(std::to_string(milestone)));
  slot.hideAt = owner_.presentation().Now() + kShowMs;
  slot.hiding = true;
  owner_.session().Level().PlaySound(kAlertSound);
}

void PlayerAlerts::Update() {
  BeginFrame();
  for (int32_t i = 0; i < InGameMenus::kSlots; ++i) UpdateSlot(i);
}

void PlayerAlerts::BeginFrame() {
  if (!rebind_.exchange(false)) return;
  for (Slot& slot : slots_) {
    slot.next = 0;
    slot.lastStreak = 0;
  }
}

void PlayerAlerts::UpdateSlot(int32_t i) {
  InGameMenus* display = Display();
  if (!display || i < 0 || i >= InGameMenus::kSlots) return;
  Slot& slot = slots_[static_cast<size_t>(i)];
  const Player* player = display->SlotPlayer(i);
  if (!player || !slot.theme) return;
  const uint32_t now = owner_.presentation().Now();
  if (slot.hiding && Reached(now, slot.hideAt)) {
    slot.theme->TriggerEvent("state_event", "", "new_combo_off");
    slot.hiding = false;
  }
  const int32_t streak = player->score().streak;
  // One mark a frame: a streak that jumps past two shows them on two frames.
  if (slot.next < static_cast<int32_t>(kMilestones.size()) && streak >= kMilestones[static_cast<size_t>(slot.next)]) {
    // The table's first mark, 0, only starts the count: celebrating "0 note streak!"
    // (and sounding it) at the start and after every broken streak tells the player
    // nothing.
    const int32_t milestone = kMilestones[static_cast<size_t>(slot.next)];
    if (milestone > 0) Show(slot, milestone);
    ++slot.next;
  }
  if (streak < slot.lastStreak) slot.next = 0;
  slot.lastStreak = streak;
}

void PlayerAlerts::RenderOnBoard(int32_t slot, const InGameMenus::BoxPlacement& at) {
  InGameMenus* display = Display();
  if (!display || slot < 0 || slot >= InGameMenus::kSlots) return;
  ScreenTheme* theme = slots_[static_cast<size_t>(slot)].theme.get();
  if (theme && display->SlotPlayer(slot)) theme->Render(at.x, at.y, at.scale);
}

}  // namespace menus
