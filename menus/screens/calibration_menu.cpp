/*
 * Fills the four calibration rows by hand. Each row gets its name and description text and group
 * 0. The two delays become numeric rows bound to the record's calibration fields, ranging from
 * -500 to 500 in steps of one. The sync method becomes a three-choice row storing 0 to 2, and the
 * song row becomes a display row. ActionRow acts only for the song row.
 */
#include "menus/screens/calibration_menu.h"

#include "core/lang_ids.h"
#include "core/settings.h"

namespace menus {

CalibrationMenu::CalibrationMenu(ScreenHost& host) : SettingsMenu(host) { BuildSettings(); }

void CalibrationMenu::BuildSettings() {
  Settings* s = &owner_.settings().Record();
  // Returns the row by reference so the callers below set its kind and binding in place.
  auto named = [&](int32_t row, int32_t name, int32_t description) -> theme::MenuSetting& {
    theme::MenuSetting& setting = settings.settings[row];
    setting.name = owner_.settings().Text(name);
    setting.description = owner_.settings().Text(description);
    setting.groupId = 0;
    return setting;
  };
  auto delay = [&](int32_t row, int32_t name, int32_t description, int32_t* bound) {
    theme::MenuSetting& setting = named(row, name, description);
    setting.kind = theme::SettingKind::kNumeric;
    setting.boundInt = bound;
    setting.intMinimum = -kDelayLimitMs;
    setting.intMaximum = kDelayLimitMs;
    setting.step = 1;
  };
  delay(kAudioDelay, LANG("LANG_OPTIONS_CALIBRATION_AUDIO_DELAY"), LANG("LANG_OPTIONS_CALIBRATION_AUDIO_DELAY_DESC"),
        s ? &s->AUDIOCALIBRATION : nullptr);
  delay(kVideoDelay, LANG("LANG_OPTIONS_CALIBRATION_VIDEO_DELAY"), LANG("LANG_OPTIONS_CALIBRATION_VIDEO_DELAY_DESC"),
        s ? &s->VIDEOCALIBRATION : nullptr);

  theme::MenuSetting& sync = named(kSyncMethod, LANG("LANG_OPTIONS_CALIBRATION_SYNC_METHOD"),
                                   LANG("LANG_OPTIONS_CALIBRATION_SYNC_METHOD_DESC"));
  sync.kind = theme::SettingKind::kChoice;
  sync.boundInt = s ? &s->SYNCMETHOD : nullptr;
  const int32_t labels[] = {LANG("LANG_GENERAL_NORMAL"), LANG("LANG_OPTIONS_CALIBRATION_VALUE_PERFORMANCE"),
                            LANG("LANG_OPTIONS_CALIBRATION_VALUE_SAMPLE_LINKED")};
  // The choice index is also the stored value, so the Normal label stores 0 and the third label
  // stores 2.
  for (int32_t i = 0; i < 3; ++i) {
    theme::MenuChoice& c = sync.choices[i];
    c.label = owner_.settings().Text(labels[i]);
    c.intValue = i;
    c.groupId = 0;
  }
  sync.choiceCount = 3;

  theme::MenuSetting& song = named(kCalibrationSong, LANG("LANG_OPTIONS_CALIBRATION_SONG"),
                                   LANG("LANG_OPTIONS_CALIBRATION_SONG_DESC"));
  song.kind = theme::SettingKind::kDisplay;
  // The count is set last: only now are the rows whole.
  settings.count = kRows;
}

void CalibrationMenu::ActionRow(int32_t row) {
  // Song select opens the calibrator's folder outside the music folder and chooses
  // its song as it is entered.
  if (row != kCalibrationSong) return;
  // The folder is set before the request so song select finds it when it is entered.
  host_.Hand().songFolder = kCalibratorFolder;
  Request(Menu::kSongSelect);
}

}  // namespace menus
