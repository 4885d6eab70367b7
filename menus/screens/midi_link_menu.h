// The MIDI link: an overlay that binds a MIDI-in device (a keyboard or an electronic
// drum kit) and a MIDI profile (which notes are which buttons) to the controller a
// player joined with, or removes that link. A drop-down box's MIDI-link row opens it
// for its controller; the device list comes first, with the unlink row on top, then
// the profile list. While it is open only that controller steers, and what the other
// controllers press is dropped, so the screen below stands still.
//
// The link lives in the controller and is remembered in the player's profile (the
// device's name, the profile index and the controller's own kind). A profile that is
// loaded again, on joining or from the drop-down box, takes its device back by itself
// when that device is connected, free and was linked from a controller of the same
// kind; so does a change of instrument in the box. A link whose device is unplugged
// is let go as an unlink would: the controller plays as its own kind again until the
// profile is loaded again or the player links a device.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "menus/menu_context.h"
#include "menus/screen.h"
#include "menus/screen_input.h"

namespace menus {

class MidiLinkMenu : public Screen {
 public:
  enum Mode : int32_t { kDevices = 0, kProfiles = 1 };

  explicit MidiLinkMenu(ScreenHost& host) : Screen(host) {}

  std::string DocumentName() const override { return "menu_midilink"; }
  void Update() override;
  void Render(float screenWidth, float screenHeight) override;
  void PlayerJoined(int32_t c) override { RelinkDevice(c); }
  // A profile loaded, or another instrument chosen in the box, takes the profile's
  // remembered device back when it can.
  void PlayerChanged(int32_t c, PlayerChange what) override;

  // Opens the device list for controller `c`, cursor on the unlink row.
  void Open(int32_t c);
  bool IsOpen() const { return controller >= 0; }
  bool TakesInput() const override { return IsOpen(); }
  // Row counts for the current mode, then new rows handed to the theme's lists.
  void BuildLists();
  // Row texts and the hover states that changed.
  void UpdateRows();
  // Links controller `c` to MIDI-in device `device` through MIDI profile `profile`,
  // taking the device from whoever held it, and remembers it in c's profile.
  bool Link(int32_t c, int32_t profile, int32_t device);
  // Links the device c's profile remembers; false when the profile remembers none, is
  // not set to relink, the device is not connected, was linked from a controller of
  // another kind, or some controller holds it already.
  bool RelinkDevice(int32_t c);

  int32_t controller = -1;  // -1: closed
  int32_t mode = kDevices;
  int32_t knownDevices = 0;
  int32_t deviceRows = 1, deviceCursor = 0, previousDeviceCursor = -1;
  int32_t profileRows = 0, profileCursor = 0, previousProfileCursor = -1;

 protected:
  void ThemeLoaded() override;

 private:
  int32_t& Cursor() { return mode == kDevices ? deviceCursor : profileCursor; }
  int32_t& Previous() { return mode == kDevices ? previousDeviceCursor : previousProfileCursor; }
  int32_t Rows() const { return mode == kDevices ? deviceRows : profileRows; }
  void BindLists();
  void HandleInput();
  void LetGoDroppedLinks();
  void Select();
  void Close();
  void Unlink(int32_t c);
  void SetKindOf(int32_t c, int32_t kind);
  void SaveProfile(int32_t c);

  EventBuffer events_{};
  std::vector<ListRow> names_, descriptions_, statuses_;
  bool boxWasOpen_ = false;
  // The controllers whose kind went back to their own because their device was
  // unplugged, until the menus have told of that kind change.
  std::array<bool, kMaxControllers> letGo_{};
};

}  // namespace menus
