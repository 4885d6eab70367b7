#include "net/screens/server_list_menu.h"

#include <algorithm>
#include <sstream>

#include "core/lang_ids.h"
#include "core/settings.h"
#include "net/protocol/net_message.h"
#include "platform/text.h"

namespace net {
namespace {

std::u16string Widen(const std::string& s) { return platform::Utf8ToUtf16(s); }

}  // namespace

const std::array<const char*, ServerListMenu::kColumns> ServerListMenu::kColumnLists = {
    "list_name",    "list_playercount", "list_description", "list_ip",       "list_port",        "list_pwprotected",
    "list_version", "list_ping",        "list_state",       "list_location", "list_currentsong", "list_players"};

ServerListMenu::ServerListMenu(menus::ScreenHost& host, NetScreenServices& net)
    : Screen(host), net_(net), pinger_(net.MakePinger()) {}

ServerListMenu::~ServerListMenu() {
  // The pass reads only its own targets, but it must end before the screen does.
  if (pinger_) pinger_->Stop();
}

void ServerListMenu::ThemeLoaded() {
  announcedWait_ = -1;
  BuildColumns();
}

void ServerListMenu::Enter(menu::Id from) {
  if (from == menu::Id::kNetwork) RefreshServers();
}

void ServerListMenu::RefreshServers() {
  if (pinger_) pinger_->Stop();
  servers_.clear();
  std::unique_ptr<online::ServerInfo> head;
  net_.DownloadServers(&head);
  if (pinger_ && head) pinger_->Start(head.get());
  // The chain becomes a list the screen can reorder; the pinger keeps its own copy of
  // every address.
  while (head) {
    std::unique_ptr<online::ServerInfo> next = std::move(head->next);
    servers_.push_back(std::move(head));
    head = std::move(next);
  }
  cursor = 0;
  lastCursor_ = -1;
  BuildColumns();
}

void ServerListMenu::MergePings() {
  if (!pinger_) return;
  bool changed = false;
  for (auto& server : servers_) {
    for (size_t t = 0; t < pinger_->count(); ++t) {
      online::PingTarget& target = pinger_->target(t);
      if (target.host != server->ip) continue;
      // The flag is taken before the ping is copied: the worker stores the ping, then
      // the flag, so a ping copied first could be the old one while the flag taken
      // after it is new, and the list would sort by the old ping and never again for
      // this one, leaving a measured server among the unmeasured.
      const bool arrived = target.done.exchange(false);
      server->pingMs = target.pingMs.load();
      if (arrived) changed = true;
    }
  }
  if (changed) SortByPing();
}

void ServerListMenu::SortByPing() {
  const online::ServerInfo* atCursor =
      cursor >= 0 && cursor < ServerCount() ? servers_[static_cast<size_t>(cursor)].get() : nullptr;
  // Fastest first; equal pings keep their order, so servers not measured yet (or not
  // reachable, -1) lead the list.
  std::stable_sort(servers_.begin(), servers_.end(),
                   [](const std::unique_ptr<online::ServerInfo>& a, const std::unique_ptr<online::ServerInfo>& b) {
                     return a->pingMs < b->pingMs;
                   });
  // The cursor stays on the server it was on: pings arrive while the player browses,
  // and a row kept by number would put another server under a Confirm pressed on the
  // frame the list moved, joining a server the player never chose.
  for (int32_t i = 0; i < ServerCount(); ++i)
    if (servers_[static_cast<size_t>(i)].get() == atCursor) cursor = i;
}

std::u16string ServerListMenu::CellText(int32_t i, Column column) const {
  const online::ServerInfo& s = Server(i);
  const menus::SettingsStore& texts = owner_.settings();
  switch (column) {
    case kName: return Widen(s.name);
    case kPlayerCount:
      return platform::FormatIntW(s.playerCount) + u"/" + platform::FormatIntW(s.playerLimit);
    case kDescription: return Widen(s.description);
    case kIp: return Widen(s.ip);
    case kPort: return platform::FormatIntW(s.port);
    case kPasswordProtected: return texts.Text(s.passwordProtected ? LANG("LANG_GENERAL_YES") : LANG("LANG_GENERAL_NO"));
    case kVersion: {
      std::ostringstream out;
      out << s.version;
      return Widen(out.str());
    }
    case kPing: return s.pingMs < 0 ? u"N/A" : platform::FormatIntW(s.pingMs);
    case kState:
      switch (static_cast<ListingState>(s.state)) {
        case ListingState::kLobby: return u"Lobby";
        case ListingState::kInGame: return u"In-Game";
      }
      return u"";
    case kLocation: return LocationName(texts, s.location);
    case kCurrentSong: return Widen(s.currentSong);
    case kPlayers: {
      std::string players = s.players;
      std::replace(players.begin(), players.end(), '.', ' ');
      return Widen(players);
    }
    default: return {};
  }
}

void ServerListMenu::BuildColumns() {
  const int32_t n = ServerCount();
  for (int32_t c = 0; c < kColumns; ++c) {
    columns_[static_cast<size_t>(c)].assign(static_cast<size_t>(n), menus::ListRow{});
    if (theme_) theme_->SetListItems(kColumnLists[static_cast<size_t>(c)], columns_[static_cast<size_t>(c)].data(), &cursor, n);
  }
  RefreshColumns();
}

void ServerListMenu::RefreshColumns() {
  if (!theme_) return;
  const int32_t n = ServerCount();
  // A download or a sort since the lists were handed over changes their length.
  if (static_cast<int32_t>(columns_[0].size()) != n) {
    BuildColumns();
    return;
  }
  // The rows are filled every frame (pings arrive, the list re-sorts), but a cell is
  // written only when its text changed.
  for (int32_t i = 0; i < n; ++i) {
    for (size_t c = 0; c < kColumns; ++c) {
      std::u16string text = CellText(i, static_cast<Column>(c));
      std::u16string& shown = columns_[c][static_cast<size_t>(i)].text;
      if (text != shown) shown = std::move(text);
    }
  }
  if (cursor != lastCursor_) {
    if (lastCursor_ >= 0) theme_->TriggerEvent("list_name", menus::RowName(lastCursor_), "hover_off");
    if (n > 0) theme_->TriggerEvent("list_name", menus::RowName(cursor), "hover_on");
    lastCursor_ = cursor;
  }
  if (waitState_ != announcedWait_) {
    theme_->TriggerEvent("password_entry", "", waitState_ == kPasswordEntry ? "active_on" : "active_off");
    announcedWait_ = waitState_;
  }
  theme_->SetText("password_entry", Widen(passwordEntry));
  const std::vector<std::string> status = net_.StatusLines();
  theme_->SetText("status", status.empty() ? u"" : Widen(status.back()));
}

void ServerListMenu::Join(const std::string& password) {
  if (cursor < 0 || cursor >= ServerCount()) return;
  const online::ServerInfo& s = Server(cursor);
  host_.Hand().newNetGame = true;
  net_.Connect(s.port, s.ip, password, owner_.settings().Record().NETNAME);
}

void ServerListMenu::Select() {
  if (waitState_ != kBrowsing || ServerCount() == 0) return;
  const online::ServerInfo& s = Server(cursor);
  joining_ = s.ip;
  if (s.passwordProtected) {
    // The field starts empty: the password typed for another server is never offered
    // (and, with one Enter, sent) to this one.
    passwordEntry.clear();
    net_.BeginTextEntry(&passwordEntry, TextLimits{30});
    waitState_ = kPasswordEntry;
  } else if (s.version == kNetVersion) {
    waitState_ = kConnecting;  // the next frame joins, after this one has drawn the box
  } else {
    owner_.presentation().PlaySound(menus::Sound::kRefused);
  }
}

void ServerListMenu::Update() {
  if (waitState_ == kPasswordEntry && net_.TakeTextEntryDone()) {
    waitState_ = kBrowsing;
    Join(passwordEntry);
  } else if (waitState_ == kConnecting) {
    Join(std::string());
    waitState_ = kBrowsing;
  }
  MergePings();
  RefreshColumns();
  HandleInput();
  if (net_.Authenticated()) {
    owner_.presentation().PlaySound(menus::Sound::kConfirm);
    Request(menu::Id::kLobby);
  }
}

// A Back and then a Confirm in one frame leave the screen with a choice under way: a
// password entry would keep the text field bound and every controller off for good,
// and a join waiting for its box would go, on the next visit, to whichever server the
// new list puts under the cursor. The choice ends with the screen.
void ServerListMenu::Leave(menu::Id) {
  if (waitState_ == kPasswordEntry) net_.EndTextEntry();
  waitState_ = kBrowsing;
}

void ServerListMenu::HandleInput() {
  menus::ForEachPress(owner_, events_, [&](int32_t c, uint32_t, const menus::MenuActions& a) {
    if (waitState_ == kBrowsing) {
      if (a.up && cursor > 0) --cursor;
      if (a.down && cursor < ServerCount() - 1) ++cursor;
    }
    if (a.confirm) Select();
    if (a.back) {
      if (waitState_ == kBrowsing) {
        owner_.presentation().PlaySound(menus::Sound::kBack);
        Request(menu::Id::kNetwork);
      }
      if (waitState_ == kPasswordEntry) {
        // FAULT-FIX: the entry ends with the Back. Left open, the controller could then
        // move the cursor (or refresh the list) while the keyboard types on, and the
        // keyboard's Enter would join whichever server is under the cursor with the
        // password typed for the one chosen: a private password sent to a stranger's
        // server.
        net_.EndTextEntry();
        waitState_ = kBrowsing;
      }
    }
    if (a.extra && waitState_ == kBrowsing) RefreshServers();
    // The player's drop-down box, as on every screen, a password being typed or not.
    if (a.profileBox) owner_.seats[static_cast<size_t>(c)].RequestBox();
    return true;
  });
}

// The function button asks for a new download of the list.
void ServerListMenu::Legend(menus::LegendHints& hints) const {
  hints[menus::LegendHints::kFunction] = owner_.settings().Text(LANG("LANG_BUTTONS_REFRESH_LIST"));
}

std::vector<std::u16string> ServerListMenu::MessageRows() const {
  if (waitState_ != kConnecting) return {};
  const menus::SettingsStore& texts = owner_.settings();
  return {u"", texts.Text(LANG("LANG_SERVER_LIST_CONNECTING_1")), Widen(joining_),
          texts.Text(LANG("LANG_SERVER_LIST_CONNECTING_2")), u""};
}

}  // namespace net
