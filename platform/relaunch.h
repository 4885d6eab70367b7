// Starting the game again in place: the running process becomes a fresh start of the
// program at a path (its own, from ExecutablePath), with no arguments, in the same
// folder and under the same process id, so whatever watches the game (a launcher, a
// terminal, a test) keeps watching the new one.
//
// A new program starts at the scheduling level (the nice value) of the thread that
// starts it. Once the game's time-critical threads run, its main thread may take a
// lower level for good (threads.h, PriorityWay::kOthersLowered), which a thread
// without privilege can never undo; a restart started from it would begin each new
// game one step lower. So the level the process began at can be kept: a thread of its
// own waits at that level, and the restart is made from it.
#pragma once

#include <string>

namespace platform {

// Starts the thread that keeps the calling thread's level for ReplaceProcess and
// StartProgram ("vl-restart", asleep until one of them is called). Call it before the
// calling thread's level changes; later calls do nothing.
void KeepStartLevel();
// Whether KeepStartLevel has started that thread.
bool StartLevelKept();

// Returns only when the new program could not be started (false); the caller then
// carries on ending as it was.
bool ReplaceProcess(const std::string& path);

// Starts the program at a path, without arguments, as a process of its own that is
// not waited for; false when it could not be started.
bool StartProgram(const std::string& path);

}  // namespace platform
