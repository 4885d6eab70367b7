// The game program: fills the shell's service table with every layer above the core,
// and runs the shell on an SDL window.
#include <cstdio>
#include <string>

#include "app/composition.h"
#include "core/shell/shell.h"
#include "platform/gfx/framework.h"
#include "platform/relaunch.h"

int main(int argc, char** argv) {
  // A SIGINT or SIGTERM closes the window as its close button does.
  platform::gfx::Framework::InstallCloseSignalHandlers();
  std::unique_ptr<platform::gfx::Framework> framework = platform::gfx::CreateSdlFramework();
  // The options' restart: the game starts again in this process once the window and
  // the devices are gone.
  std::string relaunch;
  const int code = shell::RunGame(argc, argv, *framework, app::ComposeGame(), [&relaunch](const std::string& path) {
    relaunch = path;
    return true;
  });
  framework.reset();
  if (!relaunch.empty() && !platform::ReplaceProcess(relaunch)) {
    std::fprintf(stderr, "velorin: could not start again from %s\n", relaunch.c_str());
    return platform::StartProgram(relaunch) ? code : 1;
  }
  return code;
}
