// The RtMidi back end on whatever this machine has: with no MIDI system the list is
// empty and the enumeration logs only its count; with an ALSA sequencer a port that comes and
// goes is seen by the devices' watch.
#include "platform/midi/rtmidi_backend.h"

#include <RtMidi.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "devices/midi/midi_in.h"
#include "tests/support/test_support.h"

namespace {

TEST(RtMidiBackend, EnumeratesOrExplainsWhyNot) {
  testsupport::TempDir dir;
  platform::midi::RtMidiBackend backend;
  MidiInList list(&backend);
  ASSERT_TRUE(list.Enumerate());
  const uint32_t n = backend.NumInputs();
  auto log = dir.GameLogTexts();
  if (!backend.Available()) {
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(backend.Status().rfind("No MIDI System: ", 0), 0u) << backend.Status();
    EXPECT_EQ(log, std::vector<std::string>{"0 MIDI Devices Found"});
    std::unique_ptr<platform::midi::MidiInPort> port;
    EXPECT_NE(backend.Open(0, nullptr, &port), 0);
  } else {
    // A machine with a sequencer: every device listed got a record and a name line.
    EXPECT_EQ(list.count(), static_cast<int32_t>(n));
    for (uint32_t i = 0; i < n; ++i) {
      std::string name;
      EXPECT_TRUE(backend.InputName(i, &name));
      EXPECT_EQ(name.rfind("Midi Through", 0), std::string::npos);
    }
  }
  list.Stop();
}

// A sequencer port opened and closed while the list is watched, as an instrument
// plugged in and out: only where the machine has an ALSA sequencer.
TEST(RtMidiBackend, APortThatComesAndGoesIsSeenByTheWatch) {
  if (::access("/dev/snd/seq", R_OK | W_OK) != 0) GTEST_SKIP() << "no ALSA sequencer on this machine";
  testsupport::TempDir dir;
  platform::midi::RtMidiBackend backend;
  if (!backend.Available()) GTEST_SKIP() << backend.Status();
  MidiInList list(&backend);
  ASSERT_TRUE(list.EnumerateUnthreaded());
  EXPECT_FALSE(list.DevicesChanged());
  auto listed = [&] {
    const std::vector<std::string> names = backend.InputNames();
    return std::any_of(names.begin(), names.end(),
                       [](const std::string& n) { return n.find("velorin watch test") != std::string::npos; });
  };
  {
    // A port others read from: an input device in the game's list.
    RtMidiOut out(RtMidi::LINUX_ALSA, "velorin watch test");
    out.openVirtualPort("pads");
    EXPECT_TRUE(listed());
    EXPECT_TRUE(list.DevicesChanged());
    ASSERT_TRUE(list.EnumerateUnthreaded());
    EXPECT_FALSE(list.DevicesChanged()) << "enumerated: the list is the system's again";
  }
  EXPECT_FALSE(listed());
  EXPECT_TRUE(list.DevicesChanged()) << "the port closed";
  list.Stop();
}

}  // namespace
