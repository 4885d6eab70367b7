// The watch for MIDI instruments plugged in or out: what one comparison of the
// system's list with the enumerated one costs on each back end (the scripted one, the
// script file an end-to-end run appends to, and the system's, RtMidi over the ALSA
// sequencer where the machine has one), and what the frame pays when no comparison is
// due, which is every frame but one a second. The reference beside them, measured in
// the same run: one small file opened, read and closed, a few system calls.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/scratch.h"
#include "core/log.h"
#include "devices/input/ctrl.h"
#include "devices/midi/midi_in.h"
#include "platform/input/scripted_input.h"
#include "platform/midi/replay_midi.h"
#include "platform/midi/rtmidi_backend.h"
#include "platform/midi/scripted_midi.h"
#include "platform/paths.h"

namespace {

const std::string& Folder() {
  static const std::string folder = [] {
    const std::string f =
        (std::filesystem::temp_directory_path() / ("velorin_midi_watch_bench_" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(f);
    benchscratch::RemoveAtExit(f);
    SetLogFolder(platform::PathFromNative(f));
    SetLogEcho(false);  // the enumerations' lines go to the log only
    std::ofstream(f + "/script.txt") << "device E-Kit\ndevice Keys 61\ndevice Pads\ndevice Guitar\n";
    return f;
  }();
  return folder;
}

// One comparison on a list enumerated without IO threads (nothing plays meanwhile).
void Compare(benchmark::State& state, platform::midi::MidiBackend& backend) {
  Folder();
  MidiInList list(&backend);
  list.EnumerateUnthreaded();
  for (auto _ : state) benchmark::DoNotOptimize(list.DevicesChanged());
  state.SetLabel(std::to_string(list.count()) + " devices");
  list.Stop();
}

void BM_CompareScripted(benchmark::State& state) {
  platform::midi::ScriptedMidiBackend backend;
  backend.SetDevices({"E-Kit", "Keys 61", "Pads", "Guitar"});
  Compare(state, backend);
}
BENCHMARK(BM_CompareScripted)->Unit(benchmark::kMicrosecond);

void BM_CompareScriptFile(benchmark::State& state) {
  std::string error;
  std::unique_ptr<platform::midi::MidiBackend> backend =
      platform::midi::LoadReplayMidiBackend(Folder() + "/script.txt", &error);
  if (!backend) {
    state.SkipWithError(error.c_str());
    return;
  }
  Compare(state, *backend);
}
BENCHMARK(BM_CompareScriptFile)->Unit(benchmark::kMicrosecond);

void BM_CompareSystem(benchmark::State& state) {
  platform::midi::RtMidiBackend backend;
  Compare(state, backend);
  if (!backend.Available()) state.SetLabel("no MIDI system here: " + backend.Status());
}
BENCHMARK(BM_CompareSystem)->Unit(benchmark::kMicrosecond);

// The frame's ask between two comparisons: the clock read and the test of the second.
void BM_FrameAskNotDue(benchmark::State& state) {
  Folder();
  platform::input::ScriptedInputBackend input;
  platform::midi::ScriptedMidiBackend midi;
  midi.SetDevices({"E-Kit", "Keys 61"});
  CtrlMain ctrl(false, &input, &midi);
  for (auto _ : state) benchmark::DoNotOptimize(ctrl.MidiDevicesChanged());
}
BENCHMARK(BM_FrameAskNotDue)->Unit(benchmark::kMicrosecond);

void BM_ReferenceSmallFileRead(benchmark::State& state) {
  const std::string path = Folder() + "/script.txt";
  char buffer[256];
  for (auto _ : state) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
      state.SkipWithError("cannot read the script");
      return;
    }
    benchmark::DoNotOptimize(std::fread(buffer, 1, sizeof buffer, f));
    std::fclose(f);
  }
}
BENCHMARK(BM_ReferenceSmallFileRead)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
