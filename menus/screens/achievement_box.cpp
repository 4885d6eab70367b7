/*
 * Keeps twenty pop-up slots, each with its start time. Push fills the first free slot, and Update
 * frees every slot whose eight seconds have run. Refresh copies the slots in use, in slot order,
 * onto the top rows of both theme lists and blanks the rows below. Render draws only while at
 * least one pop-up is in use.
 */
#include "menus/screens/achievement_box.h"

#include "theme/theme_element.h"

namespace menus {
namespace {

// The signed difference keeps the test right across clock wraparound: with now 5 and at 0xFFFFFFF0
// the difference is 21, so the time is reached.
bool Reached(uint32_t now, uint32_t at) { return static_cast<int32_t>(now - at) >= 0; }

}  // namespace

void AchievementBox::ThemeLoaded() {
  theme_->SetListItems("list_name", names_.data(), &selected_, kSlots);
  theme_->SetListItems("list_player", players_.data(), &selected_, kSlots);
  Refresh();
}

bool AchievementBox::Push(int32_t kind, const std::u16string& achievement, const std::u16string& player) {
  for (Popup& slot : slots_) {
    if (slot.inUse) continue;
    slot.inUse = true;
    slot.kind = kind;
    slot.achievement = achievement;
    slot.player = player;
    slot.since = owner_.presentation().Now();
    ++count_;
    Refresh();
    return true;
  }
  return false;
}

void AchievementBox::Refresh() {
  int32_t row = 0;
  for (const Popup& slot : slots_) {
    if (!slot.inUse) continue;
    names_[static_cast<size_t>(row)].text = slot.achievement;
    players_[static_cast<size_t>(row)].text = slot.player;
    ++row;
  }
  for (; row < kSlots; ++row) {
    names_[static_cast<size_t>(row)].text.clear();
    players_[static_cast<size_t>(row)].text.clear();
  }
}

void AchievementBox::Update() {
  const uint32_t now = owner_.presentation().Now();
  bool freed = false;
  for (Popup& slot : slots_) {
    if (!slot.inUse || !Reached(now, slot.since + kShowMs)) continue;
    slot.inUse = false;
    --count_;
    freed = true;
  }
  // Rows are rewritten only when a slot was freed, not on every frame.
  if (freed) Refresh();
}

void AchievementBox::Render(float screenWidth, float screenHeight) {
  if (!theme_ || count_ <= 0 || screenHeight <= 0.0f) return;
  // The document places its rows from the screen's left edge, kTop above the middle.
  theme_->Render(-0.5f * (screenWidth / screenHeight) * theme::kMenuSpaceHeight, kTop, 1.0f);
}

}  // namespace menus
