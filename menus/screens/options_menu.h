// The options screen: the hub of the game's configuration. Four rows open the display,
// audio, calibration and on-screen-display screens, one shows the music folder, and the
// rest change settings in place. Leaving it saves "settings/config.ini"; a changed
// theme or language asks whether to restart the game, otherwise the changes are
// applied at once (the library rescanned when the music folder changed, the themes
// reloaded when the menu videos or the theme changed) while the apply box shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/folders.h"
#include "menus/screens/settings_menu.h"

namespace menus {

class OptionsMenu : public SettingsMenu {
 public:
  enum Row : int32_t {
    kDisplay, kAudio, kCalibration, kOsd, kMusicPath, kBackground, kTheme, kVideoOverride, kVideoScaling,
    kImageOverride, kMenuVideos, kStageDetail, kBackgroundImage, kAbstractBackground, kVideoBackground,
    kHitWindow, kNoFail, kDrumLanes, kDebug, kNoteIds, kUpdateCheck, kOverrideRemoteSpeed, kRemoteSpeed,
    kRemoteScale, kCowbell, kSeasonalThemes, kLanguage, kRows
  };
  enum Mode : int32_t { kList = 0, kApply = 1, kBrowser = 2, kRestartQuestion = 3 };

  explicit OptionsMenu(ScreenHost& host);
  std::string DocumentName() const override { return "menu_options"; }
  bool LoadTheme(const std::u16string& dynamicFolder) override;
  void Enter(menu::Id from) override;
  void Update() override;
  std::vector<std::u16string> MessageRows() const override;

  int32_t mode = kList;
  bool reloadThemes = false;
  bool restart = false;

  // The music-folder browser: its two label rows, then the sub-folders of the folder
  // it shows (the home folder, "/" and the mounted media at the top level).
  static constexpr int32_t kBrowserRows = 15;
  FolderBrowser browser;

 protected:
  menu::Id BackMenu() const override { return Menu::kMain; }
  void ActionRow(int32_t row) override;
  bool ValueShowsEnd(int32_t row) const override { return row == kMusicPath; }
  void LeaveList() override;
  void HandleInput() override;
  void ThemeLoaded() override;

 private:
  // The browser: opened at the music folder from its row, moved, entered and left.
  void OpenBrowser();
  void BuildBrowserList();
  void UpdateBrowserStates();
  void BrowserConfirm();

  void BuildSettings();
  // The settings made again, then every list bound to them; nothing without a theme.
  void RebuildLists();
  // A row over a text of the record: the random entry (when `random`), then one
  // choice per name.
  void NameRow(int32_t row, int32_t name, int32_t description, std::u16string* bound,
               const std::vector<std::u16string>& names, bool random);

  std::u16string savedThemeFolder_;
  bool savedMenuVideos_ = false;
  int32_t savedLanguage_ = 0;
  std::vector<ListRow> directoryRows_;
  int32_t previousMode_ = -1, previousBrowserSelection_ = -1;
};

}  // namespace menus
