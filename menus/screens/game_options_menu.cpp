/*
 * Builds the paused song's game options list over fields of the settings record and steers it from
 * one controller. Open sets that controller and clears changeRequested before building the rows
 * and then the lists. Each row is bound to a settings field, so edits land in the record directly.
 * HandleInput reads only the active controller's presses; leaving saves the settings and raises
 * changeRequested for the pause menu.
 */
#include "menus/screens/game_options_menu.h"

#include "core/lang_ids.h"
#include "core/settings.h"
#include "core/utils.h"

// Pastes "_DESC" onto the key by literal concatenation, so the key must be a string literal.
#define GAME_ROW(key) LANG(key), LANG(key "_DESC")

namespace menus {

void GameOptionsMenu::Open(int32_t controller) {
  activeController = controller;
  changeRequested = false;
  BuildSettings();
  BuildLists();
}

void GameOptionsMenu::BuildSettings() {
  Settings& s = owner_.settings().Record();
  // The disabled and enabled texts are looked up once and shared by several rows' choices.
  const std::u16string off = T(LANG("LANG_GENERAL_DISABLED")), on = T(LANG("LANG_GENERAL_ENABLED"));
  NumberRow(kAudioDelay, GAME_ROW("LANG_OPTIONS_CALIBRATION_AUDIO_DELAY"), &s.AUDIOCALIBRATION, -500, 500);
  NumberRow(kVideoDelay, GAME_ROW("LANG_OPTIONS_CALIBRATION_VIDEO_DELAY"), &s.VIDEOCALIBRATION, -500, 500);
  ChoiceRow(kLyrics, GAME_ROW("LANG_OPTIONS_OSD_LYRICS"), &s.LYRICS, {{off, 0}, {on, 1}});
  SwitchRow(kNoteIds, GAME_ROW("LANG_OPTIONS_GAME_DRAW_NOTE_ID"), &s.DRAWNOTEID);
  SwitchRow(kAccuracy, GAME_ROW("LANG_OPTIONS_OSD_ACCURACY"), &s.HITACCURACY);
  SwitchRow(kFps, GAME_ROW("LANG_OPTIONS_OSD_FPS"), &s.DRAWFPS);
  SwitchRow(kAverageDelay, GAME_ROW("LANG_OPTIONS_OSD_DELAY"), &s.SHOWAVERAGEDELAY);
  SwitchRow(kDrumPlayAlong, GAME_ROW("LANG_OPTIONS_AUDIO_DRUM_PLAY_ALONG"), &s.mixer.DRUMPLAYALONG);
  SwitchRow(kParticles, GAME_ROW("LANG_OPTIONS_GRAPHICS_PARTICLE_FX"), &s.PARTICLEFX);
  // Each choice pairs its shown text with the value written into the field.
  ChoiceRow(kStereoMethod, GAME_ROW("LANG_OPTIONS_GRAPHICS_STEREOSCOPIC_METHOD"), &s.STEREOSCOPICMETHOD,
            {{off, 0},
             {T(LANG("LANG_OPTIONS_GRAPHICS_VALUE_SIDE_BY_SIDE")), 1},
             {T(LANG("LANG_OPTIONS_GRAPHICS_VALUE_ANAGLYPH_RED_CYAN")), 2},
             {T(LANG("LANG_OPTIONS_GRAPHICS_VALUE_ANAGLYPH_GREEN_MAGENTA")), 3},
             {T(LANG("LANG_OPTIONS_GRAPHICS_VALUE_ANAGLYPH_BLUE_YELLOW")), 4}});
  ChoiceRow(kStereoDepth, GAME_ROW("LANG_OPTIONS_GRAPHICS_STEREOSCOPIC_DEPTH"), &s.BOARDDEPTH,
            {{T(LANG("LANG_GENERAL_VERY_LOW")), 0},
             {T(LANG("LANG_GENERAL_LOW")), 1},
             {T(LANG("LANG_GENERAL_MEDIUM")), 2},
             {T(LANG("LANG_GENERAL_HIGH")), 3},
             {T(LANG("LANG_GENERAL_VERY_HIGH")), 4}});
  SwitchRow(kOverrideRemoteSpeed, GAME_ROW("LANG_OPTIONS_GAME_OVERRIDE_REMOTE_NECK_SPEED"), &s.OVERRIDEREMOTEBOARDSPEED);
  NumberRow(kRemoteSpeed, GAME_ROW("LANG_OPTIONS_GAME_REMOTE_NECK_SPEED"), &s.REMOTEBOARDSPEED, 2, 50);
  // Ten choices, 100% down to 10%, each storing its percentage, e.g. "70%" stores 70.
  std::vector<Choice> scales;
  for (int32_t p = 100; p >= 10; p -= 10) scales.push_back({ToWide(std::to_string(p) + "%"), p});
  ChoiceRow(kRemoteScale, GAME_ROW("LANG_OPTIONS_GAME_REMOTE_BOARD_SCALE"), &s.REMOTEBOARDSIZE, scales);
  ChoiceRow(kCowbell, GAME_ROW("LANG_OPTIONS_GAME_COWBELL"), &s.COWBELL,
            {{off, 0},
             {T(LANG("LANG_OPTIONS_GAME_VALUE_LOBBY_ONLY")), 1},
             {T(LANG("LANG_OPTIONS_GAME_VALUE_LOBBY_INGAME")), 2}});
  // Fit screen stores 2 and is listed first; maintain aspect stores 1.
  ChoiceRow(kVideoScaling, GAME_ROW("LANG_OPTIONS_GAME_VIDEO_SCALING"), &s.VIDEOSCALING,
            {{T(LANG("LANG_OPTIONS_GAME_VALUE_FIT_SCREEN")), 2}, {T(LANG("LANG_OPTIONS_GAME_VALUE_MAINTAIN_ASPECT")), 1}});
  // The count is set only after every row is made.
  settings.count = kRows;
  settings.SyncFromBindings();
}

void GameOptionsMenu::HandleInput() {
  // Only the player who paused steers; the other players' presses wait.
  if (activeController < 0 || activeController >= owner_.devices().Count()) return;
  // At most kMaxFetchEvents events are handled per frame.
  const int32_t n = std::min<int32_t>(owner_.devices().GetEvents(activeController, events_.data()), kMaxFetchEvents);
  for (int32_t i = 0; i < n; ++i) {
    const InputEvent& e = events_[static_cast<size_t>(i)];
    // Releases are skipped; only presses act.
    if (!e.pressed) continue;
    const MenuActions a = MapButton(e.id, owner_.devices().Kind(activeController));
    if (a.up) settings.Up();
    if (a.down) settings.Down();
    // Confirm and the profile box button both toggle editing of the current row.
    if (a.confirm || a.profileBox) {
      owner_.presentation().PlaySound(Sound::kConfirm);
      settings.ToggleEdit();
    }
    // Back during an edit only ends the edit; back outside one saves the settings and asks to
    // leave.
    if (a.back || a.extra) {
      owner_.presentation().PlaySound(Sound::kBack);
      if (settings.editing) {
        settings.editing = 0;
      } else {
        changeRequested = true;
        owner_.settings().Save();
      }
    }
  }
}

}  // namespace menus
