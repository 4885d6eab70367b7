// The dedicated game server: reads the network settings from the game's settings
// file, prints them, and ticks a game server on the main thread until SIGINT or
// SIGTERM, which close every client with its farewell and end with status 0. A
// server that cannot start ends with status 1.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <string>

#include "core/log.h"
#include "core/settings.h"
#include "core/utils.h"
#include "net/protocol/net_message.h"
#include "net/online/listing_registration.h"
#include "net/server/game_server.h"
#include "platform/clock.h"
#include "platform/net/socket.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace {

std::atomic<bool> g_stop{false};

void OnStopSignal(int) { g_stop = true; }

void InstallStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  platform::net::IgnoreBrokenPipe();
}

void Print(const std::string& line) { std::cout << line << '\n' << std::flush; }

// The logs go beside the program when it may write there; an installed program gets
// the user's state folder instead, since its own folder would lose every line.
std::string ChooseLogFolder(const std::string& programFolder) {
  if (access(programFolder.c_str(), W_OK) == 0) return std::string();
  std::string base;
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/') {
    base = state;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.local/state";
  } else {
    return std::string();
  }
  const std::string folder = base + "/velorin";
  return platform::MakeDirectories(folder) ? folder : std::string();
}

int RunDedicatedServer() {
  // The console shows the program's own lines only; the log lines go to the logs.
  SetLogEcho(false);
  const std::string programFolder = platform::ExecutableFolder();
  const std::string logFolder = ChooseLogFolder(programFolder);
  if (!logFolder.empty()) SetLogFolder(platform::Utf8ToUtf16(logFolder));
  LogEx(kServerLogStartAfresh, "");
  if (!logFolder.empty()) LogEx(kServerLogAppend, "Program folder not writable; logs are kept in " + logFolder);
  platform::SetCurrentDirectory(programFolder);

  Print("Velorin Dedicated Server Version " + platform::FormatNumber(net::kNetVersion));
  Settings settings;
  if (!settings.Load(GetCurrentFolder() + u"/settings/config.ini")) Print("Could NOT Find Config. Using Defaults. . .");

  net::GameServer server;
  server.name = settings.SERVERNAME;
  server.description = settings.SERVERDESC;
  server.isPrivate = settings.LASTPRIVATEHOST;
  server.SetPlayerLimit(settings.PLAYERLIMIT);
  server.location = settings.LOCATION;
  server.SetRegistrationHook(net::online::ServerListRegistrationHook());
  const uint16_t port = static_cast<uint16_t>(net::PortNumber(settings.LASTPORT));
  const bool started = server.StartServer(port, settings.LASTPASSWORD);

  Print("Server Name: " + settings.SERVERNAME);
  Print("Server Description: " + settings.SERVERDESC);
  Print(std::string("Server Private: ") + (settings.LASTPRIVATEHOST ? "Yes" : "No"));
  Print("Server Max Players: " + std::to_string(server.playerLimit));
  Print("Server Port: " + settings.LASTPORT);
  Print("Server Password: " + settings.LASTPASSWORD);
  // A server that could not start does not say it runs: it says why it stopped and
  // ends, so that whoever started it is not left waiting for players who cannot join.
  if (!started) {
    std::cerr << "velorin_server: the server could not start on port \"" << settings.LASTPORT
              << "\" (see server_log.txt)" << std::endl;
    return 1;
  }
  Print("Server Running...");

  // The server is ticked every millisecond, sooner when a socket has data; a stop
  // signal is seen within one wait, which the signal also ends early.
  constexpr int kWaitMs = 1;
  while (!g_stop) {
    server.Tick();
    server.WaitForWork(kWaitMs);
  }
  server.Stop();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  SetCommandLine(argc, argv);
  InstallStopSignals();
  return RunDedicatedServer();
}
