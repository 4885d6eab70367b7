// The public server list (menu 13): the servers registered with the web service, in
// twelve columns, each pinged in the background. The list is sorted by ping, again as
// each ping comes in. Confirm joins the server under the cursor, asking for its
// password first when it has one; a server of another version is refused here. Once
// the server has let the client in, the lobby follows; a refusal stays here with the
// client's last status line shown.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "menus/screen.h"
#include "menus/screen_input.h"
#include "net/screens/net_screen_services.h"

namespace net {

class ServerListMenu : public menus::Screen {
 public:
  enum Column : int32_t {
    kName = 0,
    kPlayerCount,
    kDescription,
    kIp,
    kPort,
    kPasswordProtected,
    kVersion,
    kPing,
    kState,
    kLocation,
    kCurrentSong,
    kPlayers,
    kColumns
  };
  enum Wait : int32_t { kBrowsing = 0, kPasswordEntry, kConnecting };
  static const std::array<const char*, kColumns> kColumnLists;

  ServerListMenu(menus::ScreenHost& host, NetScreenServices& net);
  ~ServerListMenu() override;
  std::string DocumentName() const override { return "menu_serverlist"; }
  void Enter(menu::Id from) override;
  void Leave(menu::Id to) override;
  void Update() override;
  std::vector<std::u16string> MessageRows() const override;
  void Legend(menus::LegendHints& hints) const override;

  // A new download, its pings started, the cursor on the first row.
  void RefreshServers();
  // Takes in the pings measured since the last frame; re-sorts when one arrived.
  void MergePings();
  void SortByPing();

  int32_t ServerCount() const { return static_cast<int32_t>(servers_.size()); }
  const online::ServerInfo& Server(int32_t i) const { return *servers_[static_cast<size_t>(i)]; }
  // The column text of server i, whole; the list shows it fitted to its column, ending
  // in "..." where it does not fit.
  std::u16string CellText(int32_t i, Column column) const;
  int32_t WaitState() const { return waitState_; }
  int32_t cursor = 0;
  std::string passwordEntry;

 protected:
  void ThemeLoaded() override;

 private:
  void HandleInput();
  void Select();
  void Join(const std::string& password);
  void BuildColumns();
  void RefreshColumns();

  NetScreenServices& net_;
  menus::EventBuffer events_{};
  std::unique_ptr<online::ServerPinger> pinger_;
  std::vector<std::unique_ptr<online::ServerInfo>> servers_;
  std::array<std::vector<menus::ListRow>, kColumns> columns_;
  int32_t lastCursor_ = -1;
  int32_t waitState_ = kBrowsing;
  int32_t announcedWait_ = -1;
  std::string joining_;  // the address of the server being joined, for the box
};

}  // namespace net
