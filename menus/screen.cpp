/*
 * Loads a screen's theme document, preferring the host's shared copy, and draws the loaded theme.
 */
#include "menus/screen.h"

namespace menus {

bool Screen::LoadTheme(const std::u16string& dynamicFolder) {
  theme_.reset();
  const std::string document = DocumentName();
  if (document.empty()) return false;
  // A non-null pointer to a null copy leaves the screen without a theme: it does not load its own.
  if (const std::shared_ptr<ScreenTheme>* shared = host_.SharedTheme(document))
    theme_ = *shared;
  else
    theme_ = owner_.presentation().LoadTheme(document, dynamicFolder);
  if (!theme_) return false;
  ThemeLoaded();
  return true;
}

void Screen::Render(float screenWidth, float screenHeight) {
  (void)screenWidth, (void)screenHeight;
  // Draws at the origin at scale 1, whatever the screen's size.
  if (theme_) theme_->Render(0, 0, 1);
}

}  // namespace menus
