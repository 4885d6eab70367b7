// MIDI instrument profiles ("settings/midi_profiles.ini"): which notes on which
// channels stand for which logical buttons, and the profile's extra rules (METHOD).
#pragma once

#include <cstdint>
#include <string>

#include "devices/midi/button_map.h"

// A profile's extra rules (METHOD), by their number in the file.
namespace midi_method {
constexpr int32_t kButtonsOnly = 0;      // the button table alone
constexpr int32_t kNotesAsKeys = 1;      // also every note as a key, and pitch bend as whammy
constexpr int32_t kSysexGuitar = 2;      // guitar controllers that speak SysEx
constexpr int32_t kHiHatPedal = 3;       // the hi-hat pedal controller as second bass pedal
constexpr int32_t kStringChannels = 4;   // one channel per guitar string
constexpr int32_t kPitchBendWhammy = 5;  // pitch bend as whammy
}  // namespace midi_method

struct MidiProfile {
  int32_t type = 0;
  int32_t method = midi_method::kButtonsOnly;
  std::string name;
  std::string description;
  ButtonMap buttons;

  void Reset() {
    type = 0;
    method = 0;
    name.clear();
    description.clear();
    buttons.Reset();
  }
};

constexpr int kMaxMidiProfiles = 100;
constexpr const char* kMidiProfilesPath = "settings/midi_profiles.ini";

// Reads the profiles into out[0..max-1] (every slot is reset first); returns how many
// were read. A missing file is logged as "Error: Could Not Open Midi Config!" and gives 0.
int ReadMidiProfiles(MidiProfile* out, int max = kMaxMidiProfiles);
// The same over bytes already in memory.
int ParseMidiProfiles(std::string_view text, MidiProfile* out, int max = kMaxMidiProfiles);
