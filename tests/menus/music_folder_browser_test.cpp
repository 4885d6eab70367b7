// The options' music-folder browser as a player drives it over a temporary tree: into
// and out of folders, up to the top level, the exit row, the folder chosen and written
// to "config.ini" by the real writer, a folder that cannot be read shown by its labels
// alone, the top level's places by their paths; then the apply step: the new folder
// scanned, the studio's song browser reopened there, the shared theme set (with its
// fonts) reloaded when the theme changed, on the calling thread and only once the scan
// is over, and the main menu a frame after it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "core/folders.h"
#include "core/lang_ids.h"
#include "core/settings.h"
#include "core/utils.h"
#include "menus/menu_manager.h"
#include "menus/screens/music_studio_menu.h"
#include "menus/screens/options_menu.h"
#include "platform/paths.h"
#include "tests/menus/options_fixture.h"
#include "tests/menus/shipped_columns.h"

namespace menustest {
namespace {

using menus::Menu;
using menus::MusicStudioMenu;
using menus::OptionsMenu;

struct MusicFolderBrowser : OptionsFixture {
  MusicFolderBrowser() {
    h.dir.MakeDir("Library/Alpha");
    h.dir.MakeDir("Library/Beta/Inner");
    h.dir.WriteBytes("Library/notes.txt", "not a folder");
    OpenOptions();
  }
  RecordingTheme& Theme() { return *h.Theme("menu_options"); }
  // The browser's cursor moved with Up or Down presses onto the row of that name.
  void MoveTo(const std::u16string& name) {
    const FolderBrowser& b = Options().browser;
    auto it = std::find_if(b.entries.begin(), b.entries.end(), [&](const FolderEntry& e) { return e.name == name; });
    ASSERT_NE(it, b.entries.end()) << ToNarrow(name);
    const int32_t target = static_cast<int32_t>(it - b.entries.begin());
    while (Options().browser.selected < target) Press(kDown);
    while (Options().browser.selected > target) Press(kUp);
  }
  void OpenBrowser() {
    Options().settings.cursor = OptionsMenu::kMusicPath;
    Press(kConfirm);
    ASSERT_EQ(Options().mode, OptionsMenu::kBrowser);
  }
  std::u16string Folder(const std::string& rel) { return h.dir.WPath(rel) + u"/"; }
};

TEST_F(MusicFolderBrowser, IntoAndOutOfFoldersThenTheChosenOneIsWrittenAndScanned) {
  OpenBrowser();
  EXPECT_EQ(Options().browser.currentPath, h.music);
  EXPECT_EQ(Theme().Count({"directory_name", "", "active_on"}), 1);
  EXPECT_EQ(Theme().Row("directory_name", 0), u"[Select Current Folder]");
  EXPECT_EQ(Theme().Row("directory_name", 1), u"[Exit]");
  EXPECT_EQ(Theme().Selected("directory_name"), 0);

  // Back goes up: the run folder, with the folder left under the cursor.
  Press(kBack);
  EXPECT_EQ(Options().browser.currentPath, platform::PathFromNative(h.dir.path()) + u"/");
  EXPECT_EQ(Options().browser.entries[static_cast<size_t>(Options().browser.selected)].name, u"Music");

  MoveTo(u"Library");
  Press(kConfirm);
  EXPECT_EQ(Options().browser.currentPath, Folder("Library"));
  // Folders only: the file beside them is no choice.
  EXPECT_EQ(Options().browser.count, 4);
  EXPECT_EQ(Theme().Row("directory_name", 2), u"Alpha");
  EXPECT_EQ(Theme().Row("directory_name", 3), u"Beta");
  EXPECT_EQ(Theme().texts["directory_folder"], u"Library");
  EXPECT_EQ(Theme().texts["directory_path"], Folder("Library"));

  MoveTo(u"Beta");
  Press(kConfirm);
  EXPECT_EQ(Options().browser.currentPath, Folder("Library/Beta"));
  EXPECT_EQ(Theme().Row("directory_name", 2), u"Inner");
  Press(kBack);
  EXPECT_EQ(Options().browser.currentPath, Folder("Library"));
  EXPECT_EQ(Theme().Selected("directory_name"), 3);  // Beta, the folder left
  Press(kConfirm);
  EXPECT_EQ(Options().browser.currentPath, Folder("Library/Beta"));

  // The select row takes the folder shown and closes the browser.
  Press(kConfirm);
  EXPECT_EQ(Options().mode, OptionsMenu::kList);
  EXPECT_EQ(S().MUSICPATH, Folder("Library/Beta"));
  h.Frame();
  EXPECT_EQ(Theme().Count({"directory_name", "", "active_off"}), 2);  // the first load's, then this one
  EXPECT_EQ(Options().settings.settings[OptionsMenu::kMusicPath].GetValueText(), Folder("Library/Beta"));

  // Leaving writes it through the settings writer and the apply step scans it.
  Press(kBack);
  Settings read;
  ASSERT_TRUE(read.Load(S().configPath));
  EXPECT_EQ(read.MUSICPATH, Folder("Library/Beta"));
  h.Frame();
  ASSERT_EQ(h.actions.scans.size(), 1u);
  EXPECT_EQ(h.actions.scans[0], Folder("Library/Beta"));
  h.Frame();
  EXPECT_EQ(h.manager->current, Menu::kMain);
}

TEST_F(MusicFolderBrowser, TheExitRowAndTheTopLevelChooseNothing) {
  folder_testing::ScopedTopLevel top(h.dir.Path("Library"), "");
  const std::u16string before = S().MUSICPATH;
  OpenBrowser();
  MoveTo(u"[Exit]");
  Press(kConfirm);
  EXPECT_EQ(Options().mode, OptionsMenu::kList);
  EXPECT_EQ(S().MUSICPATH, before);

  // Up from the root: the top level, the home folder and "/" as its rows. Its select
  // row has no folder to take, so the browser stays.
  OpenBrowser();
  Options().browser.Open(u"/");
  Press(kBack);
  EXPECT_EQ(Options().browser.currentPath, u"");
  EXPECT_EQ(Theme().texts["directory_folder"], u"") << "the top level has no folder name";
  EXPECT_EQ(Options().browser.entries[static_cast<size_t>(Options().browser.selected)].name, u"/");
  MoveTo(u"[Select Current Folder]");
  Press(kConfirm);
  EXPECT_EQ(Options().mode, OptionsMenu::kBrowser);
  EXPECT_EQ(S().MUSICPATH, before);
  // The home row leads back down.
  MoveTo(platform::PathFromNative(h.dir.Path("Library")));
  Press(kConfirm);
  EXPECT_EQ(Options().browser.currentPath, Folder("Library"));
  MoveTo(u"[Exit]");
  Press(kConfirm);

  Press(kBack);  // leave the options: nothing new to scan
  h.Frame();
  EXPECT_TRUE(h.actions.scans.empty());
  Settings read;
  ASSERT_TRUE(read.Load(S().configPath));
  EXPECT_EQ(read.MUSICPATH, before);
}

// The browser's hover moves only with its selection: rows rebuilt with the same entry
// selected light nothing until the next move.
TEST_F(MusicFolderBrowser, RowsRebuiltWithTheSelectionUnchangedLightNothingUntilAMove) {
  h.dir.MakeDir("Library/Alpha/One");
  auto hover = [&](int32_t row) { return Theme().LastRowEvent("directory_name", row, {"hover_on", "hover_off"}); };
  auto moveLightsTheNext = [&](int32_t row) {
    Press(kDown);
    h.Frame();  // the rows follow the selection as the next frame begins
    EXPECT_EQ(hover(row), "hover_off");
    EXPECT_EQ(hover(row + 1), "hover_on");
  };

  // Reopened at its first entry, where it was closed.
  OpenBrowser();
  EXPECT_EQ(hover(0), "hover_on");
  Press(kConfirm);  // the folder shown is kept, the browser closes on entry 0
  ASSERT_EQ(Options().mode, OptionsMenu::kList);
  OpenBrowser();
  EXPECT_EQ(Options().browser.selected, 0);
  EXPECT_EQ(hover(0), "");
  moveLightsTheNext(0);

  // Up from a folder whose entry sits where the cursor was.
  MoveTo(u"[Exit]");
  Press(kConfirm);
  S().MUSICPATH = Folder("Library");
  OpenBrowser();
  MoveTo(u"Alpha");
  Press(kConfirm);
  MoveTo(u"One");
  const int32_t at = Options().browser.selected;
  Press(kBack);
  ASSERT_EQ(Options().browser.currentPath, Folder("Library"));
  ASSERT_EQ(Options().browser.selected, at);
  EXPECT_EQ(hover(at), "");
  moveLightsTheNext(at);
}

// A folder that cannot be read counts no entry: the browser shows its two labels
// alone, with no word of its own, goes up from it as from any other, and takes it as
// the music folder as it takes any, for the apply step's scan to find what is there.
TEST_F(MusicFolderBrowser, AFolderThatCannotBeReadShowsItsLabelsAloneAndCanBeChosen) {
  h.dir.MakeDir("Library/Gone");
  h.dir.MakeDir("Library/Closed/Inside");
  S().MUSICPATH = Folder("Library");
  OpenBrowser();
  auto labelsAlone = [&](const std::u16string& folder) {
    EXPECT_EQ(Options().browser.currentPath, folder);
    EXPECT_EQ(Options().browser.count, 2);
    EXPECT_EQ(Theme().Row("directory_name", 0), u"[Select Current Folder]");
    EXPECT_EQ(Theme().Row("directory_name", 1), u"[Exit]");
    EXPECT_EQ(Theme().texts["directory_path"], folder);
  };

  // A folder removed after it was listed.
  MoveTo(u"Gone");
  ASSERT_TRUE(std::filesystem::remove(h.dir.Path("Library/Gone")));
  Press(kConfirm);
  labelsAlone(Folder("Library/Gone"));
  Press(kBack);
  EXPECT_EQ(Options().browser.currentPath, Folder("Library"));
  EXPECT_EQ(Options().browser.selected, 0) << "the folder left is gone from the list";

  // A folder closed to this process, where the process is held to the mode bits.
  ASSERT_EQ(::chmod(h.dir.Path("Library/Closed").c_str(), 0), 0);
  if (::access(h.dir.Path("Library/Closed").c_str(), R_OK) != 0) {
    MoveTo(u"Closed");
    Press(kConfirm);
    labelsAlone(Folder("Library/Closed"));
    Press(kBack);
  }
  ASSERT_EQ(::chmod(h.dir.Path("Library/Closed").c_str(), 0755), 0);
  EXPECT_EQ(Theme().texts.count("directory_error"), 0u);
  const auto log = h.dir.GameLogTexts();
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.find("Could Not") != l.npos; }),
            0)
      << "the browser writes no line of its own";

  // Chosen as it is: the apply step scans it.
  MoveTo(u"Alpha");
  Press(kConfirm);
  ASSERT_TRUE(std::filesystem::remove(h.dir.Path("Library/Alpha")));
  MoveTo(u"[Select Current Folder]");
  Press(kConfirm);
  EXPECT_EQ(S().MUSICPATH, Folder("Library/Alpha"));
  Press(kBack);
  h.Frame();
  ASSERT_EQ(h.actions.scans.size(), 1u);
  EXPECT_EQ(h.actions.scans[0], Folder("Library/Alpha"));
}

// A music folder that is gone opens where it was, on its labels; Back goes up from it
// and the exit row keeps it.
TEST_F(MusicFolderBrowser, AMusicFolderThatIsGoneOpensOnItsLabelsAndIsKept) {
  S().MUSICPATH = Folder("Vanished");
  OpenBrowser();
  EXPECT_EQ(Options().browser.currentPath, Folder("Vanished"));
  EXPECT_EQ(Options().browser.count, 2);
  Press(kBack);
  EXPECT_EQ(Options().browser.currentPath, platform::PathFromNative(h.dir.path()) + u"/");
  MoveTo(u"[Exit]");
  Press(kConfirm);
  EXPECT_EQ(Options().mode, OptionsMenu::kList);
  EXPECT_EQ(S().MUSICPATH, Folder("Vanished"));
}

// The top level lists places by their paths; one longer than the list's max_length
// shows "..." and its last folders, as every path in a list does, while a short one and
// the labels are their rows whole.
TEST_F(MusicFolderBrowser, TheTopLevelShowsALongPlaceByItsLastFolders) {
  const std::string longPlace = "/mnt/archive/backups/old-laptop/home/player/Songs";
  folder_testing::ScopedTopLevel top(h.dir.Path("Library"),
                                     "/dev/sdb1 " + longPlace + " ext4 rw 0 0\n/dev/sdc1 /mnt/usb vfat rw 0 0\n");
  ShippedColumns shipped;
  Theme().shipped = shipped.Document("menu_options");
  ASSERT_NE(Theme().shipped, nullptr);
  OpenBrowser();
  Options().browser.Open(u"/");
  Press(kBack);
  ASSERT_EQ(Options().browser.currentPath, u"");
  std::vector<std::u16string> rows;
  for (int32_t i = 0; i < Options().browser.count; ++i) rows.push_back(Theme().Row("directory_name", i));
  ASSERT_EQ(rows.size(), 6u);  // the labels, the home folder, "/" and the two media
  EXPECT_EQ(rows[0], u"[Select Current Folder]");
  EXPECT_EQ(rows[1], u"[Exit]");
  const std::u16string home = platform::PathFromNative(h.dir.Path("Library"));
  EXPECT_EQ(rows[2], home.size() <= 40 ? home : Theme().FitListTail("directory_name", home));
  EXPECT_EQ(rows[3], u"/");
  EXPECT_EQ(rows[4], u".../backups/old-laptop/home/player/Songs");
  EXPECT_EQ(rows[5], u"/mnt/usb");
  // The place is still entered by its whole path.
  MoveTo(ToWide(longPlace));
  EXPECT_EQ(Options().browser.entries[static_cast<size_t>(Options().browser.selected)].path,
            ToWide(longPlace) + u"/");
}

// The music folder written as "Music/" opens under the run folder, so Back goes up
// into the run folder; any other value opens as it is written.
TEST_F(MusicFolderBrowser, TheRunFoldersMusicFolderOpensUnderTheRunFolder) {
  const std::u16string run = platform::PathFromNative(h.dir.path()) + u"/";
  struct Case {
    std::u16string musicPath, opened, afterBack;
  };
  const Case cases[] = {
      {u"Music/", run + u"Music/", run},
      {u"Library/", u"Library/", u""},  // the top level: the places
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToNarrow(c.musicPath));
    S().MUSICPATH = c.musicPath;
    OpenBrowser();
    EXPECT_EQ(Options().browser.currentPath, c.opened);
    Press(kBack);
    EXPECT_EQ(Options().browser.currentPath, c.afterBack);
    MoveTo(Options().browser.exitLabel);
    Press(kConfirm);
    ASSERT_EQ(Options().mode, OptionsMenu::kList);
  }
}

TEST_F(MusicFolderBrowser, AppliedFolderReopensTheStudiosSongBrowser) {
  MusicStudioMenu* studio = h.Screen<MusicStudioMenu>(Menu::kMusicStudio);
  ASSERT_NE(studio, nullptr);
  h.dir.WriteBytes("Library/Alpha/Tune/song.ini", "[song]\nname = Tune\n");
  EXPECT_EQ(studio->browserFolder, h.music);
  OpenBrowser();
  Press(kBack);
  MoveTo(u"Library");
  Press(kConfirm);
  MoveTo(u"Alpha");
  Press(kConfirm);
  Press(kConfirm);  // this folder
  Press(kBack);     // leave: apply
  h.actions.scanFinished = false;
  h.Frame();
  // Nothing moves while the scan runs.
  EXPECT_EQ(studio->browserFolder, h.music);
  h.actions.scanFinished = true;
  h.Frame();
  h.Frame();
  EXPECT_EQ(h.manager->current, Menu::kMain);
  EXPECT_EQ(studio->browserFolder, Folder("Library/Alpha"));
  bool tuneListed = false;
  for (int32_t i = 0; i < studio->Browser().count; ++i)
    tuneListed = tuneListed || studio->Browser().entries[static_cast<size_t>(i)].info.path.find(u"Tune") !=
                                   std::u16string::npos;
  EXPECT_TRUE(tuneListed);
}

TEST_F(MusicFolderBrowser, AChangedThemeIsReadAgainWithItsFontsAfterTheScanOnThisThread) {
  h.presentation.fontLoads.clear();
  h.actions.scans.clear();
  h.manager->SwitchTo(Menu::kOptions);
  // Another language asks to restart; Back there applies with a theme reload. A new
  // music folder makes the apply wait for its scan first.
  S().language.index = S().language.index == 2 ? 3 : 2;
  h.dir.MakeDir("Library/One");
  S().MUSICPATH = Folder("Library/One");
  Press(kBack);
  ASSERT_EQ(Options().mode, OptionsMenu::kRestartQuestion);
  const size_t mainLoads = h.presentation.themes["menu_main"].size();
  h.actions.scanFinished = false;
  Press(kBack);
  h.Frame();
  ASSERT_EQ(h.actions.scans.size(), 1u);
  EXPECT_TRUE(h.presentation.fontLoads.empty());
  h.actions.scanFinished = true;
  h.Frame();
  ASSERT_EQ(h.presentation.fontLoads.size(), 1u);
  EXPECT_EQ(h.presentation.fontLoads[0].first, S().themeFolder + u"dynamic/");
  EXPECT_EQ(h.presentation.fontLoads[0].second, std::this_thread::get_id());
  // The screens' documents are read again once, before the fonts.
  EXPECT_EQ(h.presentation.themes["menu_main"].size(), mainLoads + 1u);
  EXPECT_EQ(h.presentation.loads.back(), "<fonts>");
  h.Frame();
  EXPECT_EQ(h.manager->current, Menu::kMain);
}

TEST_F(MusicFolderBrowser, NoThemeChangeReloadsNoFonts) {
  const size_t fontLoads = h.presentation.fontLoads.size();
  Press(kBack);
  h.Frame();
  h.Frame();
  EXPECT_EQ(h.manager->current, Menu::kMain);
  EXPECT_EQ(h.presentation.fontLoads.size(), fontLoads);
}

}  // namespace
}  // namespace menustest
