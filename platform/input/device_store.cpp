/*
 * Keeps one mutex-guarded table of DirectInput-style devices and four XInput pad slots, filled by
 * producer calls and drained by the InputBackend reads. A DirectInput device's records wait in a
 * bounded FIFO until StoreDevice::GetDeviceData takes them, while its JoyState snapshot is
 * overwritten in place. A pad's reports wait in a queue that XInputGetState consumes one per call,
 * repeating the last one when the queue is empty. Every attach and detach sets changed_, which
 * TakeDeviceChange hands out once.
 */
#include "platform/input/device_store.h"

#include <algorithm>
#include <cstring>

namespace platform::input {

// Holds only the store and a copy of the device info, and looks the device up again by instance id
// on each call, so detaching makes this interface report kInputLost and attaching under the same
// id revives it.
class StoreDevice : public DiDevice {
 public:
  StoreDevice(DeviceStore* store, DeviceInfo info) : store_(store), info_(std::move(info)) {}

  int Acquire() override {
    std::lock_guard<std::mutex> lock(store_->mutex_);
    DeviceStore::Device* d = store_->Find(info_.instanceId);
    if (!d || !d->attached) return kInputLost;
    // failAcquire lets an attached device refuse acquisition without being lost.
    return d->failAcquire ? kNotAcquired : kOk;
  }
  int Poll() override {
    std::lock_guard<std::mutex> lock(store_->mutex_);
    DeviceStore::Device* d = store_->Find(info_.instanceId);
    return d && d->attached ? kOk : kInputLost;
  }
  // count is zeroed before anything can fail, so a caller sees 0 on kInputLost too.
  int GetDeviceData(DiRecord* out, uint32_t max, uint32_t* count) override {
    *count = 0;
    std::lock_guard<std::mutex> lock(store_->mutex_);
    DeviceStore::Device* d = store_->Find(info_.instanceId);
    if (!d || !d->attached) return kInputLost;
    uint32_t n = 0;
    // Takes the oldest records first; with 150 buffered and max 100, 100 are returned and 50 stay
    // for the next call.
    while (n < max && !d->records.empty()) {
      out[n++] = d->records.front();
      d->records.pop_front();
    }
    *count = n;
    // The overflow is reported once, together with whatever records this call returned, and then
    // cleared.
    if (d->overflow) {
      d->overflow = false;
      return kBufferOverflow;
    }
    return kOk;
  }
  int GetState(JoyState* state) override {
    std::lock_guard<std::mutex> lock(store_->mutex_);
    DeviceStore::Device* d = store_->Find(info_.instanceId);
    if (!d || !d->attached) return kInputLost;
    *state = d->state;
    return kOk;
  }
  const DeviceInfo& Info() const override { return info_; }

 private:
  DeviceStore* store_;
  DeviceInfo info_;
};

// Linear search; the caller must hold mutex_. The returned pointer is used only under that lock,
// since AttachDevice's emplace_back may move the vector.
DeviceStore::Device* DeviceStore::Find(const std::string& instanceId) {
  for (Device& d : devices_)
    if (d.info.instanceId == instanceId) return &d;
  return nullptr;
}

std::vector<DeviceInfo> DeviceStore::EnumerateDevices() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<DeviceInfo> out;
  for (const Device& d : devices_)
    if (d.attached) out.push_back(d.info);
  return out;
}

std::unique_ptr<DiDevice> DeviceStore::CreateDevice(const std::string& instanceId) {
  std::lock_guard<std::mutex> lock(mutex_);
  Device* d = Find(instanceId);
  // failCreate lets an attached device refuse creation.
  if (!d || !d->attached || d->failCreate) return nullptr;
  // A new interface starts with an empty buffer, as a freshly created device does.
  d->records.clear();
  d->overflow = false;
  return std::make_unique<StoreDevice>(this, d->info);
}

uint32_t DeviceStore::XInputGetState(uint32_t user, XReport* report) {
  if (user >= 4) return kXNotConnected;
  std::lock_guard<std::mutex> lock(mutex_);
  Pad& p = pads_[user];
  // A set override wins over everything, even a detached pad.
  if (stateResult_[user] != 0) return stateResult_[user];
  if (!p.attached) return kXNotConnected;
  // While disabled, the report is neutral but keeps the last packet number, so a reader sees no
  // change.
  if (!enabled_) {
    XReport neutral;
    neutral.packet = p.last.packet;
    *report = neutral;
    return kXOk;
  }
  // Each call consumes one queued report; an empty queue repeats the last one read.
  if (!p.queue.empty()) {
    p.last = p.queue.front();
    p.queue.pop_front();
  }
  *report = p.last;
  return kXOk;
}

uint32_t DeviceStore::XInputPeekState(uint32_t user, XReport* report) {
  if (user >= 4) return kXNotConnected;
  std::lock_guard<std::mutex> lock(mutex_);
  Pad& p = pads_[user];
  if (stateResult_[user] != 0) return stateResult_[user];
  if (!p.attached) return kXNotConnected;
  if (!enabled_) {
    XReport neutral;
    neutral.packet = p.last.packet;
    *report = neutral;
  } else {
    *report = p.queue.empty() ? p.last : p.queue.back();
  }
  return kXOk;
}

uint32_t DeviceStore::XInputGetCapabilities(uint32_t user, uint8_t* subtype) {
  if (user >= 4) return kXNotConnected;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!pads_[user].attached) return kXNotConnected;
  *subtype = pads_[user].subtype;
  return kXOk;
}

void DeviceStore::XInputEnable(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Repeating the current setting returns early, so the packet numbers are not bumped again.
  if (enabled_ == on) return;
  enabled_ = on;
  for (Pad& p : pads_) {
    if (!on) {
      // While disabled the pads read neutral; what they send meanwhile is not kept.
      p.queue.clear();
      // The neutral report gets a fresh packet number so readers notice the switch to rest.
      // Enabling again leaves this neutral report in place.
      p.last = XReport();
      p.last.packet = ++p.packet;
    }
  }
}

std::vector<uint32_t> DeviceStore::XInputIdList() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<uint32_t> ids;
  for (const Pad& p : pads_)
    if (p.attached) ids.push_back(p.productId);
  return ids;
}

// Read-and-clear: several changes between calls are reported as one.
bool DeviceStore::TakeDeviceChange() {
  std::lock_guard<std::mutex> lock(mutex_);
  bool c = changed_;
  changed_ = false;
  return c;
}

void DeviceStore::AttachDevice(const DeviceInfo& info) {
  std::lock_guard<std::mutex> lock(mutex_);
  Device* d = Find(info.instanceId);
  if (!d) {
    // An unknown id gets a new entry; a known one is reused and reset to an empty buffer, no
    // overflow and a zeroed state.
    devices_.emplace_back();
    d = &devices_.back();
  }
  d->info = info;
  d->attached = true;
  d->records.clear();
  d->overflow = false;
  d->state = JoyState();
  changed_ = true;
}

void DeviceStore::DetachDevice(const std::string& instanceId) {
  std::lock_guard<std::mutex> lock(mutex_);
  Device* d = Find(instanceId);
  // Detaching an already detached device does not set changed_. The entry and its state snapshot
  // are kept for a later reattach.
  if (!d || !d->attached) return;
  d->attached = false;
  d->records.clear();
  changed_ = true;
}

bool DeviceStore::AddRecord(const std::string& instanceId, const DiRecord& record) {
  std::lock_guard<std::mutex> lock(mutex_);
  Device* d = Find(instanceId);
  if (!d || !d->attached) return false;
  // The record that finds the buffer full is the one dropped; the earlier ones stay queued.
  if (d->records.size() >= kBufferSize) {
    d->overflow = true;
    return false;
  }
  d->records.push_back(record);
  return true;
}

namespace {
void ApplyRecord(JoyState& s, uint32_t ofs, uint32_t data) {
  // Axis values are the data reinterpreted as signed 32-bit.
  const int32_t v = static_cast<int32_t>(data);
  switch (ofs) {
    case kOfsX: s.lX = v; return;
    case kOfsY: s.lY = v; return;
    case kOfsZ: s.lZ = v; return;
    case kOfsRx: s.lRx = v; return;
    case kOfsRy: s.lRy = v; return;
    case kOfsRz: s.lRz = v; return;
    case kOfsSlider0: s.slider[0] = v; return;
    case kOfsSlider1: s.slider[1] = v; return;
    default: break;
  }
  // Four POV entries at 4-byte steps; kOfsPov0 + 8 sets pov[2], while kOfsPov0 + 2 matches nothing
  // and is ignored.
  if (ofs >= kOfsPov0 && ofs < kOfsPov0 + 16 && (ofs - kOfsPov0) % 4 == 0) {
    s.pov[(ofs - kOfsPov0) / 4] = data;
  } else if (ofs >= kOfsButton0 && ofs < kOfsButton0 + 128) {
    // 128 one-byte buttons; only the low byte of data is kept. Unknown offsets change nothing.
    s.buttons[ofs - kOfsButton0] = static_cast<uint8_t>(data);
  }
}
}  // namespace

void DeviceStore::ApplyToState(const std::string& instanceId, uint32_t ofs, uint32_t data) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Applies even while the device is detached, since Find does not check attached.
  if (Device* d = Find(instanceId)) ApplyRecord(d->state, ofs, data);
}

void DeviceStore::SetState(const std::string& instanceId, const JoyState& state) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (Device* d = Find(instanceId)) d->state = state;
}

void DeviceStore::AttachLocked(uint32_t user, uint32_t productId, uint8_t subtype) {
  Pad& p = pads_[user];
  p.attached = true;
  p.productId = productId;
  p.subtype = subtype;
  p.queue.clear();
  p.last = XReport();
  // The packet counter is never reset, so a reattached pad still reports a number above any it
  // sent before.
  p.last.packet = ++p.packet;
  changed_ = true;
}

// Overwrites the slot even if it is already attached.
void DeviceStore::AttachPad(uint32_t user, uint32_t productId, uint8_t subtype) {
  if (user >= 4) return;
  std::lock_guard<std::mutex> lock(mutex_);
  AttachLocked(user, productId, subtype);
}

int DeviceStore::AttachFreePad(uint32_t productId, uint8_t subtype) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Picks the lowest free index under one lock, so two producers cannot take the same slot.
  for (uint32_t user = 0; user < pads_.size(); ++user) {
    if (pads_[user].attached) continue;
    AttachLocked(user, productId, subtype);
    return static_cast<int>(user);
  }
  return -1;
}

void DeviceStore::DetachPad(uint32_t user) {
  if (user >= 4) return;
  std::lock_guard<std::mutex> lock(mutex_);
  // The last report and packet counter are kept for the next attach.
  if (!pads_[user].attached) return;
  pads_[user].attached = false;
  pads_[user].queue.clear();
  changed_ = true;
}

void DeviceStore::AddReport(uint32_t user, XReport report) {
  if (user >= 4) return;
  std::lock_guard<std::mutex> lock(mutex_);
  Pad& p = pads_[user];
  // Reports sent while the pad is detached or input is disabled are discarded.
  if (!p.attached || !enabled_) return;
  // The number is assigned even when the report is folded, so packet numbers stay increasing.
  report.packet = ++p.packet;
  if (p.queue.size() >= kReportQueue) {
    p.queue.back() = report;
  } else {
    p.queue.push_back(report);
  }
}

bool DeviceStore::PadAttached(uint32_t user) {
  if (user >= 4) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  return pads_[user].attached;
}

}  // namespace platform::input
