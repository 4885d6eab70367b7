/*
 * Builds the game's shell service table: one Services value passes through each layer's
 * RegisterShellServices in turn and is returned filled.
 */
#include "app/composition.h"

#include "song/shell_services.h"
#include "devices/shell_services.h"
#include "game/shell_services.h"
#include "graphics/shell_services.h"
#include "theme/shell_services.h"
#include "menus/shell_services.h"
#include "net/shell_services.h"

namespace app {

shell::Services ComposeGame() {
  shell::Services services;
  // Every call gets the same table, so each later layer registers into a table that already holds
  // the entries of the layers called before it.
  song::RegisterShellServices(services);
  devices::RegisterShellServices(services);
  game::RegisterShellServices(services);
  graphics::RegisterShellServices(services);
  theme::RegisterShellServices(services);
  menus::RegisterShellServices(services);
  net::RegisterShellServices(services);
  return services;
}

}  // namespace app
