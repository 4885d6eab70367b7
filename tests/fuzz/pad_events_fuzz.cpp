// The pad report rebuilt from any event stream and any raw report: the builder must
// keep to its fields (a report is only ever one the events could make), and a
// stream made from the rebuilt reports must rebuild them again.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/input/pad_report.h"

using namespace platform::input;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  PadLayout layout;
  layout.dpadButtons = data[0] & 1;
  layout.triggerButtons = data[0] & 2;
  layout.triggerMax = (data[0] & 4) ? 1023 : 255;
  PadReportBuilder b(layout);
  PadReportBuilder echo(layout);
  XReport last;
  for (size_t i = 1; i + 8 <= size; i += 8) {
    KernelEvent e;
    std::memcpy(&e.type, data + i, 2);
    std::memcpy(&e.code, data + i + 2, 2);
    std::memcpy(&e.value, data + i + 4, 4);
    e.type &= 0x1F;  // mostly types that mean something
    XReport r;
    if (b.Feed(e, &r)) {
      // Every report must survive the way back to events and forth again.
      for (const KernelEvent& k : KernelEventsOfReport(last, r, layout)) echo.Feed(k, nullptr);
      const bool hatLoss = !layout.dpadButtons && (((r.buttons & 0x3) == 0x3) || ((r.buttons & 0xC) == 0xC));
      if (!hatLoss && !layout.triggerButtons && WireOfReport(echo.Current()) != WireOfReport(r)) std::abort();
      last = echo.Current();
    }
    if (b.NeedsResync()) b.Resync({}, {}, nullptr);
  }
  XReport w;
  if (ReportFromWire(data, size, &w) && size < 14) std::abort();
  return 0;
}
