// The game's keyboard text entry as the menus' device service uses it. Kept apart from
// the service file: the entry's header and the scene context's both name a TextEntry.
#pragma once

#include <cstdint>
#include <string>

namespace menus {

// Binds the keyboard's text field to `text` and turns the keyboard's buttons off.
bool BeginKeyboardEntry(std::string* text, int32_t maxLength);
// Whether the field has finished (Enter or Esc); when it has, the keyboard's buttons
// come back.
bool KeyboardEntryFinished();
// Ends the field without touching its text and turns the keyboard's buttons back on.
void CancelKeyboardEntry();

}  // namespace menus
