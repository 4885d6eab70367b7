/*
 * Fills the extras screen's two theme lists, names and descriptions, from a fixed table and lets
 * every joined player steer them. ThemeLoaded writes the row texts and binds both lists to the one
 * selectedRow; Update then, each frame, first moves the hover events to the cursor's row and
 * afterwards reads each player's presses to move the cursor or request a screen.
 */
#include "menus/screens/extras_menu.h"

#include "core/lang_ids.h"
#include "menus/menu_services.h"

namespace menus {
namespace {

// One row: its name and description text ids and the screen a confirm on it requests; table order
// is row order.
struct ExtrasRow {
  int32_t name;
  int32_t description;
  menu::Id request;
};

constexpr std::array<ExtrasRow, ExtrasMenu::kRows> kExtrasRows{{
    {LANG("LANG_MENU_EXTRAS_ACHIEVEMENTS"), LANG("LANG_MENU_EXTRAS_ACHIEVEMENTS_DESC"), menu::Id::kAchievements},
    {LANG("LANG_MENU_EXTRAS_CREDITS"), LANG("LANG_MENU_EXTRAS_CREDITS_DESC"), menu::Id::kCredits},
    {LANG("LANG_MENU_EXTRAS_DONATE"), LANG("LANG_MENU_EXTRAS_DONATE_DESC"), menu::Id::kDonate},
    {LANG("LANG_MENU_EXTRAS_STUDIO"), LANG("LANG_MENU_EXTRAS_STUDIO_DESC"), menu::Id::kMusicStudio},
}};

}  // namespace

void ExtrasMenu::ThemeLoaded() {
  for (size_t i = 0; i < kExtrasRows.size(); ++i) {
    names_[i] = ListRow{0, 0, 0, owner_.settings().Text(kExtrasRows[i].name)};
    descriptions_[i] = ListRow{0, 0, 0, owner_.settings().Text(kExtrasRows[i].description)};
  }
  // Both lists point at the same selectedRow, so one cursor moves both.
  theme_->SetListItems("list_name", names_.data(), &selectedRow, kRows);
  theme_->SetListItems("list_description", descriptions_.data(), &selectedRow, kRows);
  // The rows are new: the cursor's hover is signalled afresh.
  shownRow_ = -1;
}

void ExtrasMenu::Hover(int32_t row, bool on) {
  if (!theme_) return;
  theme_->TriggerEvent("list_name", RowName(row), on ? "hover_on" : "hover_off");
  theme_->TriggerEvent("list_description", RowName(row), on ? "hover_on" : "hover_off");
}

void ExtrasMenu::Update() {
  // The lists follow the cursor first: a move made below shows in the next frame.
  if (theme_ && selectedRow != shownRow_) {
    // After a theme load shownRow_ is -1, so no hover_off goes to a row of the new lists.
    if (shownRow_ >= 0) Hover(shownRow_, false);
    Hover(selectedRow, true);
    shownRow_ = selectedRow;
  }
  ForEachPress(owner_, events_, [&](int32_t c, uint32_t, const MenuActions& a) {
    // The cursor stays within 0..kRows-1; a press past either end does nothing.
    if (a.up && selectedRow > 0) --selectedRow;
    if (a.down && selectedRow < kRows - 1) ++selectedRow;
    if (a.confirm) {
      owner_.presentation().PlaySound(Sound::kConfirm);
      // The achievements show the profile of the player who chose them.
      if (selectedRow == 0) host_.Hand().chooser = c;
      // Row 2, for example, requests the donate screen.
      Request(kExtrasRows[static_cast<size_t>(selectedRow)].request);
    }
    if (a.back) {
      owner_.presentation().PlaySound(Sound::kBack);
      Request(menu::Id::kMain);
    }
    // The profile box opened is the seat of the controller that pressed.
    if (a.profileBox) owner_.seats[static_cast<size_t>(c)].RequestBox();
    return true;
  });
}

}  // namespace menus
