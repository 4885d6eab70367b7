#include "menus/screens/profile_options_menu.h"

#include <algorithm>

#include "core/lang_ids.h"
#include "core/utils.h"
#include "game/level/level.h"
#include "game/player.h"
#include "song/instrument.h"
#include "song/profile.h"

#define PROFILE_ROW(key) LANG(key), LANG(key "_DESC")

namespace menus {

void ProfileOptionsMenu::OpenFromPause(const Player* player, int32_t controller) {
  (void)controller;  // the player's own controller steers, found through the level
  seat_.Bind(player);
  changeRequested = false;
  settings.editing = 0;
  Profile* profile = seat_.PlayerProfile();
  // Nothing to edit, or nothing that may be written: the pause list shows again
  // at once.
  if (!profile || profile->READONLY) {
    shown_ = false;
    return;
  }
  profile_ = profile;
  shown_ = true;
  BuildSettings();
  BuildLists();
  ShowPlayerName();
}

bool ProfileOptionsMenu::PauseDone() { return CloseOn(changeRequested); }

void ProfileOptionsMenu::ThemeLoaded() {
  // The rows are built at each open; a theme loaded later takes the last ones.
  if (profile_) BuildLists();
  ShowPlayerName();
}

void ProfileOptionsMenu::ShowPlayerName() {
  if (theme_ && profile_) theme_->SetText("active_player", ToWide(profile_->PLAYERNAME));
}

void ProfileOptionsMenu::BuildSettings() {
  Profile& p = *profile_;
  const std::u16string off = T(LANG("LANG_GENERAL_DISABLED")), on = T(LANG("LANG_GENERAL_ENABLED"));
  const std::vector<Choice> offOn{{off, 0}, {on, 1}};
  const Player* player = seat_.player();
  // The real guitar and bass keep a board speed of their own.
  const bool realStrings = player && (player->kind == Instrument::bass_real || player->kind == Instrument::guitar_real);
  NumberRow(kNeckAngle, PROFILE_ROW("LANG_PROFILE_EDITOR_NECK_ANGLE"), &p.NECKANGLE, 0, 9);
  NumberRow(kNeckSpeed, PROFILE_ROW("LANG_PROFILE_EDITOR_NECK_SPEED"),
            realStrings ? &p.NECKSPEEDREALGUITAR : &p.NECKSPEED, 2, 50);
  ChoiceRow(kWhammyFx, PROFILE_ROW("LANG_PROFILE_EDITOR_WHAMMY_FX"), &p.WHAMMYFX,
            {{T(LANG("LANG_PROFILE_EDITOR_VALUE_PULSE")), 0},
             {T(LANG("LANG_PROFILE_EDITOR_VALUE_SINE")), 1},
             {T(LANG("LANG_PROFILE_EDITOR_VALUE_SINE_MIRROR")), 2},
             {T(LANG("LANG_PROFILE_EDITOR_VALUE_VELORIN")), 3},
             {T(LANG("LANG_PROFILE_EDITOR_VALUE_SQUARE")), 4},
             {T(LANG("LANG_PROFILE_EDITOR_VALUE_PARTY")), 5}});
  ChoiceRow(kWhammyDirection, PROFILE_ROW("LANG_PROFILE_EDITOR_WHAMMY_DIRECTION"), &p.WHAMMYDIRECTION,
            {{T(LANG("LANG_GENERAL_DOWN")), 0}, {T(LANG("LANG_GENERAL_UP")), 1}});
  NumberRow(kLegacyCutoff, PROFILE_ROW("LANG_PROFILE_EDITOR_GUITAR_REAL_LEGACY_CUTOFF"), &p.REALGUITARLEGACYCUTOFF, 0,
            120);
  std::vector<Choice> strings{{T(LANG("LANG_PROFILE_EDITOR_VALUE_STRING_ALL")), 0}};
  for (int32_t s = 1; s <= 6; ++s) strings.push_back({T(LANG("LANG_PROFILE_EDITOR_VALUE_STRING_1") + s - 1), s});
  ChoiceRow(kLegacyStringFilter, PROFILE_ROW("LANG_PROFILE_EDITOR_GUITAR_REAL_LEGACY_STRING_FILTER"),
            &p.REALGUITARLEGACYSTRINGFILTER, strings);
  std::vector<Choice> blind{{off, 0}};
  for (int32_t l = 1; l <= 4; ++l) blind.push_back({T(LANG("LANG_PROFILE_EDITOR_VALUE_LEVEL_1") + l - 1), l});
  blind.push_back({T(LANG("LANG_GENERAL_FULL")), 5});
  ChoiceRow(kBlindMode, PROFILE_ROW("LANG_PROFILE_EDITOR_BLIND_MODE"), &p.BLINDMODE, blind);
  ChoiceRow(kVelocities, PROFILE_ROW("LANG_PROFILE_EDITOR_FREESTYLE_VELOCITIES"), &p.VELOCITYMODE, offOn);
  ChoiceRow(kHandGhosting, PROFILE_ROW("LANG_PROFILE_EDITOR_HAND_GHOSTING"), &p.OPPOSITEHANDGHOSTING, offOn);
  ChoiceRow(kFreestyleSounds, PROFILE_ROW("LANG_PROFILE_EDITOR_4_LANE_DRUM_FREESTYLE_SFX_TYPE"),
            &p.FOURLANEFREESTYLETYPE,
            {{T(LANG("LANG_PROFILE_EDITOR_VALUE_TOM_FOCUSED")), 0},
             {T(LANG("LANG_PROFILE_EDITOR_VALUE_CYMBAL_FOCUSED")), 1}});
  ChoiceRow(kCameraShake, PROFILE_ROW("LANG_PROFILE_EDITOR_BASS_DRUM_CAMERA_SHAKE"), &p.BASSDRUMCAMERASHAKE, offOn);
  ChoiceRow(kGuitarTilt, PROFILE_ROW("LANG_PROFILE_EDITOR_GUITAR_TILT"), &p.GUITARTILT, offOn);
  settings.count = kRows;
  settings.SyncFromBindings();
}

void ProfileOptionsMenu::Update() {
  if (!StillShown(owner_)) return;
  // The level may have been built again under the page (a seek back): no
  // player, no page.
  if (!seat_.player() || seat_.PlayerProfile() != profile_) {
    changeRequested = true;
    return;
  }
  SettingsMenu::Update();
  FollowInPlay();
}

// What the running song reads of the profile as it plays follows the page at once:
// the board's speed (the player's speed factor is taken from these every frame, the
// paused frames too), the whammy's direction, the tilt and the real guitar's legacy
// strumming. The board's angle needs nothing here: the renderer reads the profile's
// own value every frame.
void ProfileOptionsMenu::FollowInPlay() {
  const int32_t i = seat_.Index();
  if (i < 0) return;
  PlayerOptions& o = Level().players[static_cast<size_t>(i)].options;
  o.noteSpeed = profile_->NECKSPEED;
  o.proNoteSpeed = profile_->NECKSPEEDREALGUITAR;
  o.whammyDirection = profile_->WHAMMYDIRECTION;
  o.tiltOption = profile_->GUITARTILT;
  // HARDENING: held to the strings there are, as the level's set-up holds it.
  o.strumAxis = std::clamp(profile_->REALGUITARLEGACYSTRINGFILTER, 0, 6);
  o.strumAxisThreshold = profile_->REALGUITARLEGACYCUTOFF;
}

void ProfileOptionsMenu::HandleInput() {
  seat_.ForEachPress(owner_, events_, [&](int32_t, uint32_t id, const MenuActions& a) {
    if (a.up) settings.Up();
    if (a.down) settings.Down();
    if (a.confirm || id == button::kStart) {
      owner_.presentation().PlaySound(Sound::kConfirm);
      settings.ToggleEdit();
    } else if (a.back || id == button::kBack) {
      owner_.presentation().PlaySound(Sound::kBack);
      if (settings.editing) {
        settings.editing = 0;
      } else {
        // Profile::Save writes the whole file beside the old one and only then
        // replaces it, so a failed write leaves the file as it was.
        profile_->Save();
        changeRequested = true;
      }
    }
    return true;
  });
}

void ProfileOptionsMenu::Render(float screenWidth, float screenHeight) {
  if (StillShown(owner_)) SettingsMenu::Render(screenWidth, screenHeight);
}

}  // namespace menus
