#include "menus/screens/options_menu.h"

#include "core/lang_ids.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/utils.h"
#include "platform/paths.h"

#define OPTIONS_ROW(key) LANG(key), LANG(key "_DESC")

namespace menus {
namespace {

// The names in a folder of the run folder: sub-folders, or files matching `pattern`.
std::vector<std::u16string> Listed(const std::string& folder, const std::string& pattern, bool folders) {
  std::vector<std::u16string> names;
  for (const platform::DirEntry& e : platform::ListDirectory(folder, pattern))
    if (e.isDirectory == folders) names.push_back(ToWide(e.name));
  return names;
}

bool SameIgnoringCase(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const char16_t x = a[i] >= u'A' && a[i] <= u'Z' ? a[i] + 32 : a[i];
    const char16_t y = b[i] >= u'A' && b[i] <= u'Z' ? b[i] + 32 : b[i];
    if (x != y) return false;
  }
  return true;
}

}  // namespace

OptionsMenu::OptionsMenu(ScreenHost& host) : SettingsMenu(host) {
  browser.visibleCount = kBrowserRows;
  browser.showLabels = true;
  browser.attributeMask = kFolderAttribute;
  BuildSettings();
}

void OptionsMenu::NameRow(int32_t row, int32_t name, int32_t description, std::u16string* bound,
                          const std::vector<std::u16string>& names, bool random) {
  theme::MenuSetting& setting = ChoiceRow(row, name, description, nullptr, {});
  setting.boundWide = bound;
  int32_t n = 0;
  auto add = [&](const std::u16string& text) {
    if (n >= setting.capacity) return false;
    theme::MenuChoice& c = setting.choices[n++];
    c.label = text;
    c.wideValue = text;
    c.groupId = 0;
    return true;
  };
  if (random) add(u"[" + T(LANG("LANG_GENERAL_RANDOM")) + u"]");
  for (const std::u16string& entry : names) {
    if (!add(entry)) {
      LogNarrow("Max Menu Items Reached!");
      break;
    }
  }
  setting.choiceCount = n;
}

void OptionsMenu::BuildSettings() {
  Settings& s = owner_.settings().Record();
  const std::u16string off = T(LANG("LANG_GENERAL_DISABLED")), on = T(LANG("LANG_GENERAL_ENABLED"));
  ButtonRow(kDisplay, OPTIONS_ROW("LANG_OPTIONS_GAME_GRAPHICS"));
  ButtonRow(kAudio, OPTIONS_ROW("LANG_OPTIONS_GAME_AUDIO"));
  ButtonRow(kCalibration, OPTIONS_ROW("LANG_OPTIONS_GAME_CALIBRATION"));
  ButtonRow(kOsd, OPTIONS_ROW("LANG_OPTIONS_GAME_OSD"));
  ButtonRow(kMusicPath, OPTIONS_ROW("LANG_OPTIONS_GAME_MUSIC_PATH")).boundWide = &s.MUSICPATH;
  ChoiceRow(kBackground, OPTIONS_ROW("LANG_OPTIONS_GAME_BACKGROUND"), &s.BACKGROUND,
            {{T(LANG("LANG_OPTIONS_GAME_VALUE_2D")), 0},
             {T(LANG("LANG_OPTIONS_GAME_VALUE_3D_ABSTRACT")), 1},
             {T(LANG("LANG_OPTIONS_GAME_VALUE_3D_STAGE")), 2},
             {T(LANG("LANG_OPTIONS_GAME_VALUE_VIDEO")), 3}});
  NameRow(kTheme, OPTIONS_ROW("LANG_OPTIONS_GAME_THEME"), &s.THEME, Listed("themes/", "*", true), false);
  SwitchRow(kVideoOverride, OPTIONS_ROW("LANG_OPTIONS_GAME_VIDEO_OVERRIDE"), &s.USESONGVID);
  ChoiceRow(kVideoScaling, OPTIONS_ROW("LANG_OPTIONS_GAME_VIDEO_SCALING"), &s.VIDEOSCALING,
            {{T(LANG("LANG_OPTIONS_GAME_VALUE_FIT_SCREEN")), 2}, {T(LANG("LANG_OPTIONS_GAME_VALUE_MAINTAIN_ASPECT")), 1}});
  SwitchRow(kImageOverride, OPTIONS_ROW("LANG_OPTIONS_GAME_IMAGE_OVERRIDE"), &s.USESONGIMAGE);
  SwitchRow(kMenuVideos, OPTIONS_ROW("LANG_OPTIONS_GAME_MENU_VIDEO_BACKGROUNDS"), &s.MENUVIDEOBG);
  ChoiceRow(kStageDetail, OPTIONS_ROW("LANG_OPTIONS_GAME_STAGE_DETAIL"), &s.STAGEDETAIL,
            {{T(LANG("LANG_GENERAL_LOW")), 1}, {T(LANG("LANG_GENERAL_MEDIUM")), 2}, {T(LANG("LANG_GENERAL_HIGH")), 3}});
  NameRow(kBackgroundImage, OPTIONS_ROW("LANG_OPTIONS_GAME_BACKGROUND_IMAGE"), &s.BGIMAGENAME,
          Listed("data/backgrounds/2d/", "*.png", false), true);
  NameRow(kAbstractBackground, OPTIONS_ROW("LANG_OPTIONS_GAME_ABSTRACT_BACKGROUND"), &s.ABSTRACTNAME,
          Listed("data/backgrounds/abstract/", "*", true), true);
  NameRow(kVideoBackground, OPTIONS_ROW("LANG_OPTIONS_GAME_VIDEO_BACKGROUND"), &s.BGVIDEONAME,
          Listed("data/backgrounds/video/", "*.avi", false), true);
  SwitchRow(kHitWindow, OPTIONS_ROW("LANG_OPTIONS_GAME_HIT_WINDOW"), &s.DRUNK);
  settings.settings[kHitWindow].choices[0].label = u"[" + T(LANG("LANG_GENERAL_NORMAL")) + u"]";
  settings.settings[kHitWindow].choices[1].label = T(LANG("LANG_OPTIONS_GAME_VALUE_DRUNK"));
  ChoiceRow(kNoFail, OPTIONS_ROW("LANG_OPTIONS_GAME_NO_FAIL_MODE"), &s.NOFAILMODE,
            {{off, 0},
             {T(LANG("LANG_OPTIONS_GAME_VALUE_ENABLED_ALL")), 1},
             {T(LANG("LANG_OPTIONS_GAME_VALUE_ENABLED_REAL")), 2}});
  ChoiceRow(kDrumLanes, OPTIONS_ROW("LANG_OPTIONS_GAME_KEYBOARD_DRUM_LANE_COUNT"), &s.KEYBOARDDRUMLANECOUNT,
            {{T(LANG("LANG_OPTIONS_GAME_VALUE_4_LANE")), 4}, {T(LANG("LANG_OPTIONS_GAME_VALUE_5_LANE")), 5}});
  SwitchRow(kDebug, OPTIONS_ROW("LANG_OPTIONS_GAME_DEBUG_MODE"), &s.DEBUGMODE);
  SwitchRow(kNoteIds, OPTIONS_ROW("LANG_OPTIONS_GAME_DRAW_NOTE_ID"), &s.DRAWNOTEID);
  SwitchRow(kUpdateCheck, OPTIONS_ROW("LANG_OPTIONS_GAME_CHECK_FOR_UPDATES"), &s.UPDATECHECK);
  SwitchRow(kOverrideRemoteSpeed, OPTIONS_ROW("LANG_OPTIONS_GAME_OVERRIDE_REMOTE_NECK_SPEED"),
            &s.OVERRIDEREMOTEBOARDSPEED);
  NumberRow(kRemoteSpeed, OPTIONS_ROW("LANG_OPTIONS_GAME_REMOTE_NECK_SPEED"), &s.REMOTEBOARDSPEED, 2, 50);
  std::vector<Choice> scales;
  for (int32_t p = 100; p >= 10; p -= 10) scales.push_back({ToWide(std::to_string(p) + "%"), p});
  ChoiceRow(kRemoteScale, OPTIONS_ROW("LANG_OPTIONS_GAME_REMOTE_BOARD_SCALE"), &s.REMOTEBOARDSIZE, scales);
  ChoiceRow(kCowbell, OPTIONS_ROW("LANG_OPTIONS_GAME_COWBELL"), &s.COWBELL,
            {{off, 0},
             {T(LANG("LANG_OPTIONS_GAME_VALUE_LOBBY_ONLY")), 1},
             {T(LANG("LANG_OPTIONS_GAME_VALUE_LOBBY_INGAME")), 2}});
  SwitchRow(kSeasonalThemes, OPTIONS_ROW("LANG_OPTIONS_GAME_SEASONAL_THEMES"), &s.SEASONALTHEMES);
  // The language names are shown in their own language, whichever is current.
  ChoiceRow(kLanguage, OPTIONS_ROW("LANG_OPTIONS_GAME_LANGUAGE"), &s.language.index,
            {{u"English", 0}, {u"Fran\u00e7ais", 1}, {u"Espa\u00f1ol", 2}, {u"Italiano", 3}});
  settings.count = kRows;
  settings.SyncFromBindings();
}

bool OptionsMenu::LoadTheme(const std::u16string& dynamicFolder) {
  // A new document's lists light nothing yet: the cursor's rows and the panel's state
  // are signalled to it afresh. This is the one place the cursors are forgotten; a
  // rebuild over the same document keeps them, so a row already lit is not lit again.
  previousMode_ = -1;
  settings.previousCursor = -1;
  previousBrowserSelection_ = -1;
  return SettingsMenu::LoadTheme(dynamicFolder);
}

void OptionsMenu::RebuildLists() {
  if (!theme_) return;
  // The settings are made again first, so the folders the rows offer (themes,
  // backgrounds, videos) are read afresh.
  BuildSettings();
  BuildLists();
  BuildBrowserList();
}

void OptionsMenu::ThemeLoaded() {
  // Fresh lists with every load; the snapshot that Back compares against.
  RebuildLists();
  const Settings& s = owner_.settings().Record();
  savedThemeFolder_ = s.themeFolder;
  savedMenuVideos_ = s.MENUVIDEOBG;
  savedLanguage_ = s.language.index;
}

void OptionsMenu::Enter(menu::Id from) {
  // Opened from the main menu, the lists are built again with what the folders hold
  // now. The cursors are kept and not signalled again, so the rebuilt rows light no
  // hover until a cursor moves.
  if (from == Menu::kMain) RebuildLists();
}

void OptionsMenu::Update() {
  // The frame after Back chose to apply: the apply box has been drawn once; the
  // manager carries the apply step out after this frame.
  if (mode == kApply) {
    host_.Hand().reloadThemes = reloadThemes;
    reloadThemes = false;
    Request(Menu::kApplyOptions);
    mode = kList;
  }
  settings.SyncFromBindings();
  UpdateListStates();
  UpdateBrowserStates();
  HandleInput();
}

void OptionsMenu::HandleInput() {
  // Each press acts in the mode the presses before it left: after the one that closed
  // the browser the list's, after Back on the list the apply box's (which takes none).
  ForEachPress(owner_, events_, [&](int32_t c, uint32_t, const MenuActions& a) {
    if (a.up || a.down) {
      if (mode == kList) ListStep(a);
      if (mode == kBrowser) {
        if (a.up) browser.MoveUp();
        if (a.down) browser.MoveDown();
      }
    }
    if (a.confirm) {
      if (mode == kList) {
        ListConfirm();
      } else if (mode == kBrowser) {
        BrowserConfirm();
      } else if (mode == kRestartQuestion) {
        owner_.presentation().PlaySound(Sound::kConfirm);
        restart = true;
        host_.Hand().restart = true;
        Request(Menu::kQuit);
      }
    }
    if (a.back) {
      if (mode == kList) {
        // Leaving edit mode is silent; leaving the list is heard.
        if (settings.editing) {
          settings.editing = 0;
        } else {
          owner_.presentation().PlaySound(Sound::kBack);
          LeaveList();
        }
      } else if (mode == kBrowser) {
        browser.GoToParent();
        BuildBrowserList();
      } else if (mode == kRestartQuestion) {
        reloadThemes = true;
        mode = kApply;
      }
    }
    // The player's box opens over the browser and the questions as over the list.
    if (a.profileBox) owner_.seats[static_cast<size_t>(c)].RequestBox();
    return true;
  });
}

void OptionsMenu::ActionRow(int32_t row) {
  switch (row) {
    case kDisplay: Request(Menu::kDisplay); break;
    case kAudio: Request(Menu::kAudio); break;
    case kCalibration: Request(Menu::kCalibration); break;
    case kOsd: Request(Menu::kOsd); break;
    case kMusicPath: OpenBrowser(); break;
    default: break;
  }
}

void OptionsMenu::LeaveList() {
  Settings& s = owner_.settings().Record();
  s.CheckTheme();
  if (s.MENUVIDEOBG != savedMenuVideos_) reloadThemes = true;
  const bool sameLook = SameIgnoringCase(s.themeFolder, savedThemeFolder_) && s.language.index == savedLanguage_;
  mode = sameLook ? kApply : kRestartQuestion;
  owner_.settings().Save();
}

// ---- The music-folder browser ----------------------------------------------------

void OptionsMenu::OpenBrowser() {
  // The run folder's own music folder, written by its bare name, opens under the run
  // folder; any other value opens as it is written.
  std::u16string at = platform::ToSlashes(owner_.settings().Record().MUSICPATH);
  if (at == u"Music/") at = platform::PathFromNative(platform::CurrentDirectory()) + u"/" + at;
  mode = kBrowser;
  // A folder that is gone or closed lists no folder: its two labels still choose it or
  // leave, and Back goes up from it.
  browser.Open(at);
  BuildBrowserList();
}

void OptionsMenu::BuildBrowserList() {
  // The selection's hover moves only when the selection does: rows rebuilt with the
  // same entry selected (the browser reopened at its first entry, a parent whose
  // folder left sits at the same place) are not lit again.
  directoryRows_.assign(browser.entries.size(), ListRow{});
  if (!theme_) return;
  theme_->SetListItems("directory_name", directoryRows_.data(), &browser.selected,
                       static_cast<int32_t>(directoryRows_.size()));
  UpdateBrowserStates();
}

void OptionsMenu::UpdateBrowserStates() {
  if (!theme_) return;
  // The top level's rows are places named by their paths: a long one shows "..." and
  // its last folder's name, as every path does.
  const bool places = browser.currentPath.empty();
  for (size_t i = 0; i < directoryRows_.size() && i < browser.entries.size(); ++i)
    directoryRows_[i].text =
        places ? theme_->FitListTail("directory_name", browser.entries[i].name) : browser.entries[i].name;
  if (browser.selected != previousBrowserSelection_ && !directoryRows_.empty()) {
    if (previousBrowserSelection_ >= 0)
      theme_->TriggerEvent("directory_name", RowName(previousBrowserSelection_), "hover_off");
    theme_->TriggerEvent("directory_name", RowName(browser.selected), "hover_on");
    previousBrowserSelection_ = browser.selected;
  }
  if (mode != previousMode_) {
    if (mode == kBrowser)
      theme_->TriggerEvent("directory_name", "", "active_on");
    else if (previousMode_ == kBrowser || previousMode_ == -1)
      theme_->TriggerEvent("directory_name", "", "active_off");
    previousMode_ = mode;
  }
  // The top level (the list of places) has no folder of its own: its name is empty.
  theme_->SetText("directory_folder", browser.shownName);
  theme_->SetText("directory_path", browser.currentPath);
}

void OptionsMenu::BrowserConfirm() {
  if (browser.selected == 0) {
    // Mends a fault: the top level is no folder, and its empty path taken as the music
    // folder would have the next scan read the run folder as the song library. Nothing
    // is chosen there and the browser stays.
    if (browser.ChooseCurrentFolder(owner_.settings().Record().MUSICPATH)) mode = kList;
    return;
  }
  if (browser.selected == 1) {
    mode = kList;
    return;
  }
  if (browser.Enter()) BuildBrowserList();
}

std::vector<std::u16string> OptionsMenu::MessageRows() const {
  // The box is drawn in the frame Back chose to apply. A step that blocked would leave
  // that frame on the screen until it ended; the rescan here runs over frames instead,
  // and the box is drawn on each of them until the step is over.
  if (mode == kApply || host_.Applying())
    return {u"", T(LANG("LANG_OPTIONS_BOX_APPLY_1")), u"", T(LANG("LANG_OPTIONS_BOX_APPLY_2")), u""};
  if (mode == kRestartQuestion)
    return {T(LANG("LANG_OPTIONS_BOX_RESTART_1")), T(LANG("LANG_OPTIONS_BOX_RESTART_2")),
            T(LANG("LANG_OPTIONS_BOX_RESTART_3")), T(LANG("LANG_OPTIONS_BOX_RESTART_4")),
            T(LANG("LANG_OPTIONS_BOX_RESTART_5"))};
  return {};
}

}  // namespace menus
