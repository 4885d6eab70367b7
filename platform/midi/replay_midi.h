// A MIDI back end that plays a script file instead of a system's instruments, so a
// console program or the game can be driven end to end without hardware. The script
// plugs devices in and out and names, per device, the messages it sends once it is
// started:
//   device Keyboard        (a device plugged in; devices are numbered 0, 1, 2... in
//   device Pads             the order of their lines, and listed in the order they
//                           were plugged in)
//   send 0 90 3C 64        (device number, then the message's bytes in hex)
//   send 0 F0 7E 7F 09 01 F7
//   unplug Keyboard        (the first plugged-in device of that name goes)
// Blank lines and lines starting with '#' are skipped. Each started device delivers
// its messages in order from a thread of its own, as a system's callback would.
//
// The file is followed as it grows: whole lines appended while the program runs are
// taken in when the device list is next read afresh (InputNames, which the game's
// watch for plugged instruments calls about once a second), so a test plugs
// instruments in and out on cue. An appended send line reaches its device from the
// device's next opening. An appended line that is not understood is reported on
// standard error and skipped.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/midi/midi_backend.h"

namespace platform::midi {

// The back end of a script file; null (and the reason in `error`) when the file
// cannot be read or has a line that is not understood.
std::unique_ptr<MidiBackend> LoadReplayMidiBackend(std::string_view scriptPath, std::string* error);

// The back end a program uses: the script named by VELORIN_MIDI_SCRIPT when that is
// set, else the system's (RtMidi). A script that cannot be loaded gives a back end
// with no devices whose Status() says why; `scriptProblem`, when given, receives that
// reason too (and stays empty otherwise), for the program to log once.
std::unique_ptr<MidiBackend> CreateMidiBackend(std::string* scriptProblem = nullptr);

}  // namespace platform::midi
