// The game program: fills the shell's service table with every layer above the core,
// and runs the shell on an SDL window.
#include <cstdio>
#include <string>

#include "core/shell/shell.h"
#include "platform/gfx/framework.h"
#include "platform/relaunch.h"

#include "song/shell_services.h"
#include "devices/shell_services.h"
#include "game/shell_services.h"
#include "graphics/shell_services.h"
#include "theme/shell_services.h"
#include "menus/shell_services.h"
#include "net/shell_services.h"

namespace {

shell::Services CollectServices() {
  shell::Services services;
  song::RegisterShellServices(services);
  devices::RegisterShellServices(services);
  game::RegisterShellServices(services);
  graphics::RegisterShellServices(services);
  theme::RegisterShellServices(services);
  menus::RegisterShellServices(services);
  net::RegisterShellServices(services);
  return services;
}

}  // namespace

int main(int argc, char** argv) {
  // A SIGINT or SIGTERM closes the window as its close button does.
  platform::gfx::Framework::InstallCloseSignalHandlers();
  std::unique_ptr<platform::gfx::Framework> framework = platform::gfx::CreateSdlFramework();
  // The options' restart: the game starts again in this process once the window and
  // the devices are gone.
  std::string relaunch;
  const int code = shell::RunGame(argc, argv, *framework, CollectServices(), [&relaunch](const std::string& path) {
    relaunch = path;
    return true;
  });
  framework.reset();
  if (!relaunch.empty() && !platform::ReplaceProcess(relaunch)) {
    std::fprintf(stderr, "velorin: could not start again from %s\n", relaunch.c_str());
    return shell::SpawnDetached(relaunch) ? code : 1;
  }
  return code;
}
