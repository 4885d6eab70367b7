// The MIDI side of the controller manager as the menus' device service shows it: the
// MIDI-in devices with their activity, the MIDI profiles read from
// "settings/midi_profiles.ini", and the link each controller slot holds. The game's
// service and the tests' both read a CtrlMain through it.
#pragma once

#include <cstdint>
#include <string>

#include "menus/menu_services.h"

class CtrlMain;

namespace menus {

class CtrlMidiView {
 public:
  explicit CtrlMidiView(CtrlMain* main) : main_(main) {}

  int32_t DeviceCount() const;
  std::u16string DeviceName(int32_t device) const;
  // The device's activity: 0 nothing heard for a second, 1 system messages only, 2
  // played within the last 200 ms. Not a device: 0.
  int32_t DeviceState(int32_t device) const;
  int32_t ProfileCount() const;
  std::string ProfileName(int32_t profile) const;
  std::string ProfileDescription(int32_t profile) const;
  // The kind the profile's notes play as; 3 (keyboard) when it is not a profile.
  int32_t ProfileKind(int32_t profile) const;
  MidiLink Link(int32_t controller) const;
  void SetLink(int32_t controller, const MidiLink& link);
  // The kind the controller was identified as (its layout's own), 3 when it is not
  // a controller slot.
  int32_t OwnKind(int32_t controller) const;

 private:
  CtrlMain* main_;
};

}  // namespace menus
