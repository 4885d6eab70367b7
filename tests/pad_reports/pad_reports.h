// The lines of the report viewer (pad_reports): for the game controllers of Linux's
// pad driver, the pad report as the game rebuilds it from the event device, and what
// the game's translator makes of it for the controller's kind (frets, velocities,
// keys, drum hits), so a person holding the device can check every field.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "devices/input/xpad.h"
#include "platform/input/input_backend.h"

namespace padprobe {

// "Report:<packet> Buttons:0x<word> LT:<n> RT:<n> LX:<n> LY:<n> RX:<n> RY:<n>", the
// sticks as signed numbers.
std::string ReportLine(const platform::input::XReport& report);
// "Pad:<n> Device:<vendor>:<product> Subtype:<n> Kind:<name>".
std::string PadLine(uint32_t user, uint32_t productId, uint8_t subtype);
// The kind's name ("drums", "guitar", "gamepad", "keys", "real guitar", "dance pad",
// "unknown").
std::string KindName(int32_t kind);

// Translates one report on the pad with the game's translator and gives the lines
// of what it decoded: "Event:<id> Value:<value>" per event, then for real guitars
// "Frets:f1 ... f6 Velocities:v1 ... v6" and for keys "Keys:" with the keys held.
std::vector<std::string> DecodeReport(XPad& pad, const platform::input::XReport& report);

}  // namespace padprobe
