// The entry's start-up sequence, settings write-back, device request, the start-up
// load through to the menus, and the relaunch after a restart request.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/lang_ids.h"
#include "core/settings.h"
#include "core/shell/shell.h"
#include "platform/file.h"
#include "platform/gfx/device.h"
#include "platform/paths.h"
#include "tests/shell/harness.h"

using namespace shelltest;

namespace {

// A start on these settings, ended by the state it is forced into, on the null
// framework with `displays`' usable areas (none: the back end cannot tell): the
// settings every device was made with.
std::vector<platform::gfx::DeviceSettings> StartOn(const testsupport::TempDir& dir,
                                                   std::vector<std::pair<std::string, std::string>> config,
                                                   const std::vector<platform::gfx::DisplayArea>& displays = {}) {
  config.push_back({"FORCESTATE", "5"});
  WriteConfig(dir, config);
  GameRun run;
  run.framework.options().maxFrames = 2;
  if (!displays.empty()) run.framework.options().displayCount = static_cast<int>(displays.size());
  run.framework.options().usableAreas = displays;
  run.Run({}, nullptr);
  return run.framework.DeviceHistory();
}

}  // namespace

TEST(ShellEntry, StartsOnDefaultsLogsInOrderAndReachesTheMenus) {
  testsupport::TempDir dir;
  dir.MakeDir("settings");
  GameRun run;
  run.Run({}, [&] {
    ASSERT_TRUE(run.world.rec.WaitFor("menus.update", 10000));
    platform::gfx::Framework::RequestClose();
  });
  EXPECT_EQ(run.exitCode, 0);
  const auto log = dir.GameLogTexts();
  // The entry's lines, in order.
  int i = FindLog(log, "Argument 0:/opt/velorin/velorin");
  ASSERT_GE(i, 0);
  for (const char* line : {"Current Directory: ", "New Directory: " , "Config Loaded", "**Config Settings**",
                           "ModifyDeviceSettings() REZ = 1280x720", "Sprites Loaded", "Loading Basic Textures",
                           "Entering Main Loop", "Loading: ", "Loading: Complete", "Textures Report:1",
                           "Object Report:1", "Theme Report:1", "SFX Report:1"}) {
    const int next = FindLog(log, line, i + 1);
    EXPECT_GT(next, i) << line;
    if (next > i) i = next;
  }
  EXPECT_EQ(log[static_cast<size_t>(FindLog(log, "New Directory: "))], "New Directory: " + dir.path());
  // The summary block: 25 lines, booleans as 1 and 0, the play count already raised.
  const int block = FindLog(log, "**Config Settings**");
  ASSERT_GE(block, 0);
  const std::vector<std::string> expected = {
      "**Config Settings**", "X-Resolution Windowed: 1280", "Y-Resolution Windowed: 720",
      "X-Resolution Fullscreen: 1024", "Y-Resolution Fullscreen: 768", "Music Path: " + dir.path() + "/music/",
      "Theme: default", "Audio Calibration: 45", "Video Calibration: 0", "Display Adaptor: 0", "V Sync: 1",
      "Triple Buffer: 1", "Windowed Mode: 1", "Drunk Mode: 0", "Anti Aliasing: 2", "Sync Method: 0",
      "Debug Mode: 0", "Xinput: 1", "BG Mode: 1", "Menu Video BG: 0", "Use Song Video: 1", "Use Song Image: 1",
      "Server Version: 1.27", "Play Count: 1", "*******************"};
  ASSERT_GE(log.size(), static_cast<size_t>(block) + expected.size());
  for (size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(log[static_cast<size_t>(block) + k], expected[k]);
  // Seven step labels.
  int labels = 0;
  for (const std::string& l : log)
    if (l.rfind("Loading: ", 0) == 0 && l != "Loading: Complete") ++labels;
  EXPECT_EQ(labels, 7);
  // The settings file was completed and written back.
  const std::string config = dir.ReadUtf16("settings/config.ini");
  EXPECT_NE(config.find("PLAYCOUNT = \"1\""), std::string::npos);
  EXPECT_NE(config.find("XRESWINDOWED = \"1280\""), std::string::npos);
  // Start-up load in order; the menus on the music folder; the menu music started.
  Recorder& rec = run.world.rec;
  for (const char* c : {"installMessageHandler", "createCameras", "createSoundPlayer", "createSongSlots",
                        "createGameAssets", "createCtrlMain(1)", "createSharedQuad", "createSceneContext",
                        "createMenuManager", "loadTextures", "loadModels", "scanDevices(0)", "createQuads",
                        "loadFonts(data/fonts/)", "scanSongFolder", "loadInstrumentSounds", "jukeboxNext"})
    EXPECT_TRUE(rec.Has(c)) << c;
  EXPECT_LT(rec.IndexOf("createSoundPlayer"), rec.IndexOf("createMenuManager"));
  EXPECT_LT(rec.IndexOf("loadModels"), rec.IndexOf("scanSongFolder"));
  EXPECT_TRUE(rec.Has("initMenus(" + dir.path() + "/music/)"));
  EXPECT_EQ(shell::GameState.load(), 1);
  EXPECT_TRUE(run.relaunched.empty());
  const auto devices = run.framework.DeviceHistory();
  ASSERT_FALSE(devices.empty());
  EXPECT_TRUE(devices[0].windowed);
  EXPECT_EQ(devices[0].width, 1280);
  EXPECT_EQ(devices[0].height, 720);
}

TEST(ShellEntry, SecondStartRaisesThePlayCount) {
  testsupport::TempDir dir;
  WriteConfig(dir, {{"PLAYCOUNT", "41"}, {"FORCESTATE", "5"}});
  GameRun run;
  run.framework.options().maxFrames = 3;
  run.Run({}, nullptr);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(dir.ReadUtf16("settings/config.ini").find("PLAYCOUNT = \"42\""), std::string::npos);
  EXPECT_GE(FindLog(dir.GameLogTexts(), "Play Count: 42"), 0);
  // State 5 does nothing: no start-up load.
  EXPECT_FALSE(run.world.rec.Has("createSoundPlayer"));
}

// A settings file that is not UTF-16LE after its mark (one a player edited and saved
// as UTF-8, a damaged one with or without zero bytes) is refused with its line in the
// log: the game starts on the defaults, and the start's save keeps the old bytes aside
// before it writes the file anew.
TEST(ShellEntry, ASettingsFileWithoutItsMarkIsRefusedKeptAsideAndTheDefaultsApply) {
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"hand-edited UTF-8", "XRESWINDOWED = \"640\"\nYRESWINDOWED = \"480\"\nPLAYCOUNT = \"41\"\nFORCESTATE = \"5\"\n"},
      {"noise without zero bytes", testsupport::DamagedBytes(200, false)},
      {"noise with zero bytes", testsupport::DamagedBytes(200, true)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    dir.MakeDir("settings");
    dir.WriteBytes("settings/config.ini", c.bytes);
    GameRun run;
    run.framework.options().maxFrames = 3;
    run.Run({}, nullptr);
    EXPECT_EQ(run.exitCode, 0);
    const auto log = dir.GameLogTexts();
    const int refused = FindLog(log, "Config File Error:settings/config.ini");
    ASSERT_GE(refused, 0);
    EXPECT_EQ(log[static_cast<size_t>(refused)], "Config File Error:settings/config.ini");
    EXPECT_GT(FindLog(log, "Damaged file kept as: settings/config.ini.bad"), refused);
    // The load's own line follows the refusal, which is not told a second time: the
    // next line is the save keeping the old bytes aside.
    const int loaded = FindLog(log, "Config Loaded");
    EXPECT_GT(loaded, refused);
    ASSERT_LT(static_cast<size_t>(loaded) + 1, log.size());
    EXPECT_EQ(log[static_cast<size_t>(loaded) + 1], "Damaged file kept as: settings/config.ini.bad");
    EXPECT_EQ(dir.ReadBytes("settings/config.ini.bad"), c.bytes);
    // The defaults: the window's size, a first start.
    EXPECT_GE(FindLog(log, "X-Resolution Windowed: 1280"), 0);
    EXPECT_GE(FindLog(log, "Play Count: 1"), 0);
    const auto devices = run.framework.DeviceHistory();
    ASSERT_FALSE(devices.empty());
    EXPECT_EQ(devices[0].width, 1280);
    EXPECT_EQ(devices[0].height, 720);
    EXPECT_EQ(dir.ReadBytes("settings/config.ini").substr(0, 2), "\xFF\xFE");
    EXPECT_NE(dir.ReadUtf16("settings/config.ini").find("PLAYCOUNT = \"1\""), std::string::npos);
  }
}

// A start whose save fails (a full disk) says so once, in the file layer's own words,
// and leaves the player's file as it was.
TEST(ShellEntry, AFailedStartSaveLogsOnlyTheFileLayersLineAndKeepsTheFile) {
  testsupport::TempDir dir;
  WriteConfig(dir, {{"PLAYCOUNT", "41"}, {"FORCESTATE", "5"}});
  const std::string before = dir.ReadBytes("settings/config.ini");
  GameRun run;
  run.framework.options().maxFrames = 2;
  platform::testing::FailWritesAfter(4);
  run.Run({}, nullptr);
  platform::testing::FailWritesAfter(-1);
  EXPECT_EQ(run.exitCode, 0);
  const auto log = dir.GameLogTexts();
  const int loaded = FindLog(log, "Config Loaded"), block = FindLog(log, "**Config Settings**");
  ASSERT_GE(loaded, 0);
  ASSERT_GT(block, loaded);
  const std::vector<std::string> between(log.begin() + loaded + 1, log.begin() + block);
  EXPECT_EQ(between, std::vector<std::string>{"Disk full, not saved: settings/config.ini"});
  EXPECT_EQ(dir.ReadBytes("settings/config.ini"), before);
  EXPECT_GE(FindLog(log, "Play Count: 42"), 0);
}

// A language number the game has no table for (a hand-edited one) is held to the
// nearest there is, with the line every held setting gets: the game starts in a
// language the player can read, and the start's save keeps a number in range.
TEST(ShellEntry, ALanguageOutOfRangeStartsInTheNearestLanguage) {
  const struct {
    const char* value;
    int32_t index;
  } cases[] = {{"4", 3}, {"99", 3}, {"-1", 0}};
  const int32_t id = FindLanguageIdByName(u"LANG_TITLE_SCREEN_SYSTEMS");
  ASSERT_GE(id, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("LANGUAGE = ") + c.value);
    testsupport::TempDir dir;
    dir.MakeDir("data/languages");
    dir.WriteUtf16("data/languages/english.txt", "\"LANG_TITLE_SCREEN_SYSTEMS\" \"Starting systems\"\r\n");
    dir.WriteUtf16("data/languages/italian.txt", "\"LANG_TITLE_SCREEN_SYSTEMS\" \"Avvio dei sistemi\"\r\n");
    StartOn(dir, {{"LANGUAGE", c.value}});
    const auto log = dir.GameLogTexts();
    const int held = FindLog(log, "Value out of range, LANGUAGE set to " + std::to_string(c.index));
    EXPECT_GE(held, 0);
    EXPECT_LT(held, FindLog(log, "Config Loaded"));
    EXPECT_EQ(g_Settings.language.index, c.index);
    EXPECT_EQ(g_Settings.language.GetString(id), c.index == 3 ? u"Avvio dei sistemi" : u"Starting systems");
    EXPECT_NE(dir.ReadUtf16("settings/config.ini").find("LANGUAGE = \"" + std::to_string(c.index) + "\""),
              std::string::npos);
  }
}

// A game killed while saving leaves "<file>.tmp<pid>_<n>" behind. The next start
// removes those of the folders the game saves in, however fresh, and nothing else: not
// a file of another form, nor one of that form in a folder the game does not save in.
TEST(ShellEntry, UnfinishedSavesOfAKilledGameAreRemovedAtTheNextStart) {
  testsupport::TempDir dir;
  WriteConfig(dir, {{"FORCESTATE", "5"}});
  dir.MakeDir("profiles");
  dir.MakeDir("careers/Tour");
  dir.MakeDir("data");
  const std::string killed = ".tmp" + std::to_string(testsupport::EndedProcessId()) + "_0";
  const std::vector<std::string> gone = {"settings/config.ini" + killed, "profiles/Ann.dat" + killed,
                                         "careers/Tour/user_1.dat" + killed};
  const std::vector<std::string> kept = {"profiles/Ann.dat", "profiles/notes.tmp", "profiles/Ann.dat.tmpab_1",
                                         "settings/config.ini.bad", "data/list.ini" + killed};
  for (const std::string& name : gone) dir.WriteBytes(name, "half");
  for (const std::string& name : kept) dir.WriteBytes(name, "keep");
  GameRun run;
  run.framework.options().maxFrames = 2;
  run.Run({}, nullptr);
  EXPECT_EQ(run.exitCode, 0);
  for (const std::string& name : gone) EXPECT_FALSE(platform::PathExists(dir.Path(name))) << name;
  for (const std::string& name : kept) EXPECT_EQ(dir.ReadBytes(name), "keep") << name;
  EXPECT_GE(FindLog(dir.GameLogTexts(), "Removed unfinished save: settings/config.ini" + killed), 0);
}

TEST(ShellEntry, FullScreenBackBufferIsMultipliedByTheDisplayCountAndBadSizesFallBack) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> config;
    bool windowed;
    int width, height;
    const char* logLine;  // expected correction, or null
  };
  const Case cases[] = {
      {{{"WINDOWED", "FALSE"}, {"MULTIDISPLAY", "3"}, {"XRESFULLSCREEN", "800"}, {"YRESFULLSCREEN", "600"}},
       false, 2400, 600, nullptr},
      {{{"XRESWINDOWED", "-5"}, {"YRESWINDOWED", "0"}}, true, 1280, 720, "Invalid XRESWINDOWED -5, Using 1280"},
      {{{"MULTIDISPLAY", "0"}, {"XRESWINDOWED", "640"}, {"YRESWINDOWED", "480"}}, true, 640, 480,
       "Invalid MULTIDISPLAY 0, Using 1"},
  };
  for (const Case& c : cases) {
    testsupport::TempDir dir;
    const auto devices = StartOn(dir, c.config);
    ASSERT_FALSE(devices.empty());
    EXPECT_EQ(devices[0].windowed, c.windowed);
    EXPECT_EQ(devices[0].width, c.width);
    EXPECT_EQ(devices[0].height, c.height);
    if (c.logLine) {
      EXPECT_GE(FindLog(dir.GameLogTexts(), c.logLine), 0) << c.logLine;
      // The corrected value is what the settings file keeps.
      EXPECT_EQ(dir.ReadUtf16("settings/config.ini").find("\"-5\""), std::string::npos);
    }
  }
}

// A windowed size larger than the desktop's room is made at most as large as the
// usable area (of every display when the picture spans them), so the menus stay in
// reach; the setting keeps what the player wrote, and a size that fits is made as
// asked.
TEST(ShellEntry, AWindowIsMadeNoLargerThanTheUsableAreaAndTheSettingKeepsItsValue) {
  using platform::gfx::DisplayArea;
  const std::vector<DisplayArea> one = {{0, 0, 1920, 1040}};
  // A second display to the right, lower and shorter: the window may span both.
  const std::vector<DisplayArea> two = {{0, 0, 1920, 1040}, {1920, 100, 1280, 1024}};
  struct Case {
    const char* what;
    std::vector<DisplayArea> areas;
    std::vector<std::pair<std::string, std::string>> config;
    int width, height;
    const char* logLine;   // the bound, or null when the size is made as asked
    const char* kept;      // what the settings file holds afterwards
  };
  const Case cases[] = {
      {"a height beyond any screen", one, {{"YRESWINDOWED", "999999999"}}, 1280, 1040,
       "Windowed 1280x16384 Larger Than The Usable Area 1920x1040, Using 1280x1040", "YRESWINDOWED = \"16384\""},
      {"both sides too large", one, {{"XRESWINDOWED", "5000"}, {"YRESWINDOWED", "3000"}}, 1920, 1040,
       "Windowed 5000x3000 Larger Than The Usable Area 1920x1040, Using 1920x1040", "XRESWINDOWED = \"5000\""},
      {"spread over two displays", two, {{"MULTIDISPLAY", "2"}, {"XRESWINDOWED", "1800"}, {"YRESWINDOWED", "1200"}},
       3200, 1124, "Windowed 3600x1200 Larger Than The Usable Area 3200x1124, Using 3200x1124",
       "XRESWINDOWED = \"1800\""},
      {"one display of two", two, {{"XRESWINDOWED", "2400"}, {"YRESWINDOWED", "900"}}, 1920, 900,
       "Windowed 2400x900 Larger Than The Usable Area 1920x1040, Using 1920x900", "XRESWINDOWED = \"2400\""},
      {"a size that fits", one, {{"XRESWINDOWED", "1600"}, {"YRESWINDOWED", "1000"}}, 1600, 1000, nullptr,
       "YRESWINDOWED = \"1000\""},
      {"full screen is the display's own", one,
       {{"WINDOWED", "FALSE"}, {"XRESFULLSCREEN", "2560"}, {"YRESFULLSCREEN", "1440"}}, 2560, 1440, nullptr,
       "XRESFULLSCREEN = \"2560\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    const auto devices = StartOn(dir, c.config, c.areas);
    ASSERT_FALSE(devices.empty());
    EXPECT_EQ(devices[0].width, c.width);
    EXPECT_EQ(devices[0].height, c.height);
    const std::vector<std::string> log = dir.GameLogTexts();
    const auto bound = std::find_if(log.begin(), log.end(), [](const std::string& line) {
      return line.find("Larger Than The Usable Area") != std::string::npos;
    });
    if (c.logLine) {
      EXPECT_GE(FindLog(log, c.logLine), 0) << c.logLine;
    } else {
      EXPECT_EQ(bound, log.end()) << *bound;
    }
    EXPECT_NE(dir.ReadUtf16("settings/config.ini").find(c.kept), std::string::npos) << c.kept;
  }
}

TEST(ShellEntry, QuitWithARestartRequestRelaunchesTheProgramAfterShutdown) {
  for (bool restart : {false, true}) {
    testsupport::TempDir dir;
    dir.MakeDir("settings");
    GameRun run;
    run.world.menuExit = true;
    run.world.menuExitCode = 0;
    run.world.restart = restart;
    run.Run({}, nullptr);
    EXPECT_EQ(run.exitCode, 0);
    if (restart) {
      ASSERT_EQ(run.relaunched.size(), 1u);
      EXPECT_EQ(run.relaunched[0], platform::ExecutablePath());
      // Only once everything was shut down.
      EXPECT_TRUE(run.world.rec.Has("releasePlayBackgroundTexture"));
    } else {
      EXPECT_TRUE(run.relaunched.empty());
    }
    // The version check's thread is gone before the program's exit-time clean-up can
    // pull libraries from under it.
    Recorder& rec = run.world.rec;
    ASSERT_TRUE(rec.Has("stopVersionCheck"));
    EXPECT_LT(rec.IndexOf("installMessageHandler"), rec.IndexOf("stopVersionCheck"));
    EXPECT_LT(rec.IndexOf("stopVersionCheck"), rec.IndexOf("releasePlayBackgroundTexture"));
  }
}

TEST(ShellEntry, WindowStyleAndTitle) {
  EXPECT_EQ(shell::FormatBuildDate("Dec  9 2025"), u"9th December 2025");
  EXPECT_EQ(shell::FormatBuildDate("Jan 21 2026"), u"21st January 2026");
  EXPECT_EQ(shell::FormatBuildDate("Feb 12 2026"), u"12th February 2026");
  EXPECT_EQ(shell::FormatBuildDate("Mar 23 2026"), u"23rd March 2026");
  EXPECT_EQ(shell::FormatBuildDate("Apr 02 2026"), u"2nd April 2026");
  EXPECT_EQ(shell::WindowTitle().rfind(u"Velorin v1.27 ", 0), 0u);
  for (const auto& [style, expected] :
       std::vector<std::pair<std::string, uint32_t>>{{"1", platform::gfx::kWindowStylePopup},
                                                     {"0", platform::gfx::kWindowStyleCaption},
                                                     {"2", platform::gfx::kWindowStyleCaption}}) {
    testsupport::TempDir dir;
    WriteConfig(dir, {{"WINDOWSTYLE", style}, {"FORCESTATE", "5"}});
    GameRun run;
    run.framework.options().maxFrames = 1;
    run.Run({}, nullptr);
    EXPECT_EQ(run.framework.style(), expected) << style;
    EXPECT_EQ(run.framework.title(), shell::WindowTitle());
  }
}

TEST(ShellEntry, TheWindowIconIsTheOneTheContentBuildMakes) {
  testsupport::TempDir dir;
  WriteConfig(dir, {{"FORCESTATE", "5"}});
  GameRun run;
  run.framework.options().maxFrames = 1;
  run.Run({}, nullptr);
  ASSERT_EQ(run.framework.iconPath(), shell::kWindowIconPath);
  platform::gfx::ImageData icon;
  ASSERT_TRUE(platform::gfx::DecodeImageFile(std::string(VELORIN_SHELL_RUN_DIR) + "/" + run.framework.iconPath(), icon));
  EXPECT_EQ(icon.width, 256);
  EXPECT_EQ(icon.height, 256);
}

