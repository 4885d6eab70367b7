#include "menus/screens/drop_down_menu.h"

#include <algorithm>
#include <cstdio>

#include "core/lang_ids.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/utils.h"
#include "menus/screens/edit_profile_menu.h"
#include "menus/screens/player_menu.h"
#include "platform/paths.h"

namespace menus {
namespace {

constexpr std::array<int32_t, DropDownBox::kOptions> kOptionNames{
    LANG("LANG_MENU_DDBOX_EDIT_PROFILE"), LANG("LANG_MENU_DDBOX_DELETE_PROFILE"), LANG("LANG_MENU_DDBOX_MAKE_DEFAULT"),
    LANG("LANG_MENU_DDBOX_CONTINUE")};

constexpr std::array<int32_t, DropDownBox::kKinds> kKindNames{
    LANG("LANG_INSTRUMENT_DRUMS"), LANG("LANG_INSTRUMENT_GUITAR"), LANG("LANG_INSTRUMENT_GAMEPAD"),
    LANG("LANG_INSTRUMENT_KEYBOARD"), LANG("LANG_INSTRUMENT_KEYS"), LANG("LANG_INSTRUMENT_DRUMS_REAL"),
    LANG("LANG_INSTRUMENT_GUITAR_REAL"), LANG("LANG_INSTRUMENT_DANCEPAD")};

// The rows above the profile files.
constexpr int32_t kMidiLinkRow = 0, kNewProfileRow = 1;
constexpr int32_t kFixedRows = 2;
// The options of a chosen profile, in the order listed (the last, continue, goes back).
constexpr int32_t kEditOption = 0, kDeleteOption = 1, kMakeDefaultOption = 2;

// A new profile's name: "No Name", or the first "No Name 2", "No Name 3"... that no
// profile has yet, so a new profile never writes over one the player made before and
// has not renamed.
std::string NewProfileName(const std::u16string& folder) {
  const std::string base = Profile().PLAYERNAME;
  for (int n = 1; n < 100; ++n) {
    const std::string name = n == 1 ? base : base + " " + std::to_string(n);
    if (CheckProfileName(name, folder, u"") == ProfileNameCheck::kOk) return name;
  }
  return {};
}

}  // namespace

bool DropDownBox::LoadTheme(const std::u16string& dynamicFolder) {
  theme_ = owner_.presentation().LoadTheme("menu_dropdownbox", dynamicFolder);
  if (!theme_) return false;
  previousProfileCursor_ = previousOptionCursor_ = previousState_ = -1;
  shownDefault_.clear();
  BuildLists();
  // A document read afresh shows the box closed; one open at that moment shows again,
  // or its player's presses would steer a box nobody sees.
  if (controller >= 0 && SeatOf().boxOpen) theme_->TriggerEvent("open", "", "active_on");
  return true;
}

void DropDownBox::Bind(int32_t c) {
  controller = c;
  SeatOf().hasBox = true;
  profileCursor = optionCursor = chosenProfile = 0;
  state = State::kNotOpened;
  BuildLists();
}

void DropDownBox::Release() {
  // No box is open for the controller any more: plugged in again, it steers the
  // screens rather than waiting on a box that is gone.
  if (controller >= 0) {
    SeatOf().boxOpen = false;
    SeatOf().boxOpenEvent = false;
    SeatOf().hasBox = false;
  }
  // Given back closed: the next player bound to it would otherwise find it showing
  // over the screen while their presses go to the screen.
  if (theme_) theme_->TriggerEvent("open", "", "active_off");
  controller = -1;
  profileCursor = optionCursor = chosenProfile = 0;
  previousProfileCursor_ = previousOptionCursor_ = previousState_ = -1;
  shownDefault_.clear();
}

void DropDownBox::BuildLists() {
  if (controller < 0) return;
  profileNames.clear();
  profileNames = owner_.profiles().List();
  profileRows_.assign(profileNames.size() + kFixedRows, ListRow());
  profileRows_[0].text = owner_.settings().Text(LANG("LANG_MENU_DDBOX_MIDI_LINK"));
  profileRows_[1].text = owner_.settings().Text(LANG("LANG_MENU_DDBOX_NEW_PROFILE"));
  for (size_t i = 0; i < profileNames.size(); ++i) profileRows_[i + kFixedRows].text = profileNames[i];
  profileCursor = std::clamp(profileCursor, 0, static_cast<int32_t>(profileRows_.size()) - 1);
  for (int32_t i = 0; i < kOptions; ++i) optionRows_[static_cast<size_t>(i)].text = owner_.settings().Text(kOptionNames[static_cast<size_t>(i)]);
  for (int32_t i = 0; i < kKinds; ++i) kindRows_[static_cast<size_t>(i)].text = owner_.settings().Text(kKindNames[static_cast<size_t>(i)]);
  if (!theme_) return;
  // The theme makes new rows for the lists: their hover is signalled afresh.
  previousProfileCursor_ = previousOptionCursor_ = -1;
  theme_->SetListItems("list_profiles", profileRows_.data(), &profileCursor, static_cast<int32_t>(profileRows_.size()));
  theme_->SetListItems("list_options", optionRows_.data(), &optionCursor, kOptions);
  // The kind row shows the player's kind itself, so it follows every change of it: the
  // box's own, and a MIDI link's.
  theme_->SetListItems("list_ctrl", kindRows_.data(), &SeatOf().defaultKind, kKinds);
}

bool DropDownBox::SelectProfileByName(const std::string& name) {
  const std::u16string wide = ToWide(name);
  for (size_t i = 0; i < profileNames.size(); ++i) {
    if (profileNames[i] != wide) continue;
    profileCursor = chosenProfile = static_cast<int32_t>(i) + kFixedRows;
    return true;
  }
  return false;
}

void DropDownBox::Opened() {
  state = State::kProfiles;
  if (theme_) theme_->TriggerEvent("open", "", "active_on");
}

void DropDownBox::Show() {
  if (controller < 0) return;
  SeatOf().boxOpen = true;
  // Shown as well as marked open: a box that was closed when the editor opened would
  // otherwise take its player's presses unseen.
  if (theme_) theme_->TriggerEvent("open", "", "active_on");
}

void DropDownBox::Close() {
  if (controller >= 0) SeatOf().boxOpen = false;
  state = State::kProfiles;
  if (theme_) theme_->TriggerEvent("open", "", "active_off");
}

void DropDownBox::HandleInput() {
  if (controller < 0 || !SeatOf().inPlay || !SeatOf().boxOpen) return;
  const int32_t n = std::min<int32_t>(owner_.devices().GetEvents(controller, events_.data()), kMaxFetchEvents);
  // Every press of the fetch is the box's, also those after one that closed it.
  for (int32_t i = 0; i < n; ++i) {
    const InputEvent& e = events_[static_cast<size_t>(i)];
    if (!e.pressed) continue;
    const MenuActions a = MapButton(e.id, owner_.devices().Kind(controller));
    // The list as it stands at this press: a delete earlier in the fetch shortened it.
    const int32_t lastProfile = static_cast<int32_t>(profileRows_.size()) - 1;
    // A box shown again before it was ever opened (the profile editor closing shows
    // every box) lists nothing yet: its cursors and rows wait for its menu button.
    const bool profiles = state == State::kProfiles, options = state == State::kOptions;
    if (a.up) { if (profiles) profileCursor = std::max(0, profileCursor - 1); else if (options) optionCursor = std::max(0, optionCursor - 1); }
    if (a.down) { if (profiles) profileCursor = std::min(lastProfile, profileCursor + 1); else if (options) optionCursor = std::min(kOptions - 1, optionCursor + 1); }
    if (a.left && SeatOf().defaultKind > 0) { --SeatOf().defaultKind; SeatOf().kindChanged = true; }
    if (a.right && SeatOf().defaultKind < kKinds - 1) { ++SeatOf().defaultKind; SeatOf().kindChanged = true; }
    if (a.confirm) Select();
    if (a.back) { if (state == State::kProfiles) Close(); else if (state == State::kOptions) state = State::kProfiles; }
    if (a.profileBox) Close();
    if (a.extra && state == State::kProfiles && profileCursor >= kFixedRows) {
      // The options of a listed profile, without loading it. The player's own profile
      // keeps its path until a profile row is chosen: pointed at the listed file, its
      // next save would write this player's record over that profile.
      chosenProfile = profileCursor;
      state = State::kOptions;
    }
  }
}

void DropDownBox::Select() {
  Seat& seat = SeatOf();
  const ProfileStore& profiles = owner_.profiles();
  if (state == State::kProfiles) {
    if (profileCursor == kMidiLinkRow) { seat.midiLinkRequest = true; return; }
    if (profileCursor == kNewProfileRow) {
      // The new profile becomes the player's only once its file is written. A save
      // that fails (a full disk, a read-only folder: the save says which on screen)
      // leaves the player on the profile they hold, and no editor opens on a profile
      // that is not there.
      Profile made;
      made.PLAYERNAME = NewProfileName(profiles.Folder());
      made.path = profiles.PathFor(made.PLAYERNAME);
      if (made.PLAYERNAME.empty() || !made.Save()) {
        LogNarrow("New profile not made: " + ToNarrow(made.path));
        owner_.presentation().PlaySound(Sound::kRefused);
        return;
      }
      seat.profile = made;
      state = State::kOptions;
      seat.editProfileRequest = true;
      BuildLists();
      chosenProfile = profileCursor;
      return;
    }
    // The player keeps the profile they hold until the chosen one has been read.
    seat.profileToLoad = profiles.ListedPath(profileNames[static_cast<size_t>(profileCursor - kFixedRows)]);
    chosenProfile = profileCursor;
    Close();
    return;
  }
  if (state != State::kOptions) return;
  const bool chosenListed = chosenProfile >= kFixedRows && chosenProfile - kFixedRows < static_cast<int32_t>(profileNames.size());
  const std::u16string chosenPath =
      chosenListed ? profiles.ListedPath(profileNames[static_cast<size_t>(chosenProfile - kFixedRows)]) : seat.profile.path;
  switch (optionCursor) {
    case kEditOption:
      if (!seat.profile.READONLY) seat.editProfileRequest = true;
      break;
    case kDeleteOption: {
      // Deletes the profile the options were opened for, never the one the player
      // happens to hold. A read-only profile is kept, the player's own or a listed
      // file read for its mark; a file that cannot be read is kept too.
      if (seat.profile.READONLY && chosenPath == seat.profile.path) break;
      if (chosenPath != seat.profile.path) {
        Profile listed;
        if (!owner_.profiles().Load(chosenPath, listed) || listed.READONLY) break;
      }
      std::remove(platform::ResolvePath(platform::PathToNative(chosenPath)).c_str());
      // A player who deleted their own profile plays on as the guest, name, settings
      // and scores: keeping the deleted player's record under the guest's file would
      // write their name into it at the next save.
      if (chosenPath == seat.profile.path) {
        seat.profile.path.clear();
        seat.profileToLoad = profiles.PathFor("Guest");
      }
      BuildLists();
      optionCursor = 0;
      state = State::kProfiles;
      break;
    }
    case kMakeDefaultOption:
      if (profileCursor >= kFixedRows) {
        owner_.settings().Record().DEFAULTPROFILE = chosenPath;
        owner_.settings().Save();
      }
      break;
    default: state = State::kProfiles; break;
  }
}

void DropDownBox::UpdateListStates() {
  if (!theme_ || controller < 0) return;
  if (profileCursor != previousProfileCursor_) {
    if (previousProfileCursor_ >= 0) theme_->TriggerEvent("list_profiles", RowName(previousProfileCursor_), "hover_off");
    theme_->TriggerEvent("list_profiles", RowName(profileCursor), "hover_on");
    previousProfileCursor_ = profileCursor;
  }
  for (size_t i = 0; i < profileRows_.size(); ++i) {
    const bool sel = static_cast<int32_t>(i) == chosenProfile;
    if (sel == (profileRows_[i].selected != 0)) continue;
    profileRows_[i].selected = sel;
    theme_->TriggerEvent("list_profiles", RowName(static_cast<int32_t>(i)), sel ? "selected_on" : "selected_off");
  }
  if (optionCursor != previousOptionCursor_) {
    if (previousOptionCursor_ >= 0) theme_->TriggerEvent("list_options", RowName(previousOptionCursor_), "hover_off");
    theme_->TriggerEvent("list_options", RowName(optionCursor), "hover_on");
    previousOptionCursor_ = optionCursor;
  }
  const int32_t shown = static_cast<int32_t>(state);
  if (shown != previousState_) {
    if (previousState_ < 0) for (int32_t r = 0; r < 4; ++r) theme_->TriggerEvent("state", RowName(r), "active_off");
    else theme_->TriggerEvent("state", RowName(previousState_), "active_off");
    theme_->TriggerEvent("state", RowName(shown), "active_on");
    previousState_ = shown;
  }
  theme_->SetText("current_profile", ToWide(SeatOf().profile.PLAYERNAME));
  if (owner_.settings().Record().DEFAULTPROFILE != shownDefault_) {
    shownDefault_ = owner_.settings().Record().DEFAULTPROFILE;
    for (const std::u16string& name : profileNames)
      if (owner_.profiles().ListedPath(name) == platform::ToSlashes(shownDefault_)) theme_->SetText("default_profile", name);
  }
}

DropDownHolderMenu::DropDownHolderMenu(ScreenHost& host) : Screen(host) {
  for (auto& b : boxes_) b = std::make_unique<DropDownBox>(owner_);
}

void DropDownHolderMenu::PlayerChanged(int32_t controller, PlayerChange what) {
  (void)controller;
  if (what == PlayerChange::kProfile) ReloadProfiles();
  if (what == PlayerChange::kEditorClosed) {
    Invalidate();
    ReloadProfiles();
  }
}

bool DropDownHolderMenu::LoadTheme(const std::u16string& dynamicFolder) {
  for (auto& b : boxes_) b->LoadTheme(dynamicFolder);
  return true;
}

DropDownBox* DropDownHolderMenu::BoxOf(int32_t controller) {
  for (auto& b : boxes_)
    if (b->controller == controller) return b.get();
  return nullptr;
}

bool DropDownHolderMenu::Open(int32_t controller) {
  for (auto& b : boxes_) {
    if (b->controller >= 0) continue;
    b->Bind(controller);
    b->SelectProfileByName(owner_.seats[static_cast<size_t>(controller)].profile.PLAYERNAME);
    return true;
  }
  LogNarrow("Could Not Find Free Drop Down Box Holder!");
  return false;
}

void DropDownHolderMenu::Update() {
  // A controller plugged in again whose player is still joined takes a box back, so
  // its menu button opens one again (a button that marked open a box that is not
  // there would leave the controller steering nothing). A player who has left joins
  // afresh and gets a box by joining.
  const int32_t count = std::min(owner_.devices().Count(), kMaxControllers);
  for (int32_t c = 0; c < count; ++c) {
    bool& unplugged = unplugged_[static_cast<size_t>(c)];
    if (!unplugged || !owner_.devices().Present(c)) continue;
    unplugged = false;
    Seat& seat = owner_.seats[static_cast<size_t>(c)];
    seat.boxOpen = seat.boxOpenEvent = false;
    if (seat.inPlay && BoxOf(c) == nullptr) Open(c);
  }
  for (auto& b : boxes_) {
    if (b->controller < 0) continue;
    // A controller that was unplugged gives its box back; its player stays joined.
    if (!owner_.devices().Present(b->controller)) {
      unplugged_[static_cast<size_t>(b->controller)] = true;
      b->Release();
      continue;
    }
    Seat& seat = owner_.seats[static_cast<size_t>(b->controller)];
    if (seat.boxOpenEvent) {
      seat.boxOpenEvent = false;
      b->Opened();
    }
    b->HandleInput();
    b->UpdateListStates();
  }
}

void DropDownHolderMenu::ReloadProfiles() {
  for (auto& b : boxes_) {
    if (b->controller < 0) continue;
    b->BuildLists();
    b->SelectProfileByName(owner_.seats[static_cast<size_t>(b->controller)].profile.PLAYERNAME);
  }
}

void DropDownHolderMenu::Invalidate() {
  for (auto& b : boxes_) {
    if (b->controller >= 0 && owner_.seats[static_cast<size_t>(b->controller)].inPlay) b->Show();
  }
}

void DropDownHolderMenu::Render(float screenWidth, float screenHeight) {
  // The boxes stand in front of whatever the screen drew, its rows included.
  owner_.presentation().ClearDepth();
  int32_t n = 0;
  for (auto& b : boxes_) n += b->controller >= 0;
  int32_t k = 0;
  for (auto& b : boxes_) {
    if (b->controller < 0) continue;
    const BoxPlacement p = PlaceBox(k++, n, screenWidth, screenHeight);
    // Every box in use is drawn, closed ones too: its document shows it only while
    // "open" is active, which Opened and Close switch.
    if (b->theme()) b->theme()->Render(p.x, 0, p.scale);
  }
}

}  // namespace menus
