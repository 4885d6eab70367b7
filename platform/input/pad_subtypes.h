// Which instrument a game controller is. Windows asks the controller for its
// capability subtype; Linux's pad driver does not pass it on, so it is looked up by
// vendor and product id in a table the user can extend: "settings/pad_subtypes.txt"
// in the run folder, one device a line:
//   <vendor>:<product> <subtype> [name]
// with the ids in hexadecimal (as lsusb shows them) and the subtype in decimal or
// with "0x" in hexadecimal; '#' starts a comment. A later line for the same ids
// replaces an earlier one. Devices not in the table are gamepads (subtype 1).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace platform::input {

constexpr const char* kPadSubtypesPath = "settings/pad_subtypes.txt";
// The XInput capability subtypes: what kind of controller a pad says it is.
constexpr uint8_t kSubtypeGamepad = 1, kSubtypeWheel = 2, kSubtypeArcadeStick = 3, kSubtypeFlightStick = 4;
constexpr uint8_t kSubtypeDancePad = 5, kSubtypeGuitar = 6, kSubtypeGuitarAlternate = 7, kSubtypeDrumKit = 8;
constexpr uint8_t kSubtypeGuitarBass = 0x0B, kSubtypeKeys = 0x0F, kSubtypeArcadePad = 0x13, kSubtypeRealGuitar = 0x19;

class PadSubtypeTable {
 public:
  // Reads the table's text; lines that cannot be read are left out, each with a
  // reason ("line N: ...") in errors. True when no line was refused.
  bool Parse(std::string_view text, std::vector<std::string>* errors);
  // Reads the file; false (and the reason) when it cannot be read; a line refused
  // adds its reason but the rest of the file still counts.
  bool Load(std::string_view path, std::vector<std::string>* errors);

  bool Has(uint16_t vendor, uint16_t product) const;
  // The device's subtype; kSubtypeGamepad when it is not listed.
  uint8_t Subtype(uint16_t vendor, uint16_t product) const;
  size_t size() const { return entries_.size(); }

 private:
  std::map<uint32_t, uint8_t> entries_;  // by vendor | product << 16
};

}  // namespace platform::input
