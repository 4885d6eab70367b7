// What the network screens reach of the network layer, beside the menus' own
// services: the game client, the hosted server, the public server list and its
// pings, the public address, the keyboard text field and the version check. Every
// method has a harmless default (offline, nothing hosted, nothing listed), so the
// screens run in a test with a fake that overrides only what it watches. The game's
// implementation sits in net/shell_services.cpp over the one client and server.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "menus/menu_services.h"
#include "net/online/server_list.h"
#include "net/online/server_pinger.h"
#include "net/online/version_info.h"

namespace net {

class LobbyMenu;

// What a hosted server is started with (the network settings' host rows).
struct HostSettings {
  int32_t port = 0;
  std::string password;
  bool isPrivate = false;
  std::string name, description;
  int32_t playerLimit = 10;
  int32_t location = 0;
};

// What became of a Host: the server listens; another program listens on the port, so
// nothing is hosted; or the server could not open its port for another reason (not a
// port number, a port this user may not open), which only its log tells, and it is
// hosted all the same.
enum class HostResult { kListening, kPortInUse, kPortNotOpened };

// How the text field takes a typed row: its length and the characters it refuses. A
// row that sets no length keeps the field's own maximum (menus::kFieldMaxLength).
struct TextLimits {
  int32_t maxLength = menus::kFieldMaxLength;
  bool allowPeriod = false;
  bool digitsOnly = false;  // letters refused
  bool noSpaces = false;
  bool allowSymbols = false;
};

class NetScreenServices {
 public:
  virtual ~NetScreenServices() = default;

  // The game client. Connect names the player by `name` and waits a bounded time;
  // the status lines tell the outcome. Default: offline.
  virtual void Connect(int32_t port, const std::string& host, const std::string& password, const std::string& name) {
    (void)port, (void)host, (void)password, (void)name;
  }
  virtual void Disconnect() {}
  // Let in by the server (its slot state is 2). Default: no.
  virtual bool Authenticated() const { return false; }
  // A game runs that the local player is not part of. Default: no.
  virtual bool InLimbo() const { return false; }
  // The client's last status lines, oldest first. Default: none.
  virtual std::vector<std::string> StatusLines() const { return {}; }
  // The running game's time (s) and score as last reported. Default: 0.
  virtual float LastGameTime() const { return 0.0f; }
  virtual float LastGameScore() const { return 0.0f; }

  // The own server: stops a running one first, starts the new one and lets the Net
  // thread tick it; when another program listens on the port, nothing is hosted.
  // Default: nothing hosted, and the screens go on as if it listened.
  virtual HostResult Host(const HostSettings& host) {
    (void)host;
    return HostResult::kListening;
  }
  virtual bool Hosting() const { return false; }
  virtual void StopHosting() {}

  // The public server list (blocking while the service answers); its length. Default:
  // an empty list.
  virtual int DownloadServers(std::unique_ptr<online::ServerInfo>* head) {
    head->reset();
    return 0;
  }
  // A pinger for a downloaded list. Default: one whose echo never answers.
  virtual std::unique_ptr<online::ServerPinger> MakePinger();
  // The machine's public address (blocking while the service answers). Default:
  // empty.
  virtual std::string PublicAddress() { return {}; }
  virtual void CopyToClipboard(const std::string& text) { (void)text; }

  // The keyboard text field bound to `target`, controller keys off while typing.
  // Default: no typing ever finishes.
  virtual void BeginTextEntry(std::string* target, const TextLimits& limits) { (void)target, (void)limits; }
  // True once, when typing has finished; the field is reset and the keys given back.
  virtual bool TakeTextEntryDone() { return false; }
  // Ends an open entry without waiting for it to finish.
  virtual void EndTextEntry() {}

  // Starts the version check on a thread of its own. Default: nothing.
  virtual void StartVersionCheck() {}
  // The version check: a newer version was found and not yet shown. Default: no.
  virtual bool NewerVersionFound() const { return false; }
  virtual online::VersionReply VersionResult() const { return {}; }
  // Opens the reply's page (only a safe address). Default: nothing.
  virtual void OpenDownloadPage() {}
  // The box was closed: it does not come back in this run.
  virtual void DismissVersion() {}

  // The lobby the menus made, for the server's messages (set while it exists).
  LobbyMenu* lobby = nullptr;
};

// The services the screens use when a registration gives none.
NetScreenServices& DefaultNetScreenServices();

// The name of location `index`: a country by its index 1..193, else "unknown".
std::u16string LocationName(const menus::SettingsStore& texts, int32_t index);
constexpr int32_t kLocationCount = 194;

}  // namespace net
