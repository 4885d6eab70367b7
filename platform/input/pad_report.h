// The game-controller report rebuilt from what Linux delivers. The kernel's driver
// for these pads and instruments (xpad) does not pass the device's report on:
// it splits it into event-device events (buttons as key codes, triggers and sticks
// as absolute axes, both stick Y axes bit-inverted, the d-pad as four buttons or as
// a hat). Instruments pack bit fields into the triggers and sticks (keys, string
// frets and velocities, drum velocities), so the report is put back together field
// by field and bit by bit, never rescaled. Devices reached through a HID interface
// send the report itself; ReportFromWire reads that form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/input/input_backend.h"

namespace platform::input {

// One event of an event device, in the kernel's numbering (type, code, value).
struct KernelEvent {
  uint16_t type = 0;
  uint16_t code = 0;
  int32_t value = 0;
  bool operator==(const KernelEvent&) const = default;
};

// How the driver presents one device: which of its forms of the d-pad and the
// triggers it has. The driver chooses per device; instruments have the d-pad as
// buttons.
struct PadLayout {
  bool dpadButtons = true;     // four buttons; else the hat (opposite directions cancel)
  bool triggerButtons = false;  // two buttons (pressed = any pull); else axes
  int32_t triggerMax = 255;     // the trigger axes' top value
};

// The events the driver sends when the device's report changes from `before` to
// `after`: one per changed button and axis (the kernel drops values that did not
// change), then the end of the frame. Nothing when nothing changed. Used to drive
// virtual devices and to check the rebuild.
std::vector<KernelEvent> KernelEventsOfReport(const XReport& before, const XReport& after, const PadLayout& layout);

// Puts reports back together from a device's event stream. A frame's events apply
// to a pending report; the frame's end makes it the report. Frames the kernel
// dropped (its buffer overran) are skipped up to the next frame end, after which
// the owner reads the device's whole state again (Resync).
class PadReportBuilder {
 public:
  explicit PadReportBuilder(const PadLayout& layout = PadLayout()) : layout_(layout) {}

  // Applies one event. True when it ended a frame that changed the report; then
  // *out holds the new report (packet and time left as they were).
  bool Feed(const KernelEvent& e, XReport* out);
  // True while events are being skipped after a dropped-events notice.
  bool NeedsResync() const { return resyncDue_; }
  // The device's whole state as read after a drop: its buttons (by key code) and
  // its axes. True when that changed the report (then *out holds it).
  bool Resync(const std::vector<uint16_t>& keysDown, const std::vector<KernelEvent>& axes, XReport* out);
  const XReport& Current() const { return committed_; }
  const PadLayout& Layout() const { return layout_; }

 private:
  void Apply(const KernelEvent& e);
  bool Commit(XReport* out);

  PadLayout layout_;
  XReport pending_;
  XReport committed_;
  int hatX_ = 0, hatY_ = 0;
  bool skipping_ = false;
  bool resyncDue_ = false;
};

// The key codes of the driver's buttons and the report bit each stands for.
struct PadButtonCode {
  uint16_t code;
  uint16_t bit;
};
const std::vector<PadButtonCode>& PadButtonCodes(const PadLayout& layout);
// The axis codes the driver reports for the layout (sticks, then triggers or hat).
std::vector<uint16_t> PadAxisCodes(const PadLayout& layout);

// A device's report as it travels: the wired form (type 0, length 20: buttons
// word, two trigger bytes, four little-endian sticks) or the wireless receiver's
// frame that carries it after a four-byte header. False, with *out untouched, for
// anything else (status, link and rumble messages, short or foreign reports).
bool ReportFromWire(const uint8_t* bytes, size_t size, XReport* out);
// The wired form of a report (20 bytes).
std::vector<uint8_t> WireOfReport(const XReport& report);

}  // namespace platform::input
