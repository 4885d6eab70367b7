/*
 * Menu option rows that read and write the caller's variables through bound pointers. A
 * MenuSetting either steps through the choices whose groupId matches its own, writing the chosen
 * values to every binding, or steps a bound number toward its limits. A linked setting's group
 * follows the index this one selects. OptionList owns the settings and moves a cursor over them,
 * or, while editing, routes Up and Down to the setting's value.
 */
#include "theme/option_list.h"

#include <algorithm>
#include <locale>
#include <sstream>

#include "core/utils.h"

namespace theme {

namespace {

constexpr float kFloatStep = 0.1f;

std::u16string IntText(int32_t value) { return ToWide(std::to_string(value)); }

// Stream formatting with the default precision, independent of the process locale.
std::u16string FloatText(float value) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << value;
  return ToWide(out.str());
}

// One step of a number row, stopped at the row's limit in the step's direction.
// HARDENING: the step is taken in 64 bits and the result held to what the bound integer
// holds, since a stored value may lie anywhere outside the row's range (a hand-edited
// profile keeps it), and a step past the integer's end would overflow.
int32_t StepInt(int32_t value, int64_t step, int32_t limit, bool down) {
  int64_t next = static_cast<int64_t>(value) + step;
  // A stored 100 stepped up by 1 toward a maximum of 10 gives 101, held to 10, so one step brings
  // it back into range.
  if (down ? next < limit : next > limit) next = limit;
  return static_cast<int32_t>(std::clamp<int64_t>(next, INT32_MIN, INT32_MAX));
}

}  // namespace

// ---------------------------------------------------------------------------
// MenuSetting

int32_t MenuSetting::FindChoiceOfGroup(int32_t from, int32_t direction) const {
  // Capped by capacity, so a choiceCount above the allocated slots never reads past them. With
  // groups [0,1,0,1], groupId 1 and current 1, a search from 2 returns 3.
  const int32_t usable = std::min(choiceCount, capacity);
  for (int32_t j = from; j >= 0 && j < usable; j += direction) {
    if (choices[j].groupId == groupId) return j;
  }
  return -1;
}

void MenuSetting::UpdateLinked() {
  // The linked setting is shown the choices tagged with this one's index and set to the first of
  // them. This runs even when no new choice was found.
  if (!linked) return;
  linked->groupId = current;
  linked->SelectFirstOfGroup();
}

// For a number row, Next steps the value down toward its minimum and Previous steps it up toward
// its maximum, as Down and Up call them.
void MenuSetting::Next() {
  switch (kind) {
    case SettingKind::kChoice: {
      const int32_t found = FindChoiceOfGroup(current + 1, +1);
      if (found >= 0) {
        current = found;
        Apply();
      }
      UpdateLinked();
      break;
    }
    case SettingKind::kNumeric:
      // The float is not clamped after its step: it may end a step below the minimum.
      if (boundFloat && *boundFloat > floatMinimum) *boundFloat -= kFloatStep;
      if (boundInt) *boundInt = StepInt(*boundInt, -static_cast<int64_t>(step), intMinimum, true);
      break;
    default:
      break;
  }
}

void MenuSetting::Previous() {
  switch (kind) {
    case SettingKind::kChoice: {
      const int32_t found = FindChoiceOfGroup(current - 1, -1);
      if (found >= 0) {
        current = found;
        Apply();
      }
      UpdateLinked();
      break;
    }
    case SettingKind::kNumeric:
      if (boundFloat && floatMaximum > *boundFloat) *boundFloat += kFloatStep;
      if (boundInt) *boundInt = StepInt(*boundInt, step, intMaximum, false);
      break;
    default:
      break;
  }
}

void MenuSetting::Apply() {
  // A setting without choices has nothing to write.
  if (!HasCurrentChoice()) return;
  const MenuChoice& choice = choices[current];
  if (boundNarrow) *boundNarrow = choice.narrowValue;
  if (boundWide) *boundWide = choice.wideValue;
  if (boundFloat) *boundFloat = choice.floatValue;
  if (boundByte) *boundByte = choice.byteValue;
  // A bool binding takes its value from the byte field.
  if (boundBool) *boundBool = choice.byteValue != 0;
  if (boundInt) *boundInt = choice.intValue;
  if (boundSecondInt) *boundSecondInt = choice.secondIntValue;
}

void MenuSetting::SelectFirstOfGroup() {
  // Reset first, so when the group has no choice, current stays 0 and nothing is written.
  current = 0;
  const int32_t found = FindChoiceOfGroup(0, +1);
  if (found < 0) return;
  current = found;
  Apply();
}

std::u16string MenuSetting::GetValueText() const {
  switch (kind) {
    case SettingKind::kChoice:
      return HasCurrentChoice() ? choices[current].label : std::u16string();
    case SettingKind::kNumeric:
      if (boundInt) return IntText(*boundInt);
      if (boundFloat) return FloatText(*boundFloat);
      return u"ERROR";
    case SettingKind::kDisplay:
      if (boundInt) return IntText(*boundInt);
      if (boundNarrow) return ToWide(*boundNarrow);
      if (boundWide) return *boundWide;
      if (boundFloat) return FloatText(*boundFloat);
      if (boundByte) return IntText(*boundByte);
      if (boundBool) return IntText(*boundBool ? 1 : 0);
      return std::u16string();
    default:
      return u"ERROR";
  }
}

// ---------------------------------------------------------------------------
// OptionList

void OptionList::Allocate(int32_t settingCount, int32_t choicesPerSetting) {
  // Earlier settings and their choices are released first. Negative counts become 0, and count
  // starts at 0 for the caller to raise as it fills rows.
  Free();
  if (settingCount < 0) settingCount = 0;
  if (choicesPerSetting < 0) choicesPerSetting = 0;
  settings = std::make_unique<MenuSetting[]>(static_cast<size_t>(settingCount));
  allocated = settingCount;
  for (int32_t i = 0; i < settingCount; ++i) {
    settings[i].capacity = choicesPerSetting;
    settings[i].choices = std::make_unique<MenuChoice[]>(static_cast<size_t>(choicesPerSetting));
  }
  editing = 0;
  count = 0;
  cursor = 0;
  previousCursor = -1;
}

void OptionList::Free() {
  settings.reset();
  allocated = 0;
  count = 0;
  cursor = 0;
  editing = 0;
}

MenuSetting* OptionList::CursorSetting() {
  // Null when the cursor lies outside the filled rows or the allocation.
  if (cursor < 0 || cursor >= count || cursor >= allocated) return nullptr;
  return &settings[cursor];
}

bool OptionList::Up() {
  // Without editing, the cursor stops at the first and last row and never wraps.
  if (editing) {
    if (MenuSetting* setting = CursorSetting()) setting->Previous();
  } else if (cursor >= 1) {
    --cursor;
  }
  return true;
}

bool OptionList::Down() {
  if (editing) {
    if (MenuSetting* setting = CursorSetting()) setting->Next();
  } else if (cursor < count - 1) {
    ++cursor;
  }
  return true;
}

bool OptionList::ToggleEdit() {
  MenuSetting* setting = CursorSetting();
  // Display rows and locked rows never enter editing.
  if (!setting || setting->kind == SettingKind::kDisplay || setting->locked) return false;
  editing = editing ? 0 : 1;
  return true;
}

void OptionList::SyncFromBindings() {
  const int32_t used = std::min(count, allocated);
  for (int32_t i = 0; i < used; ++i) {
    MenuSetting& s = settings[i];
    // Starts at 0, so a setting matching no choice of its group shows slot 0.
    s.current = 0;
    const int32_t usable = std::min(s.choiceCount, s.capacity);
    // Every check that holds moves the setting on, so the last matching choice wins.
    for (int32_t j = 0; j < usable; ++j) {
      const MenuChoice& c = s.choices[j];
      if (c.groupId != s.groupId) continue;
      if (s.boundNarrow && *s.boundNarrow == c.narrowValue) s.current = j;
      if (s.boundWide && *s.boundWide == c.wideValue) s.current = j;
      if (s.boundByte && *s.boundByte == c.byteValue) s.current = j;
      if (s.boundBool && *s.boundBool == (c.byteValue != 0)) s.current = j;
      if (s.boundFloat && *s.boundFloat == c.floatValue) s.current = j;
      if (s.boundInt) {
        const bool intMatches = *s.boundInt == c.intValue;
        // With a second int bound, the choice must match both ints.
        if (s.boundSecondInt ? intMatches && *s.boundSecondInt == c.secondIntValue : intMatches) s.current = j;
      }
    }
    // A linked setting later in the array is matched within its new group in this same pass; one
    // earlier keeps the current it already got.
    if (s.linked) s.linked->groupId = s.current;
  }
}

}  // namespace theme
