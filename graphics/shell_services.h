// Plugs the graphics foundation into the application shell: the cameras, the asset
// store, the shared quad, the scene context with its font manager, the sprite and
// the system fonts, made and torn down in the shell's start-up and shutdown order.
#pragma once

#include "core/shell/services.h"

namespace graphics {

void RegisterShellServices(shell::Services& services);

struct SceneContext;
// The scene context start-up made, or null before it and after shutdown.
SceneContext* CurrentSceneContext();

// How far the debug keys have moved the board camera from each board's preset (the
// shell's record of it); the level's camera reset clears it. Main thread only.
shell::BoardCamera& BoardCameraKeys();

// The free-look camera where the menus start it: at (0, 0, -2200), yaw, pitch and roll
// 0, a vertical field of view of pi / 5; the view keys' record of it follows. Nothing
// before the cameras are made.
void ResetFreeLookCamera();

}  // namespace graphics
