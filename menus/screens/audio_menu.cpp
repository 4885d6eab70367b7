/*
 * Binds each row of the audio screen to a field of the mixer settings record through the row
 * helpers, then sets the row count and syncs the rows' shown values from those fields. BeforeStep
 * saves the menu-music choice. AfterStep acts only while a row is being edited: the effect row
 * applies its new level and plays a probe sound, and a changed menu-music choice is reported to
 * the host.
 */
#include "menus/screens/audio_menu.h"

#include "core/lang_ids.h"
#include "core/settings.h"

// Expands one key into the name and description ids a row takes, the description's key being the
// same literal with _DESC appended.
#define AUDIO_ROW(key) LANG(key), LANG(key "_DESC")

namespace menus {

AudioMenu::AudioMenu(ScreenHost& host) : SettingsMenu(host) { BuildSettings(); }

void AudioMenu::BuildSettings() {
  MixerSettings& m = owner_.settings().Record().mixer;
  const std::u16string off = T(LANG("LANG_GENERAL_DISABLED")), on = T(LANG("LANG_GENERAL_ENABLED"));
  // Every volume row spans 0 to kVolumeMax, which is 200.
  auto volume = [&](int32_t row, int32_t name, int32_t description, int32_t* bound) {
    NumberRow(row, name, description, bound, 0, kVolumeMax);
  };
  volume(kMaster, AUDIO_ROW("LANG_OPTIONS_AUDIO_VOL_MASTER"), &m.GAMEMUSICVOL);
  volume(kSfx, AUDIO_ROW("LANG_OPTIONS_AUDIO_VOL_SFX"), &m.SFXVOL);
  volume(kMenuVolume, AUDIO_ROW("LANG_OPTIONS_AUDIO_VOL_MENU"), &m.MENUMUSICVOL);
  ChoiceRow(kMenuMusic, AUDIO_ROW("LANG_OPTIONS_AUDIO_MENU_MUSIC"), &m.MENUMUSIC,
            {{off, 0}, {T(LANG("LANG_GENERAL_RANDOM")), 1}});
  ChoiceRow(kPreview, AUDIO_ROW("LANG_OPTIONS_AUDIO_MENU_PREVIEW"), &m.SONGPREVIEWTYPE,
            {{off, 0},
             {T(LANG("LANG_OPTIONS_AUDIO_VALUE_PREVIEW_MIX")), 1},
             {T(LANG("LANG_OPTIONS_AUDIO_VALUE_PREVIEW_STEM")), 2}});
  SwitchRow(kMissCut, AUDIO_ROW("LANG_OPTIONS_AUDIO_MISS_CUT"), &m.MISSAUDIOCUT);
  ChoiceRow(kMissSfx, AUDIO_ROW("LANG_OPTIONS_AUDIO_MISS_SFX"), &m.MISSSFX,
            {{off, 0}, {on, 1}, {T(LANG("LANG_OPTIONS_AUDIO_VALUE_MISS_SFX_COMBO")), 2}});
  ChoiceRow(kFreestyle, AUDIO_ROW("LANG_OPTIONS_AUDIO_FREESTYLE"), &m.FREESTYLESFX,
            {{off, 0},
             {T(LANG("LANG_OPTIONS_AUDIO_VALUE_FREESTYLE_ALL")), 1},
             {T(LANG("LANG_OPTIONS_AUDIO_VALUE_FREESTYLE_LOCAL")), 2}});
  SwitchRow(kCrowd, AUDIO_ROW("LANG_OPTIONS_AUDIO_CROWD"), &m.CROWD);
  SwitchRow(kDrumPlayAlong, AUDIO_ROW("LANG_OPTIONS_AUDIO_DRUM_PLAY_ALONG"), &m.DRUMPLAYALONG);
  // The stem volumes in the mixer's slot order: 0 drums, 1 bass, 2 guitar, 3 keys,
  // 4 vocals, 5-6 vocal stems, 7-10 drum stems, 11 song, 12 crowd.
  volume(kMixDrum, AUDIO_ROW("LANG_OPTIONS_AUDIO_MIX_DRUM"), &m.stemVolume[0]);
  volume(kMixBass, AUDIO_ROW("LANG_OPTIONS_AUDIO_MIX_BASS"), &m.stemVolume[1]);
  volume(kMixGuitar, AUDIO_ROW("LANG_OPTIONS_AUDIO_MIX_GUITAR"), &m.stemVolume[2]);
  volume(kMixKeys, AUDIO_ROW("LANG_OPTIONS_AUDIO_MIX_KEYS"), &m.stemVolume[3]);
  volume(kMixVocals, AUDIO_ROW("LANG_OPTIONS_AUDIO_MIX_VOCALS"), &m.stemVolume[4]);
  // Row order differs from slot order: the song and crowd rows come before the drum and vocal stem
  // rows, so each row names its slot explicitly.
  volume(kMixSong, AUDIO_ROW("LANG_OPTIONS_AUDIO_MIX_SONG"), &m.stemVolume[11]);
  volume(kMixCrowd, AUDIO_ROW("LANG_OPTIONS_AUDIO_MIX_CROWD"), &m.stemVolume[12]);
  volume(kMixDrum1, AUDIO_ROW("LANG_OPTIONS_AUDIO_MIX_DRUM_1"), &m.stemVolume[7]);
  volume(kMixDrum2, AUDIO_ROW("LANG_OPTIONS_AUDIO_MIX_DRUM_2"), &m.stemVolume[8]);
  volume(kMixDrum3, AUDIO_ROW("LANG_OPTIONS_AUDIO_MIX_DRUM_3"), &m.stemVolume[9]);
  volume(kMixDrum4, AUDIO_ROW("LANG_OPTIONS_AUDIO_MIX_DRUM_4"), &m.stemVolume[10]);
  volume(kMixVocals1, AUDIO_ROW("LANG_OPTIONS_AUDIO_MIX_VOCALS_1"), &m.stemVolume[5]);
  volume(kMixVocals2, AUDIO_ROW("LANG_OPTIONS_AUDIO_MIX_VOCALS_2"), &m.stemVolume[6]);
  // The count is set only after every row is bound, and SyncFromBindings then reads the record's
  // current values into the rows.
  settings.count = kRows;
  settings.SyncFromBindings();
}

void AudioMenu::BeforeStep() { menuMusicBefore_ = settings.settings[kMenuMusic].current; }

void AudioMenu::AfterStep() {
  if (!settings.editing) return;
  if (settings.cursor == kSfx) {
    // The new effect level is heard at once.
    owner_.presentation().SetEffectVolume(static_cast<float>(owner_.settings().Record().mixer.SFXVOL) / 100.0f);
    owner_.presentation().PlaySound(Sound::kEffectProbe);
  } else if (settings.cursor == kMenuMusic && settings.settings[kMenuMusic].current != menuMusicBefore_) {
    host_.MenuMusicChanged();
  }
}

}  // namespace menus
