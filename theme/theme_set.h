// The themes of the menu screens, loaded and reloaded together: each screen (and each
// shared overlay) registers a slot with its document name; a reload builds every
// slot's theme anew from the current theme's dynamic folder, in registration order,
// then loads that theme's bitmap fonts.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <string_view>

#include "theme/menu_theme.h"

namespace graphics {
struct SceneContext;
}

namespace theme {

struct ThemeSlot {
  std::u16string name;                 // the document name, without ".ini"
  std::unique_ptr<MenuTheme> theme;    // null while not loaded or when no document opened
  // Called after each (re)load with the new theme, or null.
  std::function<void(MenuTheme*)> onLoaded;
};

class ThemeSet {
 public:
  // Adds a slot at the end of the load order; the slot lives as long as the set (or
  // until Clear).
  ThemeSlot* Register(std::u16string_view name, std::function<void(MenuTheme*)> onLoaded = {});
  // The slot of that name (ignoring case), or null.
  ThemeSlot* Find(std::u16string_view name);
  MenuTheme* ThemeOf(std::u16string_view name);
  void Clear();  // the slots

  // Reloads every slot from themeFolder + "dynamic/", then the fonts from its
  // "dynamic/fonts/" into the owner's font list ("Font Load Failed!" when no font
  // loads from there).
  // Returns the number of slots that have a theme.
  int LoadAll(graphics::SceneContext* owner, std::u16string_view themeFolder);

  size_t SlotCount() const { return slots_.size(); }

 private:
  std::list<ThemeSlot> slots_;
};

// The set the shell's theme entries work on.
ThemeSet& MenuThemes();

}  // namespace theme
