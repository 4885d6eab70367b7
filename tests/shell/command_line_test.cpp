// The command line: the framework's flags, the song folder and "/p".
#include <gtest/gtest.h>

#include "core/settings.h"
#include "core/shell/shell.h"
#include "core/utils.h"
#include "platform/gfx/framework.h"
#include "tests/shell/harness.h"

using namespace shelltest;

namespace {

// Hands SetCommandLine the argc/argv form: a count and an array of pointers into the strings of
// args; an empty args gives a count of 0.
void SetArgs(const std::vector<std::string>& args) {
  std::vector<const char*> p;
  for (const auto& a : args) p.push_back(a.c_str());
  SetCommandLine(static_cast<int>(p.size()), p.data());
}

}  // namespace

TEST(ShellCommandLine, FrameworkFlagsAreTakenOutOfTheGamesArguments) {
  struct Case {
    std::vector<std::string> in;
    std::vector<std::string> kept;
    // Each case gives the expected fields: windowed is 1 for -windowed, 0 for -FullScreen (matched
    // whatever its case) and -1 when neither is given; adapter is -1 and the rest are 0 when not
    // given.
    int windowed, width, height, adapter, quitAfter;
  };
  const Case cases[] = {
      {{"v", "-windowed"}, {"v"}, 1, 0, 0, -1, 0},
      {{"v", "-FullScreen", "/songs/a"}, {"v", "/songs/a"}, 0, 0, 0, -1, 0},
      {{"v", "-width:800", "-height:600", "-adapter:1"}, {"v"}, -1, 800, 600, 1, 0},
      {{"v", "/songs/a", "-forcehal", "/p", "-forceref", "-nostats"}, {"v", "/songs/a", "/p"}, -1, 0, 0, -1, 0},
      {{"v", "-quitafterframe:5", "-forcevsync:0"}, {"v"}, -1, 0, 0, -1, 5},
      // Not flags: a value missing or not a number, an unknown name, a path.
      {{"v", "-width", "-width:x", "-windowedx", "-p"}, {"v", "-width", "-width:x", "-windowedx", "-p"}, -1, 0, 0, -1, 0},
      // Argument 0 is never a flag.
      {{"-windowed"}, {"-windowed"}, -1, 0, 0, -1, 0},
  };
  // The input is copied because the parser removes the flags from the vector it is given. For
  // example, {"v", "-quitafterframe:5", "-forcevsync:0"} leaves {"v"} with quitAfterFrame 5, and
  // -forcevsync, which has no field here, is removed all the same.
  for (const Case& c : cases) {
    std::vector<std::string> args = c.in;
    const platform::gfx::FrameworkFlags f = platform::gfx::ParseFrameworkFlags(args);
    EXPECT_EQ(args, c.kept);
    EXPECT_EQ(f.windowed, c.windowed);
    EXPECT_EQ(f.width, c.width);
    EXPECT_EQ(f.height, c.height);
    EXPECT_EQ(f.adapter, c.adapter);
    EXPECT_EQ(f.quitAfterFrame, c.quitAfter);
  }
}

// The argument is cleaned up: a trailing slash or quote is dropped, and backslashes become
// slashes. The parent keeps its trailing slash, so "C:\m\songs\one\" gives folder "C:/m/songs/one"
// and parent "C:/m/songs/". An empty argument counts as absent, and only /p or /P after the folder
// sets practice.
TEST(ShellCommandLine, SongFolderArgumentTable) {
  struct Case {
    std::vector<std::string> args;
    bool present;
    std::string folder, parent;
    bool practice;
  };
  const Case cases[] = {
      {{"v"}, false, "", "", false},
      {{"v", ""}, false, "", "", false},
      {{"v", "/m/songs/one"}, true, "/m/songs/one", "/m/songs/", false},
      {{"v", "/m/songs/one/"}, true, "/m/songs/one", "/m/songs/", false},
      {{"v", "/m/songs/one\""}, true, "/m/songs/one", "/m/songs/", false},
      {{"v", "C:\\m\\songs\\one\\"}, true, "C:/m/songs/one", "C:/m/songs/", false},
      {{"v", "/m/songs/one", "/P"}, true, "/m/songs/one", "/m/songs/", true},
      {{"v", "/m/songs/one", "/p"}, true, "/m/songs/one", "/m/songs/", true},
      {{"v", "/m/songs/one", "/x"}, true, "/m/songs/one", "/m/songs/", false},
  };
  for (const Case& c : cases) {
    SetArgs(c.args);
    const shell::SongFolderArgument a = shell::ReadSongFolderArgument();
    // The argument count is printed to tell failing cases apart.
    EXPECT_EQ(a.present, c.present) << c.args.size();
    EXPECT_EQ(ToNarrow(a.folder), c.folder);
    EXPECT_EQ(ToNarrow(a.parent), c.parent);
    EXPECT_EQ(a.practice, c.practice);
  }
  // Clears the command line this table set, so later tests do not read its last case.
  SetArgs({});
}

TEST(ShellCommandLine, ARelativeSongFolderIsMadeAbsoluteAgainstTheStartFolder) {
  testsupport::TempDir dir;
  dir.MakeDir("music/My Song");
  std::vector<std::string> args = {"v", "music/My Song/"};
  // The folder exists, so its trailing slash is dropped. A missing folder below keeps its trailing
  // quote, and an absolute path and "/p" are left unchanged.
  shell::MakeSongFolderAbsolute(args, dir.path());
  EXPECT_EQ(args[1], dir.path() + "/music/My Song");
  // A folder that does not exist is joined as written.
  args = {"v", "gone/x\""};
  shell::MakeSongFolderAbsolute(args, "/start");
  EXPECT_EQ(args[1], "/start/gone/x\"");
  args = {"v", "/abs/y", "/p"};
  shell::MakeSongFolderAbsolute(args, "/start");
  EXPECT_EQ(args[1], "/abs/y");
  EXPECT_EQ(args[2], "/p");
}

TEST(ShellCommandLine, TheStartupLoadOpensTheSongFolderInPracticeMode) {
  testsupport::TempDir dir;
  dir.MakeDir("settings");
  dir.MakeDir("songs/Band - Tune");
  GameRun run;
  // The callback waits for the menus' first update and then asks the framework to close, which
  // ends Run.
  run.Run({"-windowed", "songs/Band - Tune/", "/P"}, [&] {
    ASSERT_TRUE(run.world.rec.WaitFor("menus.update", 10000));
    platform::gfx::Framework::RequestClose();
  });
  Recorder& r = run.world.rec;
  const std::string folder = dir.path() + "/songs/Band - Tune";
  EXPECT_TRUE(r.Has("initMenus(" + dir.path() + "/songs/)"));
  EXPECT_TRUE(r.Has("setCurrentMenu(1)"));
  EXPECT_TRUE(r.Has("setPracticeMode(1)"));
  EXPECT_TRUE(r.Has("openSongPath(" + folder + ")"));
  // The menus open on the parent folder before the song folder itself is opened in them.
  EXPECT_LT(r.IndexOf("initMenus(" + dir.path() + "/songs/)"), r.IndexOf("openSongPath(" + folder + ")"));
  // Every argument was logged, the framework flag too; the flag made the window.
  const auto log = dir.GameLogTexts();
  // Argument 0 is the program, so the three arguments given are numbered 1 to 3.
  EXPECT_GE(FindLog(log, "Argument 1:-windowed"), 0);
  EXPECT_GE(FindLog(log, "Argument 3:/P"), 0);
  ASSERT_FALSE(run.framework.DeviceHistory().empty());
  EXPECT_TRUE(run.framework.DeviceHistory()[0].windowed);
}

// A folder that is not there is opened all the same, on its parent: the song list
// then shows that folder and chooses nothing (tests/menus/song_menu_test.cpp).
TEST(ShellCommandLine, AMissingSongFolderIsOpenedOnItsParentAsAnyOther) {
  testsupport::TempDir dir;
  dir.MakeDir("settings");
  GameRun run;
  run.Run({"songs/No Such Song", "/p"}, [&] {
    ASSERT_TRUE(run.world.rec.WaitFor("menus.update", 10000));
    platform::gfx::Framework::RequestClose();
  });
  const std::string missing = dir.path() + "/songs/No Such Song";
  Recorder& r = run.world.rec;
  EXPECT_TRUE(r.Has("initMenus(" + dir.path() + "/songs/)"));
  EXPECT_TRUE(r.Has("setCurrentMenu(1)"));
  EXPECT_TRUE(r.Has("setPracticeMode(1)"));
  EXPECT_TRUE(r.Has("openSongPath(" + missing + ")"));
}

TEST(ShellCommandLine, WithoutXInputNoControllerThreadButTheScanStillRuns) {
  testsupport::TempDir dir;
  WriteConfig(dir, {{"XINPUT", "FALSE"}});
  GameRun run;
  // Starts as true, so that if the wait fails and the callback returns early, the check below
  // fails instead of passing.
  bool ctrlStarted = true;
  run.Run({}, [&] {
    ASSERT_TRUE(run.world.rec.WaitFor("menus.update", 10000));
    // Read while the game is still running, before the close request starts shutdown.
    ctrlStarted = shell::ThreadStarted(shell::ThreadId::kCtrl);
    platform::gfx::Framework::RequestClose();
  });
  EXPECT_FALSE(ctrlStarted);
  // The controller object is still created with 0 and the device scan still runs. Only the XInput
  // polling is absent.
  EXPECT_TRUE(run.world.rec.Has("createCtrlMain(0)"));
  EXPECT_TRUE(run.world.rec.Has("scanDevices(0)"));
  EXPECT_FALSE(run.world.rec.Has("xinputPoll"));
}
