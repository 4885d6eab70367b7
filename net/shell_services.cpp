#include "net/shell_services.h"

#include "core/settings.h"
#include "core/shell/shell_state.h"
#include "core/utils.h"
#include "devices/input/ctrl.h"
#include "devices/input/text_field.h"
#include "game/level/level_session.h"
#include "menus/screen_registry.h"
#include "net/client/game_client.h"
#include "net/game_link.h"
#include "net/online/listing_registration.h"
#include "net/online/version_info.h"
#include "net/online/http_connection.h"
#include "net/online/server_list.h"
#include "net/screens/lobby_menu.h"
#include "net/screens/network_menu.h"
#include "net/server/game_server.h"
#include "platform/online/http.h"

namespace net {
namespace {

ClientGameLink& Link() {
  static ClientGameLink link(Client());
  return link;
}

online::VersionInfo& VersionCheck() {
  static online::VersionInfo check;
  return check;
}

// Stops the hosted server: the Net thread is asked to let go of it first, and only
// then is it stopped and reset here. The wait has no time limit, so the server is never
// stopped under a tick however long that tick takes; it ends on the Net thread's
// answer, or when that thread is not running (it never started, or it has ended with
// the game), since a thread that does not run never answers.
void StopOwnServer() {
  if (shell::ServerRunState.load() == static_cast<int>(shell::ServerRun::kStopped)) return;
  shell::ServerRunState.store(static_cast<int>(shell::ServerRun::kStopRequested));
  const shell::WakeWord& netThread = shell::ThreadRunFlag(shell::ThreadId::kNet);
  shell::WaitForWords([&netThread] {
    return shell::ServerRunState.load() == static_cast<int>(shell::ServerRun::kStopped) ||
           netThread.load() == shell::kThreadStopped;
  });
  shell::ServerRunState.store(static_cast<int>(shell::ServerRun::kStopped));
  Server().Stop();
  Server().Reset();
}

// The network screens' view of the one client, the one server, the web service, the
// text field and the version check.
class GameNetScreens : public NetScreenServices {
 public:
  void Connect(int32_t port, const std::string& host, const std::string& password, const std::string& name) override {
    // The client's connect closes a connection it still holds, with its farewell.
    name_ = name;
    Client().SetName(&name_);
    Client().SetPassword(password);
    Client().Connect(static_cast<uint16_t>(port >= 0 && port <= 65535 ? port : 0), host);
  }
  void Disconnect() override {
    if (Client().Connected()) Client().Disconnect();
  }
  bool Authenticated() const override { return Client().Authenticated(); }
  bool InLimbo() const override { return Client().InLimbo(); }
  std::vector<std::string> StatusLines() const override {
    const TextLines& status = Client().Status();
    const int32_t n = std::min<int32_t>(status.count, static_cast<int32_t>(status.lines.size()));
    return std::vector<std::string>(status.lines.begin(), status.lines.begin() + std::max(0, n));
  }
  float LastGameTime() const override { return Client().LastGameTime(); }
  float LastGameScore() const override { return Client().LastGameScore(); }

  HostResult Host(const HostSettings& h) override {
    StopOwnServer();
    GameServer& server = Server();
    const bool started =
        server.StartServer(static_cast<uint16_t>(h.port >= 0 && h.port <= 65535 ? h.port : 0), h.password);
    // Another program listens on the port: the host's own client would join it, so
    // nothing is hosted and the screen says why.
    if (!started && server.LastStartError() == StartError::kPortInUse) return HostResult::kPortInUse;
    server.isPrivate = h.isPrivate;
    server.name = h.name;
    server.description = h.description;
    server.SetPlayerLimit(h.playerLimit);
    server.location = h.location;
    // A server that could not open its port for another reason is in the server log
    // only; the Net thread ticks it all the same (a server not running does nothing on
    // a tick), and the join that follows fails in the status lines.
    shell::ServerRunState.store(static_cast<int>(shell::ServerRun::kStartRequested));
    return started ? HostResult::kListening : HostResult::kPortNotOpened;
  }
  bool Hosting() const override {
    return shell::ServerRunState.load() != static_cast<int>(shell::ServerRun::kStopped);
  }
  void StopHosting() override { StopOwnServer(); }

  int DownloadServers(std::unique_ptr<online::ServerInfo>* head) override {
    online::ServerList list;
    return list.Download(head);
  }
  std::unique_ptr<online::ServerPinger> MakePinger() override { return std::make_unique<online::ServerPinger>(); }
  std::string PublicAddress() override { return online::GetPublicIP(); }
  void CopyToClipboard(const std::string& text) override { SetClipboardText(text); }

  void BeginTextEntry(std::string* target, const TextLimits& limits) override {
    const int32_t fieldMaximum = g_TextField.maxLength;
    g_TextField.Clear();
    g_TextField.maxLength = limits.maxLength == menus::kFieldMaxLength ? fieldMaximum : limits.maxLength;
    g_TextField.allowPeriod = limits.allowPeriod ? 1 : 0;
    g_TextField.allowSymbols = limits.allowSymbols ? 1 : 0;
    g_TextField.digitsOnly = limits.digitsOnly ? 1 : 0;
    g_TextField.noSpaces = limits.noSpaces ? 1 : 0;
    g_TextField.Bind(target);
    if (g_CtrlMain) g_CtrlMain->SetInputEnabled(0);
  }
  bool TakeTextEntryDone() override {
    if (!g_TextField.done) return false;
    EndTextEntry();
    return true;
  }
  void EndTextEntry() override {
    // The field's defaults come back whenever an entry ends.
    g_TextField.Clear();
    if (g_CtrlMain) g_CtrlMain->SetInputEnabled(1);
  }

  bool NewerVersionFound() const override { return VersionCheck().done() && VersionCheck().NewerAvailable(); }
  online::VersionReply VersionResult() const override {
    return VersionCheck().done() ? VersionCheck().result() : online::VersionReply{};
  }
  void StartVersionCheck() override { VersionCheck().StartCheck(); }
  void OpenDownloadPage() override { VersionCheck().OpenDownloadPage(); }
  void DismissVersion() override { VersionCheck().ClearDone(); }

 private:
  std::string name_;
};

GameNetScreens& NetScreens() {
  static GameNetScreens services;
  return services;
}

// The server's lobby messages reach the lobby the menus made, while there is one.
void FillLobbyEntries(LevelMenus& m) {
  m.addChatLine = [](const std::string& text) { if (LobbyMenu* l = NetScreens().lobby) l->AddChatLine(text); };
  m.buildRoster = [] { if (LobbyMenu* l = NetScreens().lobby) l->BuildRoster(); };
  m.setChosenSong = [](const std::string& name, const std::string& hash, int32_t value) {
    if (LobbyMenu* l = NetScreens().lobby) l->SetChosenSong(value, name, hash);
  };
  m.clearRoster = [] { if (LobbyMenu* l = NetScreens().lobby) l->ClearRoster(); };
  m.addRosterPlayer = [](const std::string& name, int32_t id, int32_t state) {
    if (LobbyMenu* l = NetScreens().lobby) l->AddRosterPlayer(id, state, name);
  };
  m.playCrowdSound = [] { if (LobbyMenu* l = NetScreens().lobby) l->PlayCrowdSound(); };
  m.endChatEditing = [] { if (LobbyMenu* l = NetScreens().lobby) l->EndChatEntry(); };
}

}  // namespace

GameClient& Client() {
  static GameClient client;
  return client;
}

NetScreenServices& ScreenServices() { return NetScreens(); }

GameServer& Server() {
  static GameServer server;
  static const bool registers = [] {
    server.SetRegistrationHook(online::ServerListRegistrationHook());
    return true;
  }();
  (void)registers;
  return server;
}

void RegisterShellServices(shell::Services& services) {
  RegisterNetScreens(menus::Screens(), NetScreens());
  shell::NetServices& n = services.net;
  n.installMessageHandler = [] {
    ConnectClientToLevel(Client(), Link());
    FillLobbyEntries(Session().Menus());
    // Before the check's thread exists and before the check is made (the menus start
    // it once they are up), so that the HTTP library's exit-time clean-up is ordered
    // after the check is destroyed.
    platform::online::StartHttp();
  };
  n.stopVersionCheck = [] { VersionCheck().Stop(); };
  n.receive = [] { Client().Receive(); };
  n.isConnected = [] { return Client().Connected(); };
  n.ownId = [] { return Client().OwnId(); };
  n.backToLobbyRequested = [] { return Client().BackToLobby(); };
  n.clearBackToLobby = [] { Client().ClearBackToLobby(); };
  n.send = [](const shell::OutgoingMessage& out) {
    NetMessage& m = Client().outgoing;
    m.Clear();
    m.type = static_cast<uint32_t>(out.type);
    m.code = static_cast<uint32_t>(out.code);
    m.a2 = out.args[0];
    m.a3 = out.args[1];
    m.a4 = out.args[2];
    m.a5 = out.args[3];
    m.a6 = out.args[4];
    m.a7 = out.args[5];
    Client().Send(m);
  };
  n.serverTick = [] { Server().Tick(); };
  n.serverWait = [](int maxMs) { Server().WaitForWork(maxMs); };
  n.serverCloseListener = [] { Server().Stop(); };
  n.serverRegistrationRunning = [] { return Server().RegistrationRunning(); };
  n.serverReset = [] { Server().Reset(); };
}

}  // namespace net
