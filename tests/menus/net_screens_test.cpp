// The network screens against a fake of the network layer: a client that a test lets
// in or refuses (its fake server), a hosted server that records how it was started,
// a server list with scripted pings, the text field typed into by the test, and a
// version check that has found a newer version.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <thread>

#include "core/lang_ids.h"
#include "core/md5.h"
#include "core/settings.h"
#include "core/utils.h"
#include "devices/input_event.h"
#include "menus/screens/donate_menu.h"
#include "menus/screens/player_menu.h"
#include "net/protocol/net_message.h"
#include "net/screens/lobby_menu.h"
#include "net/screens/network_menu.h"
#include "net/screens/server_list_menu.h"
#include "net/screens/version_box.h"
#include "platform/clock.h"
#include "tests/menus/menu_harness.h"
#include "tests/menus/shipped_columns.h"

namespace menustest {
namespace {

using menus::Menu;
using menus::Sound;

class FakeNet : public net::NetScreenServices {
 public:
  struct Join {
    int32_t port = 0;
    std::string host, password, name;
  };

  void Connect(int32_t port, const std::string& host, const std::string& password, const std::string& name) override {
    joins.push_back({port, host, password, name});
    if (server) server(joins.back());
  }
  void Disconnect() override {
    ++disconnects;
    authenticated = false;
  }
  bool Authenticated() const override { return authenticated; }
  std::vector<std::string> StatusLines() const override { return status; }
  net::HostResult Host(const net::HostSettings& h) override {
    hosts.push_back(h);
    hosting = hostResult == net::HostResult::kListening;
    return hostResult;
  }
  bool Hosting() const override { return hosting; }
  void StopHosting() override {
    ++serverStops;
    hosting = false;
  }
  int DownloadServers(std::unique_ptr<net::online::ServerInfo>* head) override {
    ++downloads;
    head->reset();
    std::unique_ptr<net::online::ServerInfo>* at = head;
    for (const net::online::ServerInfo& s : listed) {
      *at = std::make_unique<net::online::ServerInfo>();
      net::online::ServerInfo& copy = **at;
      copy.ip = s.ip, copy.port = s.port, copy.name = s.name, copy.description = s.description;
      copy.currentSong = s.currentSong, copy.players = s.players, copy.playerCount = s.playerCount;
      copy.state = s.state, copy.passwordProtected = s.passwordProtected, copy.version = s.version;
      copy.playerLimit = s.playerLimit, copy.location = s.location;
      at = &copy.next;
    }
    return static_cast<int>(listed.size());
  }
  std::unique_ptr<net::online::ServerPinger> MakePinger() override {
    // The map is read by the pass's thread, which each download starts after the
    // test has set the pings.
    auto made = std::make_unique<net::online::ServerPinger>([this](const std::string& host, const std::atomic<bool>&) {
      auto it = pings.find(host);
      return it == pings.end() ? int32_t{-1} : it->second;
    });
    pinger = made.get();
    return made;
  }
  std::string PublicAddress() override { return "203.0.113.7"; }
  void CopyToClipboard(const std::string& text) override { copied.push_back(text); }
  void BeginTextEntry(std::string* target, const net::TextLimits& limits) override {
    typingInto = target;
    typingLimits = limits;
  }
  bool TakeTextEntryDone() override {
    if (!typed) return false;
    typed = false;
    typingInto = nullptr;
    return true;
  }
  void EndTextEntry() override {
    typingInto = nullptr;
    ++entriesEnded;
  }
  // The player types `text` and presses Enter.
  void Type(const std::string& text) {
    ASSERT_NE(typingInto, nullptr) << "no field is open";
    *typingInto = text;
    typed = true;
  }
  void StartVersionCheck() override {
    ++versionChecks;
    if (onVersionCheck) onVersionCheck();
  }
  float LastGameTime() const override { return lastGameTime; }
  float LastGameScore() const override { return lastGameScore; }
  bool NewerVersionFound() const override { return newer; }
  net::online::VersionReply VersionResult() const override {
    net::online::VersionReply r;
    r.version = 9.0f;
    r.info1 = "Version 9";
    r.info2 = "Faster menus";
    r.info3 = "More songs";
    return r;
  }
  void OpenDownloadPage() override { ++pagesOpened; }
  void DismissVersion() override { newer = false; }

  std::function<void(const Join&)> server;
  std::vector<Join> joins;
  bool authenticated = false;
  std::vector<std::string> status;
  std::vector<net::HostSettings> hosts;
  net::HostResult hostResult = net::HostResult::kListening;
  bool hosting = false;
  int disconnects = 0, serverStops = 0, downloads = 0, entriesEnded = 0, pagesOpened = 0;
  std::vector<net::online::ServerInfo> listed;
  std::map<std::string, int32_t> pings;
  net::online::ServerPinger* pinger = nullptr;  // the server list's, owned by it
  std::vector<std::string> copied;
  std::string* typingInto = nullptr;
  net::TextLimits typingLimits;
  bool typed = false;
  float lastGameTime = 0.0f, lastGameScore = 0.0f;
  bool newer = false;
  int versionChecks = 0;
  std::function<void()> onVersionCheck;
};

class NetScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    net::RegisterNetScreens(h.registry, fake);
    h.presentation.shippedColumns = shipped.get();
    h.Init();
    h.Join(0);
    h.Frame();
  }
  void Press(uint32_t id) {
    h.Press(0, id);
    h.Frame();
  }
  void Open(Menu menu) {
    h.manager->SwitchTo(menu);
    h.Frame();
  }
  std::u16string T(int32_t id) const { return h.ctx.settings().Text(id); }
  std::vector<menus::NetOut> SentCode(int32_t type, int32_t code) const {
    std::vector<menus::NetOut> out;
    for (const menus::NetOut& m : h.actions.sent)
      if (m.type == type && m.code == code) out.push_back(m);
    return out;
  }

  // The fake outlives the harness: the screens the manager owns still reach it as
  // they are destroyed.
  FakeNet fake;
  MenuHarness h;
  std::unique_ptr<ShippedColumns> shipped;  // a test that sets it sees the shipped columns
};

// ---------------------------------------------------------------------------
// Network settings

TEST_F(NetScreensTest, HostStartsTheServerFromTheSettingsAndItsOwnClientJoinsLocally) {
  Settings& s = h.settings.record;
  s.LASTPORT = "27961";
  s.LASTPASSWORD = "pw";
  s.SERVERNAME = "Den";
  s.SERVERDESC = "Friday";
  s.PLAYERLIMIT = 4;
  s.LOCATION = 59;
  s.LASTPRIVATEHOST = true;
  s.NETNAME = "Ann";
  Open(Menu::kNetwork);
  auto* screen = h.Screen<net::NetworkMenu>(Menu::kNetwork);
  ASSERT_NE(screen, nullptr);
  Press(button::kDown);
  Press(button::kGreen);
  ASSERT_EQ(fake.hosts.size(), 1u);
  EXPECT_EQ(fake.hosts[0].port, 27961);
  EXPECT_EQ(fake.hosts[0].password, "pw");
  EXPECT_EQ(fake.hosts[0].name, "Den");
  EXPECT_EQ(fake.hosts[0].description, "Friday");
  EXPECT_EQ(fake.hosts[0].playerLimit, 4);
  EXPECT_EQ(fake.hosts[0].location, 59);
  EXPECT_TRUE(fake.hosts[0].isPrivate);
  ASSERT_EQ(fake.joins.size(), 1u);
  EXPECT_EQ(fake.joins[0].host, "localhost");
  EXPECT_EQ(fake.joins[0].port, 27961);
  EXPECT_EQ(fake.joins[0].name, "Ann");
  EXPECT_GE(h.settings.saves, 1) << "the settings are saved before hosting";
  EXPECT_EQ(h.manager->current, Menu::kNetwork) << "not yet let in";

  fake.authenticated = true;
  h.Frame();
  h.Frame();
  EXPECT_EQ(h.manager->current, Menu::kLobby) << "a client let in moves on to the lobby by itself";
}

// A port another program listens on: an alert names it, and the player stays on the
// network settings instead of joining whatever listens there. A port the server could
// not open otherwise (no port number, one this user may not open) is in the server's
// log only: its own client joins all the same, and that join tells the failure.
TEST_F(NetScreensTest, HostingOnAPortInUseSaysSoAndJoinsNothingElseTheClientJoins) {
  struct Case {
    net::HostResult result;
    std::string port;
    std::vector<std::string> alerts;
    int32_t joinedPort;  // -1: nothing joined
  };
  const std::string inUse = "T" + std::to_string(LANG("LANG_NETWORK_HOST_PORT_IN_USE"));
  for (const Case& c : {Case{net::HostResult::kPortInUse, "27961", {inUse + " 27961"}, -1},
                        Case{net::HostResult::kPortNotOpened, "80", {}, 80},
                        Case{net::HostResult::kPortNotOpened, "abc", {}, 0}}) {
    SCOPED_TRACE(c.port);
    fake.hostResult = c.result;
    fake.joins.clear();
    h.settings.record.LASTPORT = c.port;
    h.actions.alerts.clear();
    Open(Menu::kNetwork);
    h.Screen<net::NetworkMenu>(Menu::kNetwork)->settings.cursor = net::NetworkMenu::kHostGame;
    Press(button::kGreen);
    h.Frames(2);
    EXPECT_EQ(h.actions.alerts, c.alerts);
    EXPECT_FALSE(fake.hosts.empty());
    if (c.joinedPort < 0) {
      EXPECT_TRUE(fake.joins.empty()) << "nothing joined";
    } else {
      ASSERT_EQ(fake.joins.size(), 1u);
      EXPECT_EQ(fake.joins[0].host, "localhost");
      EXPECT_EQ(fake.joins[0].port, c.joinedPort);
    }
    EXPECT_EQ(h.manager->current, Menu::kNetwork);
  }
}

// A server that took the join but never let the client in: the client gave up, its
// status lines say so (no alert over them), and the screen still joins again and
// goes back.
TEST_F(NetScreensTest, AServerThatNeverAnswersIsToldAndTheSettingsStayUsable) {
  h.settings.record.LASTADDRESS = "127.0.0.1";
  h.settings.record.LASTPORT = "27961";
  Open(Menu::kNetwork);
  h.Screen<net::NetworkMenu>(Menu::kNetwork)->settings.cursor = net::NetworkMenu::kDirectConnect;
  Press(button::kGreen);
  h.Frames(2);
  ASSERT_EQ(fake.joins.size(), 1u);
  EXPECT_TRUE(h.actions.alerts.empty());
  fake.status = {"Connect:Connected To Server", "Connect:Computer Name Sent", "Connect:The Server Did Not Answer",
                 "Disconnect:Disconnected From Server!"};
  h.Frames(2);
  EXPECT_TRUE(h.actions.alerts.empty());
  EXPECT_EQ(h.Theme("menu_network")->Row("list_output", 2), u"Connect:The Server Did Not Answer");
  EXPECT_EQ(h.manager->current, Menu::kNetwork);
  Press(button::kGreen);
  h.Frames(2);
  EXPECT_EQ(fake.joins.size(), 2u) << "Direct Connect joins again";
  EXPECT_TRUE(h.actions.alerts.empty());
  Press(button::kRed);
  h.Frames(2);
  EXPECT_EQ(h.manager->current, Menu::kMain);
}

// A host that failed, then a host that succeeds: the failure's alert is taken down
// (it would stand over the lobby for the rest of its time), and a later failure is
// said again.
TEST_F(NetScreensTest, AHostThatSucceedsTakesDownTheAlertOfTheOneThatFailed) {
  const std::string inUse = "T" + std::to_string(LANG("LANG_NETWORK_HOST_PORT_IN_USE")) + " 27961";
  h.settings.record.LASTPORT = "27961";
  Open(Menu::kNetwork);
  auto* screen = h.Screen<net::NetworkMenu>(Menu::kNetwork);
  screen->settings.cursor = net::NetworkMenu::kHostGame;
  fake.hostResult = net::HostResult::kPortInUse;
  Press(button::kGreen);
  h.Frames(2);
  ASSERT_EQ(h.actions.alerts, std::vector<std::string>{inUse});
  EXPECT_TRUE(h.actions.withdrawnAlerts.empty()) << "a failure stays up while it holds";

  fake.hostResult = net::HostResult::kListening;
  Press(button::kGreen);
  h.Frames(2);
  ASSERT_EQ(fake.joins.size(), 1u);
  EXPECT_EQ(h.actions.withdrawnAlerts, std::vector<std::string>{inUse});

  // Hosting again after a success has nothing to take down.
  h.actions.withdrawnAlerts.clear();
  Open(Menu::kNetwork);
  screen->settings.cursor = net::NetworkMenu::kHostGame;
  Press(button::kGreen);
  h.Frames(2);
  EXPECT_TRUE(h.actions.withdrawnAlerts.empty());
}

TEST_F(NetScreensTest, JoinUsesTheAddressRowAndAPortThatIsNotANumberGivesZero) {
  struct Case {
    std::string port;
    int32_t expected;
  };
  // Read as a number from its start: a port beyond 65535 or below 0 would wrap round.
  for (const Case& c : {Case{"27960", 27960}, Case{"abc", 0}, Case{"99999", 0}, Case{"", 0}, Case{" +27961", 27961},
                        Case{"27962-", 27962}, Case{"-1", 0}, Case{"000027963", 27963}}) {
    h.settings.record.LASTPORT = c.port;
    h.settings.record.LASTADDRESS = "127.0.0.1";
    Open(Menu::kNetwork);
    h.Screen<net::NetworkMenu>(Menu::kNetwork)->settings.cursor = net::NetworkMenu::kDirectConnect;
    Press(button::kGreen);
    ASSERT_FALSE(fake.joins.empty());
    EXPECT_EQ(fake.joins.back().host, "127.0.0.1");
    EXPECT_EQ(fake.joins.back().port, c.expected) << "port text \"" << c.port << "\"";
  }
  EXPECT_TRUE(fake.hosts.empty()) << "joining hosts nothing";
}

TEST_F(NetScreensTest, TheAddressBoxShowsThePublicAddressAndBackOnlyClosesIt) {
  Open(Menu::kNetwork);
  auto* screen = h.Screen<net::NetworkMenu>(Menu::kNetwork);
  screen->settings.cursor = net::NetworkMenu::kPublicAddress;
  Press(button::kGreen);
  ASSERT_TRUE(screen->AddressBoxShown());
  EXPECT_EQ(h.settings.record.publicAddress, "203.0.113.7") << "kept in the settings record";
  const std::vector<std::u16string> rows = screen->MessageRows();
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[1], T(LANG("LANG_NETWORK_IP_INFO_1")));
  EXPECT_EQ(rows[2], u"203.0.113.7");
  Press(button::kDown);
  EXPECT_EQ(screen->settings.cursor, net::NetworkMenu::kPublicAddress) << "the cursor stays under the box";
  Press(button::kRed);
  EXPECT_FALSE(screen->AddressBoxShown());
  EXPECT_EQ(h.manager->current, Menu::kNetwork) << "Back with the box shown stays on the screen";

  // Confirm copies the address and closes the box.
  Press(button::kGreen);
  Press(button::kGreen);
  EXPECT_FALSE(screen->AddressBoxShown());
  EXPECT_EQ(fake.copied, std::vector<std::string>{"203.0.113.7"});
  Press(button::kRed);
  EXPECT_EQ(h.manager->current, Menu::kMain);
}

TEST_F(NetScreensTest, TypedRowsOpenTheFieldWithTheirLimitsAndBackWhileTypingStays) {
  Open(Menu::kNetwork);
  auto* screen = h.Screen<net::NetworkMenu>(Menu::kNetwork);
  struct Case {
    int32_t row;
    int32_t maxLength;
    bool period, digitsOnly;
  };
  // The port and the password keep the field's own maximum.
  for (const Case& c : {Case{net::NetworkMenu::kAddress, 30, true, false},
                        Case{net::NetworkMenu::kPort, menus::kFieldMaxLength, false, true},
                        Case{net::NetworkMenu::kPassword, menus::kFieldMaxLength, false, false},
                        Case{net::NetworkMenu::kNetName, 16, false, false},
                        Case{net::NetworkMenu::kServerName, 30, false, false}}) {
    screen->settings.cursor = c.row;
    Press(button::kGreen);
    ASSERT_NE(fake.typingInto, nullptr) << c.row;
    EXPECT_EQ(fake.typingLimits.maxLength, c.maxLength) << c.row;
    EXPECT_EQ(fake.typingLimits.allowPeriod, c.period) << c.row;
    EXPECT_EQ(fake.typingLimits.digitsOnly, c.digitsOnly) << c.row;
    EXPECT_EQ(screen->settings.editing, 1);
    std::string* typing = fake.typingInto;
    Press(button::kRed);
    EXPECT_EQ(screen->settings.editing, 0);
    EXPECT_EQ(fake.typingInto, typing) << "Back leaves edit mode only; the field stays open";
    EXPECT_EQ(fake.entriesEnded, 0);
    EXPECT_EQ(h.manager->current, Menu::kNetwork);
    fake.Type("9");
    h.Frame();
  }
  // A finished entry lands in the setting, shows as the row's value and is saved, also
  // when a pad's Back has left edit mode and moved the cursor off the row meanwhile.
  screen->settings.cursor = net::NetworkMenu::kNetName;
  Press(button::kGreen);
  *fake.typingInto = "Be";  // typed so far
  Press(button::kRed);
  Press(button::kUp);
  EXPECT_EQ(screen->settings.cursor, net::NetworkMenu::kPrivateHost) << "the cursor moves once edit mode is left";
  EXPECT_EQ(h.settings.record.NETNAME, "Be") << "the half-typed name is kept";
  fake.Type("Bea");
  const int saves = h.settings.saves;
  h.Frame();
  EXPECT_EQ(h.settings.record.NETNAME, "Bea");
  EXPECT_EQ(screen->settings.editing, 0);
  EXPECT_GT(h.settings.saves, saves);
  EXPECT_EQ(h.Theme("menu_network")->Row("list_value", net::NetworkMenu::kNetName), u"Bea");
  EXPECT_EQ(fake.entriesEnded, 0) << "ended by the field's own Enter";
  Press(button::kUp);
  EXPECT_EQ(screen->settings.cursor, net::NetworkMenu::kPassword);
}

TEST_F(NetScreensTest, PlayerLimitStopsAtOneAndFifteenAndLocationZeroIsUnknown) {
  h.settings.record.PLAYERLIMIT = 2;
  h.settings.record.LOCATION = 0;
  Open(Menu::kNetwork);
  auto* screen = h.Screen<net::NetworkMenu>(Menu::kNetwork);
  RecordingTheme* theme = h.Theme("menu_network");
  EXPECT_EQ(theme->Row("list_value", net::NetworkMenu::kLocation), T(LANG("LANG_GENERAL_UNKNOWN")));
  screen->settings.cursor = net::NetworkMenu::kPlayerLimit;
  Press(button::kGreen);
  ASSERT_EQ(screen->settings.editing, 1);
  for (int i = 0; i < 5; ++i) Press(button::kDown);
  EXPECT_EQ(h.settings.record.PLAYERLIMIT, 1);
  for (int i = 0; i < 20; ++i) Press(button::kUp);
  EXPECT_EQ(h.settings.record.PLAYERLIMIT, 15);
  Press(button::kRed);
  screen->settings.cursor = net::NetworkMenu::kLocation;
  Press(button::kGreen);
  Press(button::kDown);
  EXPECT_EQ(h.settings.record.LOCATION, 1);
  h.Frame();
  EXPECT_EQ(theme->Row("list_value", net::NetworkMenu::kLocation), T(LANG("LANG_COUNTRY_AFGHANISTAN")));
}

// The menu button asks for the player's box on every network screen: two presses in
// one frame leave it open, where a toggle would have closed it again.
TEST_F(NetScreensTest, TwoMenuPressesInOneFrameOpenThePlayersBox) {
  for (Menu menu : {Menu::kNetwork, Menu::kServerList, Menu::kLobby}) {
    SCOPED_TRACE(menu::Number(menu));
    h.actions.online = menu == Menu::kLobby;  // the lobby is only reached connected
    Open(menu);
    ASSERT_EQ(h.manager->current, menu);
    ASSERT_FALSE(h.ctx.seats[0].boxOpen);
    InputEvent e;
    e.id = button::kStart;
    e.pressed = true;
    h.devices.controllers[0].frames.push_back({e, e});
    h.Frames(2);
    EXPECT_TRUE(h.ctx.seats[0].boxOpen);
    EXPECT_EQ(h.manager->current, menu);
    Press(button::kStart);  // the box's own Start closes it for the next screen
    ASSERT_FALSE(h.ctx.seats[0].boxOpen);
  }
}

TEST_F(NetScreensTest, TheClientsStatusLinesShowNewestSelected) {
  fake.status = {"Connect:Connected To Server", "Receive:Wrong Password", "Disconnect:Disconnected From Server!"};
  Open(Menu::kNetwork);
  RecordingTheme* theme = h.Theme("menu_network");
  EXPECT_EQ(theme->lists["list_output"].count, 3);
  EXPECT_EQ(theme->Row("list_output", 1), u"Receive:Wrong Password");
  EXPECT_EQ(theme->Selected("list_output"), 2);
}

// ---------------------------------------------------------------------------
// Lobby

class LobbyTest : public NetScreensTest {
 protected:
  void SetUp() override {
    NetScreensTest::SetUp();
    h.actions.online = true;
    Open(Menu::kLobby);
    lobby = h.Screen<net::LobbyMenu>(Menu::kLobby);
    ASSERT_NE(lobby, nullptr);
    ASSERT_EQ(fake.lobby, lobby) << "the lobby is reachable for the server's messages";
  }
  // The server's roster: code 29, then one code 30 per player.
  void Roster(std::vector<std::tuple<int32_t, int32_t, std::string>> players) {
    lobby->ClearRoster();
    for (auto& [id, state, name] : players) lobby->AddRosterPlayer(id, state, name);
  }
  void At(int32_t row) { lobby->settings.cursor = row; }

  net::LobbyMenu* lobby = nullptr;
};

TEST_F(LobbyTest, OnlyTheLeaderChoosesTheSongAndStarts) {
  h.session.leaderId = 5;  // another machine leads (this one is id 0)
  Roster({{0, 2, "Ann"}, {5, 2, "Bea"}});
  h.Frame();
  for (int32_t row : {net::LobbyMenu::kStart, net::LobbyMenu::kResign, net::LobbyMenu::kChoose}) {
    EXPECT_EQ(lobby->settings.settings[row].locked, 1) << row;
    At(row);
    h.presentation.sounds.clear();
    Press(button::kGreen);
    EXPECT_EQ(h.manager->current, Menu::kLobby) << row;
    EXPECT_EQ(h.presentation.sounds, std::vector<Sound>{Sound::kConfirm}) << "only the confirm sound, row " << row;
  }
  EXPECT_TRUE(SentCode(1, 29).empty());
  EXPECT_TRUE(SentCode(1, 31).empty());

  h.session.leaderId = 0;
  h.Frame();
  EXPECT_EQ(lobby->settings.settings[net::LobbyMenu::kChoose].locked, 0);
  At(net::LobbyMenu::kStart);
  Press(button::kGreen);
  EXPECT_EQ(SentCode(1, 29).size(), 1u);
  EXPECT_EQ(h.manager->current, Menu::kPlayerSelect);

  Open(Menu::kLobby);
  At(net::LobbyMenu::kChoose);
  Press(button::kGreen);
  EXPECT_EQ(h.manager->current, Menu::kSongSelect);
}

// Up and Down move the cursor one row, locked rows too, and stop at the first and the
// last row; the lobby opens with the cursor where it was left, and a row that locks
// under it keeps it. Confirm on a locked row only sounds.
TEST_F(LobbyTest, UpAndDownMoveOneRowAndALockedRowOnlySounds) {
  using L = net::LobbyMenu;
  h.session.leaderId = 5;  // another machine leads: rows 0 to 2 are locked here
  Roster({{0, 2, "Ann"}, {5, 0, "Bea"}});
  Open(Menu::kMain);
  At(L::kResign);
  Open(Menu::kLobby);
  EXPECT_EQ(lobby->settings.cursor, L::kResign) << "no row is chosen for the player on entry";
  Press(button::kUp);
  EXPECT_EQ(lobby->settings.cursor, L::kStart);
  Press(button::kUp);
  EXPECT_EQ(lobby->settings.cursor, L::kStart);
  for (int i = 0; i < 5; ++i) Press(button::kDown);
  EXPECT_EQ(lobby->settings.cursor, L::kSend);
  Press(button::kUp);
  ASSERT_EQ(lobby->settings.cursor, L::kChoose);
  h.presentation.sounds.clear();
  Press(button::kGreen);
  EXPECT_EQ(h.presentation.sounds, std::vector<Sound>{Sound::kConfirm});
  EXPECT_EQ(h.manager->current, Menu::kLobby);

  // The start locks under the cursor (a ready player left): the cursor stays on it.
  h.session.leaderId = 0;
  Roster({{0, 2, "Ann"}, {5, 2, "Bea"}});
  At(L::kStart);
  h.Frame();
  ASSERT_EQ(lobby->settings.settings[L::kStart].locked, 0);
  Roster({{0, 2, "Ann"}, {5, 0, "Bea"}});
  h.Frame();
  EXPECT_EQ(lobby->settings.cursor, L::kStart);
  Press(button::kGreen);
  EXPECT_TRUE(SentCode(1, 29).empty());
  EXPECT_EQ(h.manager->current, Menu::kLobby);
}

TEST_F(LobbyTest, TheStartNeedsMoreThanHalfOfTheRosterReady) {
  h.session.leaderId = 0;
  struct Case {
    std::vector<int32_t> states;
    bool ready;
  };
  for (const Case& c : {Case{{2, 2, 0, 1}, false}, Case{{2, 2, 2, 0, 1}, true}, Case{{}, false}, Case{{2}, true}}) {
    std::vector<std::tuple<int32_t, int32_t, std::string>> players;
    for (size_t i = 0; i < c.states.size(); ++i) players.emplace_back(static_cast<int32_t>(i), c.states[i], "P");
    Roster(players);
    EXPECT_EQ(lobby->IsMajorityReady(), c.ready) << c.states.size();
    h.Frame();
    EXPECT_EQ(lobby->settings.settings[net::LobbyMenu::kStart].locked, c.ready ? 0 : 1);
  }
}

TEST_F(LobbyTest, TheRosterFollowsJoinsAndLeavesWithStatesAndLeader) {
  h.session.leaderId = 7;
  RecordingTheme* theme = h.Theme("menu_lobby");
  Roster({{0, 0, "Ann"}, {7, 2, "Bea"}});
  EXPECT_EQ(theme->lists["list_roster_name"].count, 2);
  // Cara joins: the server sends the whole roster again.
  Roster({{0, 0, "Ann"}, {7, 2, "Bea"}, {9, 3, "Cara"}});
  ASSERT_EQ(theme->lists["list_roster_name"].count, 3);
  EXPECT_EQ(theme->Row("list_roster_name", 2), u"Cara");
  EXPECT_EQ(theme->Row("list_roster_state", 0), T(LANG("LANG_LOBBY_WAITING")));
  EXPECT_EQ(theme->Row("list_roster_state", 1), T(LANG("LANG_GENERAL_READY")));
  EXPECT_EQ(theme->Row("list_roster_state", 2), T(LANG("LANG_LOBBY_IN_GAME")));
  EXPECT_EQ(theme->Row("list_roster_leader", 1), T(LANG("LANG_LOBBY_LEADER")));
  EXPECT_EQ(theme->Row("list_roster_leader", 0), T(LANG("LANG_LOBBY_FOLLOWER")));
  // Bea leaves; the lead passes to Cara.
  Roster({{0, 0, "Ann"}, {9, 3, "Cara"}});
  h.session.leaderId = 9;
  lobby->BuildRoster();
  ASSERT_EQ(theme->lists["list_roster_name"].count, 2);
  EXPECT_EQ(theme->Row("list_roster_name", 1), u"Cara");
  EXPECT_EQ(theme->Row("list_roster_leader", 1), T(LANG("LANG_LOBBY_LEADER")));
  // A roster longer than any server sends keeps its first entries.
  lobby->ClearRoster();
  for (int32_t i = 0; i < net::LobbyMenu::kRosterSize + 3; ++i) lobby->AddRosterPlayer(i, 0, "P");
  EXPECT_EQ(lobby->RosterCount(), net::LobbyMenu::kRosterSize);
}

TEST_F(LobbyTest, ChatKeepsTheLastFifteenLinesAndSendsTheNamedLine) {
  RecordingTheme* theme = h.Theme("menu_lobby");
  for (int i = 1; i <= 16; ++i) lobby->AddChatLine("line " + std::to_string(i));
  ASSERT_EQ(lobby->Chat().count, 15);
  EXPECT_EQ(lobby->Chat().lines[0], "line 2") << "the 16th line drops the oldest";
  EXPECT_EQ(lobby->Chat().lines[14], "line 16");
  EXPECT_EQ(theme->lists["list_chat"].count, 15);
  EXPECT_EQ(theme->Row("list_chat", 14), u"line 16");
  EXPECT_EQ(theme->Selected("list_chat"), 14);

  h.settings.record.NETNAME = "Ann";
  At(net::LobbyMenu::kSend);
  Press(button::kGreen);
  EXPECT_EQ(fake.typingLimits.maxLength, 70);
  fake.Type("hello");
  h.Frame();
  const std::vector<menus::NetOut> chat = SentCode(2, 25);
  ASSERT_EQ(chat.size(), 1u);
  EXPECT_EQ(chat[0].str1, "Ann: hello");
  EXPECT_EQ(lobby->Chat().lines[14], "Ann: hello");
  EXPECT_TRUE(lobby->chatEntry.empty());

  Press(button::kGreen);
  fake.Type("");
  h.Frame();
  EXPECT_EQ(SentCode(2, 25).size(), 1u) << "an empty entry sends nothing";
}

// While a chat line is typed on the keyboard, another controller's buttons still act:
// each crowd press rings and tells the others; Back leaves the row's edit mode only, so
// Up and Down move the cursor again and the keyboard's Enter still sends the line;
// Confirm there is ignored.
TEST_F(LobbyTest, WhileALineIsTypedAnotherControllersButtonsStillAct) {
  h.Join(1);
  h.Frame();
  h.settings.record.NETNAME = "Ann";
  h.settings.record.SEASONALTHEMES = 0;
  At(net::LobbyMenu::kSend);
  Press(button::kGreen);
  ASSERT_EQ(fake.typingInto, &lobby->chatEntry);
  *fake.typingInto = "hal";  // typed so far

  h.presentation.sounds.clear();
  h.PressTogether(1, {button::kBack, button::kBack});
  h.Frame();
  EXPECT_EQ(SentCode(1, 33).size(), 2u);
  const auto crowd = std::count_if(h.presentation.sounds.begin(), h.presentation.sounds.end(), [](Sound s) {
    return static_cast<int32_t>(s) >= 300 && static_cast<int32_t>(s) <= 302;
  });
  EXPECT_EQ(crowd, 2);

  h.presentation.sounds.clear();
  h.Press(1, button::kGreen);
  h.Frame();
  EXPECT_TRUE(h.presentation.sounds.empty());
  EXPECT_EQ(lobby->settings.editing, 1);

  h.Press(1, button::kRed);
  h.Frame();
  EXPECT_EQ(h.presentation.sounds, std::vector<Sound>{Sound::kBack});
  EXPECT_EQ(lobby->settings.editing, 0);
  EXPECT_EQ(lobby->WaitState(), net::LobbyMenu::kIdle);
  EXPECT_EQ(fake.entriesEnded, 0);
  EXPECT_EQ(lobby->chatEntry, "hal");
  // Out of edit mode the controller moves the cursor again.
  h.Press(1, button::kUp);
  h.Frame();
  EXPECT_EQ(lobby->settings.cursor, net::LobbyMenu::kChoose);
  h.Press(1, button::kDown);
  h.Frame();
  EXPECT_EQ(lobby->settings.cursor, net::LobbyMenu::kSend);
  fake.Type("hallo");
  h.Frame();
  const std::vector<menus::NetOut> chat = SentCode(2, 25);
  ASSERT_EQ(chat.size(), 1u);
  EXPECT_EQ(chat[0].str1, "Ann: hallo");
}

// The crowd button's sound is drawn from the program's generator seeded with the
// millisecond clock at the press: one of the day's three, the same for one millisecond.
TEST_F(LobbyTest, TheCrowdSoundIsDrawnFromTheClockAtThePress) {
  h.settings.record.SEASONALTHEMES = 0;  // the cowbell, 300 to 302
  h.presentation.random = [] { return 2u; };  // the menus' own generator plays no part
  platform::ScopedFakeClock clock;
  const struct {
    uint32_t ms;
    int32_t sound;
  } cases[] = {{1000, 301}, {1004, 302}, {4000000000u, 300}, {1000, 301}};
  for (const auto& c : cases) {
    clock.clock.ms = c.ms;
    h.presentation.sounds.clear();
    Press(button::kBack);
    EXPECT_EQ(h.presentation.sounds, std::vector<Sound>{static_cast<Sound>(c.sound)}) << c.ms;
  }
}

// The running game's time and score come from a peer as floats of any value: each is
// shown held to what its number can count.
TEST_F(LobbyTest, TheRunningGamesTimeAndScoreStayWithinTheirNumbers) {
  RecordingTheme* theme = h.Theme("menu_lobby");
  struct Case {
    float time, score;
    const char16_t* timeText;
    const char16_t* scoreText;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {125.7f, 1234.9f, u"-2:05", u"1234"},
      {inf, 3e9f, u"-9223372036854775807:00", u"2147483647"},
      {1e30f, -1e12f, u"-9223372036854775807:00", u"-2147483648"},
      {-inf, std::numeric_limits<float>::quiet_NaN(), u"0:00", u"0"},
  };
  for (const Case& c : cases) {
    fake.lastGameTime = c.time;
    fake.lastGameScore = c.score;
    h.Frame();
    EXPECT_EQ(theme->GetText("game_time"), c.timeText) << c.time;
    EXPECT_EQ(theme->GetText("game_score"), c.scoreText) << c.score;
  }
}

// A chat line is one row as it is, however long (the list's max_length cuts it where
// drawn), and the newest row stays in view; the line being typed is its value row as
// it is too.
TEST_F(LobbyTest, AChatLineIsOneRowAndTheTypedLineIsItsValue) {
  RecordingTheme* theme = h.Theme("menu_lobby");
  theme->fitChars = {{"list_chat", 20}, {"list_value", 12}};
  lobby->AddChatLine("Ann: the quick brown fox jumps over the lazy dog");
  ASSERT_EQ(theme->lists["list_chat"].count, 1);
  EXPECT_EQ(theme->Row("list_chat", 0), u"Ann: the quick brown fox jumps over the lazy dog");
  EXPECT_EQ(theme->Selected("list_chat"), 0);

  At(net::LobbyMenu::kSend);
  Press(button::kGreen);
  ASSERT_NE(fake.typingInto, nullptr);
  *fake.typingInto = "abcdefghijklmnopqrstuvwxyz";  // typed, not yet entered
  h.Frame();
  EXPECT_EQ(theme->Row("list_value", net::LobbyMenu::kSend), u"abcdefghijklmnopqrstuvwxyz");
  fake.Type("abcdefghijklmnopqrstuvwxyz");
  h.Frame();
  EXPECT_EQ(theme->Row("list_value", net::LobbyMenu::kSend), u"") << "sent: the field is empty again";
}

TEST_F(LobbyTest, TheSongCheckAnswersFoundOrNotFoundAndTheLeaderChecksNothing) {
  h.session.leaderId = 5;
  const std::u16string folder = h.AddSong("band/tune", "Tune", "Band");
  SongList library;
  SongRecord* record = library.Append();
  record->md5 = GetFileMD5(folder + u"notes.mid");
  record->folder = folder;
  h.actions.library = &library;

  lobby->SetChosenSong(10, "Band - Tune", record->md5);
  EXPECT_EQ(lobby->WaitState(), net::LobbyMenu::kCheckAsked);
  ASSERT_EQ(SentCode(1, 28).size(), 1u);
  EXPECT_EQ(SentCode(1, 28)[0].a3(), 0) << "checking";
  EXPECT_EQ(lobby->MessageRows().at(2), u"Band - Tune") << "the searching box names the song";
  h.Frames(2);
  EXPECT_EQ(lobby->WaitState(), net::LobbyMenu::kIdle);
  ASSERT_EQ(SentCode(1, 28).size(), 2u);
  EXPECT_EQ(SentCode(1, 28)[1].a3(), 2) << "found";
  EXPECT_EQ(h.session.songs[0].folder, folder) << "the song to play is the one found";
  EXPECT_EQ(h.Theme("menu_lobby")->GetText("current_song"), u"Band - Tune");

  lobby->SetChosenSong(10, "Other - Song", "0123456789abcdef0123456789abcdef");
  h.Frames(2);
  EXPECT_EQ(lobby->WaitState(), net::LobbyMenu::kNotFound);
  EXPECT_EQ(SentCode(1, 28).back().a3(), 1) << "not found";
  EXPECT_EQ(lobby->MessageRows().at(1), T(LANG("LANG_LOBBY_NOT_FOUND_1")));
  Press(button::kGreen);
  EXPECT_EQ(lobby->WaitState(), net::LobbyMenu::kIdle);

  h.session.leaderId = 0;
  const size_t sent = h.actions.sent.size();
  lobby->SetChosenSong(10, "Mine - Song", record->md5);
  h.Frames(2);
  EXPECT_EQ(h.actions.sent.size(), sent) << "the leader's own choice asks nothing";
  EXPECT_EQ(lobby->WaitState(), net::LobbyMenu::kIdle);
  h.actions.library = nullptr;
}

// A joining machine that never chose or played the leader's song has no chart record
// in its score file: the check reads the chart, so player select has parts to offer and
// this machine's player gets a box (before, every join was dropped at once).
TEST_F(LobbyTest, TheSongCheckReadsAChartNeverReadHereSoItsPlayerCanJoin) {
  h.session.leaderId = 5;
  struct Case {
    const char* why;
    bool staleHash;  // a score file of an older chart, else none at all
  };
  for (const Case& c : {Case{"no score file", false}, Case{"a score file of another chart", true}}) {
    SCOPED_TRACE(c.why);
    const std::u16string folder = h.AddSong(c.staleHash ? "band/stale" : "band/fresh", c.why, "Band", {2});
    if (c.staleHash) {
      ScoreTable old;
      old.folder = folder;
      old.hasAvailability = 1;
      old.chartHash = "0123456789abcdef0123456789abcdef";
      old.Save();  // its availability offers nothing
    } else {
      ASSERT_TRUE(std::filesystem::remove(std::filesystem::path(folder + u"vl.dat")));
    }
    SongList library;
    SongRecord* record = library.Append();
    record->md5 = GetFileMD5(folder + u"notes.mid");
    record->folder = folder;
    h.actions.library = &library;

    Open(Menu::kLobby);
    lobby->SetChosenSong(10, "Band - Tune", record->md5);
    h.Frames(2);
    ASSERT_EQ(SentCode(1, 28).back().a3(), 2) << "found";
    const Song& song = h.session.songs[0];
    ASSERT_TRUE(song.scores);
    EXPECT_TRUE(song.scores->hasAvailability);
    EXPECT_EQ(song.scores->chartHash, record->md5);
    EXPECT_EQ(song.scores->availability[2].present, 1) << "the guitar part is known";

    // The server locks the game: player select, where the keyboard takes a box and
    // asks the server for its player number.
    const size_t joinsBefore = SentCode(1, 20).size();
    Open(Menu::kPlayerSelect);
    Press(button::kGreen);
    h.Frame();
    auto* players = h.Screen<menus::PlayerMenu>(Menu::kPlayerSelect);
    ASSERT_NE(players, nullptr);
    EXPECT_EQ(players->slotCount, 1);
    EXPECT_EQ(SentCode(1, 20).size(), joinsBefore + 1);
    players->ResetSlots();
    h.actions.library = nullptr;
  }
}

// Left and right walk the menu music while the players wait; the legend offers it only
// while menu music plays, beside today's crowd button.
TEST_F(LobbyTest, LeftAndRightWalkTheMenuMusicAndTheLegendSaysSo) {
  SongList list;
  for (const char16_t* f : {u"A/", u"B/", u"C/"}) list.Append()->folder = f;
  h.actions.library = &list;
  uint32_t next = 0;
  h.presentation.random = [&] { return next++; };  // A, B, C in turn
  std::vector<std::u16string> played;
  h.actions.loadMusic = [&](const std::u16string& folder) -> std::unique_ptr<menus::MenuMusic> {
    played.push_back(folder);
    return nullptr;
  };
  RecordingTheme* legend = h.Theme("menu_overlay");
  ASSERT_NE(legend, nullptr);
  h.settings.record.SEASONALTHEMES = 0;

  h.settings.record.mixer.MENUMUSIC = 0;
  Press(button::kRight);
  EXPECT_TRUE(played.empty()) << "no menu music, nothing to change";
  EXPECT_EQ(legend->GetText("button_leftright"), u"");
  EXPECT_EQ(legend->GetText("button_select"), T(LANG("LANG_BUTTONS_COWBELL")));
  EXPECT_EQ(h.Theme("menu_lobby")->texts.count("crowd_button"), 0u) << "the legend alone names the button";

  h.settings.record.mixer.MENUMUSIC = 1;
  Press(button::kRight);
  Press(button::kRight);
  Press(button::kLeft);
  EXPECT_EQ(played, (std::vector<std::u16string>{u"A/", u"B/", u"A/"}));
  EXPECT_EQ(h.manager->current, Menu::kLobby) << "the lobby stays";
  EXPECT_EQ(legend->GetText("button_leftright"), T(LANG("LANG_BUTTONS_CHANGE_SONG")));
  h.actions.library = nullptr;
}

TEST_F(LobbyTest, LeavingAsksFirstThenDisconnectsAndStopsTheOwnServer) {
  fake.hosting = true;
  Press(button::kRed);
  EXPECT_EQ(lobby->WaitState(), net::LobbyMenu::kLeaveConfirm);
  EXPECT_EQ(lobby->MessageRows().at(1), T(LANG("LANG_LOBBY_QUIT_CONFIRM_1")));
  Press(button::kRed);
  EXPECT_EQ(lobby->WaitState(), net::LobbyMenu::kIdle) << "Back during the question stays";
  EXPECT_EQ(fake.disconnects, 0);
  Press(button::kRed);
  Press(button::kGreen);
  EXPECT_EQ(fake.disconnects, 1);
  EXPECT_EQ(fake.serverStops, 1);
  EXPECT_EQ(h.manager->current, Menu::kNetwork);
}

// ---------------------------------------------------------------------------
// Server list

net::online::ServerInfo Listed(std::string ip, std::string name, int32_t players, int32_t limit, bool password = false) {
  net::online::ServerInfo s;
  s.ip = std::move(ip);
  s.name = std::move(name);
  s.playerCount = players;
  s.playerLimit = limit;
  s.passwordProtected = password;
  s.version = net::kNetVersion;
  return s;
}

class ServerListTest : public NetScreensTest {
 protected:
  void SetUp() override {
    NetScreensTest::SetUp();
    net::online::ServerInfo a = Listed("10.0.0.1", "bravo", 3, 8);
    a.players = "Ann.Bea";
    a.location = 0;
    a.port = 27962;
    a.description = "zeta";
    a.currentSong = "Y";
    a.state = 1;
    net::online::ServerInfo b = Listed("10.0.0.2", "Alpha", 1, 4, true);
    b.location = 200;
    b.port = 27960;
    b.description = "alpha";
    b.currentSong = "X";
    b.players = "Cara";
    net::online::ServerInfo c = Listed("10.0.0.3", "charlie", 2, 10);
    c.location = 59;
    c.port = 27961;
    c.description = "mid";
    c.currentSong = "Z";
    c.players = "Dan";
    c.version = 1.0f;
    fake.listed.push_back(std::move(a));
    fake.listed.push_back(std::move(b));
    fake.listed.push_back(std::move(c));
    fake.pings = {{"10.0.0.1", 80}, {"10.0.0.2", 20}};
    h.manager->SwitchTo(Menu::kNetwork);
    h.Frame();
    h.manager->SwitchTo(Menu::kServerList);
    list = h.Screen<net::ServerListMenu>(Menu::kServerList);
    ASSERT_NE(list, nullptr);
  }
  // Frames until the pass has tried every listed server and the screen has taken every
  // result, or a hang guard. A ping can be seen on the screen a frame before the list
  // takes its result and sorts; the pass is over only once every result is stored, and
  // the frame after that takes them all.
  void WaitForPings() {
    ASSERT_NE(fake.pinger, nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (fake.pinger->running()) {
      h.Frame();
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the pings never ended";
      std::this_thread::yield();
    }
    h.Frame();
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (int32_t i = 0; i < list->ServerCount(); ++i) names.push_back(list->Server(i).name);
    return names;
  }
  // The cursor onto the server of that name.
  void Pick(const std::string& name) {
    for (int32_t i = 0; i < list->ServerCount(); ++i)
      if (list->Server(i).name == name) list->cursor = i;
    ASSERT_EQ(list->Server(list->cursor).name, name);
  }

  net::ServerListMenu* list = nullptr;
};

TEST_F(ServerListTest, ColumnsShowEachServerAsTheListReadsIt) {
  ASSERT_EQ(list->ServerCount(), 3);
  ASSERT_EQ(fake.downloads, 1) << "entering from the network settings downloads the list";
  int32_t bravo = -1, alpha = -1, charlie = -1;
  for (int32_t i = 0; i < 3; ++i) {
    const std::string& n = list->Server(i).name;
    (n == "bravo" ? bravo : n == "Alpha" ? alpha : charlie) = i;
  }
  using C = net::ServerListMenu;
  EXPECT_EQ(list->CellText(bravo, C::kPlayerCount), u"3/8");
  EXPECT_EQ(list->CellText(bravo, C::kPlayers), u"Ann Bea");
  EXPECT_EQ(list->CellText(bravo, C::kState), u"In-Game");
  EXPECT_EQ(list->CellText(alpha, C::kState), u"Lobby");
  EXPECT_EQ(list->CellText(bravo, C::kLocation), T(LANG("LANG_GENERAL_UNKNOWN")));
  EXPECT_EQ(list->CellText(alpha, C::kLocation), T(LANG("LANG_GENERAL_UNKNOWN"))) << "location 200";
  EXPECT_EQ(list->CellText(alpha, C::kPasswordProtected), T(LANG("LANG_GENERAL_YES")));
  EXPECT_EQ(list->CellText(bravo, C::kPasswordProtected), T(LANG("LANG_GENERAL_NO")));
  EXPECT_EQ(list->CellText(bravo, C::kVersion), u"1.27");
  EXPECT_EQ(list->CellText(charlie, C::kVersion), u"1");
  EXPECT_EQ(list->CellText(charlie, C::kPing), u"N/A") << "not measured";
  h.Frame();
  RecordingTheme* theme = h.Theme("menu_serverlist");
  for (const char* column : C::kColumnLists) EXPECT_EQ(theme->lists[column].count, 3) << column;
}

// The list as the player sees it: its texts fitted to the shipped document's columns.
class ServerListShippedTest : public ServerListTest {
 protected:
  ServerListShippedTest() { shipped = std::make_unique<ShippedColumns>(); }
};

// A name, description, song or list of players is its cell as it is, however long: the
// column's max_length cuts it where it is drawn.
TEST_F(ServerListShippedTest, TextsAreTheirCellsWhole) {
  net::online::ServerInfo d = Listed("10.0.0.4", "Wednesday Night Jam Session at the Old Mill", 2, 8);
  d.description = "Weekly jam for friends of the band and anyone who plays along";
  d.currentSong = "A Very Long Song Title That Goes On And On Past Its Column";
  d.players = "Annabelle.Bartholomew.Cordelia.Demetrius.Evangeline";
  fake.listed.push_back(std::move(d));
  list->RefreshServers();
  h.Frame();
  RecordingTheme* theme = h.Theme("menu_serverlist");
  ASSERT_NE(theme, nullptr);
  int32_t jam = -1;
  for (int32_t i = 0; i < list->ServerCount(); ++i)
    if (list->Server(i).ip == "10.0.0.4") jam = i;
  ASSERT_GE(jam, 0);
  using C = net::ServerListMenu;
  for (const C::Column column : {C::kName, C::kDescription, C::kCurrentSong, C::kPlayers}) {
    SCOPED_TRACE(C::kColumnLists[column]);
    EXPECT_EQ(theme->Row(C::kColumnLists[column], jam), list->CellText(jam, column));
  }
  EXPECT_EQ(theme->Row("list_name", jam), u"Wednesday Night Jam Session at the Old Mill");
}

// The cursor stays on its server as the list re-sorts: a Confirm pressed as a ping
// arrives joins the server the player had under the cursor.
TEST_F(ServerListTest, PingsArriveAndSortUnmeasuredFirstThenFastest) {
  ASSERT_EQ(Names(), (std::vector<std::string>{"bravo", "Alpha", "charlie"})) << "the order of the download";
  list->cursor = 0;  // bravo
  WaitForPings();
  EXPECT_EQ(Names(), (std::vector<std::string>{"charlie", "Alpha", "bravo"}));
  EXPECT_EQ(list->CellText(1, net::ServerListMenu::kPing), u"20");
  EXPECT_EQ(h.Theme("menu_serverlist")->Row("list_ping", 2), u"80");
  EXPECT_EQ(list->Server(list->cursor).name, "bravo");
}

// The list is sorted by ping only: Left and Right change nothing here, and no order
// is named on the screen.
TEST_F(ServerListTest, LeftAndRightLeaveTheListAsThePingsSortedIt) {
  WaitForPings();
  const std::vector<std::string> byPing = {"charlie", "Alpha", "bravo"};
  ASSERT_EQ(Names(), byPing);
  list->cursor = 1;
  for (uint32_t key : {button::kRight, button::kRight, button::kRight, button::kLeft, button::kRight}) Press(key);
  EXPECT_EQ(Names(), byPing);
  EXPECT_EQ(list->cursor, 1);
  EXPECT_EQ(h.manager->current, Menu::kServerList);
  EXPECT_EQ(h.Theme("menu_serverlist")->texts.count("sort_column"), 0u);
}

TEST_F(ServerListTest, AWrongPasswordIsRefusedWithItsMessageAndTheRightOneJoins) {
  fake.server = [this](const FakeNet::Join& j) {
    if (j.password == "secret") fake.authenticated = true;
    else fake.status.push_back("Receive:Wrong Password");
  };
  Pick("Alpha");  // protected
  Press(button::kGreen);
  ASSERT_EQ(list->WaitState(), net::ServerListMenu::kPasswordEntry);
  // Thirty characters and the field's own characters, nothing else switched.
  EXPECT_EQ(fake.typingLimits.maxLength, 30);
  EXPECT_FALSE(fake.typingLimits.allowPeriod);
  EXPECT_FALSE(fake.typingLimits.allowSymbols);
  EXPECT_FALSE(fake.typingLimits.digitsOnly);
  EXPECT_FALSE(fake.typingLimits.noSpaces);
  h.Frame();
  RecordingTheme* theme = h.Theme("menu_serverlist");
  EXPECT_EQ(theme->Count({"password_entry", "", "active_on"}), 1);
  fake.Type("guess");
  h.Frame();
  ASSERT_EQ(fake.joins.size(), 1u);
  EXPECT_EQ(fake.joins[0].host, "10.0.0.2");
  EXPECT_EQ(fake.joins[0].port, 27960);
  EXPECT_EQ(fake.joins[0].password, "guess");
  h.Frame();
  EXPECT_EQ(h.manager->current, Menu::kServerList) << "a refused join stays";
  EXPECT_EQ(theme->GetText("status"), u"Receive:Wrong Password");
  EXPECT_EQ(theme->Count({"password_entry", "", "active_off"}), 2) << "at the theme load and when the entry ended";

  Press(button::kGreen);
  fake.Type("secret");
  h.Frames(2);
  EXPECT_EQ(fake.joins.back().password, "secret");
  EXPECT_EQ(h.manager->current, Menu::kLobby);
}

// A password half typed for a protected server, then a controller's Back: the entry
// ends there, so moving on to another server and joining it sends no password, and no
// open field is left for the keyboard's Enter to send to whatever server is then chosen.
TEST_F(ServerListTest, APasswordTypedForOneServerIsNeverSentToAnother) {
  Pick("Alpha");  // protected
  Press(button::kGreen);
  ASSERT_EQ(list->WaitState(), net::ServerListMenu::kPasswordEntry);
  *fake.typingInto = "sec";  // typed so far
  Press(button::kRed);
  EXPECT_EQ(list->WaitState(), net::ServerListMenu::kBrowsing);
  EXPECT_EQ(fake.typingInto, nullptr);
  EXPECT_EQ(fake.entriesEnded, 1);
  EXPECT_EQ(h.manager->current, Menu::kServerList);
  Pick("bravo");  // open
  Press(button::kGreen);
  h.Frames(2);
  ASSERT_EQ(fake.joins.size(), 1u);
  EXPECT_EQ(fake.joins[0].host, "10.0.0.1");
  EXPECT_EQ(fake.joins[0].password, "");
  EXPECT_EQ(fake.typingInto, nullptr);
}

TEST_F(ServerListTest, AnOpenServerJoinsAfterTheConnectingBoxAndAnotherVersionIsRefused) {
  Pick("charlie");  // another version
  Press(button::kGreen);
  EXPECT_EQ(h.presentation.sounds.back(), Sound::kRefused);
  EXPECT_TRUE(fake.joins.empty());

  Pick("bravo");  // open
  Press(button::kGreen);
  EXPECT_EQ(list->WaitState(), net::ServerListMenu::kConnecting);
  EXPECT_EQ(list->MessageRows().at(2), u"10.0.0.1");
  EXPECT_TRUE(fake.joins.empty()) << "the box is drawn one frame before the join";
  h.Frame();
  ASSERT_EQ(fake.joins.size(), 1u);
  EXPECT_EQ(fake.joins[0].password, "");
  Press(button::kRed);
  EXPECT_EQ(h.manager->current, Menu::kNetwork);
}

// Every press of a frame acts, in the order pressed, and the last request stands, on
// the network settings and the server list alike. A choice that a later press starts on
// a screen an earlier press has left ends with that screen: no text field stays bound
// with the controllers off, and no join waits for the list's next visit.
TEST_F(ServerListTest, EveryPressOfAFrameActsInOrderAndTheLastRequestStands) {
  using NM = net::NetworkMenu;
  struct Case {
    const char* name;
    Menu screen;
    int32_t networkRow;      // the network settings' cursor
    const char* server;      // the list's cursor
    uint32_t first, second;  // two presses of one frame
    Menu expected;
    std::function<void()> check;
  };
  auto* network = h.Screen<NM>(Menu::kNetwork);
  const Case cases[] = {
      {"back, then find a game", Menu::kNetwork, NM::kFindGame, "", button::kRed, button::kGreen, Menu::kServerList,
       [&] { EXPECT_EQ(fake.downloads, 2) << "the list the later request asked for"; }},
      {"find a game, then back", Menu::kNetwork, NM::kFindGame, "", button::kGreen, button::kRed, Menu::kMain, [] {}},
      {"back, then an address to type", Menu::kNetwork, NM::kAddress, "", button::kRed, button::kGreen, Menu::kMain,
       [&] {
         EXPECT_EQ(fake.typingInto, nullptr) << "the entry ended with the screen";
         EXPECT_EQ(network->settings.editing, 0);
       }},
      {"an address to type, then back", Menu::kNetwork, NM::kAddress, "", button::kGreen, button::kRed, Menu::kNetwork,
       [&] {
         EXPECT_EQ(fake.typingInto, &h.settings.record.LASTADDRESS) << "the keyboard still types the address";
         EXPECT_EQ(network->settings.editing, 0);
         fake.Type("10.0.0.9");
         h.Frame();
         EXPECT_EQ(h.settings.record.LASTADDRESS, "10.0.0.9");
       }},
      {"down, then the row under it", Menu::kNetwork, NM::kNetName, "", button::kDown, button::kGreen, Menu::kNetwork,
       [&] {
         EXPECT_EQ(fake.typingInto, &h.settings.record.SERVERNAME);
         EXPECT_EQ(fake.typingLimits.maxLength, 30);
       }},
      {"back, then an open server", Menu::kServerList, 0, "bravo", button::kRed, button::kGreen, Menu::kNetwork,
       [&] {
         EXPECT_EQ(list->WaitState(), net::ServerListMenu::kBrowsing);
         Open(Menu::kServerList);
         h.Frames(3);
         EXPECT_TRUE(fake.joins.empty()) << "no join waited for the next visit";
       }},
      {"back, then a protected server", Menu::kServerList, 0, "Alpha", button::kRed, button::kGreen, Menu::kNetwork,
       [&] {
         EXPECT_EQ(fake.typingInto, nullptr) << "the entry ended with the screen";
         EXPECT_EQ(list->WaitState(), net::ServerListMenu::kBrowsing);
       }},
      {"a protected server, then back", Menu::kServerList, 0, "Alpha", button::kGreen, button::kRed, Menu::kServerList,
       [&] {
         EXPECT_EQ(fake.typingInto, nullptr);
         EXPECT_EQ(list->WaitState(), net::ServerListMenu::kBrowsing);
       }},
      {"an open server, then back", Menu::kServerList, 0, "bravo", button::kGreen, button::kRed, Menu::kServerList,
       [&] {
         EXPECT_EQ(list->WaitState(), net::ServerListMenu::kConnecting) << "back waits while the box shows";
         h.Frame();
         ASSERT_EQ(fake.joins.size(), 1u);
         EXPECT_EQ(fake.joins[0].host, "10.0.0.1");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.joins.clear();
    fake.downloads = 1;
    Open(Menu::kNetwork);
    if (c.screen == Menu::kServerList) {
      h.manager->SwitchTo(Menu::kServerList);
      fake.downloads = 1;
      Pick(c.server);
    } else {
      network->settings.cursor = c.networkRow;
    }
    h.PressTogether(0, {c.first, c.second});
    h.Frame();
    EXPECT_EQ(h.manager->current, c.expected);
    c.check();
    if (fake.typingInto) fake.EndTextEntry();
  }
}

TEST_F(ServerListTest, AnEmptyListIgnoresConfirmAndTheRefreshButtonDownloadsAgain) {
  fake.listed.clear();
  Press(button::kBack);
  EXPECT_EQ(fake.downloads, 2);
  EXPECT_EQ(list->ServerCount(), 0);
  Press(button::kGreen);
  EXPECT_EQ(list->WaitState(), net::ServerListMenu::kBrowsing);
  EXPECT_TRUE(fake.joins.empty());
}

// Start opens the player's drop-down box over the list and closes it again, as on
// every screen, while the list is browsed and while a password is typed.
TEST_F(ServerListTest, StartOpensAndClosesTheDropDownBoxWhileBrowsingOrTypingAPassword) {
  for (bool typing : {false, true}) {
    SCOPED_TRACE(typing ? "typing a password" : "browsing");
    if (typing) {
      Pick("Alpha");  // protected
      Press(button::kGreen);
      ASSERT_EQ(list->WaitState(), net::ServerListMenu::kPasswordEntry);
    }
    Press(button::kStart);
    EXPECT_TRUE(h.ctx.seats[0].boxOpen);
    Press(button::kStart);
    EXPECT_FALSE(h.ctx.seats[0].boxOpen);
    EXPECT_EQ(h.manager->current, Menu::kServerList);
  }
  EXPECT_EQ(list->WaitState(), net::ServerListMenu::kPasswordEntry) << "the box leaves the entry open";
}

// The song the last game chose is not the next one's. Joined through the list, the
// lobby shows no song, or the one the new server names in the frame that lets the
// player in (it comes before the lobby opens); back from a song it keeps the one
// chosen. The leader's choice is kept without a check.
TEST_F(ServerListTest, TheLobbyJoinedFromTheListShowsTheNewGamesSongNeverTheLastOnes) {
  auto* lobby = h.Screen<net::LobbyMenu>(Menu::kLobby);
  ASSERT_NE(lobby, nullptr);
  h.session.leaderId = 0;
  const std::string hash = "0123456789abcdef0123456789abcdef";
  auto shown = [&] { return h.Theme("menu_lobby")->GetText("current_song"); };
  // Joins bravo, an open server; `told` is what it names as its song as it lets in.
  auto joinBravo = [&](const std::string& told) {
    fake.authenticated = false;
    h.manager->SwitchTo(Menu::kServerList);
    h.Frame();
    Pick("bravo");
    Press(button::kGreen);
    h.Frame();  // the connecting box, then the join
    ASSERT_EQ(fake.joins.back().host, "10.0.0.1");
    fake.authenticated = true;
    if (!told.empty()) lobby->SetChosenSong(10, told, hash);
    h.Frames(2);
    ASSERT_EQ(h.manager->current, Menu::kLobby);
  };

  lobby->SetChosenSong(10, "Last - Game", hash);
  joinBravo("");
  EXPECT_EQ(lobby->SongName(), "");
  EXPECT_EQ(shown(), u"");

  lobby->SetChosenSong(10, "Band - Tune", hash);
  for (Menu song : {Menu::kStartSong, Menu::kPlayerSelect}) {
    h.manager->SwitchTo(song);
    Open(Menu::kLobby);
    EXPECT_EQ(shown(), u"Band - Tune") << static_cast<int>(song);
  }

  joinBravo("Their - Song");
  EXPECT_EQ(lobby->SongName(), "Their - Song");
  EXPECT_EQ(shown(), u"Their - Song");
}

// ---------------------------------------------------------------------------
// The newer-version box

// The version check starts once the menus are up, after the last document and the
// fonts; once per run (a reload of the documents starts none); only when the settings
// ask for it.
TEST(NetScreensStart, TheVersionCheckStartsOnceTheMenusAreLoadedWhenTheSettingsAskForIt) {
  for (const bool wanted : {true, false}) {
    SCOPED_TRACE(wanted ? "UPDATECHECK on" : "UPDATECHECK off");
    FakeNet fake;
    MenuHarness h;
    net::RegisterNetScreens(h.registry, fake);
    h.settings.record.UPDATECHECK = wanted;
    std::vector<std::string> loadedFirst;
    fake.onVersionCheck = [&] { loadedFirst = h.presentation.loads; };
    h.Init();
    EXPECT_EQ(fake.versionChecks, wanted ? 1 : 0);
    if (wanted) {
      ASSERT_FALSE(loadedFirst.empty());
      EXPECT_EQ(loadedFirst.back(), "<fonts>");
      EXPECT_EQ(loadedFirst, h.presentation.loads);
    }
    h.manager->LoadMenuThemes(u"themes/default/");
    EXPECT_EQ(fake.versionChecks, wanted ? 1 : 0);
  }
}

TEST_F(NetScreensTest, TheVersionBoxConfirmOpensThePageOnceAndNeverComesBack) {
  fake.newer = true;
  auto* box = h.manager->FindOverlay<net::VersionBox>();
  ASSERT_NE(box, nullptr);
  RecordingTheme* theme = nullptr;
  for (RecordingTheme* t : h.presentation.themes["message_box"])
    if (t == box->theme()) theme = t;
  ASSERT_NE(theme, nullptr);
  h.Frame();
  h.manager->Render(1280, 720);
  const int shown = theme->renders;
  EXPECT_GE(shown, 1);
  EXPECT_EQ(theme->Row("list_message", 0), u"Version 9");
  EXPECT_EQ(theme->Row("list_message", 3), T(LANG("LANG_VERSION_CHECK_1")));

  const Menu before = h.manager->current;
  Press(button::kGreen);
  EXPECT_EQ(fake.pagesOpened, 1);
  EXPECT_EQ(h.manager->current, before) << "the confirm went to the box, not the screen beneath";
  h.manager->Render(1280, 720);
  EXPECT_EQ(theme->renders, shown) << "closed";
  Press(button::kGreen);
  EXPECT_EQ(fake.pagesOpened, 1) << "the next confirm belongs to the screen again";
  EXPECT_NE(h.manager->current, before);
}

TEST_F(NetScreensTest, TheVersionBoxBackClosesWithoutOpening) {
  fake.newer = true;
  Press(button::kRed);
  EXPECT_FALSE(fake.newer);
  EXPECT_EQ(fake.pagesOpened, 0);
  EXPECT_EQ(h.manager->current, Menu::kMain) << "Back went to the box only";
}

// While the box shows, the screen beneath stands still: the donate page (the first
// screen of a tenth start, when the box may well be up too) does not start its clock,
// and the legend is not updated (it keeps the hints it had, with no change
// signalled). Players still join and open their drop-down boxes. The frame that
// answers the box is still the box's; the next one runs the page and its legend again.
TEST_F(NetScreensTest, TheVersionBoxHoldsTheScreenAndTheLegendButNotJoiningOrTheBoxes) {
  RecordingTheme* legend = h.Theme("menu_overlay");
  ASSERT_NE(legend, nullptr);
  ASSERT_EQ(h.manager->current, Menu::kMain);
  auto* donate = h.Screen<menus::DonateMenu>(Menu::kDonate);
  ASSERT_NE(donate, nullptr);
  auto shows = [&](const char* element, const std::u16string& text) {
    return ToNarrow(legend->GetText(element)) == ToNarrow(text);
  };

  // The player's drop-down box, opened before the box shows.
  Press(button::kStart);
  ASSERT_TRUE(h.ctx.seats[0].boxOpen);
  menus::DropDownBox* box = h.manager->FindOverlay<menus::DropDownHolderMenu>()->BoxOf(0);
  ASSERT_NE(box, nullptr);
  const int32_t boxRow = box->profileCursor;
  ASSERT_GT(boxRow, 0);

  fake.newer = true;
  h.manager->SwitchTo(Menu::kDonate);
  h.presentation.clock += menus::DonateMenu::kLogoDelayMs + 500;
  const size_t legendEvents = legend->events.size();
  h.Frames(3);
  EXPECT_TRUE(donate->timerStart) << "the page's frame ran under the box";
  // The main menu's hints, as the last frame before the box left them.
  EXPECT_TRUE(shows("button_green", T(LANG("LANG_BUTTONS_SELECT"))));
  EXPECT_TRUE(shows("button_red", T(LANG("LANG_BUTTONS_BACK"))));
  EXPECT_TRUE(shows("button_start", T(LANG("LANG_BUTTONS_PROFILE"))));
  EXPECT_EQ(legend->events.size(), legendEvents) << "no legend change under the box";
  // The drop-down box still takes its player's presses, and a second player joins.
  Press(button::kUp);
  EXPECT_EQ(box->profileCursor, boxRow - 1);
  h.Join(1);
  h.Frame();
  EXPECT_TRUE(h.ctx.seats[1].inPlay);
  Press(button::kStart);
  ASSERT_FALSE(h.ctx.seats[0].boxOpen);
  EXPECT_TRUE(fake.newer) << "the presses went to the drop-down box";

  Press(button::kRed);  // answers the box, not the page
  EXPECT_FALSE(fake.newer);
  EXPECT_EQ(h.manager->current, Menu::kDonate);
  EXPECT_TRUE(donate->timerStart);
  h.Frame();
  EXPECT_FALSE(donate->timerStart) << "the page's first frame ran";
  EXPECT_TRUE(shows("button_green", T(LANG("LANG_BUTTONS_MORE_INFO"))));
  EXPECT_TRUE(shows("button_red", T(LANG("LANG_BUTTONS_DISMISS"))));
  EXPECT_TRUE(shows("button_start", T(LANG("LANG_BUTTONS_PROFILE"))));
}

// ---------------------------------------------------------------------------
// The controls legend, screen by screen

// Each screen's hints as the legend shows them: the select button's label (empty
// hides its icon), beside the confirm, back, search and left/right labels.
TEST_F(NetScreensTest, TheLegendNamesEachScreensButtons) {
  h.settings.record.mixer.MENUMUSIC = 1;
  h.settings.record.SEASONALTHEMES = 0;
  RecordingTheme* legend = h.Theme("menu_overlay");
  ASSERT_NE(legend, nullptr);
  const std::u16string none;
  struct Case {
    Menu menu;
    bool career;
    std::u16string green, red, orange, select, leftRight;
  };
  const std::u16string select = T(LANG("LANG_BUTTONS_SELECT")), back = T(LANG("LANG_BUTTONS_BACK"));
  const Case cases[] = {
      {Menu::kMain, false, select, back, none, T(LANG("LANG_BUTTONS_PLAY_SONG")), T(LANG("LANG_BUTTONS_CHANGE_SONG"))},
      {Menu::kSongSelect, false, select, back, T(LANG("LANG_BUTTONS_SEARCH")),
       T(LANG("LANG_BUTTONS_CHANGE_SORTING")), T(LANG("LANG_BUTTONS_CHANGE_FUNCTION"))},
      {Menu::kSongSelect, true, select, back, none, none, none},
      {Menu::kPlayerSelect, false, select, back, none, T(LANG("LANG_BUTTONS_GAME_TYPE")), none},
      {Menu::kLobby, false, select, back, none, T(LANG("LANG_BUTTONS_COWBELL")), T(LANG("LANG_BUTTONS_CHANGE_SONG"))},
      {Menu::kServerList, false, select, back, none, T(LANG("LANG_BUTTONS_REFRESH_LIST")), none},
      {Menu::kCareerProfile, false, select, back, none, T(LANG("LANG_BUTTONS_DELETE")), none},
      {Menu::kSearch, false, select, back, none, T(LANG("LANG_BUTTONS_SEARCH")), T(LANG("LANG_BUTTONS_CHANGE_SORTING"))},
      {Menu::kCredits, false, select, back, none, none, none},
      {Menu::kOptions, false, select, back, none, none, none},
      {Menu::kDonate, false, T(LANG("LANG_BUTTONS_MORE_INFO")), T(LANG("LANG_BUTTONS_DISMISS")), none, none, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("menu " + std::to_string(menu::Number(c.menu)) + (c.career ? " (career)" : ""));
    h.session.career = c.career;
    Open(c.menu);
    ASSERT_EQ(h.manager->current, c.menu);
    EXPECT_EQ(ToNarrow(legend->GetText("button_green")), ToNarrow(c.green));
    EXPECT_EQ(ToNarrow(legend->GetText("button_red")), ToNarrow(c.red));
    EXPECT_EQ(ToNarrow(legend->GetText("button_orange")), ToNarrow(c.orange));
    EXPECT_EQ(ToNarrow(legend->GetText("button_start")), ToNarrow(T(LANG("LANG_BUTTONS_PROFILE"))));
    EXPECT_EQ(ToNarrow(legend->GetText("button_select")), ToNarrow(c.select));
    EXPECT_EQ(ToNarrow(legend->GetText("button_leftright")), ToNarrow(c.leftRight));
    // A hint shown names its key; a hidden one names none.
    EXPECT_EQ(legend->GetText("keyboard_select").empty(), c.select.empty());
  }
  h.session.career = false;
}

}  // namespace
}  // namespace menustest
