// How a screen over the boards reaches the one player it was opened for: the player's
// place in the level, its controller (whose presses drive the screen while the song
// holds) and that controller's kind for the menus' button mapping. With no player the
// screen takes the presses of every joined controller, as a spectator's pause does.
#pragma once

#include <cstdint>

#include "menus/screen_input.h"

class Player;
class Profile;
class LevelController;

namespace menus {

class LevelSeat {
 public:
  // The level's player (null: nobody). The seat keeps the player's place in the
  // level, so a level built again under the screen (a seek back, a restart) keeps
  // the same player at its controller.
  void Bind(const Player* player);
  const Player* player() const;
  // The player's index in the level; -1 for nobody, or when the level has no such
  // player any more.
  int32_t Index() const;
  LevelController* Controller() const;
  Profile* PlayerProfile() const;
  // The catalogue's number of the player's controller; -1 when not found.
  int32_t CatalogueIndex(MenuContext& ctx) const;

  // Calls handle(controller, id, actions) for each pressed event of the seat's
  // controller, or of every joined controller when nobody is bound; `controller` is
  // the catalogue's number of the one that pressed (-1 when the catalogue does not
  // know the seat's), so a page opened by the press can be steered by it. A handler
  // returning false ends the frame's presses.
  template <class Handler>
  void ForEachPress(MenuContext& ctx, EventBuffer& events, Handler&& handle) const {
    if (index_ < 0) {
      menus::ForEachPress(ctx, events, handle);
      return;
    }
    const int32_t n = Fetch(events);
    const int32_t controller = CatalogueIndex(ctx);
    // A controller the catalogue does not know maps as a plain pad: its yellow and
    // blue only play.
    const int32_t kind = controller < 0 ? 3 : ctx.devices().Kind(controller);
    for (int32_t i = 0; i < n; ++i) {
      const InputEvent& e = events[static_cast<size_t>(i)];
      if (!e.pressed) continue;
      if (!handle(controller, e.id, MapButton(e.id, kind))) break;
    }
  }

 private:
  int32_t Fetch(EventBuffer& events) const;

  int32_t index_ = -1;
};

}  // namespace menus
