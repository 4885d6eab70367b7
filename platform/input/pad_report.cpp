/*
 * Converts between the pad driver's event stream and XInput reports, in both directions.
 * PadReportBuilder::Feed routes each event: a dropped-events notice starts skipping, a frame end
 * commits the pending report, and any other event goes to Apply. Apply maps key codes through
 * PadButtonCodes and axes through Stick, Invert and TriggerFromAxis. KernelEventsOfReport does the
 * reverse with the same code tables, emitting events only for fields that differ. ReportFromWire
 * and WireOfReport read and write the 20-byte wired report.
 */
#include "platform/input/pad_report.h"

#include <linux/input.h>

#include <algorithm>

namespace platform::input {

namespace {

// Buttons every layout has: the face buttons, shoulders, thumbs, start, back, guide.
constexpr PadButtonCode kCommonButtons[] = {
    {BTN_A, kXA},          {BTN_B, kXB},           {BTN_X, kXX},          {BTN_Y, kXY},
    {BTN_TL, kXLeftShoulder}, {BTN_TR, kXRightShoulder}, {BTN_SELECT, kXBack}, {BTN_START, kXStart},
    {BTN_MODE, kXGuide},   {BTN_THUMBL, kXLeftThumb}, {BTN_THUMBR, kXRightThumb},
};
// The d-pad of devices that have it as buttons: left, right, up, down.
constexpr PadButtonCode kDpadButtons[] = {
    {BTN_TRIGGER_HAPPY1, kXDpadLeft},
    {BTN_TRIGGER_HAPPY2, kXDpadRight},
    {BTN_TRIGGER_HAPPY3, kXDpadUp},
    {BTN_TRIGGER_HAPPY4, kXDpadDown},
};

// The driver sends both stick Y axes bit-inverted; the inversion is its own inverse.
int16_t Invert(int16_t v) { return static_cast<int16_t>(~v); }

// Out-of-range axis values saturate instead of wrapping. For example, 40000 becomes 32767.
int16_t Stick(int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, -32768, 32767)); }

// Zero, negative values and a non-positive max give 0. When max is 255 the value passes through
// unchanged, so packed bits survive. For other ranges, v is capped at max and rounded to the
// nearest byte. For example, with max 1023 and v 512: (512*255 + 511) / 1023 = 128.
uint8_t TriggerFromAxis(int32_t v, int32_t max) {
  if (v <= 0 || max <= 0) return 0;
  if (max == 255) return static_cast<uint8_t>(std::min(v, 255));
  // Another resolution: the nearest byte (the bit-packing instruments use 0..255).
  const int64_t scaled = (static_cast<int64_t>(std::min(v, max)) * 255 + max / 2) / max;
  return static_cast<uint8_t>(scaled);
}

// This is the inverse rounding of TriggerFromAxis. For example, with max 1023 and t 128: (128*1023
// + 127) / 255 = 514, and 514 maps back to 128. When max is 255 or non-positive, the byte itself
// is returned.
int32_t AxisFromTrigger(uint8_t t, int32_t max) {
  if (max == 255 || max <= 0) return t;
  return static_cast<int32_t>((static_cast<int64_t>(t) * max + 127) / 255);
}

void SetBit(uint16_t& word, uint16_t bit, bool on) {
  if (on) word |= bit;
  else word &= static_cast<uint16_t>(~bit);
}

// Returns -1, 0 or +1. When both opposite bits are set the result is 0, so the hat is sent as
// centred.
int HatValue(uint16_t buttons, uint16_t negative, uint16_t positive) {
  return ((buttons & positive) ? 1 : 0) - ((buttons & negative) ? 1 : 0);
}

// The packet number, timeMs and extraButtons are not compared, so a frame that changes only those
// never commits a report.
bool SameFields(const XReport& a, const XReport& b) {
  return a.buttons == b.buttons && a.leftTrigger == b.leftTrigger && a.rightTrigger == b.rightTrigger &&
         a.leftX == b.leftX && a.leftY == b.leftY && a.rightX == b.rightX && a.rightY == b.rightY;
}

}  // namespace

// Both vectors are function statics, built once and kept for the program's lifetime, so the
// returned reference stays valid. The d-pad codes follow the common ones.
const std::vector<PadButtonCode>& PadButtonCodes(const PadLayout& layout) {
  static const std::vector<PadButtonCode> withDpad = [] {
    std::vector<PadButtonCode> v(std::begin(kCommonButtons), std::end(kCommonButtons));
    v.insert(v.end(), std::begin(kDpadButtons), std::end(kDpadButtons));
    return v;
  }();
  static const std::vector<PadButtonCode> common(std::begin(kCommonButtons), std::end(kCommonButtons));
  return layout.dpadButtons ? withDpad : common;
}

// Order: the four sticks, then the trigger axes unless the triggers are buttons, then the hat
// unless the d-pad is buttons.
std::vector<uint16_t> PadAxisCodes(const PadLayout& layout) {
  std::vector<uint16_t> codes = {ABS_X, ABS_Y, ABS_RX, ABS_RY};
  if (!layout.triggerButtons) {
    codes.push_back(ABS_Z);
    codes.push_back(ABS_RZ);
  }
  if (!layout.dpadButtons) {
    codes.push_back(ABS_HAT0X);
    codes.push_back(ABS_HAT0Y);
  }
  return codes;
}

// Events come out in this order: hat, buttons, sticks, triggers. Stick Y values are inverted back
// to the driver's form. With trigger buttons, any nonzero pull counts as pressed.
std::vector<KernelEvent> KernelEventsOfReport(const XReport& before, const XReport& after, const PadLayout& layout) {
  std::vector<KernelEvent> out;
  // Both helpers emit an event only when the value changed, as the kernel does.
  auto key = [&](uint16_t code, bool was, bool is) {
    if (was != is) out.push_back({EV_KEY, code, is ? 1 : 0});
  };
  auto abs = [&](uint16_t code, int32_t was, int32_t is) {
    if (was != is) out.push_back({EV_ABS, code, is});
  };
  if (!layout.dpadButtons) {
    abs(ABS_HAT0X, HatValue(before.buttons, kXDpadLeft, kXDpadRight), HatValue(after.buttons, kXDpadLeft, kXDpadRight));
    abs(ABS_HAT0Y, HatValue(before.buttons, kXDpadUp, kXDpadDown), HatValue(after.buttons, kXDpadUp, kXDpadDown));
  }
  for (const PadButtonCode& b : PadButtonCodes(layout))
    key(b.code, (before.buttons & b.bit) != 0, (after.buttons & b.bit) != 0);
  abs(ABS_X, before.leftX, after.leftX);
  abs(ABS_Y, Invert(before.leftY), Invert(after.leftY));
  abs(ABS_RX, before.rightX, after.rightX);
  abs(ABS_RY, Invert(before.rightY), Invert(after.rightY));
  if (layout.triggerButtons) {
    key(BTN_TL2, before.leftTrigger != 0, after.leftTrigger != 0);
    key(BTN_TR2, before.rightTrigger != 0, after.rightTrigger != 0);
  } else {
    abs(ABS_Z, AxisFromTrigger(before.leftTrigger, layout.triggerMax),
        AxisFromTrigger(after.leftTrigger, layout.triggerMax));
    abs(ABS_RZ, AxisFromTrigger(before.rightTrigger, layout.triggerMax),
        AxisFromTrigger(after.rightTrigger, layout.triggerMax));
  }
  // The frame end follows only a non-empty frame, so an unchanged report produces no events at
  // all.
  if (!out.empty()) out.push_back({EV_SYN, SYN_REPORT, 0});
  return out;
}

// BTN_TL2 and BTN_TR2 are not in the button tables. They set a trigger fully on or fully off
// whatever the layout. Event types other than keys and absolute axes are ignored.
void PadReportBuilder::Apply(const KernelEvent& e) {
  XReport& r = pending_;
  if (e.type == EV_KEY) {
    const bool down = e.value != 0;  // 2 (a repeat) is still down
    for (const PadButtonCode& b : PadButtonCodes(layout_)) {
      if (b.code == e.code) {
        SetBit(r.buttons, b.bit, down);
        return;
      }
    }
    if (e.code == BTN_TL2) r.leftTrigger = down ? 255 : 0;
    if (e.code == BTN_TR2) r.rightTrigger = down ? 255 : 0;
    return;
  }
  if (e.type != EV_ABS) return;
  switch (e.code) {
    case ABS_X: r.leftX = Stick(e.value); break;
    // Clamping happens before inversion. Since ~(-32768) is 32767, the whole int16 range maps onto
    // itself.
    case ABS_Y: r.leftY = Invert(Stick(e.value)); break;
    case ABS_RX: r.rightX = Stick(e.value); break;
    case ABS_RY: r.rightY = Invert(Stick(e.value)); break;
    case ABS_Z: r.leftTrigger = TriggerFromAxis(e.value, layout_.triggerMax); break;
    case ABS_RZ: r.rightTrigger = TriggerFromAxis(e.value, layout_.triggerMax); break;
    case ABS_HAT0X:
    case ABS_HAT0Y: {
      // A device with d-pad buttons may send the hat as well; the buttons are exact
      // (the hat cannot hold two opposite directions), so they win.
      if (layout_.dpadButtons) break;
      // X and Y arrive as separate events, so both hat values are kept across events and all four
      // d-pad bits are recomputed from the pair.
      int& axis = e.code == ABS_HAT0X ? hatX_ : hatY_;
      axis = e.value < 0 ? -1 : e.value > 0 ? 1 : 0;
      SetBit(r.buttons, kXDpadLeft, hatX_ < 0);
      SetBit(r.buttons, kXDpadRight, hatX_ > 0);
      SetBit(r.buttons, kXDpadUp, hatY_ < 0);
      SetBit(r.buttons, kXDpadDown, hatY_ > 0);
      break;
    }
    default: break;
  }
}

// Returns false when the pending report equals the committed one, so identical frames yield no
// duplicate report. out may be null. The caller's packet and timeMs in *out are kept, because the
// caller assigns those.
bool PadReportBuilder::Commit(XReport* out) {
  if (SameFields(pending_, committed_)) return false;
  committed_ = pending_;
  if (out) {
    const uint32_t packet = out->packet, timeMs = out->timeMs;
    *out = committed_;
    out->packet = packet;
    out->timeMs = timeMs;
  }
  return true;
}

// After a drop, pending rolls back to the last committed report and events are ignored until the
// next frame end. That frame end only clears skipping, without committing. resyncDue_ stays set
// until Resync.
bool PadReportBuilder::Feed(const KernelEvent& e, XReport* out) {
  if (e.type == EV_SYN && e.code == SYN_DROPPED) {
    // Events were lost: what the frame holds so far is not to be trusted.
    skipping_ = true;
    resyncDue_ = true;
    pending_ = committed_;
    return false;
  }
  if (e.type == EV_SYN && e.code == SYN_REPORT) {
    if (skipping_) {
      skipping_ = false;
      pending_ = committed_;
      return false;
    }
    return Commit(out);
  }
  if (!skipping_) Apply(e);
  return false;
}

// Key-driven state is cleared first: buttons, button-type triggers and the hat. The device's held
// keys and axes are then applied as though fresh. Axes not listed keep their committed values.
bool PadReportBuilder::Resync(const std::vector<uint16_t>& keysDown, const std::vector<KernelEvent>& axes,
                              XReport* out) {
  resyncDue_ = false;
  skipping_ = false;
  pending_ = committed_;
  pending_.buttons = 0;
  if (layout_.triggerButtons) pending_.leftTrigger = pending_.rightTrigger = 0;
  hatX_ = hatY_ = 0;
  for (uint16_t code : keysDown) Apply({EV_KEY, code, 1});
  for (const KernelEvent& a : axes) Apply({EV_ABS, a.code, a.value});
  return Commit(out);
}

namespace {
// Reads two bytes as little-endian and reinterprets them as signed. For example, bytes 0x00, 0x80
// give -32768.
int16_t Le16(const uint8_t* p) { return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8)); }
}  // namespace

bool ReportFromWire(const uint8_t* bytes, size_t size, XReport* out) {
  if (!bytes || !out) return false;
  const uint8_t* r = nullptr;
  // The wired form needs 14 bytes to read up to r[13]. The wireless frame needs 18, which is those
  // 14 plus its four-byte header.
  if (size >= 14 && bytes[0] == 0x00 && bytes[1] == 0x14) {
    r = bytes;  // wired: type 0, length 20
  } else if (size >= 18 && bytes[0] == 0x00 && (bytes[1] & 0x01) && bytes[4] == 0x00) {
    r = bytes + 4;  // the wireless receiver's frame with a report in it
  }
  if (!r) return false;
  // rep starts fresh, so extraButtons is reset to 0, and the caller's packet and time are carried
  // over. No Y inversion is applied to this form.
  XReport rep;
  rep.packet = out->packet;
  rep.timeMs = out->timeMs;
  rep.buttons = static_cast<uint16_t>(r[2] | r[3] << 8);
  rep.leftTrigger = r[4];
  rep.rightTrigger = r[5];
  rep.leftX = Le16(r + 6);
  rep.leftY = Le16(r + 8);
  rep.rightX = Le16(r + 10);
  rep.rightY = Le16(r + 12);
  *out = rep;
  return true;
}

std::vector<uint8_t> WireOfReport(const XReport& report) {
  // Byte 0 (type) and bytes 14..19 stay zero. The packet, time and extraButtons are not carried in
  // this form.
  std::vector<uint8_t> w(20, 0);
  w[1] = 0x14;
  w[2] = static_cast<uint8_t>(report.buttons & 0xFF);
  w[3] = static_cast<uint8_t>(report.buttons >> 8);
  w[4] = report.leftTrigger;
  w[5] = report.rightTrigger;
  const int16_t sticks[4] = {report.leftX, report.leftY, report.rightX, report.rightY};
  for (int i = 0; i < 4; ++i) {
    const uint16_t v = static_cast<uint16_t>(sticks[i]);
    w[6 + 2 * i] = static_cast<uint8_t>(v & 0xFF);
    w[7 + 2 * i] = static_cast<uint8_t>(v >> 8);
  }
  return w;
}

}  // namespace platform::input
