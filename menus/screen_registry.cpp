/*
 * Keeps menu screens in a map keyed by menu id, so a later Add for the same id logs both names and
 * replaces the earlier entry, while overlays and in-game screens are appended in call order.
 * Screens hands every caller the same function-local static registry.
 */
#include "menus/screen_registry.h"

#include "core/log.h"

namespace menus {

void ScreenRegistry::Add(menu::Id id, std::string name, ScreenFactory make) {
  auto it = menus_.find(id);
  if (it != menus_.end())
    LogNarrow("Screen " + std::to_string(menu::Number(id)) + " (" + it->second.name + ") replaced by " + name);
  menus_[id] = ScreenEntry{id, std::move(name), std::move(make)};
}

void ScreenRegistry::AddOverlay(std::string name, ScreenFactory make) {
  overlays_.push_back(ScreenEntry{menu::Id::kMain, std::move(name), std::move(make)});
}

void ScreenRegistry::AddInGame(std::string name, ScreenFactory make) {
  inGame_.push_back(ScreenEntry{menu::Id::kMain, std::move(name), std::move(make)});
}

const ScreenEntry* ScreenRegistry::Find(menu::Id id) const {
  auto it = menus_.find(id);
  return it == menus_.end() ? nullptr : &it->second;
}

void ScreenRegistry::Clear() {
  menus_.clear();
  overlays_.clear();
  inGame_.clear();
  startOrder_.clear();
  themeOrder_.clear();
  videoOrder_.clear();
}

ScreenRegistry& Screens() {
  // Constructed on the first call. Clear empties it but never destroys it.
  static ScreenRegistry registry;
  return registry;
}

}  // namespace menus
