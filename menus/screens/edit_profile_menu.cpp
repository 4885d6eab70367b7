#include "menus/screens/edit_profile_menu.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <utility>

#include "core/lang_ids.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/utils.h"
#include "menus/screen_input.h"
#include "platform/paths.h"
#include "song/profile.h"

namespace menus {
namespace {

using Choices = std::initializer_list<std::pair<int32_t, int32_t>>;  // value, text id

// Two paths name one file when they resolve to the same place: a profile may be
// known by a path relative to the program folder or by its whole path.
std::string Whole(const std::u16string& path) {
  std::string native = platform::ResolvePath(platform::PathToNative(platform::ToSlashes(path)));
  if (!native.empty() && native.front() != '/') native = platform::CurrentDirectory() + "/" + native;
  return native;
}

bool SameFile(const std::u16string& a, const std::u16string& b) { return Whole(a) == Whole(b); }

bool FileExists(const std::u16string& path) {
  return platform::PathExists(platform::ResolvePath(platform::PathToNative(platform::ToSlashes(path))));
}

}  // namespace

ProfileNameCheck CheckProfileName(std::string_view name, const std::u16string& folder,
                                  const std::u16string& currentPath) {
  if (name.empty() || name.front() == ' ' || name.back() == ' ' || name == "." || name == "..")
    return ProfileNameCheck::kRefused;
  size_t characters = 0;
  for (const char ch : name) characters += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
  if (characters > static_cast<size_t>(kMaxProfileName)) return ProfileNameCheck::kRefused;
  for (const char ch : name) {
    const unsigned char c = static_cast<unsigned char>(ch);
    // The characters other disks refuse stay out too: a profile folder is carried
    // between machines, and the drop-down lists profiles by their file names.
    if (c < 0x20 || c == 0x7F) return ProfileNameCheck::kRefused;
    if (std::string_view("/\\:*?\"<>|").find(ch) != std::string_view::npos) return ProfileNameCheck::kRefused;
  }
  // Paths resolve without regard to case where the exact name is missing, so "ALICE"
  // would be written into "Alice.dat": a name taken in any case is taken.
  platform::InvalidatePathCache();
  const std::u16string path = ProfilePathForName(folder, name);
  if (!currentPath.empty() && SameFile(path, currentPath)) return ProfileNameCheck::kOk;
  return FileExists(path) ? ProfileNameCheck::kTaken : ProfileNameCheck::kOk;
}

EditProfileMenu::EditProfileMenu(ScreenHost& host) : SettingsMenu(host) {}

Profile* EditProfileMenu::Edited() {
  if (controllerIndex < 0 || controllerIndex >= kMaxControllers) return nullptr;
  return &owner_.seats[static_cast<size_t>(controllerIndex)].profile;
}

void EditProfileMenu::Open(int32_t controller) {
  controllerIndex = controller;
  Seat& seat = owner_.seats[static_cast<size_t>(controller)];
  // The editor takes the player's input from the box that asked for it (hidden, not
  // closed: the box shows again as it was when the editor closes).
  seat.boxOpen = false;
  typing = false;
  lastCheck = ProfileNameCheck::kOk;
  settings.cursor = 0;
  settings.editing = 0;
  settings.previousCursor = -1;
  if (theme_) {
    theme_->ResetElements();
    theme_->SetText("name_status", u"");
  }
  BuildSettings();
  // Whatever was pressed before the editor showed is not meant for it.
  for (int32_t c = 0; c < std::min(owner_.devices().Count(), kMaxControllers); ++c) owner_.devices().ClearEvents(c);
}

void EditProfileMenu::BuildNeckList() {
  necks.clear();
  const std::u16string folder = owner_.settings().Record().themeFolder + u"static/necks/";
  for (const platform::DirEntry& e : platform::ListDirectory(platform::PathToNative(folder), "*.png")) {
    if (e.isDirectory) continue;
    if (static_cast<int32_t>(necks.size()) >= kMaxNecks) {
      LogNarrow("Max Menu Items Reached!");
      break;
    }
    necks.push_back(platform::PathFromNative(e.name));
  }
}

void EditProfileMenu::BuildSettings() {
  Profile* p = Edited();
  if (!p) return;
  BuildNeckList();
  auto text = [&](int32_t id) { return owner_.settings().Text(id); };
  int32_t row = 0;
  auto next = [&](int32_t name, int32_t description) -> theme::MenuSetting& {
    theme::MenuSetting& s = settings.settings[row++];
    s = theme::MenuSetting();
    s.choices = std::make_unique<theme::MenuChoice[]>(kMaxChoices);
    s.capacity = kMaxChoices;
    s.name = text(name);
    s.description = text(description);
    return s;
  };
  auto choice = [&](int32_t name, int32_t description, int32_t* bound, Choices choices) {
    theme::MenuSetting& s = next(name, description);
    s.kind = theme::SettingKind::kChoice;
    s.boundInt = bound;
    for (const auto& [value, label] : choices) {
      theme::MenuChoice& c = s.choices[s.choiceCount++];
      c.intValue = value;
      c.label = text(label);
    }
  };
  auto number = [&](int32_t name, int32_t description, int32_t* bound, int32_t low, int32_t high) {
    theme::MenuSetting& s = next(name, description);
    s.kind = theme::SettingKind::kNumeric;
    s.boundInt = bound;
    s.intMinimum = low;
    s.intMaximum = high;
    s.step = 1;
  };
  auto onOff = [&](int32_t name, int32_t description, int32_t* bound) {
    choice(name, description, bound, {{0, LANG("LANG_GENERAL_DISABLED")}, {1, LANG("LANG_GENERAL_ENABLED")}});
  };
  const Choices skills5{{0, LANG("LANG_SKILL_EASY")},
                        {1, LANG("LANG_SKILL_MEDIUM")},
                        {2, LANG("LANG_SKILL_HARD")},
                        {3, LANG("LANG_SKILL_EXPERT")},
                        {4, LANG("LANG_SKILL_EXPERT_PLUS")}};
  const Choices skills4{{0, LANG("LANG_SKILL_EASY")},
                        {1, LANG("LANG_SKILL_MEDIUM")},
                        {2, LANG("LANG_SKILL_HARD")},
                        {3, LANG("LANG_SKILL_EXPERT")}};

  theme::MenuSetting& name = next(LANG("LANG_PROFILE_EDITOR_NAME"), LANG("LANG_PROFILE_EDITOR_NAME_DESC"));
  name.kind = theme::SettingKind::kDisplay;
  // The row shows the name as it is being typed; it is the profile's name otherwise.
  nameDraft = p->PLAYERNAME;
  name.boundNarrow = &nameDraft;

  theme::MenuSetting& neck = next(LANG("LANG_PROFILE_EDITOR_NECK"), LANG("LANG_PROFILE_EDITOR_NECK_DESC"));
  neck.kind = theme::SettingKind::kChoice;
  neck.boundWide = &p->NECK;
  const std::u16string random = u"[" + text(LANG("LANG_GENERAL_RANDOM")) + u"]";
  neck.choices[0].label = neck.choices[0].wideValue = random;
  neck.choiceCount = 1;
  for (const std::u16string& file : necks) {
    theme::MenuChoice& c = neck.choices[neck.choiceCount++];
    c.label = c.wideValue = file;
  }

  const int32_t leftyNames[3][2] = {
      {LANG("LANG_PROFILE_EDITOR_LEFTY"), LANG("LANG_PROFILE_EDITOR_LEFTY_DESC")},
      {LANG("LANG_PROFILE_EDITOR_LEFTY_DRUMS"), LANG("LANG_PROFILE_EDITOR_LEFTY_DRUMS_DESC")},
      {LANG("LANG_PROFILE_EDITOR_LEFTY_KEYS"), LANG("LANG_PROFILE_EDITOR_LEFTY_KEYS_DESC")},
  };
  for (size_t k = 0; k < 3; ++k) {
    theme::MenuSetting& s = next(leftyNames[k][0], leftyNames[k][1]);
    s.kind = theme::SettingKind::kChoice;
    s.boundByte = &lefty_[k];
    s.choices[0].byteValue = 0;
    s.choices[0].label = text(LANG("LANG_GENERAL_DISABLED"));
    s.choices[1].byteValue = 1;
    s.choices[1].label = text(LANG("LANG_GENERAL_ENABLED"));
    s.choiceCount = 2;
  }

  number(LANG("LANG_PROFILE_EDITOR_NECK_SPEED"), LANG("LANG_PROFILE_EDITOR_NECK_SPEED_DESC"), &p->NECKSPEED, 2, 50);
  number(LANG("LANG_PROFILE_EDITOR_NECK_SPEED_REAL_GUITAR"), LANG("LANG_PROFILE_EDITOR_NECK_SPEED_REAL_GUITAR_DESC"),
         &p->NECKSPEEDREALGUITAR, 2, 50);
  choice(LANG("LANG_PROFILE_EDITOR_FAV_DRUMS"), LANG("LANG_PROFILE_EDITOR_FAV_DRUMS_DESC"), &p->FAVOURITEDRUMS,
         {{0, LANG("LANG_INSTRUMENT_DRUMS")}, {5, LANG("LANG_INSTRUMENT_DRUMS_ADV")}, {13, LANG("LANG_INSTRUMENT_DRUMS_REAL")}});
  choice(LANG("LANG_PROFILE_EDITOR_FAV_GUITAR"), LANG("LANG_PROFILE_EDITOR_FAV_GUITAR_DESC"), &p->FAVOURITEGUITAR,
         {{1, LANG("LANG_INSTRUMENT_BASS")}, {2, LANG("LANG_INSTRUMENT_GUITAR")}});
  choice(LANG("LANG_PROFILE_EDITOR_FAV_GUITAR_REAL"), LANG("LANG_PROFILE_EDITOR_FAV_GUITAR_REAL_DESC"),
         &p->FAVOURITEREALGUITAR,
         {{1, LANG("LANG_INSTRUMENT_BASS")},
          {2, LANG("LANG_INSTRUMENT_GUITAR")},
          {6, LANG("LANG_INSTRUMENT_BASS_REAL")},
          {7, LANG("LANG_INSTRUMENT_GUITAR_REAL")}});
  choice(LANG("LANG_PROFILE_EDITOR_FAV_KEYS"), LANG("LANG_PROFILE_EDITOR_FAV_KEYS_DESC"), &p->FAVOURITEKEYS,
         {{3, LANG("LANG_INSTRUMENT_KEYS")}, {8, LANG("LANG_INSTRUMENT_KEYS_ADV")}, {14, LANG("LANG_INSTRUMENT_KEYS_REAL")}});
  choice(LANG("LANG_PROFILE_EDITOR_FAV_SKILL_DRUMS"), LANG("LANG_PROFILE_EDITOR_FAV_SKILL_DRUMS_DESC"),
         &p->FAVOURITEDRUMSSKILL, skills5);
  choice(LANG("LANG_PROFILE_EDITOR_FAV_SKILL_DRUMS_ADV"), LANG("LANG_PROFILE_EDITOR_FAV_SKILL_DRUMS_ADV_DESC"),
         &p->FAVOURITEADVANCEDDRUMSSKILL, skills5);
  choice(LANG("LANG_PROFILE_EDITOR_FAV_SKILL_BASS"), LANG("LANG_PROFILE_EDITOR_FAV_SKILL_BASS_DESC"),
         &p->FAVOURITEBASSSKILL, skills5);
  choice(LANG("LANG_PROFILE_EDITOR_FAV_SKILL_BASS_REAL"), LANG("LANG_PROFILE_EDITOR_FAV_SKILL_BASS_REAL_DESC"),
         &p->FAVOURITEREALBASSSKILL, skills4);
  choice(LANG("LANG_PROFILE_EDITOR_FAV_SKILL_GUITAR"), LANG("LANG_PROFILE_EDITOR_FAV_SKILL_GUITAR_DESC"),
         &p->FAVOURITEGUITARSKILL, skills5);
  choice(LANG("LANG_PROFILE_EDITOR_FAV_SKILL_GUITAR_REAL"), LANG("LANG_PROFILE_EDITOR_FAV_SKILL_GUITAR_REAL_DESC"),
         &p->FAVOURITEREALGUITARSKILL, skills4);
  choice(LANG("LANG_PROFILE_EDITOR_FAV_SKILL_KEYS"), LANG("LANG_PROFILE_EDITOR_FAV_SKILL_KEYS_DESC"),
         &p->FAVOURITEKEYSSKILL, skills4);
  choice(LANG("LANG_PROFILE_EDITOR_FAV_SKILL_KEYS_REAL"), LANG("LANG_PROFILE_EDITOR_FAV_SKILL_KEYS_REAL_DESC"),
         &p->FAVOURITEREALKEYSSKILL, skills4);
  choice(LANG("LANG_PROFILE_EDITOR_FAV_SKILL_DRUMS_REAL"), LANG("LANG_PROFILE_EDITOR_FAV_SKILL_DRUMS_REAL_DESC"),
         &p->FAVOURITEREALDRUMSSKILL, skills5);
  choice(LANG("LANG_PROFILE_EDITOR_ASSIST_DRUMS"), LANG("LANG_PROFILE_EDITOR_ASSIST_DRUMS_DESC"), &p->DRUMSASSIST,
         {{0, LANG("LANG_GENERAL_DISABLED")},
          {1, LANG("LANG_PROFILE_EDITOR_VALUE_ASSIST_FULL")},
          {2, LANG("LANG_PROFILE_EDITOR_VALUE_ASSIST_KICK")},
          {3, LANG("LANG_PROFILE_EDITOR_VALUE_ASSIST_HIHAT")},
          {4, LANG("LANG_PROFILE_EDITOR_VALUE_ASSIST_KICK_HIHAT")}});
  choice(LANG("LANG_PROFILE_EDITOR_ASSIST_GUITAR"), LANG("LANG_PROFILE_EDITOR_ASSIST_GUITAR_DESC"), &p->GUITARASSIST,
         {{0, LANG("LANG_GENERAL_DISABLED")}, {1, LANG("LANG_PROFILE_EDITOR_VALUE_ASSIST_FULL")}});
  choice(LANG("LANG_PROFILE_EDITOR_ASSIST_KEYS"), LANG("LANG_PROFILE_EDITOR_ASSIST_KEYS_DESC"), &p->KEYSASSIST,
         {{0, LANG("LANG_GENERAL_DISABLED")},
          {1, LANG("LANG_PROFILE_EDITOR_VALUE_ASSIST_FULL")},
          {2, LANG("LANG_PROFILE_EDITOR_VALUE_ASSIST_LEFT_HAND")},
          {3, LANG("LANG_PROFILE_EDITOR_VALUE_ASSIST_RIGHT_HAND")}});
  choice(LANG("LANG_PROFILE_EDITOR_ASSIST_DANCE"), LANG("LANG_PROFILE_EDITOR_ASSIST_DANCE_DESC"), &p->DANCEASSIST,
         {{0, LANG("LANG_GENERAL_DISABLED")}, {1, LANG("LANG_PROFILE_EDITOR_VALUE_ASSIST_FULL")}});
  choice(LANG("LANG_PROFILE_EDITOR_BOT_SKILL"), LANG("LANG_PROFILE_EDITOR_BOT_SKILL_DESC"), &p->BOTSKILL,
         {{0, LANG("LANG_GENERAL_PERFECT")},
          {1, LANG("LANG_GENERAL_AWESOME")},
          {2, LANG("LANG_GENERAL_GOOD")},
          {3, LANG("LANG_GENERAL_AVERAGE")},
          {4, LANG("LANG_GENERAL_POOR")},
          {5, LANG("LANG_GENERAL_USELESS")}});
  number(LANG("LANG_PROFILE_EDITOR_NECK_ANGLE"), LANG("LANG_PROFILE_EDITOR_NECK_ANGLE_DESC"), &p->NECKANGLE, 0, 9);
  choice(LANG("LANG_PROFILE_EDITOR_WHAMMY_FX"), LANG("LANG_PROFILE_EDITOR_WHAMMY_FX_DESC"), &p->WHAMMYFX,
         {{0, LANG("LANG_PROFILE_EDITOR_VALUE_PULSE")},
          {1, LANG("LANG_PROFILE_EDITOR_VALUE_SINE")},
          {2, LANG("LANG_PROFILE_EDITOR_VALUE_SINE_MIRROR")},
          {3, LANG("LANG_PROFILE_EDITOR_VALUE_VELORIN")},
          {4, LANG("LANG_PROFILE_EDITOR_VALUE_SQUARE")},
          {5, LANG("LANG_PROFILE_EDITOR_VALUE_PARTY")}});
  choice(LANG("LANG_PROFILE_EDITOR_WHAMMY_DIRECTION"), LANG("LANG_PROFILE_EDITOR_WHAMMY_DIRECTION_DESC"),
         &p->WHAMMYDIRECTION, {{0, LANG("LANG_GENERAL_DOWN")}, {1, LANG("LANG_GENERAL_UP")}});
  number(LANG("LANG_PROFILE_EDITOR_GUITAR_REAL_LEGACY_CUTOFF"), LANG("LANG_PROFILE_EDITOR_GUITAR_REAL_LEGACY_CUTOFF_DESC"),
         &p->REALGUITARLEGACYCUTOFF, 0, 120);
  choice(LANG("LANG_PROFILE_EDITOR_GUITAR_REAL_LEGACY_STRING_FILTER"),
         LANG("LANG_PROFILE_EDITOR_GUITAR_REAL_LEGACY_STRING_FILTER_DESC"), &p->REALGUITARLEGACYSTRINGFILTER,
         {{0, LANG("LANG_PROFILE_EDITOR_VALUE_STRING_ALL")},
          {1, LANG("LANG_PROFILE_EDITOR_VALUE_STRING_1")},
          {2, LANG("LANG_PROFILE_EDITOR_VALUE_STRING_2")},
          {3, LANG("LANG_PROFILE_EDITOR_VALUE_STRING_3")},
          {4, LANG("LANG_PROFILE_EDITOR_VALUE_STRING_4")},
          {5, LANG("LANG_PROFILE_EDITOR_VALUE_STRING_5")},
          {6, LANG("LANG_PROFILE_EDITOR_VALUE_STRING_6")}});
  choice(LANG("LANG_PROFILE_EDITOR_GUITAR_REAL_FRET_COUNT"), LANG("LANG_PROFILE_EDITOR_GUITAR_REAL_FRET_COUNT_DESC"),
         &p->REALGUITARFRETCOUNT,
         {{17, LANG("LANG_PROFILE_EDITOR_VALUE_17_FRETS")}, {22, LANG("LANG_PROFILE_EDITOR_VALUE_22_FRETS")}});
  choice(LANG("LANG_PROFILE_EDITOR_LEGACY_DRUM_LANE_COUNT"), LANG("LANG_PROFILE_EDITOR_LEGACY_DRUM_LANE_COUNT_DESC"),
         &p->LEGACYDRUMLANECOUNT,
         {{0, LANG("LANG_GENERAL_AUTO")},
          {4, LANG("LANG_PROFILE_EDITOR_VALUE_4_LANES")},
          {5, LANG("LANG_PROFILE_EDITOR_VALUE_5_LANES")}});
  choice(LANG("LANG_PROFILE_EDITOR_DRUM_REAL_LAYOUT"), LANG("LANG_PROFILE_EDITOR_DRUM_REAL_LAYOUT_DESC"),
         &p->REALDRUMLAYOUT,
         {{0, LANG("LANG_GENERAL_NORMAL")},
          {1, LANG("LANG_PROFILE_EDITOR_VALUE_ALTERNATE")},
          {2, LANG("LANG_PROFILE_EDITOR_VALUE_ALTERNATE_FLIP")}});
  choice(LANG("LANG_PROFILE_EDITOR_BLIND_MODE"), LANG("LANG_PROFILE_EDITOR_BLIND_MODE_DESC"), &p->BLINDMODE,
         {{0, LANG("LANG_GENERAL_DISABLED")},
          {1, LANG("LANG_PROFILE_EDITOR_VALUE_LEVEL_1")},
          {2, LANG("LANG_PROFILE_EDITOR_VALUE_LEVEL_2")},
          {3, LANG("LANG_PROFILE_EDITOR_VALUE_LEVEL_3")},
          {4, LANG("LANG_PROFILE_EDITOR_VALUE_LEVEL_4")},
          {5, LANG("LANG_GENERAL_FULL")}});
  number(LANG("LANG_PROFILE_EDITOR_KEYS_REAL_LANE_COUNT"), LANG("LANG_PROFILE_EDITOR_KEYS_REAL_LANE_COUNT_DESC"),
         &p->REALKEYSLANECOUNT, 13, 88);
  onOff(LANG("LANG_PROFILE_EDITOR_RIDE_CRASH_FLIP"), LANG("LANG_PROFILE_EDITOR_RIDE_CRASH_FLIP_DESC"), &p->RIDECRASHFLIP);
  onOff(LANG("LANG_PROFILE_EDITOR_FREESTYLE_VELOCITIES"), LANG("LANG_PROFILE_EDITOR_FREESTYLE_VELOCITIES_DESC"),
        &p->VELOCITYMODE);
  onOff(LANG("LANG_PROFILE_EDITOR_HAND_GHOSTING"), LANG("LANG_PROFILE_EDITOR_HAND_GHOSTING_DESC"),
        &p->OPPOSITEHANDGHOSTING);
  choice(LANG("LANG_PROFILE_EDITOR_4_LANE_DRUM_FREESTYLE_SFX_TYPE"),
         LANG("LANG_PROFILE_EDITOR_4_LANE_DRUM_FREESTYLE_SFX_TYPE_DESC"), &p->FOURLANEFREESTYLETYPE,
         {{0, LANG("LANG_PROFILE_EDITOR_VALUE_TOM_FOCUSED")}, {1, LANG("LANG_PROFILE_EDITOR_VALUE_CYMBAL_FOCUSED")}});
  {
    // Note names are the same in every language.
    theme::MenuSetting& s = next(LANG("LANG_PROFILE_EDITOR_LEGACY_KEYS_FINGER_LAYOUT"),
                                 LANG("LANG_PROFILE_EDITOR_LEGACY_KEYS_FINGER_LAYOUT_DESC"));
    s.kind = theme::SettingKind::kChoice;
    s.boundInt = &p->LEGACYKEYSFINGERLAYOUT;
    const char16_t* layouts[] = {u"C D E F G", u"C C# D D# E", u"E F# G# A# B"};
    for (int32_t k = 0; k < 3; ++k) {
      s.choices[k].intValue = k;
      s.choices[k].label = layouts[k];
    }
    s.choiceCount = 3;
  }
  onOff(LANG("LANG_PROFILE_EDITOR_AUTO_MIDI_LINK"), LANG("LANG_PROFILE_EDITOR_AUTO_MIDI_LINK_DESC"), &p->AUTOMIDILINK);
  onOff(LANG("LANG_PROFILE_EDITOR_BASS_DRUM_CAMERA_SHAKE"), LANG("LANG_PROFILE_EDITOR_BASS_DRUM_CAMERA_SHAKE_DESC"),
        &p->BASSDRUMCAMERASHAKE);
  onOff(LANG("LANG_PROFILE_EDITOR_GUITAR_TILT"), LANG("LANG_PROFILE_EDITOR_GUITAR_TILT_DESC"), &p->GUITARTILT);

  settings.count = row;
  lefty_ = {static_cast<uint8_t>(p->LEFTY), static_cast<uint8_t>(p->LEFTYDRUMS), static_cast<uint8_t>(p->LEFTYKEYS)};
  settings.SyncFromBindings();
  BuildLists();
}

void EditProfileMenu::Update() {
  if (!IsOpen()) {
    for (int32_t c = 0; c < kMaxControllers && !IsOpen(); ++c) {
      Seat& seat = owner_.seats[static_cast<size_t>(c)];
      if (!seat.inPlay || !seat.editProfileRequest) continue;
      seat.editProfileRequest = false;
      if (!seat.profile.READONLY) Open(c);
    }
    // Opened: the manager runs the editor's frame alone from here on, this frame too.
    return;
  }
  Profile* p = Edited();
  if (typing && owner_.devices().TextEntryFinished()) FinishTyping();
  if (!typing) nameDraft = p->PLAYERNAME;
  lefty_ = {static_cast<uint8_t>(p->LEFTY), static_cast<uint8_t>(p->LEFTYDRUMS), static_cast<uint8_t>(p->LEFTYKEYS)};
  settings.SyncFromBindings();
  UpdateListStates();
  if (!typing) HandleInput();
  if (IsOpen()) {
    p->LEFTY = lefty_[0] != 0;
    p->LEFTYDRUMS = lefty_[1] != 0;
    p->LEFTYKEYS = lefty_[2] != 0;
  }
}

void EditProfileMenu::HandleInput() {
  // Every player in play may move through the list, not only the profile's owner, a
  // player whose drop-down box is open too: the boxes wait while the editor is open.
  const int32_t count = std::min(owner_.devices().Count(), kMaxControllers);
  for (int32_t c = 0; c < count; ++c) {
    if (!owner_.seats[static_cast<size_t>(c)].inPlay) continue;
    const int32_t n = std::min<int32_t>(owner_.devices().GetEvents(c, events_.data()), kMaxFetchEvents);
    for (int32_t i = 0; i < n; ++i) {
      // A press after the one that closed the editor or began the name's typing (the
      // same player's, or another's in the same frame) finds no list to act on: it is
      // dropped, and with it every later one of the frame.
      if (!IsOpen() || typing) break;
      const InputEvent& e = events_[static_cast<size_t>(i)];
      if (!e.pressed) continue;
      const MenuActions a = MapButton(e.id, owner_.devices().Kind(c));
      if (a.up) settings.Up();
      if (a.down) settings.Down();
      if (a.confirm) OnConfirm();
      if (a.back) OnBack();
    }
  }
}

void EditProfileMenu::OnConfirm() {
  if (settings.ToggleEdit()) return;
  if (settings.cursor != 0) return;
  Profile* p = Edited();
  nameDraft = p->PLAYERNAME;
  // The name becomes the profile's file name: the field takes no period and no symbol,
  // so what is typed is what the check at Enter lets through. Its length is the field's
  // own maximum, below the check's bound.
  typing = owner_.devices().BeginTextEntry(&nameDraft, kFieldMaxLength, TextCharacters{});
  if (typing) settings.editing = 1;
}

void EditProfileMenu::FinishTyping() {
  typing = false;
  settings.editing = 0;
  Profile* p = Edited();
  lastCheck = CheckProfileName(nameDraft, owner_.profiles().Folder(), p->path);
  if (lastCheck == ProfileNameCheck::kOk) {
    p->PLAYERNAME = nameDraft;
    ShowStatus(-1);
    return;
  }
  // The profile keeps its name: another profile's file is never overwritten, and a
  // name that is no file name never reaches the disk.
  LogNarrow((lastCheck == ProfileNameCheck::kTaken ? "Profile name belongs to another profile: "
                                                   : "Profile name refused: ") + nameDraft);
  ShowStatus(lastCheck == ProfileNameCheck::kTaken ? LANG("LANG_PROFILE_EDITOR_NAME_TAKEN")
                                                   : LANG("LANG_PROFILE_EDITOR_NAME_REFUSED"));
}

// A refused name is said on the page: the name row goes back to the profile's name, and
// without a word the player would leave believing the profile was renamed.
void EditProfileMenu::ShowStatus(int32_t textId) {
  if (!theme_) return;
  theme_->SetText("name_status", textId < 0 ? std::u16string() : owner_.settings().Text(textId));
}

void EditProfileMenu::OnBack() {
  if (settings.editing) {
    settings.editing = 0;
    return;
  }
  SaveAndClose();
}

void EditProfileMenu::SaveAndClose() {
  if (!IsOpen()) return;
  // A name still being typed is dropped: the field must not outlive the editor, nor
  // leave the keyboard's buttons off.
  if (typing) owner_.devices().CancelTextEntry();
  Profile* p = Edited();
  Seat& seat = owner_.seats[static_cast<size_t>(controllerIndex)];
  const std::u16string oldPath = p->path;
  // The name may have been edited by hand in the file: it names a file in the profiles'
  // folder all the same.
  const std::u16string newPath = owner_.profiles().PathFor(p->PLAYERNAME);
  p->path = newPath;
  // The new file is written before the old one goes, so a failed write loses nothing.
  const bool saved = p->Save();
  if (!saved) {
    LogNarrow("Could not save the profile: " + ToNarrow(newPath));
    p->path = oldPath;
  } else if (!oldPath.empty() && !SameFile(oldPath, newPath)) {
    std::remove(platform::ResolvePath(platform::PathToNative(platform::ToSlashes(oldPath))).c_str());
    // The default profile follows its rename, or the next start would not find it.
    Settings& record = owner_.settings().Record();
    if (!record.DEFAULTPROFILE.empty() && SameFile(record.DEFAULTPROFILE, oldPath)) {
      record.DEFAULTPROFILE = newPath;
      owner_.settings().Save();
    }
  }
  platform::InvalidatePathCache();
  // The player goes on with the profile as edited, not read back from the file: the
  // boxes show again and list the names anew.
  seat.profileEditorClosed = true;
  controllerIndex = -1;
  typing = false;
  settings.editing = 0;
}

void EditProfileMenu::Render(float screenWidth, float screenHeight) {
  if (!IsOpen() || !theme_) return;
  // A flat page over the screen, drawn in its document's order.
  owner_.presentation().SetDepthTest(false);
  SettingsMenu::Render(screenWidth, screenHeight);
  owner_.presentation().SetDepthTest(true);
}

}  // namespace menus
