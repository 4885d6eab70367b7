// The end-to-end runs' MIDI script from any bytes, read whole when it is loaded and
// appended to a script already running, as a run plugs instruments in and out on cue:
// the reader must end, refuse a bad script with a reason, and keep the device list it
// reads afresh in step with the ids it answers for.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/midi/replay_midi.h"
#include "tests/fuzz/scratch_folder.h"

namespace {

void Write(const std::string& path, const std::string& bytes, std::ios::openmode mode) {
  std::ofstream out(path, std::ios::binary | mode);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void Check(platform::midi::MidiBackend& backend) {
  const std::vector<std::string> names = backend.InputNames();
  if (backend.NumInputs() != names.size()) std::abort();
  for (uint32_t i = 0; i < names.size(); ++i) {
    std::string name;
    if (!backend.InputName(i, &name) || name != names[i]) std::abort();
  }
  std::string none;
  if (backend.InputName(static_cast<uint32_t>(names.size()), &none)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzzsupport::ScratchFolder("midi_script") + "/script.txt";
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  Write(path, bytes, std::ios::trunc);
  std::string error;
  std::unique_ptr<platform::midi::MidiBackend> loaded = platform::midi::LoadReplayMidiBackend(path, &error);
  if (!loaded && error.empty()) std::abort();
  if (loaded) Check(*loaded);
  loaded.reset();

  Write(path, "device Kit\ndevice Keys\n", std::ios::trunc);
  std::unique_ptr<platform::midi::MidiBackend> running = platform::midi::LoadReplayMidiBackend(path, &error);
  if (!running) std::abort();
  Write(path, bytes, std::ios::app);
  Check(*running);
  Write(path, "\n", std::ios::app);  // a last line left open is taken once it ends
  Check(*running);
  return 0;
}
