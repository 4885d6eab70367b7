// The game controllers of Linux's pad driver (xpad), read from their event
// devices into the XInput view. Each device takes a free pad slot of the store; its
// events are put back together into reports (pad_report.h), one report per frame
// the driver sends, so no press is merged away, and its kind comes from the subtype
// table (pad_subtypes.h). The owner calls Poll from the thread that reads the pads
// (the Ctrl thread, every millisecond); it also picks up controllers plugged in
// later and lets go of unplugged ones.
//
// A device is served when its driver is the pad driver or the subtype table lists
// its ids, and it has the pad's A button. The driver smooths small stick movements
// (its fuzz); instruments pack bits into the sticks, so for them the smoothing is
// switched off on open, or bits would be lost.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/input/device_store.h"
#include "platform/input/pad_report.h"
#include "platform/input/pad_subtypes.h"

namespace platform::input {

class EvdevPadSource {
 public:
  // inputDir and sysDir are where the event nodes and the kernel's description of
  // them are found ("/dev/input", "/sys/class/input").
  EvdevPadSource(DeviceStore* store, PadSubtypeTable table, std::string inputDir = "/dev/input",
                 std::string sysDir = "/sys/class/input");
  ~EvdevPadSource();
  EvdevPadSource(const EvdevPadSource&) = delete;
  EvdevPadSource& operator=(const EvdevPadSource&) = delete;

  // Reads what every served device sent into the store's reports; looks for newly
  // attached devices every kRescanMs (the first call looks at once).
  void Poll();
  static constexpr uint32_t kRescanMs = 1000;
  // Looks for newly attached devices now.
  void RescanNow();

  // Serves the event node at `path`. False, and the reason, when it cannot be
  // opened, is no pad, or no pad slot is free.
  bool OpenNode(const std::string& path, std::string* error);
  // Serves an event stream on an open descriptor (taken over; closed by the
  // source) as a device with this layout and these ids. For streams that are not
  // event devices, such as a pipe: the device's own state cannot be asked for.
  bool AttachStream(int fd, const PadLayout& layout, uint16_t vendor, uint16_t product, std::string* error);

  // Whether a device with this node and these ids is served here (then the other
  // back end leaves it out of the pad slots).
  bool Claims(const std::string& nodePath, uint16_t vendor, uint16_t product);
  // Number of devices being served.
  int ServedCount();
  const PadSubtypeTable& Table() const { return table_; }

 private:
  struct Pad;
  bool Attach(std::unique_ptr<Pad> pad, std::string* error);  // mutex held
  bool OpenNodeLocked(const std::string& path, std::string* error);  // mutex held
  void ReadPad(Pad& pad);                                        // mutex held
  void Rescan();                                                 // mutex held
  std::string DriverOf(const std::string& node) const;
  bool ListedIds(const std::string& node, uint16_t* vendor, uint16_t* product) const;

  DeviceStore* store_;
  PadSubtypeTable table_;
  std::string inputDir_;
  std::string sysDir_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Pad>> pads_;
  std::set<std::string> looked_;  // nodes looked at (served or not) while they exist
  uint32_t lastScanMs_ = 0;
  bool scanned_ = false;
};

// Writes events to a descriptor in the kernel's event record form (what an event
// device delivers). False when a write fails.
bool WriteKernelEvents(int fd, const std::vector<KernelEvent>& events);

}  // namespace platform::input
