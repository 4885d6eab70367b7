#include "devices/midi/midi_in.h"

#include <algorithm>
#include <cstring>

#include "core/log.h"
#include "core/utils.h"
#include "platform/clock.h"

namespace {

std::string Num(int64_t v) { return std::to_string(v); }

constexpr int kStringBase[6] = {64, 59, 55, 50, 45, 40};
// The control change the hi-hat pedal sends (the foot controller).
constexpr int32_t kHiHatPedalControl = 4;
// What a SysEx guitar message reports (its fifth byte).
constexpr uint8_t kSysexFret = 1, kSysexStrike = 5, kSysexButtons = 8;

}  // namespace

// ---------------------------------------------------------------------------------
// MidiDevice

void MidiDevice::open(uint32_t id) {
  if (port_) return;
  if (id >= backend_->NumInputs()) {
    LogNarrow("Error: MidiDevice::open() Midi Device ID Is Not Valid:" + Num(id));
    return;
  }
  flags_.store(0);
  assembling_ = MidiRawMessage();
  std::unique_ptr<platform::midi::MidiInPort> port;
  int r = backend_->Open(id, this, &port);
  if (r != 0 || !port) {
    LogNarrow("Error: MidiDevice::open() Unable To Open Device:" + Num(id) + " ErrorCode:" + Num(r));
    return;
  }
  port_ = std::move(port);
  r = port_->PrepareBuffer();
  if (r != 0) {
    LogNarrow("Error: MidiDevice::open() Unable To Prepare Header! Device:" + Num(id) + " ErrorCode:" + Num(r));
    return;
  }
  prepared_ = true;
  r = port_->AddBuffer();
  if (r != 0) {
    LogNarrow("Error: MidiDevice::open() Unable To Add Buffer! Device:" + Num(id) + " ErrorCode:" + Num(r));
    return;
  }
  r = port_->Start();
  if (r != 0) {
    LogNarrow("Error: MidiDevice::open() Unable To Start Device:" + Num(id) + " ErrorCode:" + Num(r));
    return;
  }
  started_ = true;
}

void MidiDevice::close() {
  if (!port_) return;
  flags_.fetch_or(0x80);
  int r = port_->Reset();
  if (r != 0) {
    LogNarrow("Error: MidiDevice::close() Unable To Reset Device. ErrorCode:" + Num(r));
    return;
  }
  started_ = false;
  r = port_->Close();
  if (r != 0) {
    LogNarrow("Error: MidiDevice::close() Unable To Close Device. ErrorCode:" + Num(r));
    return;
  }
  if (prepared_) port_->UnprepareBuffer();
  prepared_ = false;
  port_.reset();
}

int32_t MidiDevice::poll(MidiRawMessage* out) {
  if (!port_) {
    // FAULT-FIX: said once per device. The IO thread asks every millisecond, so a
    // line each time would grow the game log without end while the device is dead.
    if (!loggedNotOpen_) LogNarrow("Error: MidiDevice::poll() Device Is NOT Open!");
    loggedNotOpen_ = true;
    return 0;
  }
  return raw_.PopMany(out, kMidiRing);
}

void MidiDevice::OnShortMessage(uint32_t packed, uint32_t /*timeMs*/) {
  MidiRawMessage m;
  m.shortMessage = packed;
  raw_.Push(m);  // a full ring drops it (see SpscRing)
}

void MidiDevice::OnSysexChunk(const uint8_t* data, size_t size, uint32_t /*timeMs*/) {
  if (flags_.load() & 0x80) return;  // closing: returned buffers are not read
  if (size == 0) return;
  // FAULT-FIX: a new message start while one is unfinished means the old one was cut
  // off. Appending to it would put the new message behind the old one's bytes, where
  // nothing reads it as a message.
  if (data[0] == 0xF0 && assembling_.sysexLength > 0) assembling_ = MidiRawMessage();
  for (size_t i = 0; i < size; ++i) {
    if (assembling_.sysexLength < kMidiSysexKept) assembling_.sysex[assembling_.sysexLength] = data[i];
    if (assembling_.sysexLength < 0xFFFFFFFFu) ++assembling_.sysexLength;
  }
  if (data[size - 1] == 0xF7) {
    raw_.Push(assembling_);
    assembling_ = MidiRawMessage();
  }
}

// ---------------------------------------------------------------------------------
// MidiIn

MidiIn::MidiIn(uint32_t deviceId, platform::midi::MidiBackend* backend)
    : deviceId_(deviceId), device_(backend) {}

MidiIn::~MidiIn() { threadEnd(); }

std::u16string MidiIn::GetDeviceName(platform::midi::MidiBackend* backend, uint32_t deviceId) {
  std::string name;
  if (!backend->InputName(deviceId, &name)) return std::u16string();
  return ToWide(name);
}

void MidiIn::threadEnd() {
  if (thread_.joinable()) {
    running_.store(0);
    thread_.join();
  }
}

void MidiIn::threadBegin() {
  threadEnd();
  running_.store(1);
  try {
    thread_ = std::thread(&MidiIn::ThreadProc, this);
  } catch (const std::system_error&) {
    running_.store(0);
    Log(0, u"Error: MidiIn::threadBegin() Unable To Create MIDI IO Thread For Device:" + name_);
  }
}

void MidiIn::ThreadProc() {
  device_.open(deviceId_);
  do {
    PumpOnce();
    platform::SleepMs(1);
  } while (running_.load());
  device_.close();
}

void MidiIn::PumpOnce() {
  const int32_t n = device_.poll(scratch_);
  Decode(scratch_, n);
}

void MidiIn::Decode(const MidiRawMessage* records, int32_t n) {
  const uint32_t now = platform::TimeGetTime();
  for (int32_t i = 0; i < n; ++i) {
    const MidiRawMessage& r = records[i];
    MidiInEvent e;
    if (r.sysexLength == 0) {
      const uint32_t status = r.shortMessage & 0xFF;
      e.type = static_cast<int32_t>(status >> 4);
      e.channel = static_cast<int32_t>(status & 15);
      e.note = static_cast<int32_t>((r.shortMessage >> 8) & 0xFF);
      e.value = static_cast<int32_t>((r.shortMessage >> 16) & 0xFF);
      if (e.type == midi_message::kSystem) {
        lastSystemMs_.store(now);
        everSystem_ = true;
      } else {
        lastChannelMs_.store(now);
        everChannel_ = true;
      }
    } else {
      e.sysexLength = static_cast<int32_t>(std::min<uint32_t>(r.sysexLength, 0x7FFFFFFF));
      std::memcpy(e.sysex, r.sysex, std::min<uint32_t>(r.sysexLength, kMidiSysexKept));
    }
    decoded_.Push(e);  // a full ring drops it (see SpscRing)
  }
  MidiActivity activity = MidiActivity::kIdle;
  if (everChannel_ && now - lastChannelMs_.load() < 200) activity = MidiActivity::kPlayed;
  else if (everSystem_ && now - lastSystemMs_.load() < 1000) activity = MidiActivity::kSystem;
  activity_.store(static_cast<int32_t>(activity));
}

int32_t MidiIn::Drain(MidiInEvent* out) { return decoded_.PopMany(out, kMidiRing); }

// ---------------------------------------------------------------------------------
// MidiInList

MidiInList::MidiInList(platform::midi::MidiBackend* backend)
    : backend_(backend), profiles_(new MidiProfile[kMaxMidiProfiles]) {}

MidiInList::~MidiInList() { Stop(); }

bool MidiInList::Stop() {
  for (auto& d : devices_) d->threadEnd();
  devices_.clear();  // each record closes its device
  return true;
}

bool MidiInList::Enumerate() { return EnumerateImpl(true); }
bool MidiInList::EnumerateUnthreaded() { return EnumerateImpl(false); }

void MidiInList::PumpAll() {
  for (auto& d : devices_) d->PumpOnce();
}

bool MidiInList::EnumerateImpl(bool threads) {
  Stop();
  // Read first: a device that comes between this read and the count below makes the
  // next comparison differ, so it is enumerated then rather than missed.
  listed_ = backend_->InputNames();
  const uint32_t n = backend_->NumInputs();
  LogNarrow(Num(n) + (n == 1 ? " MIDI Device Found" : " MIDI Devices Found"));
  if (n > 0) {
    devices_.reserve(n);
    for (uint32_t i = 0; i < n; ++i) devices_.push_back(std::make_unique<MidiIn>(i, backend_));
    for (uint32_t i = 0; i < n; ++i) {
      MidiIn& d = *devices_[i];
      d.setName(MidiIn::GetDeviceName(backend_, i));
      Log(0, u"MIDI Device " + ToWide(Num(i)) + u" " + d.name() + u" Found!");
      if (threads) d.threadBegin();
      else d.device().open(i);
      std::memset(d.lastSysexButtons, 0, sizeof d.lastSysexButtons);
    }
    profileCount_ = ReadMidiProfiles(profiles_.get(), kMaxMidiProfiles);
  }
  return true;
}

bool MidiInList::DevicesChanged() { return backend_->InputNames() != listed_; }

int32_t MidiInList::FindByName(const std::u16string& name, int32_t rank) const {
  for (int32_t i = 0; i < count(); ++i) {
    if (devices_[static_cast<size_t>(i)]->name() != name) continue;
    if (rank-- == 0) return i;
  }
  return -1;
}

int32_t MidiInList::RankOf(int32_t i) const {
  if (i < 0 || i >= count()) return -1;
  int32_t rank = 0;
  for (int32_t k = 0; k < i && k < count(); ++k)
    if (devices_[static_cast<size_t>(k)]->name() == devices_[static_cast<size_t>(i)]->name()) ++rank;
  return rank;
}

bool MidiInList::Discard(int32_t deviceIndex) {
  MidiIn* d = device(deviceIndex);
  if (!d) return false;
  while (d->Drain(drained_) > 0) {
  }
  return true;
}

bool MidiInList::Translate(int32_t deviceIndex, InputEvent* events, int32_t* count, int32_t profileIndex) {
  EventSink sink(events, count);
  return Translate(deviceIndex, sink, profileIndex);
}

bool MidiInList::Translate(int32_t deviceIndex, EventSink& sink, int32_t profileIndex) {
  MidiIn* d = device(deviceIndex);
  if (!d) return false;
  // HARDENING: a profile index that names no profile (none chosen yet) would read
  // outside the table; the events are dropped.
  if (profileIndex < 0 || profileIndex >= kMaxMidiProfiles) return Discard(deviceIndex);
  const MidiProfile& p = profiles_[profileIndex];
  MidiInEvent e;
  while (d->PeekNext(e)) {
    // FAULT-FIX: translate aside first: a message is used whole or left queued, so a
    // reader that runs late gets the rest on its next call. Dropping what does not fit
    // would lose releases too, and a button whose release is lost stays held for good.
    InputEvent aside[kMaxEventsPerMidiMessage];
    int32_t made = 0;
    EventSink asideSink(aside, &made, kMaxEventsPerMidiMessage);
    uint8_t buttonsBefore[sizeof d->lastSysexButtons];
    std::memcpy(buttonsBefore, d->lastSysexButtons, sizeof buttonsBefore);
    TranslateOne(*d, e, p, asideSink);
    if (made > sink.Room()) {
      std::memcpy(d->lastSysexButtons, buttonsBefore, sizeof buttonsBefore);
      return false;
    }
    for (int32_t i = 0; i < made; ++i) *sink.Append() = aside[i];
    d->TakeNext();
  }
  return true;
}

namespace {

struct TableEntry {
  int slot;
  uint32_t id;
};
constexpr TableEntry kMidiTable[] = {
    {slot::kRed, button::kRed},         {slot::kYellow, button::kYellow},   {slot::kYellowC, button::kYellowC},
    {slot::kYellowO, button::kYellowO}, {slot::kYellowP, button::kYellowP}, {slot::kYellowS, button::kYellowS},
    {slot::kYellowTom, button::kYellowTom}, {slot::kBlue, button::kBlue},   {slot::kBlueTom, button::kBlueTom},
    {slot::kGreen, button::kGreen},     {slot::kGreenTom, button::kGreenTom}, {slot::kOrange, button::kOrange},
    {slot::kBass, button::kBass},       {slot::kRim, button::kRim},         {slot::kUp, button::kUp},
    {slot::kDown, button::kDown},       {slot::kLeft, button::kLeft},       {slot::kRight, button::kRight},
    {slot::kBack, button::kBack},       {slot::kStart, button::kStart},
};

// A note event as a button: note-on above 0 presses, note-on 0 or note-off releases,
// anything else writes nothing. True when an event was written.
bool NoteButton(uint32_t id, const MidiInEvent& e, EventSink& sink) {
  if (e.type == midi_message::kNoteOn && e.value > 0) return sink.Add(id, true, e.value, 128, 0);
  if (e.type == midi_message::kNoteOn || e.type == midi_message::kNoteOff)
    return sink.Add(id, false, e.value, 128, 0);
  return false;
}

// A SysEx hat value (0 up, 2 right, 4 down, 6 left) as its button; 0 for any other.
uint32_t HatId(int v) {
  switch (v) {
    case 0: return button::kUp;
    case 2: return button::kRight;
    case 4: return button::kDown;
    case 6: return button::kLeft;
    default: return 0;
  }
}

}  // namespace

void MidiInList::TranslateOne(MidiIn& dev, const MidiInEvent& e, const MidiProfile& p, EventSink& sink) {
  const bool isShort = e.sysexLength == 0;
  bool appended = false;
  bool consumed = false;
  if (isShort) {
    for (int k = 0; k < ButtonSlot::kCodes && !consumed; ++k) {
      for (const TableEntry& t : kMidiTable) {
        const ButtonSlot& s = p.buttons[t.slot];
        if (s.codes[k] != e.note || s.second[k] != e.channel) continue;
        // A note-on softer than the slot's threshold is a ghost note: ignored.
        if (e.type == midi_message::kNoteOn && e.value > 0 && s.third[k] > 0 && e.value < s.third[k]) {
          consumed = true;
          break;
        }
        appended = NoteButton(t.id, e, sink);
        consumed = true;
        break;
      }
    }
  }
  if (appended || (consumed && e.type == midi_message::kNoteOn) || p.method == midi_method::kButtonsOnly) return;

  if (isShort) {
    if (p.method == midi_method::kHiHatPedal && e.type == midi_message::kControlChange && e.note == kHiHatPedalControl)
      sink.Add(button::kBass2, e.value == 127, e.value, 127, 0);
    if (p.method == midi_method::kNotesAsKeys && e.type != midi_message::kPitchBend && e.note >= 0 && e.note < 128)
      NoteButton(button::kMidiNoteBase + static_cast<uint32_t>(e.note), e, sink);
    if ((p.method == midi_method::kNotesAsKeys || p.method == midi_method::kPitchBendWhammy) &&
        e.type == midi_message::kPitchBend)
      sink.Add(button::kWhammy, e.value > 0, e.value, 128, 0);
    if (p.method == midi_method::kStringChannels && e.type == midi_message::kNoteOn && e.channel >= 0 && e.channel <= 5) {
      // One channel per string, channel 0 the sixth string's buttons.
      // FAULT-FIX: channels 6-15 name no string and give no event. Counting their
      // buttons down from the same ids would land on other buttons: a note on channel
      // 6-11 would set a string's strike button to a fret, one on channel 12 would hit
      // the rim and channels 13-15 the yellow cymbal variants.
      const int c = e.channel;
      const int fret = e.note - kStringBase[c];
      sink.Add(button::kStringFret6 - static_cast<uint32_t>(c), fret != 0, fret, 27, 0);
      sink.Add(button::kStringVelocity6 - static_cast<uint32_t>(c), e.value > 0, e.value, 127, 0);
    }
    return;
  }

  if (p.method != midi_method::kSysexGuitar || e.sysexLength < 8) return;
  const uint8_t* b = e.sysex;
  if (b[0] != 0xF0 || b[1] != 0x08 || b[2] != 0x40 || (b[3] != 0x08 && b[3] != 0x0A)) return;
  const int s = b[5];
  // String s (1-6) plays on the buttons of string 7 - s.
  // FAULT-FIX: a fret or strike for any other string gives no event. The ids count
  // down from the strings' own, so string 0 would strike the first string's fret and
  // strings 7 and up would reach the strike buttons, the rim, the cymbals, start, back
  // and the lanes, and further on ids that are no button at all.
  switch (b[4]) {
    case kSysexFret:
      if (s >= 1 && s <= 6) {
        const int fret = b[6] - kStringBase[s - 1];
        sink.Add(button::kStringFret6 + 1 - static_cast<uint32_t>(s), fret != 0, fret, 27, 0);
      }
      break;
    case kSysexStrike:
      if (s >= 1 && s <= 6)
        sink.Add(button::kStringVelocity6 + 1 - static_cast<uint32_t>(s), b[6] > 0, b[6], 127, 0);
      break;
    case kSysexButtons: {
      if (e.sysexLength < 9) break;  // the four state bytes must all be there
      uint8_t* last = dev.lastSysexButtons;
      const uint8_t now[4] = {b[5], b[6], b[7], b[8]};
      struct Bit {
        int byte;
        uint8_t mask;
        uint32_t id;
        int32_t range;
      };
      static constexpr Bit kBits[] = {
          {0, 0x01, button::kBlue, 128},  {0, 0x02, button::kGreen, 128},  {0, 0x04, button::kRed, 128},
          {0, 0x08, button::kYellow, 128}, {1, 0x01, button::kBack, 128},  {1, 0x02, button::kStart, 128},
          {1, 0x10, button::kWhammy, 16}, {1, 0x40, button::kOrange, 128}, {2, 0x40, button::kYGyro, 64},
      };
      for (const Bit& bit : kBits) {
        const uint8_t n = now[bit.byte] & bit.mask;
        if (n != (last[bit.byte] & bit.mask)) sink.Add(bit.id, n != 0, n, bit.range, 0);
      }
      const int oldHat = last[2] & 0x0F;
      const int newHat = now[2] & 0x0F;
      if (oldHat != newHat) {
        if (uint32_t id = HatId(newHat)) sink.Add(id, true, kDigitalPressValue, 128, 0);
        if (uint32_t id = HatId(oldHat)) sink.Add(id, false, 0, 128, 0);
      }
      std::memcpy(last, now, 4);
      break;
    }
    default:
      break;
  }
}
