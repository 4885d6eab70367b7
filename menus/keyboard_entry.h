// The game's side of the keyboard's text entry for the menus: the devices layer's one
// text field, opened on a screen's string. Kept apart from menus/shell_services.cpp
// because the field's header and the scene's name different things alike.
#pragma once

#include <cstdint>
#include <string>

namespace menus {

// Typed keys edit *target (letters, digits, spaces, dots and symbols, at most
// maxLength characters) until Enter keeps or Esc restores it.
void OpenKeyboardEntry(std::string* target, int32_t maxLength);
// Whether Enter or Esc ended the entry since the last call; the flag is cleared.
bool TakeKeyboardEntryDone();
// Ends the entry; the target keeps what was typed.
void CloseKeyboardEntry();

}  // namespace menus
