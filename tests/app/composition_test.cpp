// The game's composition, built headless as the game's main builds it (no window, no
// sound device): every hook of every seam table is bound by the game. The hooks come
// from the seam headers themselves (seam_hooks_gen reads them at build time), so a
// hook added to a table later is checked without anyone listing it here; only a hook
// that may rightly stay empty is listed, with the reason.
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/settings.h"
#include "core/shell/shell_state.h"
#include "core/utils.h"
#include "devices/input/text_field.h"
#include "menus/alert_board.h"
#include "menus/menu_context.h"
#include "menus/menu_manager.h"
#include "menus/screens/alert_box.h"
#include "menus/shell_services.h"
#include "net/client/game_client.h"
#include "net/screens/net_screen_services.h"
#include "net/shell_services.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "tests/app/composed_game.h"
#include "tests/app/seam_hooks.h"

namespace {

// A socket listening on a free port of `address` (host order), or -1; its port in *port.
int Listener(uint32_t address, int32_t* port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(address);
  socklen_t size = sizeof at;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(fd, 4) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size) != 0) {
    ::close(fd);
    return -1;
  }
  *port = ntohs(at.sin_port);
  return fd;
}

using composedgame::Game;

// Hooks the game leaves empty on purpose, each with the reason.
const std::map<std::string, std::string> kMayStayEmpty = {
    {"BoardEffects::timingGrade",
     "the grade's mark is drawn from the track's accuracy marks, which judging writes beside this call"},
};

std::string Name(const seamhooks::Hook& h) { return std::string(h.table) + "::" + h.member; }

TEST(Composition, EverySeamTableHasTheGamesObject) {
  std::set<std::string> missing;
  for (const seamhooks::Hook& h : seamhooks::AllHooks()) {
    if (!Game().tables.count(h.table)) missing.insert(std::string(h.table) + " (" + h.header + ")");
  }
  for (const std::string& table : missing)
    ADD_FAILURE() << table << ": the composed game has no object of this table; the test cannot check its hooks";
}

TEST(Composition, EveryHookIsBoundByTheGame) {
  std::set<std::string> unbound;
  for (const seamhooks::Hook& h : seamhooks::AllHooks()) {
    auto object = Game().tables.find(h.table);
    if (object == Game().tables.end() || h.bound(object->second)) continue;
    if (kMayStayEmpty.count(Name(h))) continue;
    unbound.insert(Name(h));
    ADD_FAILURE() << Name(h) << " (" << h.header << ") is left "
                  << (h.isVirtual ? "to its default: the game's class does not override it"
                                  : "empty: the game never binds it");
  }
  if (!unbound.empty()) {
    std::string all;
    for (const std::string& name : unbound) all += "\n  " + name;
    ADD_FAILURE() << unbound.size() << " hooks the game leaves unbound:" << all;
  }
}

TEST(Composition, TheListOfHooksLeftEmptyIsExact) {
  std::map<std::string, const seamhooks::Hook*> byName;
  for (const seamhooks::Hook& h : seamhooks::AllHooks()) byName[Name(h)] = &h;
  for (const auto& [name, reason] : kMayStayEmpty) {
    EXPECT_FALSE(reason.empty()) << name << " is listed without a reason";
    auto it = byName.find(name);
    if (it == byName.end()) {
      ADD_FAILURE() << name << " is listed as left empty but no seam header has it";
      continue;
    }
    auto object = Game().tables.find(it->second->table);
    if (object != Game().tables.end()) {
      EXPECT_FALSE(it->second->bound(object->second)) << name << " is bound now: take it off the list";
    }
  }
}

// The reader found both kinds of hook in each of the seam headers.
TEST(Composition, TheHeadersAreReadForBothKindsOfHook) {
  std::set<std::string> names, headers;
  for (const seamhooks::Hook& h : seamhooks::AllHooks()) {
    names.insert(Name(h));
    headers.insert(h.header);
  }
  for (const char* known : {"shell::GameplayServices::updateGameplay", "LevelMenus::quitProgram",
                            "BoardEffects::badHit", "graphics::RenderLayers::stageViewerStep",
                            "menus::SessionActions::ShowAlert", "menus::DeviceCatalogue::Count",
                            "net::NetScreenServices::Connect", "LevelSession::resetHeld"})
    EXPECT_TRUE(names.count(known)) << known;
  // Not the destructors, the pure methods, the wrappers beside the members or what is
  // private.
  for (const char* not_a_hook : {"menus::SessionActions::~SessionActions", "LevelMenus::QuitProgram",
                                 "LevelSession::Reset", "InGameScreens::SongEndInput"})
    EXPECT_FALSE(names.count(not_a_hook)) << not_a_hook;
  EXPECT_EQ(headers.size(), 6u);
}

// A clock of the test's own, moved on past every alert the tests before left on the
// board (shown or waiting), so that the test's own alerts show at once.
class AlertClock {
 public:
  explicit AlertClock(const menus::MenuContext& context) {
    clock_.clock.ms = start_;
    for (size_t i = 0; i <= menus::AlertBoard::kMaxWaiting && !context.alerts.Showing(Now()).empty(); ++i)
      Advance(menus::AlertBoard::kShowMs);
  }
  uint32_t Now() const { return clock_.clock.ms; }
  void Advance(uint32_t ms) { clock_.clock.AdvanceMs(ms); }

 private:
  const uint32_t start_ = platform::TimeGetTime();  // read before the fake clock is put in
  platform::ScopedFakeClock clock_;
};

// The game's alert, from any screen: on the screen the player looks at and in the log,
// once however often its cause repeats while it shows.
TEST(Composition, TheGamesAlertShowsOnScreenAndIsLoggedOnce) {
  composedgame::ComposedGame& game = Game();
  menus::MenuContext* context = menus::Context();
  ASSERT_NE(context, nullptr);
  game.services.menus.update();  // the menus are on screen
  AlertClock clock(*context);
  for (int i = 0; i < 3; ++i) context->session().ShowAlert("Folder is read-only");
  EXPECT_EQ(context->alerts.Showing(clock.Now()), u"Folder is read-only");
  const std::vector<std::string> log = game.dir.GameLogTexts();
  EXPECT_EQ(std::count(log.begin(), log.end(), "Alert! Folder is read-only"), 1);
}

int LogCount(const std::string& line) {
  const std::vector<std::string> log = Game().dir.GameLogTexts();
  return static_cast<int>(std::count(log.begin(), log.end(), line));
}

// A save the player would lose says so on screen, whichever save it is: the settings
// on a full disk, then in a read-only folder (refused again and again, one alert while
// it shows). The old file stays as it was.
TEST(Composition, AFailedSaveShowsItsCauseInTheAlert) {
  composedgame::ComposedGame& game = Game();
  menus::MenuContext* context = menus::Context();
  ASSERT_NE(context, nullptr);
  game.services.menus.update();
  AlertClock clock(*context);
  game.dir.MakeDir("settings");
  g_Settings.configPath = u"settings/config.ini";
  ASSERT_TRUE(g_Settings.Save());
  const std::string before = game.dir.ReadBytes("settings/config.ini");

  const std::string full = "Disk full, not saved: settings/config.ini";
  const std::string readOnly = "Folder is read-only, nothing is saved in it: settings";
  const int fullLogged = LogCount("Alert! " + full), readOnlyLogged = LogCount("Alert! " + readOnly);
  platform::testing::FailWritesAfter(4);
  EXPECT_FALSE(g_Settings.Save());
  platform::testing::FailWritesAfter(-1);
  EXPECT_EQ(context->alerts.Showing(clock.Now()), ToWide(full));
  EXPECT_EQ(LogCount("Alert! " + full), fullLogged + 1);
  clock.Advance(menus::AlertBoard::kShowMs);

  ASSERT_EQ(::chmod(game.dir.Path("settings").c_str(), 0555), 0);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(g_Settings.Save());
  ASSERT_EQ(::chmod(game.dir.Path("settings").c_str(), 0755), 0);
  EXPECT_EQ(context->alerts.Showing(clock.Now()), ToWide(readOnly));
  EXPECT_EQ(LogCount("Alert! " + readOnly), readOnlyLogged + 1);
  EXPECT_EQ(game.dir.ReadBytes("settings/config.ini"), before);
}

// A full disk refuses a song's score file and its song.ini in one instant: both
// alerts reach the screen, one after the other, and each is logged once.
TEST(Composition, TwoFailuresInOneInstantBothReachTheScreen) {
  composedgame::ComposedGame& game = Game();
  menus::MenuContext* context = menus::Context();
  ASSERT_NE(context, nullptr);
  game.services.menus.update();
  auto* box = menus::Manager()->FindOverlay<menus::AlertBox>();
  ASSERT_NE(box, nullptr);
  AlertClock clock(*context);
  ASSERT_TRUE(box->Rows().empty());

  game.dir.MakeDir("songs/Tune");
  const std::string scores = "Disk full, not saved: Tune/vl.dat", ini = "Disk full, not saved: Tune/song.ini";
  platform::testing::FailWritesAfter(0);
  EXPECT_FALSE(platform::WriteFileAtomic(game.dir.Path("songs/Tune/vl.dat"), std::string(64, 's')));
  EXPECT_FALSE(platform::WriteFileAtomic(game.dir.Path("songs/Tune/song.ini"), std::string(64, 'i')));
  platform::testing::FailWritesAfter(-1);
  EXPECT_EQ(LogCount("Alert! " + scores), 1);
  EXPECT_EQ(LogCount("Alert! " + ini), 1);

  // What the box shows, frame by frame as the game draws it.
  const auto shownText = [&] {
    const std::vector<std::u16string> rows = box->Rows();
    return rows.empty() ? std::u16string() : rows[2] + rows[3] + rows[4];
  };
  EXPECT_EQ(box->Rows()[1], u"Alert!");
  EXPECT_EQ(shownText(), ToWide(scores));
  clock.Advance(menus::AlertBoard::kShowMs - 1);
  EXPECT_EQ(shownText(), ToWide(scores));
  clock.Advance(1);
  EXPECT_EQ(shownText(), ToWide(ini));
  clock.Advance(menus::AlertBoard::kShowMs);
  EXPECT_EQ(shownText(), u"");
  EXPECT_EQ(LogCount("Alert! " + ini), 1);
}

// The start-up saves the settings before anything can show an alert, and the loading
// may outlast one: an alert said before the menus' first frame waits for that frame.
TEST(Composition, AnAlertSaidBeforeTheMenusShowWaitsForTheirFirstFrame) {
  composedgame::ComposedGame& game = Game();
  // The menus made again, as at start-up: not drawn yet.
  game.services.menus.destroyMenus();
  game.services.menus.createMenuManager();
  game.services.menus.initMenus(u"");
  menus::MenuContext* context = menus::Context();
  ASSERT_NE(context, nullptr);
  game.dir.MakeDir("settings");
  g_Settings.configPath = u"settings/config.ini";
  const std::string line = "Alert! Disk full, not saved: settings/config.ini";
  const int logged = LogCount(line);
  platform::testing::FailWritesAfter(4);
  EXPECT_FALSE(g_Settings.Save());
  platform::testing::FailWritesAfter(-1);
  EXPECT_EQ(LogCount(line), logged + 1) << "said at once in the log";
  EXPECT_EQ(context->alerts.Showing(platform::TimeGetTime()), u"");
  game.services.menus.update();
  EXPECT_EQ(context->alerts.Showing(platform::TimeGetTime()), u"Disk full, not saved: settings/config.ini");
  game.services.menus.update();
  EXPECT_EQ(LogCount(line), logged + 1);
}

// Host Game where another program already listens on the port, on every address (as
// another game's server does) or on the loopback only: the game's server opens
// nothing, nothing is left for the Net thread to tick, and the screens learn that the
// port is taken, so they join nothing (whatever listens there would let them in).
TEST(Composition, HostingOnAPortAnotherProgramListensOnHostsNothing) {
  composedgame::ComposedGame& game = Game();
  auto refusals = [&] {
    const std::vector<std::string> log = game.dir.ServerLogTexts();
    return std::count(log.begin(), log.end(), "Unable to bind socket!");
  };
  const auto before = refusals();
  for (const uint32_t address : {INADDR_ANY, INADDR_LOOPBACK}) {
    SCOPED_TRACE(address == INADDR_ANY ? "every address" : "the loopback");
    int32_t port = 0;
    const int other = Listener(address, &port);
    ASSERT_GE(other, 0);
    net::HostSettings host;
    host.port = port;
    EXPECT_EQ(net::ScreenServices().Host(host), net::HostResult::kPortInUse);
    EXPECT_FALSE(net::ScreenServices().Hosting());
    ::close(other);
  }
  EXPECT_EQ(refusals(), before + 2);
}

// Host Game on a port the server cannot open for another reason (here port 0, which
// would listen where nobody knows): the failure is in the server log only, the server
// is handed to the Net thread all the same, and the own client's join to "localhost"
// on that port fails in the status lines.
TEST(Composition, HostingOnAPortTheServerCannotOpenIsLoggedAndTheJoinTellsIt) {
  composedgame::ComposedGame& game = Game();
  auto refusals = [&] {
    const std::vector<std::string> log = game.dir.ServerLogTexts();
    return std::count(log.begin(), log.end(), "Unable to bind socket!");
  };
  const auto before = refusals();
  net::HostSettings host;
  host.port = 0;
  EXPECT_EQ(net::ScreenServices().Host(host), net::HostResult::kPortNotOpened);
  EXPECT_EQ(refusals(), before + 1);
  EXPECT_TRUE(net::ScreenServices().Hosting());
  EXPECT_EQ(shell::ServerRunState.load(), static_cast<int>(shell::ServerRun::kStartRequested));
  net::ScreenServices().Connect(host.port, "localhost", "", "A");
  EXPECT_FALSE(net::Client().Connected());
  const TextLines& status = net::Client().Status();
  ASSERT_GT(status.count, 0);
  EXPECT_EQ(status.lines[static_cast<size_t>(status.count - 1)], "Connect:Failed to establish connection with server");
  // No Net thread runs here to take the word back.
  shell::ServerRunState.store(static_cast<int>(shell::ServerRun::kStopped));
}

// A network row that sets no length (the port, the password) types with the maximum
// the keyboard's field holds: 15 until the program's first entry ends, 12 after; a row
// with its own length gets that.
TEST(Composition, NetworkRowsWithoutALengthKeepTheFieldsOwnMaximum) {
  Game();
  g_TextField.Reset();
  g_TextField.maxLength = 15;  // as the program starts
  std::string text;
  net::TextLimits port;
  port.digitsOnly = port.noSpaces = true;
  net::ScreenServices().BeginTextEntry(&text, port);
  EXPECT_EQ(g_TextField.maxLength, 15);
  EXPECT_EQ(g_TextField.digitsOnly, 1);
  net::ScreenServices().EndTextEntry();
  EXPECT_EQ(g_TextField.maxLength, 12);
  net::ScreenServices().BeginTextEntry(&text, net::TextLimits{});
  EXPECT_EQ(g_TextField.maxLength, 12);
  EXPECT_EQ(g_TextField.digitsOnly, 0);
  net::ScreenServices().EndTextEntry();
  net::ScreenServices().BeginTextEntry(&text, net::TextLimits{30});
  EXPECT_EQ(g_TextField.maxLength, 30);
  net::ScreenServices().EndTextEntry();
  EXPECT_EQ(g_TextField.maxLength, 12);
}

// A join while the client is still connected closes the old connection as part of the
// new one: the status lines tell of the new connection only, not of a disconnection.
TEST(Composition, AJoinWhileConnectedSaysNothingOfTheOldConnection) {
  Game();
  int32_t port = 0;
  const int listener = Listener(INADDR_LOOPBACK, &port);
  ASSERT_GE(listener, 0);
  auto lines = [] {
    const TextLines& status = net::Client().Status();
    return std::vector<std::string>(status.lines.begin(), status.lines.begin() + status.count);
  };
  net::ScreenServices().Connect(port, "127.0.0.1", "", "A");
  ASSERT_TRUE(net::Client().Connected());
  net::ScreenServices().Connect(port, "127.0.0.1", "", "A");
  ASSERT_TRUE(net::Client().Connected());
  const std::vector<std::string> shown = lines();
  ASSERT_GE(shown.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(shown.end() - 4, shown.end()),
            (std::vector<std::string>{"Connect:Connected To Server", "Connect:Computer Name Sent",
                                      "Connect:Connected To Server", "Connect:Computer Name Sent"}));
  net::ScreenServices().Disconnect();
  net::Client().ClearBackToLobby();
  ::close(listener);
}

struct Base {
  virtual ~Base() = default;
  virtual int Kept() const { return 1; }
  virtual void Replaced() {}
};
// The override does something of its own: one that did what the default does could be
// folded into it by the linker, and would rightly count as no override.
struct Derived : Base {
  void Replaced() override { ++calls; }
  int calls = 0;
};

TEST(Composition, AnOverrideIsToldFromTheDefault) {
  Derived d;
  const Base& b = d;
  EXPECT_FALSE(seamhooks::Overridden(b, &Base::Kept));
  EXPECT_TRUE(seamhooks::Overridden(b, &Base::Replaced));
  const Base plain;
  EXPECT_FALSE(seamhooks::Overridden(plain, &Base::Replaced));
}

}  // namespace
