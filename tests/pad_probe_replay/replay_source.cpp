// The replay source: devices and their events from a script file, and the test copy's
// choice of it.
#include "tests/pad_probe_replay/replay_source.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "tools/pad_probe/pad_probe.h"

namespace padreplay {

using platform::padprobe::PadDevice;
using platform::padprobe::PadDeviceInfo;
using platform::padprobe::PadEvent;
using platform::padprobe::PadKind;
using platform::padprobe::PadSource;

namespace {

// The source and every device it hands out share this state. Devices read the queues, and the
// source moves groups from pending into them.
struct ReplayState {
  std::vector<std::deque<PadEvent>> queues;                   // per device line
  std::deque<std::vector<std::pair<int, PadEvent>>> pending;  // groups not yet released
};

// A device takes events from the front of its own queue only, up to max per call, and returns 0
// when the queue is empty. It never releases groups itself.
class ReplayDevice : public PadDevice {
 public:
  ReplayDevice(std::shared_ptr<ReplayState> state, int index) : state_(std::move(state)), index_(index) {}
  int Read(PadEvent* out, int max) override {
    auto& q = state_->queues[static_cast<size_t>(index_)];
    int n = 0;
    while (n < max && !q.empty()) {
      out[n++] = q.front();
      q.pop_front();
    }
    return n;
  }

 private:
  std::shared_ptr<ReplayState> state_;
  int index_;
};

class ReplaySource : public PadSource {
 public:
  ReplaySource(std::vector<PadDeviceInfo> devices, std::shared_ptr<ReplayState> state)
      : devices_(std::move(devices)), state_(std::move(state)) {
    // The first group, the events before the first "wait", is queued at construction, so it can be
    // read before any Wait.
    Release();
  }
  // Each call makes new devices whose index i matches the device number used on event lines. They
  // all share the same queues.
  void Enumerate(const Found& found) override {
    for (size_t i = 0; i < devices_.size(); ++i)
      found(std::make_unique<ReplayDevice>(state_, static_cast<int>(i)), devices_[i]);
  }
  // Wait returns at once while any queue still holds events. It sleeps the full time-out only when
  // no group is left; otherwise it releases the next group without sleeping. An empty group, from
  // two "wait" lines in a row, queues nothing, so a later Wait releases the group after it.
  void Wait(int timeoutMs) override {
    for (const auto& q : state_->queues)
      if (!q.empty()) return;
    if (state_->pending.empty()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
      return;
    }
    Release();
  }

 private:
  void Release() {
    if (state_->pending.empty()) return;
    for (const auto& [device, event] : state_->pending.front())
      state_->queues[static_cast<size_t>(device)].push_back(event);
    state_->pending.pop_front();
  }

  std::vector<PadDeviceInfo> devices_;
  std::shared_ptr<ReplayState> state_;
};

// Returns true for blank lines and for lines whose first word begins with '#'. A false return
// leaves the reason in error.
bool ParseLine(const std::string& line, std::vector<PadDeviceInfo>& devices, ReplayState& state,
               std::string* error) {
  std::istringstream in(line);
  std::string word;
  if (!(in >> word) || word[0] == '#') return true;
  if (word == "wait") {
    state.pending.emplace_back();
    return true;
  }
  if (word == "device") {
    PadDeviceInfo info;
    std::string kind;
    if (!(in >> info.identity >> kind) || (kind != "keyboard" && kind != "controller")) {
      *error = "a device line needs an identity and keyboard or controller";
      return false;
    }
    info.kind = kind == "keyboard" ? PadKind::kKeyboard : PadKind::kController;
    // The name is the rest of the line after the kind, with inner spaces kept. It may be empty.
    std::getline(in >> std::ws, info.name);
    devices.push_back(info);
    state.queues.emplace_back();
    return true;
  }
  if (word == "event") {
    // The device number is read as a signed long, so a negative number is refused by the check
    // rather than wrapped. Offset and data must fit 32 bits.
    long device = -1;
    unsigned long offset = 0, data = 0;
    // The device must be declared on an earlier line, since devices holds only the lines read so
    // far.
    if (!(in >> device >> offset >> data) || device < 0 || static_cast<size_t>(device) >= devices.size() ||
        offset > 0xFFFFFFFFul || data > 0xFFFFFFFFul) {
      *error = "an event line needs a declared device, an offset and a value";
      return false;
    }
    // Events join the group opened by the latest "wait", or the initial group before any "wait".
    state.pending.back().emplace_back(static_cast<int>(device),
                                      PadEvent{static_cast<uint32_t>(offset), static_cast<uint32_t>(data)});
    return true;
  }
  *error = "unknown word " + word;
  return false;
}

// No devices: what a source that could not be made offers.
class EmptySource : public PadSource {
 public:
  void Enumerate(const Found&) override {}
  void Wait(int timeoutMs) override { std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs)); }
};

}  // namespace

std::unique_ptr<PadSource> LoadReplayPadSource(std::string_view path, std::string* error) {
  std::ifstream file{std::string(path)};
  if (!file) {
    *error = "cannot read " + std::string(path);
    return nullptr;
  }
  std::vector<PadDeviceInfo> devices;
  auto state = std::make_shared<ReplayState>();
  // The initial group means an event line before any "wait" always has a pending.back() to join.
  state->pending.emplace_back();
  std::string line;
  for (int number = 1; std::getline(file, line); ++number) {
    // A trailing carriage return is dropped, so scripts with Windows line endings parse the same.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!ParseLine(line, devices, *state, error)) {
      *error = "line " + std::to_string(number) + ": " + *error;
      return nullptr;
    }
  }
  return std::make_unique<ReplaySource>(std::move(devices), std::move(state));
}

}  // namespace padreplay

// The test copy of the probe reads VELORIN_PAD_REPLAY's script; one that cannot be used
// is reported on standard error and gives a source with no devices.
std::unique_ptr<platform::padprobe::PadSource> padprobe::OpenProbeSource() {
  // An unset or empty variable keeps the default reason. Any failure is printed and replaced by a
  // source with no devices.
  const char* path = std::getenv("VELORIN_PAD_REPLAY");
  std::string error = "VELORIN_PAD_REPLAY is not set";
  std::unique_ptr<platform::padprobe::PadSource> source;
  if (path && *path) source = padreplay::LoadReplayPadSource(path, &error);
  if (source) return source;
  std::fprintf(stderr, "Pad replay not used: %s\n", error.c_str());
  return std::make_unique<padreplay::EmptySource>();
}
