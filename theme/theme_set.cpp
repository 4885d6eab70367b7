// The set of menu themes the shell reloads together.
#include "theme/theme_set.h"

#include "core/log.h"
#include "graphics/scene_context.h"

namespace theme {

ThemeSlot* ThemeSet::Register(std::u16string_view name, std::function<void(MenuTheme*)> onLoaded) {
  slots_.push_back(ThemeSlot{std::u16string(name), nullptr, std::move(onLoaded)});
  return &slots_.back();
}

ThemeSlot* ThemeSet::Find(std::u16string_view name) {
  for (ThemeSlot& slot : slots_) {
    if (SameName(slot.name, name)) return &slot;
  }
  return nullptr;
}

MenuTheme* ThemeSet::ThemeOf(std::u16string_view name) {
  ThemeSlot* slot = Find(name);
  return slot ? slot->theme.get() : nullptr;
}

void ThemeSet::Clear() {
  slots_.clear();
}

int ThemeSet::LoadAll(graphics::SceneContext* owner, std::u16string_view themeFolder) {
  const std::u16string dynamicFolder = std::u16string(themeFolder) + u"dynamic/";
  int loaded = 0;
  for (ThemeSlot& slot : slots_) {
    // The old theme goes first: its users are told about the new one (or none) below.
    slot.theme.reset();
    auto theme = std::make_unique<MenuTheme>(owner);
    if (theme->Load(dynamicFolder, slot.name)) {
      slot.theme = std::move(theme);
      ++loaded;
    }
    if (slot.onLoaded) slot.onLoaded(slot.theme.get());
  }
  if (owner) {
    // A folder that gave no font is the failure. The font count cannot tell it: a
    // reload replaces the fonts it read before.
    if (!owner->fonts.LoadAll(dynamicFolder + u"fonts/")) LogEx(0, "Font Load Failed!");
  }
  return loaded;
}


ThemeSet& MenuThemes() {
  static ThemeSet set;
  return set;
}

}  // namespace theme
