/*
 * Reads the MIDI devices, the MIDI profiles and each controller slot's link out of a CtrlMain.
 * When the CtrlMain pointer is null or an index is out of range, it returns empty, idle, zero or
 * keyboard results. SetLink writes a link back into the slot.
 */
#include "menus/midi_devices.h"

#include "devices/input/ctrl.h"

namespace menus {
namespace {

// A slot index is valid from 0 to CtrlMain::kMaxDevices - 1, and only valid ones index `devices`.
bool IsSlot(int32_t controller) { return controller >= 0 && controller < CtrlMain::kMaxDevices; }

}  // namespace

int32_t CtrlMidiView::DeviceCount() const { return main_ ? main_->midi.count() : 0; }

std::u16string CtrlMidiView::DeviceName(int32_t device) const {
  MidiIn* in = main_ ? main_->midi.device(device) : nullptr;
  return in ? in->name() : std::u16string();
}

int32_t CtrlMidiView::DeviceState(int32_t device) const {
  MidiIn* in = main_ ? main_->midi.device(device) : nullptr;
  return static_cast<int32_t>(in ? in->activity() : MidiActivity::kIdle);
}

int32_t CtrlMidiView::ProfileCount() const { return main_ ? main_->midi.profileCount() : 0; }

std::string CtrlMidiView::ProfileName(int32_t profile) const {
  // ProfileCount is 0 without a CtrlMain, so the range check also keeps `main_` from being
  // dereferenced when null.
  return profile >= 0 && profile < ProfileCount() ? main_->midi.profile(profile).name : std::string();
}

std::string CtrlMidiView::ProfileDescription(int32_t profile) const {
  return profile >= 0 && profile < ProfileCount() ? main_->midi.profile(profile).description : std::string();
}

int32_t CtrlMidiView::ProfileKind(int32_t profile) const {
  return profile >= 0 && profile < ProfileCount() ? main_->midi.profile(profile).type : kind::kKeyboard;
}

MidiLink CtrlMidiView::Link(int32_t controller) const {
  if (!main_ || !IsSlot(controller)) return {};
  const CtrlDevice& d = main_->devices[controller];
  // The slot stores its flags as integers, so any nonzero value reads as true.
  return MidiLink{d.midiLinked != 0, d.midiDevice, d.midiProfile, d.midiLinkDropped != 0};
}

void CtrlMidiView::SetLink(int32_t controller, const MidiLink& link) {
  if (!main_ || !IsSlot(controller)) return;
  CtrlDevice& d = main_->devices[controller];
  d.midiLinked = link.linked ? 1u : 0u;
  d.midiDevice = link.device;
  d.midiProfile = link.profile;
  // A newly set link starts undropped, so Link reports it as dropped only after something else
  // marks it again.
  d.midiLinkDropped = 0;
}

int32_t CtrlMidiView::OwnKind(int32_t controller) const {
  if (!main_ || !IsSlot(controller)) return kind::kKeyboard;
  return main_->devices[controller].desc.kindCopy;
}

}  // namespace menus
