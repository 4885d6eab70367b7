#include "menus/keyboard_entry.h"

#include "devices/input/ctrl.h"
#include "devices/input/text_field.h"

namespace menus {

bool BeginKeyboardEntry(std::string* text, int32_t maxLength) {
  if (!text) return false;
  g_TextField.Reset();
  g_TextField.Bind(text);
  g_TextField.maxLength = maxLength;
  g_TextField.allowPeriod = 1;
  g_TextField.allowSymbols = 1;
  // The keys typed must not also move the menus.
  if (g_CtrlMain) g_CtrlMain->SetInputEnabled(0);
  return true;
}

bool KeyboardEntryFinished() {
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
