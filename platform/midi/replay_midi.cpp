#include "platform/midi/replay_midi.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/midi/rtmidi_backend.h"
#include "platform/midi/scripted_midi.h"

namespace platform::midi {

namespace {

// A line far longer than any a script has is not a script's.
constexpr size_t kLongestLine = 65536;

struct Script {
  std::vector<std::string> devices;  // every device line's name, by device number
  std::vector<uint32_t> plugged;     // the numbers of the devices plugged in, in list order
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> sends;

  std::vector<std::string> PluggedNames() const {
    std::vector<std::string> names;
    for (uint32_t number : plugged) names.push_back(devices[number]);
    return names;
  }
};

bool ParseSend(std::istringstream& in, uint32_t deviceCount, Script& script, std::string* error) {
  long device = -1;
  if (!(in >> device) || device < 0 || static_cast<uint32_t>(device) >= deviceCount) {
    *error = "send names no declared device";
    return false;
  }
  std::vector<uint8_t> bytes;
  std::string word;
  while (in >> word) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(word.c_str(), &end, 16);
    if (*end != '\0' || word.size() > 2 || v > 0xFF) {
      *error = "not a hex byte: " + word;
      return false;
    }
    bytes.push_back(static_cast<uint8_t>(v));
  }
  if (bytes.empty() || bytes[0] < 0x80) {
    *error = "a message starts with a status byte";
    return false;
  }
  script.sends.emplace_back(static_cast<uint32_t>(device), std::move(bytes));
  return true;
}

// One line of the script; false and the reason when it is not understood (the script
// is then as it was).
bool ApplyLine(std::string line, Script& script, std::string* error) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  std::istringstream in(line);
  std::string word;
  if (!(in >> word) || word[0] == '#') return true;
  std::string name;
  if (word == "device") {
    std::getline(in >> std::ws, name);
    script.plugged.push_back(static_cast<uint32_t>(script.devices.size()));
    script.devices.push_back(name);
    return true;
  }
  if (word == "unplug") {
    std::getline(in >> std::ws, name);
    for (auto it = script.plugged.begin(); it != script.plugged.end(); ++it) {
      if (script.devices[*it] != name) continue;
      script.plugged.erase(it);
      return true;
    }
    *error = "unplug names no plugged-in device: " + name;
    return false;
  }
  if (word == "send") return ParseSend(in, static_cast<uint32_t>(script.devices.size()), script, error);
  *error = "unknown word " + word;
  return false;
}

// The scripted back end with a feeder per opened device: once the game's layer has
// started the device, the feeder delivers that device's messages and ends.
class ReplayBackend : public MidiBackend {
 public:
  ReplayBackend(std::string path, std::FILE* file, Script script, int lines)
      : path_(std::move(path)), file_(file), script_(std::move(script)), lines_(lines) {
    inner_.SetDevices(script_.PluggedNames());
  }
  ~ReplayBackend() override {
    std::vector<std::thread> feeders;
    {
      std::lock_guard<std::mutex> lock(feedersMutex_);
      feeders.swap(feeders_);
    }
    for (auto& t : feeders) t.join();
    std::fclose(file_);
  }

  bool Available() override { return inner_.Available(); }
  std::string Status() override { return "replay"; }
  uint32_t NumInputs() override { return inner_.NumInputs(); }
  bool InputName(uint32_t id, std::string* name) override { return inner_.InputName(id, name); }
  std::vector<std::string> InputNames() override {
    FollowFile();
    return inner_.InputNames();
  }
  int Open(uint32_t id, MidiInSink* sink, std::unique_ptr<MidiInPort>* port) override {
    // Each device's IO thread opens it, so opens may come from several threads at once;
    // the list does not change between finding the device's number and opening it.
    std::lock_guard<std::mutex> lock(scriptMutex_);
    const int r = inner_.Open(id, sink, port);
    if (r != 0) return r;
    const uint32_t number = script_.plugged[id];
    std::lock_guard<std::mutex> feeding(feedersMutex_);
    feeders_.emplace_back([this, id, number] { Feed(id, number); });
    return 0;
  }

 private:
  // Takes in the whole lines appended to the file since the last look.
  void FollowFile() {
    std::lock_guard<std::mutex> lock(scriptMutex_);
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file_)) > 0;) {
      partial_.append(buffer, n);
      if (partial_.size() > kLongestLine && partial_.find('\n') == std::string::npos) partial_.clear();
    }
    std::clearerr(file_);  // at the end for now: the next look reads on from here
    size_t start = 0;
    bool changed = false;
    for (size_t end; (end = partial_.find('\n', start)) != std::string::npos; start = end + 1) {
      ++lines_;
      std::string error;
      if (ApplyLine(partial_.substr(start, end - start), script_, &error))
        changed = true;
      else
        std::fprintf(stderr, "MIDI script %s line %d skipped: %s\n", path_.c_str(), lines_, error.c_str());
    }
    partial_.erase(0, start);
    if (changed) inner_.SetDevices(script_.PluggedNames());
  }

  void Feed(uint32_t id, uint32_t number) {
    if (!inner_.WaitStarted(id, 10000)) return;
    std::vector<std::vector<uint8_t>> sends;
    {
      std::lock_guard<std::mutex> lock(scriptMutex_);
      for (const auto& [device, bytes] : script_.sends)
        if (device == number) sends.push_back(bytes);
    }
    for (const std::vector<uint8_t>& bytes : sends) {
      const uint32_t now = platform::TimeGetTime();
      const bool delivered = bytes[0] == 0xF0
                                 ? inner_.InjectSysex(id, bytes, now)
                                 : inner_.InjectShort(id, bytes[0] | (bytes.size() > 1 ? bytes[1] << 8 : 0) |
                                                              (bytes.size() > 2 ? bytes[2] << 16 : 0),
                                                      now);
      if (!delivered) return;  // closed meanwhile
    }
  }

  const std::string path_;
  std::FILE* const file_;
  std::mutex scriptMutex_;  // the script, the file's reading and the list under it
  Script script_;
  std::string partial_;  // the end of the file not yet ended by a line break
  int lines_;
  ScriptedMidiBackend inner_;
  std::mutex feedersMutex_;
  std::vector<std::thread> feeders_;
};

// No devices, and the reason the script could not be used.
class BrokenBackend : public MidiBackend {
 public:
  explicit BrokenBackend(std::string why) : why_(std::move(why)) {}
  bool Available() override { return false; }
  std::string Status() override { return why_; }
  uint32_t NumInputs() override { return 0; }
  bool InputName(uint32_t, std::string*) override { return false; }
  std::vector<std::string> InputNames() override { return {}; }
  int Open(uint32_t, MidiInSink*, std::unique_ptr<MidiInPort>*) override { return kErrBadDeviceId; }

 private:
  std::string why_;
};

}  // namespace

std::unique_ptr<MidiBackend> LoadReplayMidiBackend(std::string_view scriptPath, std::string* error) {
  const std::string path(scriptPath);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    *error = "cannot read " + path;
    return nullptr;
  }
  // What the file holds now is the script: its last line counts even without a line
  // break. What is appended later is read line by line as it comes.
  std::string text;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  std::clearerr(file);
  Script script;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    if (!ApplyLine(line, script, error)) {
      *error = "line " + std::to_string(number) + ": " + *error;
      std::fclose(file);
      return nullptr;
    }
  }
  return std::make_unique<ReplayBackend>(path, file, std::move(script), number);
}

std::unique_ptr<MidiBackend> CreateMidiBackend(std::string* scriptProblem) {
  if (scriptProblem) scriptProblem->clear();
  const char* path = std::getenv("VELORIN_MIDI_SCRIPT");
  if (!path || !*path) return std::make_unique<RtMidiBackend>();
  std::string error;
  std::unique_ptr<MidiBackend> backend = LoadReplayMidiBackend(path, &error);
  if (!backend) {
    const std::string why = "MIDI Script Not Used: " + error;
    if (scriptProblem) *scriptProblem = why;
    return std::make_unique<BrokenBackend>(why);
  }
  return backend;
}

}  // namespace platform::midi
