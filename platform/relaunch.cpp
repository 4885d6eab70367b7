#include "platform/relaunch.h"

#include <signal.h>
#include <unistd.h>

namespace platform {

bool ReplaceProcess(const std::string& path) {
  if (path.empty()) return false;
  // A mask the old program set for its own threads would hold back the new one's
  // signals (its close-on-SIGTERM among them): it starts with none blocked.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  std::string program = path;
  char* argv[] = {program.data(), nullptr};
  execv(program.c_str(), argv);
  return false;
}

}  // namespace platform
