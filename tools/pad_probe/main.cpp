// pad_probe: finds out what a keyboard or game controller reports. It lists the
// attached devices, waits for a button press on one of them and from then on prints
// every event of that device until it is ended (Ctrl+C, or the console closed).
//
// "pad_probe --reports" shows instead, for the controllers of Linux's pad driver
// (pads, guitars, drum kits, keys, real guitars), each report as the game rebuilds
// it and what the game decodes from it.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>

#include "devices/input/ctrl.h"
#include "platform/input/evdev_pads.h"
#include "platform/paths.h"
#include "tools/pad_probe/pad_probe.h"
#include "tools/pad_probe/pad_reports.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;
void OnStopSignal(int) { g_stop = 1; }

void Say(const char* line) {
  std::puts(line);
  std::fflush(stdout);
}

int RunReports() {
  using namespace platform::input;
  PadSubtypeTable table;
  std::vector<std::string> errors;
  // The run folder's table, whichever folder the probe is started from.
  if (!table.Load(kPadSubtypesPath, &errors)) {
    errors.clear();
    table.Load(platform::ExecutableFolder() + kPadSubtypesPath, &errors);
  }
  for (const std::string& e : errors) Say(("Subtype Table: " + e).c_str());
  DeviceStore store;
  EvdevPadSource source(&store, std::move(table));
  Say("Showing The Reports Of The Pad Driver's Controllers (Ctrl+C Ends)");
  XPad pads[4];
  bool shown[4] = {false, false, false, false};
  uint32_t lastPacket[4] = {0, 0, 0, 0};
  while (!g_stop) {
    source.Poll();
    for (uint32_t u = 0; u < 4; ++u) {
      uint8_t subtype = 0;
      if (store.XInputGetCapabilities(u, &subtype) != kXOk) {
        shown[u] = false;
        continue;
      }
      if (!shown[u]) {
        shown[u] = true;
        // The pads' ids in slot order: this one is among the attached ones.
        uint32_t productId = 0;
        const std::vector<uint32_t> ids = store.XInputIdList();
        uint32_t index = 0;
        for (uint32_t v = 0; v < u; ++v) index += store.PadAttached(v) ? 1 : 0;
        if (index < ids.size()) productId = ids[index];
        const int32_t kind = XInputSubtypeKind(subtype);
        pads[u].kind.store(static_cast<uint32_t>(kind < 0 ? ::kind::kKeyboard : kind));
        pads[u].previous = XGamepadReport();
        Say(padprobe::PadLine(u, productId, subtype).c_str());
      }
      XReport r;
      while (store.XInputGetState(u, &r) == kXOk && r.packet != lastPacket[u]) {
        lastPacket[u] = r.packet;
        Say(("Pad:" + std::to_string(u) + " " + padprobe::ReportLine(r)).c_str());
        for (const std::string& line : padprobe::DecodeReport(pads[u], r)) Say(("  " + line).c_str());
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);
  if (argc > 1 && std::strcmp(argv[1], "--reports") == 0) return RunReports();
  std::unique_ptr<platform::padprobe::PadSource> source = platform::padprobe::CreatePadSource();
  padprobe::DeviceTable table;
  table.Enumerate(*source);
  Say("Please Insure That Your Controller Was Plugged In And Turned On Before Running This Program!");
  Say("");
  Say("Please Press Any Button On The Controller You Wish To Profile");

  // Nobody may be at the keyboard: every wait below sleeps on the devices.
  int chosen = -1;
  while (!g_stop && (chosen = table.FindPressed()) < 0) source->Wait(1);
  if (g_stop) return 0;
  table.PollAllDevices();
  platform::padprobe::PadEvent events[platform::padprobe::kMaxBufferedEvents];
  while (!g_stop) {
    const int n = table.device(chosen).ReadEvents(events);
    for (int i = 0; i < n; ++i) Say(padprobe::EventLine(events[i]).c_str());
    if (n == 0) source->Wait(1);
  }
  return 0;
}
