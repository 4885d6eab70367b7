// pad_reports: for the controllers of Linux's pad driver (pads, guitars, drum kits,
// keys, real guitars), each report as the game rebuilds it from the event device and
// what the game's translator decodes from it, until Ctrl+C. A developer's check with
// the device in hand, built beside the tests and never installed:
//   programs/pad_reports
// The kinds come from the run folder's pad subtype table: the one in the current
// folder, else the build's run folder.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "devices/input/ctrl.h"
#include "platform/input/evdev_pads.h"
#include "tests/pad_reports/pad_reports.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;
void OnStopSignal(int) { g_stop = 1; }

void Say(const std::string& line) {
  std::puts(line.c_str());
  std::fflush(stdout);
}

}  // namespace

int main() {
  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);
  using namespace platform::input;
  PadSubtypeTable table;
  std::vector<std::string> errors;
  if (!table.Load(kPadSubtypesPath, &errors)) {
    errors.clear();
    table.Load(std::string(VELORIN_RUN_DIR) + "/" + kPadSubtypesPath, &errors);
  }
  for (const std::string& e : errors) Say("Subtype Table: " + e);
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
        Say(padprobe::PadLine(u, productId, subtype));
      }
      XReport r;
      while (store.XInputGetState(u, &r) == kXOk && r.packet != lastPacket[u]) {
        lastPacket[u] = r.packet;
        Say("Pad:" + std::to_string(u) + " " + padprobe::ReportLine(r));
        for (const std::string& line : padprobe::DecodeReport(pads[u], r)) Say("  " + line);
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return 0;
}
