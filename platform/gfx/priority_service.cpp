#include "platform/gfx/priority_service.h"

#include <SDL.h>

namespace platform::gfx {

bool AskPriorityService(int threadId, int nice) {
  // SDL tries setpriority itself before it asks the service; the caller has tried
  // that already, so an answer of success here is the service's.
  return SDL_LinuxSetThreadPriority(threadId, nice) == 0;
}

}  // namespace platform::gfx
