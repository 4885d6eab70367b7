/*
 * Finds Linux evdev game pads, opens them non-blocking and turns their kernel events into XInput
 * reports in DeviceStore pad slots, one PadReportBuilder per pad. Poll rescans the input directory
 * at most every kRescanMs, reads every pad, and detaches pads whose descriptor was closed. looked_
 * remembers each node already examined, so a node is tried once until it disappears from the
 * directory. mutex_ guards pads_, looked_ and the scan timing, because Claims, ServedCount,
 * OpenNode and AttachStream may run on other threads than Poll. AttachStream serves an already
 * open descriptor that carries plain events instead of an event node.
 */
#include "platform/input/evdev_pads.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/clock.h"
#include "platform/file.h"

namespace platform::input {

namespace {

// Bits stored in unsigned long words, the layout EVIOCGBIT and EVIOCGKEY fill. With 64-bit longs,
// bit 70 is bit 6 of word 1; bits past Bits read as absent.
template <size_t Bits>
struct BitSet {
  static constexpr size_t kPerWord = 8 * sizeof(unsigned long);
  std::array<unsigned long, (Bits + kPerWord - 1) / kPerWord> words{};
  bool Has(unsigned bit) const { return bit < Bits && (words[bit / kPerWord] >> (bit % kPerWord)) & 1ul; }
};

std::string Basename(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Reads at most 64 bytes and parses them as hex; "1a2b\n" gives 0x1A2B. Text with no hex digits or
// a value above 0xFFFF is refused.
bool ReadHexFile(const std::string& path, uint16_t* out) {
  std::string text;
  if (!ReadWholeFile(path, text, 64)) return false;
  char* end = nullptr;
  const unsigned long v = std::strtoul(text.c_str(), &end, 16);
  if (end == text.c_str() || v > 0xFFFF) return false;
  *out = static_cast<uint16_t>(v);
  return true;
}

}  // namespace

struct EvdevPadSource::Pad {
  int fd = -1;
  bool eventDevice = true;  // false for a plain stream (no state to ask for)
  std::string node;
  uint16_t vendor = 0, product = 0;
  uint8_t subtype = kSubtypeGamepad;
  int user = -1;
  PadReportBuilder builder;
  // Owning the descriptor here means every failure path that drops a Pad also closes it.
  ~Pad() {
    if (fd >= 0) close(fd);
  }
};

EvdevPadSource::EvdevPadSource(DeviceStore* store, PadSubtypeTable table, std::string inputDir, std::string sysDir)
    : store_(store), table_(std::move(table)), inputDir_(std::move(inputDir)), sysDir_(std::move(sysDir)) {}

// Frees every slot this source took, so the store does not keep serving them.
EvdevPadSource::~EvdevPadSource() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& p : pads_)
    if (p->user >= 0) store_->DetachPad(static_cast<uint32_t>(p->user));
}

std::string EvdevPadSource::DriverOf(const std::string& node) const {
  // The event node's input device hangs below the USB interface the driver is bound to.
  char target[512];
  const std::string link = sysDir_ + "/" + Basename(node) + "/device/device/driver";
  // readlink does not terminate the text, so one byte is left for the terminator. A failed lookup
  // yields an empty name, which never equals "xpad".
  const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
  if (n <= 0) return {};
  target[n] = '\0';
  return Basename(target);
}

bool EvdevPadSource::ListedIds(const std::string& node, uint16_t* vendor, uint16_t* product) const {
  const std::string dir = sysDir_ + "/" + Basename(node) + "/device/id/";
  // Both ids are written out even when the table then rejects them.
  return ReadHexFile(dir + "vendor", vendor) && ReadHexFile(dir + "product", product) &&
         table_.Has(*vendor, *product);
}

// True for a pad already served by node or by vendor and product, for any id listed in the table,
// and for an event node bound to xpad. The lock is released before the sysfs lookup.
bool EvdevPadSource::Claims(const std::string& nodePath, uint16_t vendor, uint16_t product) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& p : pads_)
      if ((!nodePath.empty() && p->node == nodePath) || (p->vendor == vendor && p->product == product)) return true;
  }
  if (table_.Has(vendor, product)) return true;
  return nodePath.rfind(inputDir_ + "/event", 0) == 0 && DriverOf(nodePath) == "xpad";
}

int EvdevPadSource::ServedCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(pads_.size());
}

bool EvdevPadSource::Attach(std::unique_ptr<Pad> pad, std::string* error) {
  // Vendor in the low 16 bits, product in the high 16: vendor 0x1234 with product 0x5678 gives
  // 0x56781234. The caller holds mutex_.
  const uint32_t productId = static_cast<uint32_t>(pad->vendor) | static_cast<uint32_t>(pad->product) << 16;
  pad->user = store_->AttachFreePad(productId, pad->subtype);
  // On failure the pad is destroyed here, which closes its descriptor.
  if (pad->user < 0) {
    if (error) *error = "all four pad slots are taken";
    return false;
  }
  pads_.push_back(std::move(pad));
  return true;
}

bool EvdevPadSource::AttachStream(int fd, const PadLayout& layout, uint16_t vendor, uint16_t product,
                                  std::string* error) {
  auto pad = std::make_unique<Pad>();
  pad->fd = fd;
  pad->eventDevice = false;
  pad->vendor = vendor;
  pad->product = product;
  pad->subtype = table_.Subtype(vendor, product);
  pad->builder = PadReportBuilder(layout);
  // Non-blocking reads let ReadPad stop at EAGAIN instead of stalling Poll.
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
    if (error) *error = std::string("cannot read the stream: ") + std::strerror(errno);
    return false;  // the pad closes the descriptor
  }
  std::lock_guard<std::mutex> lock(mutex_);
  return Attach(std::move(pad), error);
}

namespace {

// Reads the device's whole state (after opening, and after the kernel dropped events).
bool ResyncFromDevice(int fd, PadReportBuilder& builder, XReport* out) {
  BitSet<KEY_CNT> keys;
  // Asks the kernel for the keys held now; only the layout's buttons and the two trigger buttons
  // are passed on.
  if (ioctl(fd, EVIOCGKEY(sizeof keys.words), keys.words.data()) < 0) return false;
  std::vector<uint16_t> down;
  for (const PadButtonCode& b : PadButtonCodes(builder.Layout()))
    if (keys.Has(b.code)) down.push_back(b.code);
  if (keys.Has(BTN_TL2)) down.push_back(BTN_TL2);
  if (keys.Has(BTN_TR2)) down.push_back(BTN_TR2);
  std::vector<KernelEvent> axes;
  for (uint16_t code : PadAxisCodes(builder.Layout())) {
    input_absinfo info{};
    // Axes the device cannot report are left out rather than failing the resync.
    if (ioctl(fd, EVIOCGABS(code), &info) == 0) axes.push_back({EV_ABS, code, info.value});
  }
  return builder.Resync(down, axes, out);
}

}  // namespace

bool EvdevPadSource::OpenNode(const std::string& path, std::string* error) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Marking the node as looked at keeps Rescan from opening it a second time.
  looked_.insert(path);
  return OpenNodeLocked(path, error);
}

bool EvdevPadSource::OpenNodeLocked(const std::string& path, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = path + ": " + why;
    return false;
  };
  // A node already served counts as success without opening it again.
  for (const auto& p : pads_)
    if (p->node == path) return true;
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(std::strerror(errno));
  auto pad = std::make_unique<Pad>();
  pad->fd = fd;
  pad->node = path;

  BitSet<EV_CNT> types;
  BitSet<KEY_CNT> keys;
  BitSet<ABS_CNT> absBits;
  if (ioctl(fd, EVIOCGBIT(0, sizeof types.words), types.words.data()) < 0) return fail("not an event device");
  // These results are not checked; on failure the sets stay zero and the button test below rejects
  // the device.
  ioctl(fd, EVIOCGBIT(EV_KEY, sizeof keys.words), keys.words.data());
  ioctl(fd, EVIOCGBIT(EV_ABS, sizeof absBits.words), absBits.words.data());
  if (!types.Has(EV_KEY) || !keys.Has(BTN_A)) return fail("has no pad buttons");
  input_id id{};
  if (ioctl(fd, EVIOCGID, &id) < 0) return fail("no device ids");
  pad->vendor = id.vendor;
  pad->product = id.product;
  pad->subtype = table_.Subtype(id.vendor, id.product);

  PadLayout layout;
  layout.dpadButtons = keys.Has(BTN_TRIGGER_HAPPY1);
  // Trigger buttons are used only when no analog ABS_Z trigger exists; the ABS_Z maximum, when
  // positive, scales the analog trigger.
  layout.triggerButtons = !absBits.Has(ABS_Z) && keys.Has(BTN_TL2);
  if (absBits.Has(ABS_Z)) {
    input_absinfo info{};
    if (ioctl(fd, EVIOCGABS(ABS_Z), &info) == 0 && info.maximum > 0) layout.triggerMax = info.maximum;
  }
  pad->builder = PadReportBuilder(layout);

  if (pad->subtype != kSubtypeGamepad) {
    // Instruments carry bit fields in the sticks: the kernel's smoothing of small
    // changes would alter them, so it is switched off for this device.
    for (uint16_t code : {ABS_X, ABS_Y, ABS_RX, ABS_RY}) {
      input_absinfo info{};
      if (absBits.Has(code) && ioctl(fd, EVIOCGABS(code), &info) == 0 && info.fuzz != 0) {
        info.fuzz = 0;
        ioctl(fd, EVIOCSABS(code), &info);
      }
    }
  }
  XReport initial;
  // A failed initial read is tolerated; the pad then starts from the builder's neutral state.
  ResyncFromDevice(fd, pad->builder, &initial);
  // The reference stays valid after the move, since pads_ holds the same heap object.
  Pad& served = *pad;
  if (!Attach(std::move(pad), error)) return false;
  const XReport& held = served.builder.Current();
  // AttachLocked gave the slot a neutral report, so a pad already held or deflected at open needs
  // this report to show it.
  if (held.buttons || held.leftTrigger || held.rightTrigger || held.leftX || held.leftY || held.rightX ||
      held.rightY) {
    // Something is held or deflected already: the pad starts from that state.
    XReport r = held;
    r.timeMs = platform::TimeGetTime();
    store_->AddReport(static_cast<uint32_t>(served.user), r);
  }
  return true;
}

void EvdevPadSource::ReadPad(Pad& pad) {
  input_event raw[64];
  // At most 16 reads of 64 events, 1024 events per Poll for one pad.
  for (int rounds = 0; rounds < 16; ++rounds) {  // bounded: a device that never stops cannot hold the thread
    const ssize_t got = read(pad.fd, raw, sizeof raw);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) break;
    // The descriptor is closed and marked -1; Poll then frees the slot and drops the pad.
    if (got <= 0) {
      // Unplugged (ENODEV), or the stream ended.
      close(pad.fd);
      pad.fd = -1;
      return;
    }
    // A read is expected to hold whole events; bytes of a partial one are not counted.
    const size_t n = static_cast<size_t>(got) / sizeof(input_event);
    for (size_t i = 0; i < n; ++i) {
      XReport r;
      if (pad.builder.Feed({raw[i].type, raw[i].code, raw[i].value}, &r)) {
        r.timeMs = platform::TimeGetTime();
        store_->AddReport(static_cast<uint32_t>(pad.user), r);
      }
      // A resync is tried only at the end of a frame, so the state asked for is complete.
      if (pad.builder.NeedsResync() && raw[i].type == EV_SYN && raw[i].code == SYN_REPORT) {
        // The frames lost are gone; what the device holds now is the truth.
        XReport now;
        if (pad.eventDevice && ResyncFromDevice(pad.fd, pad.builder, &now)) {
          now.timeMs = platform::TimeGetTime();
          store_->AddReport(static_cast<uint32_t>(pad.user), now);
        } else if (!pad.eventDevice) {
          pad.builder.Resync({}, {}, nullptr);  // a stream has no state to ask for: go on from the last report
        }
      }
    }
    // A short read means the device is drained for now.
    if (static_cast<size_t>(got) < sizeof raw) break;
  }
}

// The caller holds mutex_.
void EvdevPadSource::Rescan() {
  std::set<std::string> present;
  DIR* dir = opendir(inputDir_.c_str());
  if (!dir) return;
  while (const dirent* e = readdir(dir)) {
    if (std::strncmp(e->d_name, "event", 5) == 0) present.insert(inputDir_ + "/" + e->d_name);
  }
  closedir(dir);
  // A node that went away may come back as another device: look at it again then.
  for (auto it = looked_.begin(); it != looked_.end();) it = present.count(*it) ? std::next(it) : looked_.erase(it);
  for (const std::string& node : present) {
    if (!looked_.insert(node).second) continue;
    uint16_t vendor = 0, product = 0;
    // Only nodes bound to xpad or listed in the table are opened; any other node stays in looked_
    // and is not examined again until it vanishes.
    if (DriverOf(node) != "xpad" && !ListedIds(node, &vendor, &product)) continue;
    OpenNodeLocked(node, nullptr);  // a node we may not read is left alone
  }
}

// Forces a scan now and restarts the kRescanMs wait from this moment.
void EvdevPadSource::RescanNow() {
  std::lock_guard<std::mutex> lock(mutex_);
  scanned_ = true;
  lastScanMs_ = platform::TimeGetTime();
  Rescan();
}

void EvdevPadSource::Poll() {
  std::lock_guard<std::mutex> lock(mutex_);
  const uint32_t now = platform::TimeGetTime();
  // Unsigned subtraction keeps the interval right when the millisecond clock wraps; the first call
  // always scans.
  if (!scanned_ || now - lastScanMs_ >= kRescanMs) {
    scanned_ = true;
    lastScanMs_ = now;
    Rescan();
  }
  for (auto& p : pads_) ReadPad(*p);
  for (auto it = pads_.begin(); it != pads_.end();) {
    if ((*it)->fd >= 0) {
      ++it;
      continue;
    }
    store_->DetachPad(static_cast<uint32_t>((*it)->user));
    // Forgetting the node lets the same path be opened again when a device reappears there.
    looked_.erase((*it)->node);
    it = pads_.erase(it);
  }
}

// Writes each event whole, retrying on EINTR and after partial writes; the time fields are left
// zero. The first failure returns false, with the earlier events already written.
bool WriteKernelEvents(int fd, const std::vector<KernelEvent>& events) {
  for (const KernelEvent& k : events) {
    input_event e{};
    e.type = k.type;
    e.code = k.code;
    e.value = k.value;
    const char* p = reinterpret_cast<const char*>(&e);
    size_t left = sizeof e;
    while (left > 0) {
      const ssize_t n = write(fd, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      p += n;
      left -= static_cast<size_t>(n);
    }
  }
  return true;
}

}  // namespace platform::input
