#include "menus/screens/midi_link_menu.h"

#include <algorithm>
#include <array>
#include <utility>

#include "core/lang_ids.h"
#include "core/log.h"
#include "core/utils.h"
#include "devices/midi/midi_in.h"

namespace menus {
namespace {

constexpr const char* kLists[] = {"list_name", "list_status", "list_description"};

bool IsSeat(int32_t c) { return c >= 0 && c < kMaxControllers; }

}  // namespace

void MidiLinkMenu::ThemeLoaded() { BuildLists(); }

void MidiLinkMenu::Open(int32_t c) {
  if (!IsSeat(c)) return;
  // The cursors and the known device count stay from the last opening: a device list
  // that changed meanwhile is read again from its top at the first update.
  controller = c;
  mode = kDevices;
  // The player's drop-down box hides while the link is chosen: it would otherwise take
  // the same presses. It shows again when the link screen closes.
  Seat& seat = owner_.seats[static_cast<size_t>(c)];
  boxWasOpen_ = seat.boxOpen;
  seat.boxOpen = false;
  BuildLists();
}

void MidiLinkMenu::BindLists() {
  deviceRows = owner_.devices().MidiDeviceCount() + 1;
  profileRows = owner_.devices().MidiProfileCount();
}

void MidiLinkMenu::BuildLists() {
  BindLists();
  // The rows of the list shown before lose their hover, so a row of the other list
  // does not come up already highlighted.
  if (theme_) {
    for (int32_t previous : {previousDeviceCursor, previousProfileCursor}) {
      if (previous < 0) continue;
      for (const char* list : kLists) theme_->TriggerEvent(list, RowName(previous), "hover_off");
    }
  }
  previousDeviceCursor = previousProfileCursor = -1;
  const size_t rows = static_cast<size_t>(std::max(0, Rows()));
  names_.assign(rows, ListRow{});
  descriptions_.assign(rows, ListRow{});
  statuses_.assign(rows, ListRow{});
  if (theme_) {
    const int32_t n = static_cast<int32_t>(rows);
    theme_->SetListItems("list_name", names_.data(), &Cursor(), n);
    theme_->SetListItems("list_description", descriptions_.data(), &Cursor(), n);
    theme_->SetListItems("list_status", statuses_.data(), &Cursor(), n);
  }
  UpdateRows();
}

void MidiLinkMenu::UpdateRows() {
  DeviceCatalogue& devices = owner_.devices();
  const int32_t n = static_cast<int32_t>(names_.size());
  for (int32_t i = 0; i < n; ++i) {
    const size_t at = static_cast<size_t>(i);
    if (mode == kDevices) {
      if (i == 0) {
        names_[at].text = u"[" + owner_.settings().Text(LANG("LANG_MIDI_LINK_UNLINK")) + u"]";
        descriptions_[at].text = owner_.settings().Text(LANG("LANG_MIDI_LINK_UNLINK_DESC"));
        statuses_[at].text.clear();
        continue;
      }
      names_[at].text = devices.MidiDeviceName(i - 1);
      descriptions_[at].text = devices.MidiDeviceName(i - 1);
      const int32_t state = i - 1 < devices.MidiDeviceCount() ? devices.MidiDeviceState(i - 1) : 0;
      // Any other number leaves the status as it was.
      switch (static_cast<MidiActivity>(state)) {
        case MidiActivity::kIdle: statuses_[at].text = u"Disconnected"; break;
        case MidiActivity::kSystem: statuses_[at].text = u"Connected"; break;
        case MidiActivity::kPlayed: statuses_[at].text = u"Active"; break;
      }
    } else {
      names_[at].text = ToWide(devices.MidiProfileName(i));
      descriptions_[at].text = ToWide(devices.MidiProfileDescription(i));
      statuses_[at].text.clear();
    }
  }
  if (!theme_ || Cursor() == Previous()) return;
  if (Previous() >= 0)
    for (const char* list : kLists) theme_->TriggerEvent(list, RowName(Previous()), "hover_off");
  for (const char* list : kLists) theme_->TriggerEvent(list, RowName(Cursor()), "hover_on");
  Previous() = Cursor();
}

void MidiLinkMenu::Update() {
  LetGoDroppedLinks();
  if (!IsOpen()) {
    for (int32_t c = 0; c < kMaxControllers && !IsOpen(); ++c) {
      Seat& seat = owner_.seats[static_cast<size_t>(c)];
      if (!seat.inPlay || !seat.midiLinkRequest) continue;
      seat.midiLinkRequest = false;
      Open(c);
    }
    // Opened: the manager runs the link's frame alone from here on, this frame too.
    return;
  }
  const int32_t devices = owner_.devices().MidiDeviceCount();
  if (devices != knownDevices) {
    // A device plugged in or out: the list is read again from its top.
    knownDevices = devices;
    Cursor() = 0;
    BuildLists();
  }
  UpdateRows();
  if (!owner_.devices().Present(controller)) {
    // The controller was unplugged: its box was given back, so it is not opened again.
    boxWasOpen_ = false;
    Close();
    return;
  }
  HandleInput();
}

void MidiLinkMenu::PlayerChanged(int32_t c, PlayerChange what) {
  if (what == PlayerChange::kKind && IsSeat(c) && std::exchange(letGo_[static_cast<size_t>(c)], false)) return;
  if (what == PlayerChange::kProfile || what == PlayerChange::kKind) RelinkDevice(c);
}

void MidiLinkMenu::LetGoDroppedLinks() {
  // The devices layer lets a link go when its instrument is no longer listed (an index
  // kept as it was would make another instrument play for the player); the controller
  // then plays as its own kind again, as after an unlink, rather than as an instrument
  // it no longer has. That return to its own kind is no choice of an instrument in the
  // box: it takes nothing back, even when the device is listed again by then.
  const int32_t count = std::min(owner_.devices().Count(), kMaxControllers);
  for (int32_t c = 0; c < count; ++c) {
    if (!owner_.devices().GetMidiLink(c).dropped) continue;
    Unlink(c);
    letGo_[static_cast<size_t>(c)] = owner_.seats[static_cast<size_t>(c)].kindChanged;
  }
}

void MidiLinkMenu::HandleInput() {
  const int32_t mine = controller;
  const int32_t n = std::min<int32_t>(owner_.devices().GetEvents(mine, events_.data()), kMaxFetchEvents);
  // Every press of the fetch acts, also those after one that closes the screen: it
  // closes once they are all handled.
  bool done = false;
  for (int32_t i = 0; i < n; ++i) {
    const InputEvent& e = events_[static_cast<size_t>(i)];
    if (!e.pressed) continue;
    const MenuActions a = MapButton(e.id, owner_.devices().Kind(mine));
    if (a.up) Cursor() = std::max(0, Cursor() - 1);
    if (a.down) Cursor() = std::max(0, std::min(Rows() - 1, Cursor() + 1));
    if (a.confirm) {
      const bool closes = mode == kProfiles || deviceCursor == 0;
      Select();
      done = done || closes;
    } else if (a.back) {
      owner_.presentation().PlaySound(Sound::kBack);
      if (mode == kDevices) {
        done = true;
      } else {
        mode = kDevices;
        BuildLists();
      }
    }
  }
  // Nobody else steers while the link is chosen.
  std::array<InputEvent, kMaxFetchEvents> dropped{};
  const int32_t count = std::min(owner_.devices().Count(), kMaxControllers);
  for (int32_t c = 0; c < count; ++c)
    if (c != mine && owner_.seats[static_cast<size_t>(c)].inPlay) owner_.devices().GetEvents(c, dropped.data());
  if (done) Close();
}

void MidiLinkMenu::Select() {
  owner_.presentation().PlaySound(Sound::kConfirm);
  if (mode == kProfiles) {
    Link(controller, profileCursor, deviceCursor - 1);
    return;
  }
  if (deviceCursor == 0)
    Unlink(controller);
  else
    mode = kProfiles;
  BuildLists();
  // The stored link is forgotten as soon as a device row or the unlink row is chosen:
  // a player who backs out of the profile list keeps the live link, not the stored one.
  Profile& profile = owner_.seats[static_cast<size_t>(controller)].profile;
  profile.MIDILINKNAME.clear();
  profile.MIDILINKPROFILE = 0;
  SaveProfile(controller);
}

void MidiLinkMenu::Close() {
  if (IsSeat(controller)) {
    Seat& seat = owner_.seats[static_cast<size_t>(controller)];
    if (boxWasOpen_ && seat.inPlay) seat.RequestBox();
  }
  boxWasOpen_ = false;
  controller = -1;
  mode = kDevices;
  owner_.devices().ClearAllEvents();
}

void MidiLinkMenu::SetKindOf(int32_t c, int32_t kind) {
  owner_.devices().SetKind(c, kind);
  Seat& seat = owner_.seats[static_cast<size_t>(c)];
  seat.defaultKind = kind;
  // The manager tells every screen the player's kind changed.
  if (seat.inPlay) seat.kindChanged = true;
}

void MidiLinkMenu::Unlink(int32_t c) {
  owner_.devices().SetMidiLink(c, MidiLink{});
  SetKindOf(c, owner_.devices().OwnKind(c));
}

void MidiLinkMenu::SaveProfile(int32_t c) {
  const Profile& profile = owner_.seats[static_cast<size_t>(c)].profile;
  // The writer replaces the file only once the new one is whole: a failed save keeps
  // the file as it was, and the live link holds all the same.
  if (!profile.Save() && !profile.READONLY)
    LogNarrow("Could not save the profile's MIDI link: " + ToNarrow(profile.path));
}

bool MidiLinkMenu::Link(int32_t c, int32_t profileIndex, int32_t device) {
  DeviceCatalogue& devices = owner_.devices();
  if (!IsSeat(c) || device < 0 || device >= devices.MidiDeviceCount()) return false;
  // A device plays for one controller at a time.
  const int32_t count = std::min(devices.Count(), kMaxControllers);
  for (int32_t k = 0; k < count; ++k)
    if (devices.GetMidiLink(k).device == device) Unlink(k);
  const int32_t profiles = devices.MidiProfileCount();
  const int32_t used = profileIndex >= 0 && profileIndex < profiles ? profileIndex : 0;
  devices.SetMidiLink(c, MidiLink{true, device, used});
  // Without any MIDI profile the notes map to nothing: the controller keeps its own kind.
  SetKindOf(c, used < profiles ? devices.MidiProfileKind(used) : devices.OwnKind(c));
  Profile& profile = owner_.seats[static_cast<size_t>(c)].profile;
  const std::u16string name = devices.MidiDeviceName(device);
  if (profile.MIDILINKNAME != name) profile.MIDILINKNAME = name;
  profile.MIDILINKPROFILE = used;
  profile.MIDILINKTYPE = devices.OwnKind(c);
  SaveProfile(c);
  devices.ClearEvents(c);
  return true;
}

bool MidiLinkMenu::RelinkDevice(int32_t c) {
  if (!IsSeat(c)) return false;
  DeviceCatalogue& devices = owner_.devices();
  const Profile& profile = owner_.seats[static_cast<size_t>(c)].profile;
  if (profile.MIDILINKNAME.empty() || profile.AUTOMIDILINK == 0 || devices.MidiDeviceCount() == 0) return false;
  if (devices.OwnKind(c) != profile.MIDILINKTYPE) return false;
  int32_t device = -1;
  for (int32_t d = 0; d < devices.MidiDeviceCount() && device < 0; ++d)
    if (devices.MidiDeviceName(d) == profile.MIDILINKNAME) device = d;
  if (device < 0) return false;
  const int32_t count = std::min(devices.Count(), kMaxControllers);
  for (int32_t k = 0; k < count; ++k)
    if (devices.GetMidiLink(k).device == device) return false;
  Link(c, profile.MIDILINKPROFILE, device);
  owner_.presentation().PlaySound(Sound::kMidiRelinked);
  return true;
}

void MidiLinkMenu::Render(float screenWidth, float screenHeight) {
  if (!IsOpen() || !theme_) return;
  Screen::Render(screenWidth, screenHeight);
}

}  // namespace menus
