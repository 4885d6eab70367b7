// Starting the game again in place: the running process becomes a fresh start of the
// program at a path (its own, from ExecutablePath), with no arguments, in the same
// folder and under the same process id, so whatever watches the game (a launcher, a
// terminal, a test) keeps watching the new one.
#pragma once

#include <string>

namespace platform {

// Returns only when the new program could not be started (false); the caller then
// carries on ending as it was.
bool ReplaceProcess(const std::string& path);

}  // namespace platform
