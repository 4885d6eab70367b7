// The MIDI script back end followed as its file grows, as an end-to-end run plugs
// instruments in and out of the running game: appended device and unplug lines change
// the list when it is next read afresh, a line not yet ended waits for its line break,
// a line not understood is skipped, and a plugged-in device plays the messages its
// send lines give it.
#include "platform/midi/replay_midi.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "tests/support/test_support.h"

namespace {

using Names = std::vector<std::string>;

// What a device delivered, from the feeder's thread.
class Sink : public platform::midi::MidiInSink {
 public:
  void OnShortMessage(uint32_t packed, uint32_t) override {
    std::lock_guard<std::mutex> lock(mutex_);
    shorts_.push_back(packed);
  }
  void OnSysexChunk(const uint8_t*, size_t, uint32_t) override {}
  std::vector<uint32_t> Shorts() {
    std::lock_guard<std::mutex> lock(mutex_);
    return shorts_;
  }

 private:
  std::mutex mutex_;
  std::vector<uint32_t> shorts_;
};

class ReplayScript : public ::testing::Test {
 protected:
  std::unique_ptr<platform::midi::MidiBackend> Load(const std::string& text) {
    dir.WriteBytes("script.txt", text);
    std::string error;
    auto backend = platform::midi::LoadReplayMidiBackend(dir.Path("script.txt"), &error);
    EXPECT_NE(backend, nullptr) << error;
    return backend;
  }
  void Append(const std::string& text) {
    std::ofstream(dir.Path("script.txt"), std::ios::app | std::ios::binary) << text;
  }
  static Names Listed(platform::midi::MidiBackend& b) {
    Names names;
    for (uint32_t i = 0; i < b.NumInputs(); ++i) {
      std::string name;
      EXPECT_TRUE(b.InputName(i, &name));
      names.push_back(name);
    }
    return names;
  }

  testsupport::TempDir dir;
};

TEST_F(ReplayScript, AppendedLinesPlugAndUnplugDevicesWhenTheListIsNextRead) {
  auto b = Load("device E-Kit\ndevice Keys 61\n");
  ASSERT_EQ(b->InputNames(), (Names{"E-Kit", "Keys 61"}));

  Append("device Pads\nunplug E-Kit\ndevice Ha");
  // The ids stay those of the last read until the list is read afresh.
  EXPECT_EQ(Listed(*b), (Names{"E-Kit", "Keys 61"}));
  EXPECT_EQ(b->InputNames(), (Names{"Keys 61", "Pads"})) << "the unfinished last line waits";
  EXPECT_EQ(Listed(*b), (Names{"Keys 61", "Pads"}));

  // Lines that are not understood change nothing and the lines after them still count.
  Append("lf\nunplug Nobody\nsend 9 90 3C 64\nplug Kit\ndevice Kit\n");
  EXPECT_EQ(b->InputNames(), (Names{"Keys 61", "Pads", "Half", "Kit"}));
  Append("unplug Half\r\nunplug Keys 61\n");
  EXPECT_EQ(b->InputNames(), (Names{"Pads", "Kit"}));
  EXPECT_EQ(b->InputNames(), (Names{"Pads", "Kit"})) << "nothing new: the same list";
}

TEST_F(ReplayScript, ADevicePluggedInPlaysWhatItsSendLinesGiveIt) {
  // Devices are numbered by their lines, whatever their place in the list.
  auto b = Load("device E-Kit\ndevice Keys 61\nsend 1 90 3C 64\n");
  Append("unplug E-Kit\ndevice Pads\nsend 2 99 26 50\nsend 0 99 24 7F\n");
  ASSERT_EQ(b->InputNames(), (Names{"Keys 61", "Pads"}));
  Sink keys, pads;
  std::unique_ptr<platform::midi::MidiInPort> keysPort, padsPort;
  ASSERT_EQ(b->Open(0, &keys, &keysPort), 0);
  ASSERT_EQ(b->Open(1, &pads, &padsPort), 0);
  ASSERT_EQ(keysPort->Start(), 0);
  ASSERT_EQ(padsPort->Start(), 0);
  // The feeders deliver on their own threads (hang guard only).
  for (int i = 0; i < 5000 && (keys.Shorts().empty() || pads.Shorts().empty()); ++i) platform::SleepMs(1);
  keysPort->Close();
  padsPort->Close();
  b.reset();  // every feeder has ended
  EXPECT_EQ(keys.Shorts(), (std::vector<uint32_t>{0x90 | 0x3C << 8 | 0x64 << 16}));
  EXPECT_EQ(pads.Shorts(), (std::vector<uint32_t>{0x99 | 0x26 << 8 | 0x50 << 16}));
}

TEST_F(ReplayScript, AtLoadALineNotUnderstoodRefusesTheWholeScript) {
  for (const char* text : {"device Kit\nunplug Pads\n", "device Kit\nplug Kit\n", "send 0 90 3C 64\n"}) {
    dir.WriteBytes("script.txt", text);
    std::string error;
    EXPECT_EQ(platform::midi::LoadReplayMidiBackend(dir.Path("script.txt"), &error), nullptr) << text;
    EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
  }
  // Plugged out and in again before the run: the list is what the lines leave.
  auto b = Load("device Kit\ndevice Keys\nunplug Kit\ndevice Kit");
  EXPECT_EQ(b->InputNames(), (Names{"Keys", "Kit"}));
}

}  // namespace
