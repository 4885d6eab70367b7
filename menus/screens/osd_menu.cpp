/*
 * Builds the on-screen display screen's six rows, each bound to a field of the settings record,
 * once in the constructor; edits change that record directly.
 */
#include "menus/screens/osd_menu.h"

#include "core/lang_ids.h"
#include "core/settings.h"

#define OSD_ROW(key) LANG(key), LANG(key "_DESC")

namespace menus {

OsdMenu::OsdMenu(ScreenHost& host) : SettingsMenu(host) { BuildSettings(); }

void OsdMenu::BuildSettings() {
  Settings& s = owner_.settings().Record();
  SwitchRow(kAccuracy, OSD_ROW("LANG_OPTIONS_OSD_ACCURACY"), &s.HITACCURACY);
  SwitchRow(kFps, OSD_ROW("LANG_OPTIONS_OSD_FPS"), &s.DRAWFPS);
  SwitchRow(kDelay, OSD_ROW("LANG_OPTIONS_OSD_DELAY"), &s.SHOWAVERAGEDELAY);
  SwitchRow(kVersion, OSD_ROW("LANG_OPTIONS_OSD_VERSION"), &s.SHOWVERSION);
  // Lyrics is a two-choice row rather than a switch: Disabled stores 0 and Enabled stores 1.
  ChoiceRow(kLyrics, OSD_ROW("LANG_OPTIONS_OSD_LYRICS"), &s.LYRICS,
            {{T(LANG("LANG_GENERAL_DISABLED")), 0}, {T(LANG("LANG_GENERAL_ENABLED")), 1}});
  SwitchRow(kComboAlerts, OSD_ROW("LANG_OPTIONS_OSD_COMBO_ALERTS"), &s.COMBOALERTS);
  settings.count = kRows;
  settings.SyncFromBindings();
}

}  // namespace menus
