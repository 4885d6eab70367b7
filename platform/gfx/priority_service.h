// The system's priority service, reached through SDL (which the window needs anyway):
// on a desktop, RealtimeKit over D-Bus lowers a thread's nice value for a user who may
// not do it alone.
#pragma once

namespace platform::gfx {

// Asks for the thread of that id to run at that nice value; true when it does now.
// False where no service answers (no system bus, no RealtimeKit, a sandbox without the
// portal) or it refuses.
bool AskPriorityService(int threadId, int nice);

}  // namespace platform::gfx
