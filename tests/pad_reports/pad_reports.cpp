/*
 * Formats the report viewer's lines. ReportLine prints a raw report and PadLine prints a pad's
 * slot, ids and kind. DecodeReport copies a report into the pad's current fields, runs Translate
 * then Commit, drains the events produced, and adds a line of frets and velocities or of held keys
 * depending on the pad's stored kind. DecodeReport changes the XPad it is given, so a caller keeps
 * one per controller across reports.
 */
#include "tests/pad_reports/pad_reports.h"

#include <cstdio>

#include "devices/input/ctrl.h"
#include "devices/input/device_files.h"

namespace padprobe {

std::string ReportLine(const platform::input::XReport& r) {
  char line[160];
  std::snprintf(line, sizeof line, "Report:%u Buttons:0x%04X LT:%u RT:%u LX:%d LY:%d RX:%d RY:%d", r.packet,
                static_cast<unsigned>(r.buttons), static_cast<unsigned>(r.leftTrigger),
                static_cast<unsigned>(r.rightTrigger), r.leftX, r.leftY, r.rightX, r.rightY);
  return line;
}

std::string KindName(int32_t k) {
  switch (k) {
    case kind::kDrums: return "drums";
    case kind::kGuitar: return "guitar";
    case kind::kGamepad: return "gamepad";
    case kind::kKeys: return "keys";
    case kind::kRealGuitar: return "real guitar";
    case kind::kDancePad: return "dance pad";
    default: return "unknown";
  }
}

std::string PadLine(uint32_t user, uint32_t productId, uint8_t subtype) {
  char line[96];
  // The low 16 bits of productId print first and the high 16 second: 0x028E045E prints
  // "045e:028e".
  std::snprintf(line, sizeof line, "Pad:%u Device:%04x:%04x Subtype:%u Kind:", user, productId & 0xFFFF,
                productId >> 16, static_cast<unsigned>(subtype));
  // The kind's name is appended after snprintf, so it does not count against the 96-byte buffer.
  return line + KindName(XInputSubtypeKind(subtype));
}

std::vector<std::string> DecodeReport(XPad& pad, const platform::input::XReport& r) {
  pad.current.packet = r.packet;
  pad.current.buttons = r.buttons;
  pad.current.leftTrigger = r.leftTrigger;
  pad.current.rightTrigger = r.rightTrigger;
  pad.current.leftX = r.leftX;
  pad.current.leftY = r.leftY;
  pad.current.rightX = r.rightX;
  pad.current.rightY = r.rightY;
  pad.Translate();
  pad.Commit();
  std::vector<std::string> lines;
  InputEvent events[kMaxFetchEvents];
  uint32_t n = 0;
  // Drain writes the events produced by this report into events and their count into n.
  pad.Drain(events, &n);
  for (uint32_t i = 0; i < n; ++i)
    lines.push_back("Event:" + std::to_string(events[i].id) + " Value:" + std::to_string(events[i].value));
  const uint32_t k = pad.kind.load();
  if (k == kind::kRealGuitar) {
    std::string frets = "Frets:", velocities = " Velocities:";
    for (int s = 0; s < 6; ++s) {
      frets += (s ? " " : "") + std::to_string(pad.guitar.fret[s]);
      velocities += (s ? " " : "") + std::to_string(pad.guitar.velocity[s]);
    }
    lines.push_back(frets + velocities);
  } else if (k == kind::kKeys) {
    std::string keys = "Keys:";
    // Keys are numbered from 1 in the output, so index 0 prints as "1".
    for (int key = 0; key < 25; ++key)
      if (pad.keys[key]) keys += " " + std::to_string(key + 1);
    lines.push_back(keys);
  }
  return lines;
}

}  // namespace padprobe
