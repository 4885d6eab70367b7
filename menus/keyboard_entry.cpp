/*
 * Binds the shared keyboard text field to a caller's string and turns the main controller's input
 * off while typing, then back on once the field finishes or is cancelled. Callers begin an entry,
 * then poll KeyboardEntryFinished each frame until it returns true.
 */
#include "menus/keyboard_entry.h"

#include "devices/input/ctrl.h"
#include "devices/input/text_field.h"

namespace menus {

bool BindTextField(TextField& field, std::string* text, int32_t maxLength, TextCharacters characters) {
  if (!text) return false;
  const int32_t current = field.maxLength;
  field.Reset();
  // kFieldMaxLength keeps the length the field had, read before Reset.
  field.maxLength = maxLength == kFieldMaxLength ? current : maxLength;
  field.allowPeriod = characters.period ? 1 : 0;
  field.allowSymbols = characters.symbols ? 1 : 0;
  return field.Bind(text);
}

bool BeginKeyboardEntry(std::string* text, int32_t maxLength, TextCharacters characters) {
  if (!BindTextField(g_TextField, text, maxLength, characters)) return false;
  // The keys typed must not also move the menus.
  if (g_CtrlMain) g_CtrlMain->SetInputEnabled(0);
  return true;
}

bool KeyboardEntryFinished() {
  // An inactive field also counts as finished; clearing done lets the next entry start unfinished.
  if (g_TextField.active && !g_TextField.done) return false;
  g_TextField.done = 0;
  if (g_CtrlMain) g_CtrlMain->SetInputEnabled(1);
  return true;
}

void CancelKeyboardEntry() {
  g_TextField.Clear();
  if (g_CtrlMain) g_CtrlMain->SetInputEnabled(1);
}

}  // namespace menus
