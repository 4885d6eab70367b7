#include "platform/midi/rtmidi_backend.h"

#include <RtMidi.h>
#include <alsa/asoundlib.h>

#include <algorithm>
#include <cstdlib>

#include "platform/clock.h"

namespace platform::midi {

// The failure of the last call on one input, held until it is checked; warnings are
// dropped (the call still did what it could, as the library does after printing one).
struct RtMidiErrorTrap {
  bool failed = false;
  RtMidiError::Type type = RtMidiError::UNSPECIFIED;
  std::string message;

  static void Catch(RtMidiError::Type type, const std::string& text, void* user) {
    if (type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING) return;
    RtMidiErrorTrap* trap = static_cast<RtMidiErrorTrap*>(user);
    trap->failed = true;
    trap->type = type;
    trap->message = text;
  }
  // Throws what the library would have thrown without the callback.
  void Check() {
    if (!failed) return;
    failed = false;
    throw RtMidiError(message, type);
  }
};

namespace {

// The MIDI library and the sound library under it print their failures to the
// console themselves. What goes wrong is said by Status() and the game's log, and a
// console tool shows only its own lines, so both printers are kept quiet: the sound
// library's while the sequencer is opened, the MIDI library's through its error
// callback, which takes the failures the library would have thrown.
void QuietSoundLibraryError(const char*, int, const char*, int, const char*, ...) {}

class QuietSoundLibrary {
 public:
  QuietSoundLibrary() : lock_(Mutex()), previous_(snd_lib_error) { snd_lib_error_set_handler(&QuietSoundLibraryError); }
  ~QuietSoundLibrary() { snd_lib_error_set_handler(previous_); }

 private:
  static std::mutex& Mutex() {
    static std::mutex m;
    return m;
  }
  std::lock_guard<std::mutex> lock_;
  snd_lib_error_handler_t previous_;
};

// An input on the sequencer, or null with the reason. The sequencer is tried first, so
// that a machine without one gets its reason without the library printing it.
std::unique_ptr<RtMidiIn> OpenInput(RtMidiErrorTrap* trap, unsigned queueLimit, std::string* why) {
  QuietSoundLibrary quiet;
  snd_seq_t* seq = nullptr;
  const int opened = snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK);
  if (opened < 0) {
    *why = std::string("cannot open the ALSA sequencer: ") + snd_strerror(opened);
    return nullptr;
  }
  snd_seq_close(seq);
  try {
    auto in = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, "velorin", queueLimit);
    in->setErrorCallback(&RtMidiErrorTrap::Catch, trap);
    return in;
  } catch (const RtMidiError& e) {
    *why = e.getMessage();
    return nullptr;
  }
}

class RtPort : public MidiInPort {
 public:
  RtPort(std::unique_ptr<RtMidiIn> in, std::unique_ptr<RtMidiErrorTrap> trap, MidiInSink* sink)
      : trap_(std::move(trap)), in_(std::move(in)), sink_(sink) {}
  ~RtPort() override { Close(); }

  void Attach() { in_->setCallback(&RtPort::Callback, this); }

  int PrepareBuffer() override { return 0; }
  int AddBuffer() override { return 0; }
  int Start() override {
    std::lock_guard<std::mutex> lock(mutex_);
    started_ = true;
    return 0;
  }
  int Reset() override {
    std::lock_guard<std::mutex> lock(mutex_);
    started_ = false;
    return 0;
  }
  int Close() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      started_ = false;
      if (!in_) return 0;
    }
    try {
      in_->cancelCallback();
      in_->closePort();
      trap_->Check();
    } catch (const RtMidiError&) {
      return kErrError;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    in_.reset();
    return 0;
  }
  int UnprepareBuffer() override { return 0; }

 private:
  static void Callback(double, std::vector<unsigned char>* message, void* user) {
    static_cast<RtPort*>(user)->Deliver(*message);
  }
  void Deliver(const std::vector<unsigned char>& m) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!started_ || m.empty()) return;
    const uint32_t now = platform::TimeGetTime();
    if (m[0] == 0xF0 || (m[0] < 0x80)) {
      // RtMidi hands over a whole SysEx message (or its continuation); pass it on in
      // buffer-sized chunks as the game's layer expects.
      for (size_t at = 0; at < m.size(); at += kSysexChunk) {
        const size_t n = std::min(kSysexChunk, m.size() - at);
        sink_->OnSysexChunk(m.data() + at, n, now);
      }
      return;
    }
    uint32_t packed = m[0];
    if (m.size() > 1) packed |= static_cast<uint32_t>(m[1]) << 8;
    if (m.size() > 2) packed |= static_cast<uint32_t>(m[2]) << 16;
    sink_->OnShortMessage(packed, now);
  }

  std::mutex mutex_;
  std::unique_ptr<RtMidiErrorTrap> trap_;  // outlives the input that reports to it
  std::unique_ptr<RtMidiIn> in_;
  MidiInSink* sink_;
  bool started_ = false;
};

}  // namespace

RtMidiBackend::RtMidiBackend() {
  const char* through = std::getenv("VELORIN_MIDI_THROUGH");
  keepThrough_ = through && std::string(through) == "1";
  probeTrap_ = std::make_unique<RtMidiErrorTrap>();
  std::string why;
  probe_ = OpenInput(probeTrap_.get(), 100, &why);
  status_ = probe_ ? "MIDI: " + RtMidi::getApiDisplayName(probe_->getCurrentApi()) : "No MIDI System: " + why;
}

RtMidiBackend::~RtMidiBackend() {
  probe_.reset();  // before the trap it reports to
}

bool RtMidiBackend::Available() {
  std::lock_guard<std::mutex> lock(mutex_);
  return probe_ != nullptr;
}

std::string RtMidiBackend::Status() {
  std::lock_guard<std::mutex> lock(mutex_);
  return status_;
}

RtMidiBackend::PortList RtMidiBackend::ReadPorts() {
  PortList ports;
  if (!probe_) return ports;
  try {
    const unsigned n = probe_->getPortCount();
    probeTrap_->Check();
    for (unsigned i = 0; i < n; ++i) {
      std::string name = probe_->getPortName(i);
      probeTrap_->Check();
      if (!keepThrough_ && name.rfind("Midi Through", 0) == 0) continue;
      ports.emplace_back(i, name);
    }
  } catch (const RtMidiError&) {
    ports.clear();
  }
  return ports;
}

uint32_t RtMidiBackend::NumInputs() {
  std::lock_guard<std::mutex> lock(mutex_);
  ports_ = ReadPorts();
  return static_cast<uint32_t>(ports_.size());
}

bool RtMidiBackend::InputName(uint32_t id, std::string* name) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (id >= ports_.size()) return false;
  *name = ports_[id].second;
  return true;
}

std::vector<std::string> RtMidiBackend::InputNames() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> names;
  for (auto& port : ReadPorts()) names.push_back(std::move(port.second));
  return names;
}

int RtMidiBackend::Open(uint32_t id, MidiInSink* sink, std::unique_ptr<MidiInPort>* port) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!probe_) return kErrNoDriver;
  if (id >= ports_.size()) return kErrBadDeviceId;
  try {
    auto trap = std::make_unique<RtMidiErrorTrap>();
    std::string why;
    auto in = OpenInput(trap.get(), 1024, &why);
    if (!in) return kErrAllocated;
    // SysEx, timing and active sensing are part of what the game reads.
    in->ignoreTypes(false, false, false);
    in->openPort(ports_[id].first, "velorin in");
    trap->Check();
    auto p = std::make_unique<RtPort>(std::move(in), std::move(trap), sink);
    p->Attach();
    *port = std::move(p);
    return 0;
  } catch (const RtMidiError&) {
    return kErrAllocated;
  }
}

}  // namespace platform::midi
