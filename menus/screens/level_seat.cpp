/*
 * Finds the bound player's slot in the level's player array once, then resolves the player,
 * controller and profile from that slot on each call. Index checks the slot against the level's
 * current player count, so a level that shrank turns every accessor null.
 */
#include "menus/screens/level_seat.h"

#include <algorithm>

#include "game/level/level.h"

namespace menus {

void LevelSeat::Bind(const Player* player) {
  index_ = -1;
  const LevelState& level = Level();
  if (!player || !level.players || level.playerCount <= 0) return;
  const Player* first = level.players.get();
  // Only a pointer inside the level's array gets a slot: a player from elsewhere leaves the seat
  // at -1.
  if (player >= first && player < first + level.playerCount) index_ = static_cast<int32_t>(player - first);
}

int32_t LevelSeat::Index() const {
  const LevelState& level = Level();
  return index_ >= 0 && level.players && index_ < level.playerCount ? index_ : -1;
}

const Player* LevelSeat::player() const {
  const int32_t i = Index();
  return i < 0 ? nullptr : &Level().players[static_cast<size_t>(i)];
}

LevelController* LevelSeat::Controller() const {
  const int32_t i = Index();
  return i < 0 ? nullptr : Level().info[static_cast<size_t>(i)].controller;
}

Profile* LevelSeat::PlayerProfile() const {
  const int32_t i = Index();
  return i < 0 ? nullptr : Level().info[static_cast<size_t>(i)].profile;
}

int32_t LevelSeat::CatalogueIndex(MenuContext& ctx) const {
  LevelController* controller = Controller();
  if (!controller) return -1;
  for (int32_t c = 0; c < std::min(ctx.devices().Count(), kMaxControllers); ++c)
    if (ctx.devices().ControllerFor(c) == controller) return c;
  return -1;
}

int32_t LevelSeat::Fetch(EventBuffer& events) const {
  LevelController* controller = Controller();
  if (!controller) return 0;
  int32_t n = 0;
  controller->GetEvents(events.data(), n);
  // The reported count is clamped to the buffer, so a negative or oversized n never reads past the
  // events.
  return std::clamp<int32_t>(n, 0, static_cast<int32_t>(events.size()));
}

}  // namespace menus
