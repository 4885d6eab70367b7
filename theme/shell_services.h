// Plugs the theme engine into the game at start-up: the reactive background joins the
// level's visuals. The menus own the shell's theme entries (the reload of the menu
// themes, the video commands, the count of documents read).
#pragma once

#include "core/shell/services.h"

namespace theme {

void RegisterShellServices(shell::Services& services);

}  // namespace theme
