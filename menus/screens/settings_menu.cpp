/*
 * Implements the settings screen that the other menus build on. The constructor reserves the
 * option list, BuildLists hands three parallel row arrays to the theme, and UpdateListStates
 * copies each setting's texts into them, sending theme events only where a row's disabled, edit or
 * hover state differs from what was last signalled. The row builders fill one setting by index for
 * a derived screen. Input goes through ListPress, whose steps call virtual hooks a derived screen
 * can fill or replace. UpdateListStates only walks rows made by BuildLists, so a theme and a
 * BuildLists call must come first.
 */
#include "menus/screens/settings_menu.h"

#include "core/lang_ids.h"

namespace menus {
namespace {

// The theme list names; every row event is sent to each of the three lists under the same row
// name.
constexpr const char* kNameList = "list_name";
constexpr const char* kValueList = "list_value";
constexpr const char* kDescriptionList = "list_description";

}  // namespace

SettingsMenu::SettingsMenu(ScreenHost& host) : Screen(host) {
  // Storage for every row a derived screen may fill; ChoiceRow stops copying choices once a
  // setting's capacity is reached.
  settings.Allocate(kMaxSettings, kMaxChoices);
}

bool SettingsMenu::BuildLists() {
  if (!theme_) return false;
  // Clamped to the allocated rows and to zero, so the arrays never outgrow the settings: a count
  // of 50 with 45 allocated gives 45 rows, and a negative count gives none.
  const size_t rows = static_cast<size_t>(std::max(0, std::min(settings.count, settings.allocated)));
  // Fresh rows start with every state off, so the first update re-signals what differs.
  names_.assign(rows, ListRow{});
  values_.assign(rows, ListRow{});
  descriptions_.assign(rows, ListRow{});
  const int32_t n = static_cast<int32_t>(rows);
  // All three lists share settings.cursor as their selection, so one cursor moves them together.
  theme_->SetListItems(kNameList, names_.data(), &settings.cursor, n);
  theme_->SetListItems(kValueList, values_.data(), &settings.cursor, n);
  theme_->SetListItems(kDescriptionList, descriptions_.data(), &settings.cursor, n);
  UpdateListStates();
  return true;
}

void SettingsMenu::Signal(const char* list, std::vector<ListRow>& rows, int32_t row, bool on,
                          uint8_t ListRow::*state, const char* onEvent, const char* offEvent) {
  ListRow& r = rows[static_cast<size_t>(row)];
  // A state that already matches sends nothing, so a theme animation is not restarted every frame.
  if ((r.*state != 0) == on) return;
  theme_->TriggerEvent(list, RowName(row), on ? onEvent : offEvent);
  r.*state = on ? 1 : 0;
}

void SettingsMenu::UpdateListStates() {
  if (!theme_) return;
  const int32_t n = static_cast<int32_t>(names_.size());
  // The second bound keeps the index inside settings.settings even if rows outnumber the
  // allocation.
  for (int32_t i = 0; i < n && i < settings.allocated; ++i) {
    const theme::MenuSetting& s = settings.settings[i];
    const size_t at = static_cast<size_t>(i);
    names_[at].text = s.name;
    // A path longer than its place shows its last folder's name, which tells one path
    // from another; its leading folders, which paths share, give way to "...".
    values_[at].text = ValueShowsEnd(i) ? theme_->FitListTail(kValueList, s.GetValueText()) : s.GetValueText();
    descriptions_[at].text = s.description;
    const bool locked = s.locked != 0;
    Signal(kNameList, names_, i, locked, &ListRow::disabled, "disable_on", "disable_off");
    Signal(kValueList, values_, i, locked, &ListRow::disabled, "disable_on", "disable_off");
    Signal(kDescriptionList, descriptions_, i, locked, &ListRow::disabled, "disable_on", "disable_off");
    // Only the cursor row's edit state is compared each frame.
    if (i == settings.cursor) {
      const bool editing = settings.editing != 0;
      Signal(kNameList, names_, i, editing, &ListRow::edit, "edit_on", "edit_off");
      Signal(kValueList, values_, i, editing, &ListRow::edit, "edit_on", "edit_off");
      Signal(kDescriptionList, descriptions_, i, editing, &ListRow::edit, "edit_on", "edit_off");
    }
  }
  // Hover events go out only when the cursor moved; a previousCursor of -1 sends no hover_off.
  if (settings.cursor == settings.previousCursor) return;
  for (const char* list : {kNameList, kValueList, kDescriptionList}) {
    if (settings.previousCursor >= 0) theme_->TriggerEvent(list, RowName(settings.previousCursor), "hover_off");
  }
  for (const char* list : {kNameList, kValueList, kDescriptionList}) {
    theme_->TriggerEvent(list, RowName(settings.cursor), "hover_on");
  }
  settings.previousCursor = settings.cursor;
}

void SettingsMenu::Update() {
  // Values are read back before the texts are copied, so a bound value changed elsewhere shows
  // this frame; presses handled after show next frame.
  settings.SyncFromBindings();
  UpdateListStates();
  HandleInput();
}

theme::MenuSetting& SettingsMenu::NamedRow(int32_t row, int32_t name, int32_t description) {
  theme::MenuSetting& setting = settings.settings[row];
  setting.name = T(name);
  setting.description = T(description);
  setting.groupId = 0;
  return setting;
}

theme::MenuSetting& SettingsMenu::ChoiceRow(int32_t row, int32_t name, int32_t description, int32_t* bound,
                                            const std::vector<Choice>& choices) {
  theme::MenuSetting& setting = NamedRow(row, name, description);
  setting.kind = theme::SettingKind::kChoice;
  setting.boundInt = bound;
  int32_t n = 0;
  for (const Choice& c : choices) {
    if (n >= setting.capacity) break;
    theme::MenuChoice& choice = setting.choices[n++];
    choice.label = c.label;
    choice.intValue = c.value;
    // The byte form keeps only the low 8 bits: a value of 300 is stored as 44.
    choice.byteValue = static_cast<uint8_t>(c.value);
    choice.groupId = 0;
  }
  setting.choiceCount = n;
  return setting;
}

theme::MenuSetting& SettingsMenu::SwitchRow(int32_t row, int32_t name, int32_t description, bool* bound) {
  theme::MenuSetting& setting = ChoiceRow(row, name, description, nullptr,
                                          {{T(LANG("LANG_GENERAL_DISABLED")), 0}, {T(LANG("LANG_GENERAL_ENABLED")), 1}});
  // Bound to no int but to this bool, the switch keeps the choices 0 and 1 from ChoiceRow.
  setting.boundBool = bound;
  return setting;
}

theme::MenuSetting& SettingsMenu::NumberRow(int32_t row, int32_t name, int32_t description, int32_t* bound,
                                            int32_t minimum, int32_t maximum) {
  theme::MenuSetting& setting = NamedRow(row, name, description);
  setting.kind = theme::SettingKind::kNumeric;
  setting.boundInt = bound;
  setting.intMinimum = minimum;
  setting.intMaximum = maximum;
  // A numeric row moves one unit at a time inside minimum and maximum.
  setting.step = 1;
  return setting;
}

theme::MenuSetting& SettingsMenu::ButtonRow(int32_t row, int32_t name, int32_t description) {
  theme::MenuSetting& setting = NamedRow(row, name, description);
  setting.kind = theme::SettingKind::kDisplay;
  return setting;
}

void SettingsMenu::ListStep(const MenuActions& a) {
  BeforeStep();
  if (a.up) settings.Up();
  if (a.down) settings.Down();
  AfterStep();
}

void SettingsMenu::ListConfirm() {
  owner_.presentation().PlaySound(Sound::kConfirm);
  Confirmed();
  // An action row or a locked one does not enter edit mode: it acts instead.
  if (!settings.ToggleEdit()) ActionRow(settings.cursor);
}

void SettingsMenu::ListPress(int32_t controller, const MenuActions& a) {
  if (a.up || a.down) ListStep(a);
  if (a.confirm) ListConfirm();
  if (a.back) {
    owner_.presentation().PlaySound(Sound::kBack);
    // The first Back only ends editing; LeaveList runs on a Back outside edit mode.
    if (settings.editing) {
      settings.editing = 0;
    } else {
      LeaveList();
    }
  }
  // The controller number indexes the seats directly.
  if (a.profileBox) owner_.seats[static_cast<size_t>(controller)].RequestBox();
}

void SettingsMenu::HandleInput() {
  ForEachPress(owner_, events_, [&](int32_t c, uint32_t, const MenuActions& a) {
    ListPress(c, a);
    return true;
  });
}

}  // namespace menus
