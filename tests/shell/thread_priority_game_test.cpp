// The built game run as a default account runs it: no privilege and no nice allowance
// (RLIMIT_NICE 0). The Music, Task and Ctrl threads must still end above the main and
// Net threads, as the system shows each thread's level. The options' restart keeps
// those levels, however often it is made.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/file.h"
#include "platform/gfx/device.h"
#include "platform/text.h"
#include "tests/shell/game_process.h"
#include "tests/shell/priority_service_stand_in.h"
#include "tests/support/test_support.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace gametest;

namespace {

// A thread's scheduling level as /proc shows it: its nice value, or, for a real-time
// policy, a value below every nice value. Smaller runs first.
struct Level {
  int nice = 0;
  int policy = 0;
  int rank = 0;
};

// The level of each thread of the process by its name; the main thread (whose id is
// the process's) under "main". A thread that names nothing shows the name of the
// thread that started it, which was there before it: of several threads of one name
// the first (the lowest id) is the one that chose it. `all` lists every thread.
std::map<std::string, Level> ThreadLevels(pid_t pid, std::string* all) {
  std::map<std::string, Level> levels;
  std::map<std::string, long> firstId;
  std::error_code error;
  const fs::path tasks = fs::path("/proc") / std::to_string(pid) / "task";
  for (const auto& task : fs::directory_iterator(tasks, error)) {
    std::ifstream statFile(task.path() / "stat");
    const std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    const size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::string name = stat.substr(open + 1, close - open - 1);
    const long id = std::stol(task.path().filename().string());
    if (id == pid) name = "main";
    // After the name: the state is field 3, the nice value field 19, the real-time
    // priority field 40 and the policy field 41.
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    Level l;
    int rtPriority = 0;
    for (int i = 3; i <= 41 && fields >> field; ++i) {
      if (i == 19) l.nice = std::stoi(field);
      if (i == 40) rtPriority = std::stoi(field);
      if (i == 41) l.policy = std::stoi(field);
    }
    const bool realTime = l.policy == 1 || l.policy == 2;
    l.rank = realTime ? -100 - rtPriority : l.nice;
    *all += std::to_string(id) + " " + name + " nice " + std::to_string(l.nice) + " policy " +
            std::to_string(l.policy) + "\n";
    if (firstId.count(name) && firstId[name] < id) continue;
    firstId[name] = id;
    levels[name] = l;
  }
  return levels;
}

// What a start of the game as an ordinary user showed once its main loop ran.
struct GameRun {
  std::string skip;  // why it cannot run here
  std::map<std::string, Level> levels;
  std::string threads;  // every thread, for failure messages
};

// The game's process, started as an ordinary user in a copy of the run folder; one
// still running when a check gave up is killed.
struct OrdinaryGame {
  pid_t pid = -1;
  std::string log;     // its game log
  std::string config;  // its settings file
  bool stopped = false;
  OrdinaryGame() = default;
  OrdinaryGame(const OrdinaryGame&) = delete;
  OrdinaryGame& operator=(const OrdinaryGame&) = delete;
  ~OrdinaryGame() {
    if (pid <= 0 || stopped) return;
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
  }
};

void StartAsOrdinaryUser(const testsupport::TempDir& dir, OrdinaryGame* game, std::string* skip,
                         const std::vector<std::string>& env) {
  const fs::path copy = CopyRunFolder(dir.path());
  ASSERT_FALSE(copy.empty()) << "build the velorin target first";
  dir.MakeDir("home");
  std::string why;
  game->pid = StartGameAsOrdinaryUser((copy / "velorin").string(), copy.string(), dir.Path("home"), &why, env);
  // Root inside a user namespace that has no user 65534 cannot become it.
  if (game->pid < 0 && why.rfind("becoming user", 0) == 0) {
    *skip = "cannot run as an ordinary user here: " + why;
    return;
  }
  ASSERT_GT(game->pid, 0) << why;
  game->log = (copy / "game_log.txt").string();
  game->config = (copy / "settings" / "config.ini").string();
}

// The levels of the start whose log is there now, once its main loop runs and each
// thread is there under its name. The Ctrl thread starts during the start-up load.
void ReadLevels(const OrdinaryGame& game, GameRun* run) {
  const bool ready = WaitForLogLine(game.log, "SFX Report:");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    run->threads.clear();
    run->levels = ThreadLevels(game.pid, &run->threads);
    bool all = true;
    for (const char* name : {"main", "vl-music", "vl-task", "vl-ctrl", "vl-net"}) all = all && run->levels.count(name);
    if (all || !ready || std::chrono::steady_clock::now() > deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(ready) << "the game did not reach its main loop";
}

void StopGame(OrdinaryGame& game) {
  game.stopped = true;
  kill(game.pid, SIGTERM);
  long long elapsed = 0;
  EXPECT_EQ(WaitForExit(game.pid, 3 * kShutdownBoundMs, &elapsed), 0);
}

void RunGameAsOrdinaryUser(const testsupport::TempDir& dir, GameRun* run, const std::vector<std::string>& env = {}) {
  OrdinaryGame game;
  StartAsOrdinaryUser(dir, &game, &run->skip, env);
  if (!run->skip.empty() || game.pid <= 0) return;
  ReadLevels(game, run);
  StopGame(game);
}

// An X server of the test's own, on a display number it picks itself, and key presses
// sent to the game's window through xdotool, as a player makes them.
class XDisplay {
 public:
  XDisplay() {
    if (std::system("command -v Xvfb >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1 && "
                    "command -v import >/dev/null 2>&1") != 0) {
      error_ = "Xvfb, xdotool or ImageMagick's import is not installed (scripts/install-deps --test installs them)";
      return;
    }
    int number[2];
    if (::pipe(number) != 0) {
      error_ = "pipe failed";
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, number[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string program = "Xvfb";
    std::string a1 = "-displayfd", a2 = "3", a3 = "-screen", a4 = "0", a5 = "1280x720x24", a6 = "-nolisten",
                a7 = "tcp";
    char* argv[] = {program.data(), a1.data(), a2.data(), a3.data(), a4.data(), a5.data(), a6.data(), a7.data(),
                    nullptr};
    if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(number[1]);
    // The server writes its display number once it takes connections.
    std::string digits;
    char c = 0;
    while (pid_ > 0 && ::read(number[0], &c, 1) == 1 && c != '\n') digits.push_back(c);
    ::close(number[0]);
    if (digits.empty()) {
      error_ = "Xvfb did not start";
      return;
    }
    display_ = ":" + digits;
  }
  ~XDisplay() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  const std::string& Error() const { return error_; }
  const std::string& Display() const { return display_; }

  // The last window of the process, or empty.
  std::string WindowOf(pid_t pid) const {
    std::string last;
    FILE* out = popen(("DISPLAY=" + display_ + " xdotool search --pid " + std::to_string(pid) + " 2>/dev/null").c_str(),
                      "r");
    if (!out) return last;
    std::array<char, 64> line{};
    while (fgets(line.data(), static_cast<int>(line.size()), out)) last = line.data();
    pclose(out);
    while (!last.empty() && (last.back() == '\n' || last.back() == '\r')) last.pop_back();
    return last;
  }

  // Presses and releases each key in the window, given focus first. The game buffers
  // every press in order, so keys need no pause between them; what a caller must wait
  // for is the screen they are meant for (Shot).
  void Keys(const std::string& window, const std::vector<std::string>& keys) const {
    const std::string xdotool = "DISPLAY=" + display_ + " xdotool ";
    for (const std::string& key : keys) {
      // Focus is asked for each time; a window that has it already may answer badly.
      (void)!std::system((xdotool + "windowfocus --sync " + window + " >/dev/null 2>&1").c_str());
      const std::string press = xdotool + "key --delay 0 " + key + " >/dev/null 2>&1";
      EXPECT_EQ(std::system(press.c_str()), 0) << press;
    }
  }

  // The whole screen as it is now, through a PNG file at `path`; false when it could not
  // be taken.
  bool Shot(const std::string& path, platform::gfx::ImageData* out) const {
    const std::string import = "import -display " + display_ + " -window root " + path + " >/dev/null 2>&1";
    return std::system(import.c_str()) == 0 && platform::gfx::DecodeImageFile(path, *out) && out->width > 0;
  }

 private:
  pid_t pid_ = -1;
  std::string display_;
  std::string error_;
};

// The value of a key in the settings file, or empty.
std::string SettingValue(const std::string& config, const std::string& key) {
  std::string bytes;
  if (!platform::ReadWholeFile(config, bytes) || bytes.size() < 2) return std::string();
  const std::string text = platform::Utf16ToUtf8(platform::DecodeUtf16LE(bytes.substr(2)));
  const std::string start = "\n" + key + " = \"";
  const size_t at = ("\n" + text).find(start);
  if (at == std::string::npos) return std::string();
  const size_t from = at + start.size() - 1;
  return text.substr(from, text.find('"', from) - from);
}

// Waits for a state the game reaches by itself or by the keys it was given.
bool WaitFor(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStateWaitMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// The default theme's menus as the screen shows them, probed with a wide tolerance.
// A highlighted row's bar is orange (dimmed so that white text reads on it).
bool OrangeAt(const platform::gfx::ImageData& shot, int x, int y) {
  if (x < 0 || y < 0 || x >= shot.width || y >= shot.height) return false;
  const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(shot.width) + static_cast<size_t>(x)) * 4;
  const int r = shot.rgba[at], g = shot.rgba[at + 1], b = shot.rgba[at + 2];
  return r >= 100 && g >= 60 && g <= 170 && b <= 90 && r > b + 60;
}
// Nothing drawn in the box: its grey levels spread by less than 4 of 100.
bool FlatAt(const platform::gfx::ImageData& shot, int x0, int y0, int w, int h) {
  double sum = 0, squares = 0;
  int n = 0;
  for (int y = std::max(0, y0); y < std::min(shot.height, y0 + h); ++y) {
    for (int x = std::max(0, x0); x < std::min(shot.width, x0 + w); ++x) {
      const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(shot.width) + static_cast<size_t>(x)) * 4;
      const double grey =
          (0.299 * shot.rgba[at] + 0.587 * shot.rgba[at + 1] + 0.114 * shot.rgba[at + 2]) / 255.0 * 100.0;
      sum += grey;
      squares += grey * grey;
      ++n;
    }
  }
  if (n == 0) return false;
  const double mean = sum / n;
  return squares / n - mean * mean < 4.0 * 4.0;
}
// The main menu with its fifth row (Options) highlighted.
bool MainMenuOnOptions(const platform::gfx::ImageData& shot) { return OrangeAt(shot, 400, 381); }
// The options list with its first row (Graphics, which shows no value) highlighted.
bool OptionsAtTheTop(const platform::gfx::ImageData& shot) {
  return OrangeAt(shot, 420, 145) && FlatAt(shot, 690, 141, 100, 8) && !MainMenuOnOptions(shot);
}

// Waits until the screen shows what `is` looks for.
bool WaitForScreen(const XDisplay& x, const std::string& shotPath,
                   const std::function<bool(const platform::gfx::ImageData&)>& is) {
  return WaitFor([&] {
    platform::gfx::ImageData shot;
    return x.Shot(shotPath, &shot) && is(shot);
  });
}

// The options' restart as a player makes it: the keyboard joins, the main menu's
// Options, the list's last row (the language) one step on, Back, and yes to the
// question whether to start again. The new start's log counts one more start. A screen
// takes every key buffered when it reads the keys, also those meant for the next one,
// so each key that changes the screen is followed by a wait for the new screen.
void RestartFromTheOptions(const XDisplay& x, const OrdinaryGame& game, const std::string& shotPath, int restart) {
  ASSERT_TRUE(WaitForLogLine(game.log, "Loading: Complete"));
  const std::string window = x.WindowOf(game.pid);
  ASSERT_FALSE(window.empty()) << "no window of the game on " << x.Display();
  x.Keys(window, {"1"});
  ASSERT_TRUE(WaitForLogLine(game.log, "Keyboard Detected Successfully"));
  x.Keys(window, {"Down", "Down", "Down", "Down"});
  ASSERT_TRUE(WaitForScreen(x, shotPath, MainMenuOnOptions)) << "the main menu's Options row was never highlighted";
  x.Keys(window, {"1"});
  ASSERT_TRUE(WaitForScreen(x, shotPath, OptionsAtTheTop)) << "the options never showed";
  // The cursor stops at the last row, so some presses more than it needs do no harm.
  x.Keys(window, std::vector<std::string>(40, "Down"));
  x.Keys(window, {"1", "Down", "1", "2"});
  const std::string language = std::to_string(restart);
  ASSERT_TRUE(WaitFor([&] { return SettingValue(game.config, "LANGUAGE") == language; }))
      << "the options did not save language " << language << " (LANGUAGE \"" << SettingValue(game.config, "LANGUAGE")
      << "\")";
  x.Keys(window, {"1"});
  ASSERT_TRUE(WaitForLogLine(game.log, "Play Count: " + std::to_string(restart + 1)))
      << "the game did not start again";
}

// How the three were put above the others, as the levels show it: by the system's
// priority service, a step below the level the game began at (the level of the thread
// that started it, this one), or by lowering the others a step below that level.
enum class Way { kService, kOthersLowered };

int StartLevel() { return ::getpriority(PRIO_PROCESS, 0); }

// The three above the main and Net threads, by the way given.
void ExpectOrderAndWay(GameRun& run, Way way) {
  SCOPED_TRACE(run.threads);
  for (const char* critical : {"vl-music", "vl-task", "vl-ctrl"}) {
    for (const char* other : {"main", "vl-net"}) {
      ASSERT_TRUE(run.levels.count(critical) && run.levels.count(other)) << critical << " or " << other << " missing";
      EXPECT_LT(run.levels[critical].rank, run.levels[other].rank) << critical << " does not run above " << other;
    }
  }
  const int start = StartLevel();
  const int raised = way == Way::kService ? start - 1 : start;
  for (const char* critical : {"vl-music", "vl-task", "vl-ctrl"}) EXPECT_EQ(run.levels[critical].nice, raised) << critical;
  for (const char* other : {"main", "vl-net"}) EXPECT_EQ(run.levels[other].nice, raised + 1) << other;
}

// A continuous-integration run (CI=true) installs every tool the tests use: one
// missing there is a fault of the machine's set-up.
bool InCi() {
  const char* ci = std::getenv("CI");
  return ci && std::string(ci) == "true";
}

}  // namespace

// No service answers on this kind of machine (a desktop's may: then the line names it).
// The options' restart is made three times in a row: each new start runs its threads
// where the first one did, since the restart comes from a thread still at the level
// the game began at (the main thread went a step lower for good).
TEST(GameThreadPriority, AsAnOrdinaryUserMusicTaskAndCtrlRunAboveTheMainAndNetThreadsThroughThreeRestarts) {
  testsupport::TempDir dir;
  XDisplay x;
  std::vector<std::string> env;
  if (x.Error().empty()) env = {"SDL_VIDEODRIVER=x11", "DISPLAY=" + x.Display()};
  GameRun first;
  OrdinaryGame game;
  StartAsOrdinaryUser(dir, &game, &first.skip, env);
  if (!first.skip.empty()) GTEST_SKIP() << first.skip;
  if (HasFatalFailure()) return;
  ReadLevels(game, &first);
  if (HasFatalFailure()) return;
  // A desktop's priority service may answer; this kind of machine has none.
  const bool service = first.levels.count("vl-music") && first.levels["vl-music"].nice < StartLevel();
  const Way way = service ? Way::kService : Way::kOthersLowered;
  ExpectOrderAndWay(first, way);
  if (!x.Error().empty()) {
    StopGame(game);
    if (InCi()) FAIL() << "the restarts need an X server: " << x.Error();
    GTEST_SKIP() << "the restarts need an X server: " << x.Error();
  }
  for (int restart = 1; restart <= 3 && !HasFatalFailure(); ++restart) {
    SCOPED_TRACE("restart " + std::to_string(restart));
    RestartFromTheOptions(x, game, dir.Path("screen.png"), restart);
    if (HasFatalFailure()) break;
    GameRun again;
    ReadLevels(game, &again);
    if (HasFatalFailure()) break;
    ExpectOrderAndWay(again, way);
  }
  StopGame(game);
}

// Where the system's priority service runs, the game asks it (through SDL) and the
// three go one step below the process's level while the others keep it.
TEST(GameThreadPriority, AsAnOrdinaryUserTheGameAsksThePriorityServiceWhereOneRuns) {
  testsupport::TempDir dir;
  PriorityServiceStandIn service(dir.path());
  if (!service.Error().empty()) GTEST_SKIP() << "no stand-in priority service: " << service.Error();
  GameRun run;
  // SDL reaches the service on the system bus; it also wants a session bus.
  RunGameAsOrdinaryUser(
      dir, &run, {"DBUS_SYSTEM_BUS_ADDRESS=" + service.Address(), "DBUS_SESSION_BUS_ADDRESS=" + service.Address()});
  if (!run.skip.empty()) GTEST_SKIP() << run.skip;
  ExpectOrderAndWay(run, Way::kService);
  // The plan's probe, the Music and the Task thread asked; the Ctrl thread inherited.
  EXPECT_EQ(service.Granted(), 3);
}
