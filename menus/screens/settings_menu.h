// The shape every settings screen shares: a list of settings shown as three parallel
// theme lists (name, value, description), the row states kept in step with the list
// (hover under the cursor, disabled for locked settings, edit for the row being
// changed), and the input that moves the cursor, edits a value in place and leaves.
// A screen derives from it, fills `settings` in its constructor and names its theme
// document and the menu Back returns to. Each frame the settings are read back from
// what they are bound to, the row states follow, then the screen's input runs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "menus/menu_context.h"
#include "menus/screen.h"
#include "menus/screen_input.h"
#include "theme/option_list.h"

namespace menus {

class SettingsMenu : public Screen {
 public:
  static constexpr int32_t kMaxSettings = 45;
  static constexpr int32_t kMaxChoices = 80;

  explicit SettingsMenu(ScreenHost& host);

  // New rows, one per setting, handed to the three lists. False without a theme.
  bool BuildLists();
  // Row texts, then every disabled / edit / hover state that changed since it was
  // last signalled. Nothing without a theme.
  void UpdateListStates();
  // One frame: the settings read back from what they are bound to, the row states,
  // then the screen's input.
  void Update() override;

  theme::OptionList settings;

 protected:
  virtual menu::Id BackMenu() const = 0;
  // Confirm on a setting that cannot be edited (an action row, or a locked one).
  virtual void ActionRow(int32_t /*row*/) {}
  // A row whose value is a path: too long for its list, it shows its last name.
  virtual bool ValueShowsEnd(int32_t /*row*/) const { return false; }
  // The input: cursor, edit in place, Back, the profile box.
  virtual void HandleInput();
  void ThemeLoaded() override { BuildLists(); }

  // Row builders for the screens' settings: the name and description by language id,
  // group 0 for the row and its choices.
  struct Choice {
    std::u16string label;
    int32_t value;
  };
  theme::MenuSetting& NamedRow(int32_t row, int32_t name, int32_t description);
  // A choice row over an int; "disabled" / "enabled" over a switch of the record.
  theme::MenuSetting& ChoiceRow(int32_t row, int32_t name, int32_t description, int32_t* bound,
                                const std::vector<Choice>& choices);
  theme::MenuSetting& SwitchRow(int32_t row, int32_t name, int32_t description, bool* bound);
  theme::MenuSetting& NumberRow(int32_t row, int32_t name, int32_t description, int32_t* bound, int32_t minimum,
                                int32_t maximum);
  theme::MenuSetting& ButtonRow(int32_t row, int32_t name, int32_t description);
  std::u16string T(int32_t id) const { return owner_.settings().Text(id); }
  // Hooks of the common input: around an Up or Down (a move or a step of the edited
  // value), after a Confirm, and Back outside edit mode (default: BackMenu).
  virtual void BeforeStep() {}
  virtual void AfterStep() {}
  virtual void Confirmed() {}
  virtual void LeaveList() { Request(BackMenu()); }
  // The common input's Up and Down (a move, or a step of the edited value), and its
  // Confirm (edit mode toggled, or the action row acts), for a screen that reads its
  // own presses.
  void ListStep(const MenuActions& a);
  void ListConfirm();
  // One press of the common input on the list (all of the above, Back, the profile box).
  void ListPress(int32_t controller, const MenuActions& a);

 protected:
  EventBuffer events_{};

 private:
  void Signal(const char* list, std::vector<ListRow>& rows, int32_t row, bool on, uint8_t ListRow::*state,
              const char* onEvent, const char* offEvent);

  std::vector<ListRow> names_, values_, descriptions_;
};

}  // namespace menus
