#include "menus/keyboard_entry.h"

#include "devices/input/text_field.h"

namespace menus {

void OpenKeyboardEntry(std::string* target, int32_t maxLength) {
  g_TextField.Reset();
  g_TextField.maxLength = maxLength;
  // Song names hold dots and symbols as well as letters and spaces.
  g_TextField.allowPeriod = 1;
  g_TextField.allowSymbols = 1;
  g_TextField.Bind(target);
}

bool TakeKeyboardEntryDone() {
  if (!g_TextField.done) return false;
  g_TextField.done = 0;
  return true;
}

void CloseKeyboardEntry() { g_TextField.Clear(); }

}  // namespace menus
