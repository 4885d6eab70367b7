#include "net/screens/network_menu.h"

#include "core/lang_ids.h"
#include "core/settings.h"
#include "menus/screen_registry.h"
#include "net/protocol/net_message.h"
#include "net/screens/lobby_menu.h"
#include "net/screens/server_list_menu.h"
#include "net/screens/version_box.h"
#include "platform/text.h"

namespace net {
namespace {

constexpr int32_t kSettingCapacity = 40;
constexpr int32_t kChoiceCapacity = 195;

std::u16string Widen(const std::string& s) { return platform::Utf8ToUtf16(s); }

}  // namespace

NetworkMenu::NetworkMenu(menus::ScreenHost& host, NetScreenServices& net) : SettingsMenu(host), net_(net) {
  settings.Allocate(kSettingCapacity, kChoiceCapacity);
  BuildSettings();
}

void NetworkMenu::BuildSettings() {
  Settings& s = owner_.settings().Record();
  const menus::SettingsStore& texts = owner_.settings();
  auto row = [&](int32_t at, int32_t name, int32_t description) -> theme::MenuSetting& {
    theme::MenuSetting& setting = settings.settings[at];
    setting.name = texts.Text(name);
    setting.description = texts.Text(description);
    setting.groupId = 0;
    setting.kind = theme::SettingKind::kDisplay;
    return setting;
  };
  row(kFindGame, LANG("LANG_NETWORK_FIND_GAME"), LANG("LANG_NETWORK_FIND_GAME_DESC"));
  row(kHostGame, LANG("LANG_NETWORK_HOST_GAME"), LANG("LANG_NETWORK_HOST_GAME_DESC"));
  row(kDirectConnect, LANG("LANG_NETWORK_DIRECT_CONNECT"), LANG("LANG_NETWORK_DIRECT_CONNECT_DESC"));
  row(kAddress, LANG("LANG_NETWORK_ADDRESS"), LANG("LANG_NETWORK_ADDRESS_DESC")).boundNarrow = &s.LASTADDRESS;
  row(kPort, LANG("LANG_NETWORK_PORT"), LANG("LANG_NETWORK_PORT_DESC")).boundNarrow = &s.LASTPORT;
  row(kPassword, LANG("LANG_NETWORK_PASSWORD"), LANG("LANG_NETWORK_PASSWORD_DESC")).boundNarrow = &s.LASTPASSWORD;

  theme::MenuSetting& priv = row(kPrivateHost, LANG("LANG_NETWORK_PRIVATE_HOST"), LANG("LANG_NETWORK_PRIVATE_HOST_DESC"));
  priv.kind = theme::SettingKind::kChoice;
  priv.boundByte = &privateHost_;
  const int32_t onOff[] = {LANG("LANG_GENERAL_DISABLED"), LANG("LANG_GENERAL_ENABLED")};
  for (int32_t i = 0; i < 2; ++i) {
    priv.choices[i].label = texts.Text(onOff[i]);
    priv.choices[i].byteValue = static_cast<uint8_t>(i);
    priv.choices[i].groupId = 0;
  }
  priv.choiceCount = 2;

  row(kNetName, LANG("LANG_NETWORK_NET_NAME"), LANG("LANG_NETWORK_NET_NAME_DESC")).boundNarrow = &s.NETNAME;
  row(kServerName, LANG("LANG_NETWORK_SERVER_NAME"), LANG("LANG_NETWORK_SERVER_NAME_DESC")).boundNarrow = &s.SERVERNAME;
  row(kServerDescription, LANG("LANG_NETWORK_SERVER_DESCRIPTION"), LANG("LANG_NETWORK_SERVER_DESCRIPTION_DESC"))
      .boundNarrow = &s.SERVERDESC;

  theme::MenuSetting& limit = row(kPlayerLimit, LANG("LANG_NETWORK_PLAYER_LIMIT"), LANG("LANG_NETWORK_PLAYER_LIMIT_DESC"));
  limit.kind = theme::SettingKind::kNumeric;
  limit.boundInt = &s.PLAYERLIMIT;
  limit.intMinimum = 1;
  limit.intMaximum = 15;
  limit.step = 1;

  theme::MenuSetting& location = row(kLocation, LANG("LANG_NETWORK_LOCATION"), LANG("LANG_NETWORK_LOCATION_DESC"));
  location.kind = theme::SettingKind::kChoice;
  location.boundInt = &s.LOCATION;
  for (int32_t i = 0; i < kLocationCount; ++i) {
    location.choices[i].label = LocationName(texts, i);
    location.choices[i].intValue = i;
    location.choices[i].groupId = 0;
  }
  location.choiceCount = kLocationCount;

  row(kPublicAddress, LANG("LANG_NETWORK_IP"), LANG("LANG_NETWORK_IP_DESC"));
  settings.count = kRows;
}

void NetworkMenu::Update() {
  Settings& s = owner_.settings().Record();
  if (typing_ && net_.TakeTextEntryDone()) {
    typing_ = false;
    settings.editing = 0;
    owner_.settings().Save();
  }
  RefreshStatusList();
  // The private flag is a bool in the record; its row steps a byte of its own.
  privateHost_ = s.LASTPRIVATEHOST ? 1 : 0;
  settings.SyncFromBindings();
  UpdateListStates();
  HandleInput();
  s.LASTPRIVATEHOST = privateHost_ != 0;
  if (net_.Authenticated()) {
    owner_.presentation().PlaySound(menus::Sound::kConfirm);
    Request(menu::Id::kLobby);
  }
}

void NetworkMenu::RefreshStatusList() {
  const std::vector<std::string> lines = net_.StatusLines();
  output_.assign(lines.size(), menus::ListRow{});
  for (size_t i = 0; i < lines.size(); ++i) output_[i].text = Widen(lines[i]);
  outputSelected_ = static_cast<int32_t>(lines.size()) - 1;
  if (theme_) theme_->SetListItems("list_output", output_.data(), &outputSelected_, static_cast<int32_t>(output_.size()));
}

std::vector<std::u16string> NetworkMenu::MessageRows() const {
  if (!addressBox_) return {};
  const menus::SettingsStore& texts = owner_.settings();
  return {u"", texts.Text(LANG("LANG_NETWORK_IP_INFO_1")), Widen(owner_.settings().Record().publicAddress), texts.Text(LANG("LANG_NETWORK_IP_INFO_2")),
          u""};
}

void NetworkMenu::StartTextEntry(std::string* target, const TextLimits& limits) {
  net_.BeginTextEntry(target, limits);
  settings.editing = 1;
  typing_ = true;
}

void NetworkMenu::Select() {
  if (addressBox_) {
    net_.CopyToClipboard(owner_.settings().Record().publicAddress);
    addressBox_ = false;
    return;
  }
  owner_.presentation().PlaySound(menus::Sound::kConfirm);
  // A choice or a number is changed in place with Up and Down.
  if (settings.ToggleEdit()) return;
  Settings& s = owner_.settings().Record();
  const int32_t row = settings.cursor;
  if (row < 0 || row >= kRows) return;
  owner_.presentation().PlaySound(menus::Sound::kConfirm);
  switch (row) {
    case kFindGame:
      owner_.settings().Save();
      Request(menu::Id::kServerList);
      break;
    case kHostGame: {
      owner_.settings().Save();
      HostSettings h;
      h.port = PortNumber(s.LASTPORT);
      h.password = s.LASTPASSWORD;
      h.isPrivate = s.LASTPRIVATEHOST;
      h.name = s.SERVERNAME;
      h.description = s.SERVERDESC;
      h.playerLimit = s.PLAYERLIMIT;
      h.location = s.LOCATION;
      if (net_.Host(h) == HostResult::kPortInUse) {
        // Whatever listens on the port is not this game's server: the player stays
        // here instead of joining it.
        hostFailureAlert_ = platform::Utf16ToUtf8(owner_.settings().Text(LANG("LANG_NETWORK_HOST_PORT_IN_USE"))) +
                            " " + std::to_string(h.port);
        owner_.session().ShowAlert(hostFailureAlert_);
        break;
      }
      // A failure said before no longer holds: it must not stand over the lobby.
      if (!hostFailureAlert_.empty()) owner_.session().WithdrawAlert(hostFailureAlert_);
      hostFailureAlert_.clear();
      // The host's own client joins like any other; a server that could not open its
      // port shows in the status lines as this join fails.
      host_.Hand().newNetGame = true;
      net_.Connect(h.port, "localhost", s.LASTPASSWORD, s.NETNAME);
      break;
    }
    case kDirectConnect:
      owner_.settings().Save();
      host_.Hand().newNetGame = true;
      net_.Connect(PortNumber(s.LASTPORT), s.LASTADDRESS, s.LASTPASSWORD, s.NETNAME);
      break;
    case kAddress: StartTextEntry(&s.LASTADDRESS, {30, true, false, false}); break;
    case kPort: StartTextEntry(&s.LASTPORT, {menus::kFieldMaxLength, false, true, true}); break;
    case kPassword: StartTextEntry(&s.LASTPASSWORD, {}); break;
    case kNetName: StartTextEntry(&s.NETNAME, {16, false, false, false}); break;
    case kServerName: StartTextEntry(&s.SERVERNAME, {30, false, false, false}); break;
    case kServerDescription: StartTextEntry(&s.SERVERDESC, {30, false, false, false}); break;
    case kPublicAddress:
      s.publicAddress = net_.PublicAddress();
      addressBox_ = true;
      break;
    default: break;
  }
}

// A Back and then a Confirm on a typed row in one frame leave the screen with the
// text field bound and every controller switched off, and nothing on the next screen
// would ever end that entry: the entry ends with the screen.
void NetworkMenu::Leave(menu::Id) {
  if (!typing_) return;
  net_.EndTextEntry();
  typing_ = false;
  settings.editing = 0;
}

void NetworkMenu::HandleInput() {
  menus::ForEachPress(owner_, events_, [&](int32_t c, uint32_t, const menus::MenuActions& a) {
    // While a text row is typed, Up and Down in edit mode step nothing (a typed row has
    // no choices); once another controller's Back has left edit mode they move the
    // cursor again, and the keyboard's Enter still ends the entry on its own row.
    if (!addressBox_) {
      if (a.up) settings.Up();
      if (a.down) settings.Down();
    }
    // A pad's confirm while the keyboard types would bind the field again, and Esc
    // would then bring back the half-typed text instead of the row's old one.
    if (a.confirm && !typing_) Select();
    if (a.back) {
      if (addressBox_) {
        addressBox_ = false;
      } else if (settings.editing) {
        // Only the row leaves edit mode: the field keeps what was typed, and the
        // keyboard's Enter still ends the entry into its setting.
        settings.editing = 0;
      } else {
        owner_.settings().Save();
        owner_.presentation().PlaySound(menus::Sound::kBack);
        Request(menu::Id::kMain);
      }
    }
    if (a.profileBox) owner_.seats[static_cast<size_t>(c)].RequestBox();
    return true;
  });
}

void RegisterNetScreens(menus::ScreenRegistry& registry, NetScreenServices& services) {
  NetScreenServices* net = &services;
  registry.Add(menu::Id::kNetwork, "Network Menu", [net](menus::ScreenHost& host) -> std::unique_ptr<menus::Screen> {
    return std::make_unique<NetworkMenu>(host, *net);
  });
  registry.Add(menu::Id::kLobby, "Lobby Menu", [net](menus::ScreenHost& host) -> std::unique_ptr<menus::Screen> {
    return std::make_unique<LobbyMenu>(host, *net);
  });
  registry.Add(menu::Id::kServerList, "Server List Menu",
               [net](menus::ScreenHost& host) -> std::unique_ptr<menus::Screen> {
                 return std::make_unique<ServerListMenu>(host, *net);
               });
  registry.AddOverlay("Version Box", [net](menus::ScreenHost& host) -> std::unique_ptr<menus::Screen> {
    return std::make_unique<VersionBox>(host, *net);
  });
}

void RegisterNetScreens(menus::ScreenRegistry& registry) { RegisterNetScreens(registry, DefaultNetScreenServices()); }

}  // namespace net
