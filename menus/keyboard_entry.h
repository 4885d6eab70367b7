// The game's keyboard text entry as the menus' device service uses it. Kept apart from
// the service file: the entry's header and the scene context's both name a TextEntry.
#pragma once

#include <cstdint>
#include <string>

#include "menus/menu_services.h"

class TextField;

namespace menus {

// Binds `field` to `text` with its maximum length (kFieldMaxLength: the one it has) and
// the characters it takes beyond letters, digits and spaces; false without a text.
bool BindTextField(TextField& field, std::string* text, int32_t maxLength, TextCharacters characters);
// Binds the keyboard's text field to `text` and turns the keyboard's buttons off.
bool BeginKeyboardEntry(std::string* text, int32_t maxLength, TextCharacters characters);
// Whether the field has finished (Enter or Esc); when it has, the keyboard's buttons
// come back.
bool KeyboardEntryFinished();
// Ends the field without touching its text and turns the keyboard's buttons back on.
void CancelKeyboardEntry();

}  // namespace menus
