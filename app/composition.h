// The game's composition root: every layer above the core fills its entries of the
// shell's service table and plugs into the seams of the layers below it.
#pragma once

#include "core/shell/services.h"

namespace app {

// Calls each layer's RegisterShellServices, lowest layer first. The game's main runs
// it once before the shell; the composition test runs it headless.
shell::Services ComposeGame();

}  // namespace app
