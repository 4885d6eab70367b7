// A virtual game controller made through the kernel's user-level input device
// (/dev/uinput), shaped as the pad driver presents its devices: the same buttons,
// axes, ranges and stick smoothing. Tests and demonstrations drive the real
// event-device path with it; it needs write access to /dev/uinput.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/input/pad_report.h"

namespace platform::input {

class VirtualPad {
 public:
  // Null, and the reason, when the device cannot be made.
  static std::unique_ptr<VirtualPad> Create(uint16_t vendor, uint16_t product, const std::string& name,
                                            const PadLayout& layout, std::string* error);
  ~VirtualPad();
  VirtualPad(const VirtualPad&) = delete;
  VirtualPad& operator=(const VirtualPad&) = delete;

  // The event node the kernel made for it ("/dev/input/eventN").
  const std::string& Node() const { return node_; }
  // Sends events as the driver would; false when the kernel refuses them.
  bool Send(const std::vector<KernelEvent>& events);
  // Sends what the driver sends when the device's report changes to `report`.
  bool SendReport(const XReport& report);

 private:
  VirtualPad() = default;
  int fd_ = -1;
  std::string node_;
  PadLayout layout_;
  XReport last_;
};

}  // namespace platform::input
