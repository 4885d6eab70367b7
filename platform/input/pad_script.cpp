/*
 * Reads a test's pad script file a piece at a time and turns its lines into pads in the device
 * store and button reports for those pads. The constructor opens the file and polls once, so lines
 * written before start attach their pads at once. Each later Poll reads only what was appended,
 * keeps any unfinished last line in partial_, and hands each whole line to Apply. Apply checks a
 * whole line before acting, then either attaches a pad through the store or updates a pad's held
 * buttons and sends one report for it.
 */
#include "platform/input/pad_script.h"

#include <charconv>
#include <cstdlib>
#include <sstream>

#include "platform/clock.h"

namespace platform::input {

namespace {

struct ButtonName {
  const char* name;
  uint16_t bit;
};

// The names a script line may use for buttons, matched exactly and case-sensitively, so "A" is an
// unknown button.
constexpr ButtonName kButtons[] = {
    {"a", kXA},
    {"b", kXB},
    {"x", kXX},
    {"y", kXY},
    {"start", kXStart},
    {"back", kXBack},
    {"up", kXDpadUp},
    {"down", kXDpadDown},
    {"left", kXDpadLeft},
    {"right", kXDpadRight},
    {"lb", kXLeftShoulder},
    {"rb", kXRightShoulder},
    {"ls", kXLeftThumb},
    {"rs", kXRightThumb},
};

// A linear search of kButtons; *bit is left untouched when the name is not listed.
bool ButtonBit(const std::string& name, uint16_t* bit) {
  for (const ButtonName& b : kButtons) {
    if (name == b.name) {
      *bit = b.bit;
      return true;
    }
  }
  return false;
}

// A whole decimal number in [low, high].
bool Number(const std::string& word, int low, int high, int* out) {
  // Six digits at most keeps v below 1000000, so the loop cannot overflow int. Signs and spaces
  // are refused, and leading zeros are allowed ("007" is 7).
  if (word.empty() || word.size() > 6) return false;
  int v = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < low || v > high) return false;
  *out = v;
  return true;
}

// "<vendor>:<product>", each four hexadecimal digits at most.
bool Ids(const std::string& word, uint16_t* vendor, uint16_t* product) {
  // Splits at the first colon, so a second colon lands in the product part and fails there. Each
  // side takes one to four hex digits without "0x": "045e:028e" gives 0x045E and 0x028E, and
  // "45e:" fails on the empty product.
  const size_t colon = word.find(':');
  if (colon == std::string::npos) return false;
  auto hex = [](std::string_view w, uint16_t* out) {
    if (w.empty() || w.size() > 4) return false;
    const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), *out, 16);
    return ec == std::errc() && end == w.data() + w.size();
  };
  const std::string_view w(word);
  return hex(w.substr(0, colon), vendor) && hex(w.substr(colon + 1), product);
}

}  // namespace

std::unique_ptr<PadScript> PadScript::FromEnvironment(DeviceStore* store, PadSubtypeTable kinds) {
  const char* path = std::getenv(kVariable);
  // An unset or empty variable means no script, which is the normal-play case.
  if (!path || !*path) return nullptr;
  return std::make_unique<PadScript>(store, path, std::move(kinds));
}

PadScript::PadScript(DeviceStore* store, const std::string& path, PadSubtypeTable kinds)
    : store_(store), path_(path), kinds_(std::move(kinds)) {
  file_ = std::fopen(path_.c_str(), "rb");
  // An unreadable file still yields an object: file_ stays null and every Poll returns at once.
  if (!file_) std::fprintf(stderr, "Pad script %s cannot be read\n", path_.c_str());
  // Applies the lines already written, so their pads attach before the caller's first device scan.
  Poll();
}

PadScript::~PadScript() {
  if (file_) std::fclose(file_);
}

void PadScript::Poll() {
  if (!file_) return;
  char buffer[4096];
  for (;;) {
    // Reads to end of file in 4 KiB chunks; the bytes after the last newline wait in partial_ for
    // a later call.
    const size_t n = std::fread(buffer, 1, sizeof buffer, file_);
    if (n == 0) break;
    partial_.append(buffer, n);
    // A line far longer than any the script has is not a script's: dropped.
    if (partial_.size() > 65536 && partial_.find('\n') == std::string::npos) partial_.clear();
  }
  // At the end for now: the next call reads what was appended since.
  std::clearerr(file_);
  // Applies the whole lines in order; start ends just past the last newline, and only the text
  // after it is kept.
  size_t start = 0;
  for (size_t end; (end = partial_.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string line = partial_.substr(start, end - start);
    // Counts every whole line over all calls, comments and blank lines included, so an error names
    // the file's own line.
    ++lineNumber_;
    std::string error;
    if (!Apply(line, &error))
      std::fprintf(stderr, "Pad script %s line %d skipped: %s\n", path_.c_str(), lineNumber_, error.c_str());
  }
  partial_.erase(0, start);
}

bool PadScript::Apply(const std::string& text, std::string* error) {
  // Everything from the first '#' is dropped before splitting on whitespace, so a line of only a
  // comment or spaces is accepted and does nothing.
  std::string line = text.substr(0, text.find('#'));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  if (words.empty()) return true;
  const std::string& verb = words[0];
  if (verb == "pad") {
    int subtype = 0;
    uint16_t vendor = 0, product = 0;
    // A product id of the script's own: vendor 0x5EED, product the pad's
    // number; or the ids the line names, whose kind the table gives.
    uint32_t id = 0x5EEDu | static_cast<uint32_t>(pads_.size()) << 16;
    // For example, with two pads already attached, a numbered pad gets id 0x00025EED. "pad
    // 045e:028e" gives 0x028E045E and the table's subtype, which is a gamepad when the ids are not
    // listed.
    if (words.size() == 2 && Ids(words[1], &vendor, &product)) {
      subtype = kinds_.Subtype(vendor, product);
      id = vendor | static_cast<uint32_t>(product) << 16;
    } else if (words.size() != 2 || !Number(words[1], 1, 255, &subtype)) {
      *error = "expected: pad <subtype 1-255> or pad <vendor>:<product>";
      return false;
    }
    Pad pad;
    pad.slot = store_->AttachFreePad(id, static_cast<uint8_t>(subtype));
    // Only attached pads are pushed, so a refused pad line takes no script number and the next pad
    // line gets that number.
    if (pad.slot < 0) {
      *error = "all four pad slots are taken";
      return false;
    }
    pads_.push_back(pad);
    return true;
  }
  if (verb == "press" || verb == "release") {
    int number = 0;
    // The pad number must name a pad the script has already attached: 0 to 3 and below the count
    // of pads so far.
    if (words.size() < 3 || !Number(words[1], 0, 3, &number) || static_cast<size_t>(number) >= pads_.size()) {
      *error = "expected: " + verb + " <pad attached before> <button...>";
      return false;
    }
    // Every button word is checked before the pad changes, so one unknown name leaves held as it
    // was.
    uint16_t bits = 0;
    for (size_t i = 2; i < words.size(); ++i) {
      uint16_t bit = 0;
      if (!ButtonBit(words[i], &bit)) {
        *error = "unknown button " + words[i];
        return false;
      }
      bits = static_cast<uint16_t>(bits | bit);
    }
    Pad& pad = pads_[static_cast<size_t>(number)];
    // held builds up across lines: press ORs the bits in and release clears only those named, so
    // "press 0 a b" then "release 0 a" leaves b down.
    pad.held = verb == "press" ? static_cast<uint16_t>(pad.held | bits) : static_cast<uint16_t>(pad.held & ~bits);
    // Only the held buttons are set in the report; each press or release line sends exactly one
    // report, stamped with the game clock.
    XReport report;
    report.buttons = pad.held;
    report.timeMs = platform::TimeGetTime();
    store_->AddReport(static_cast<uint32_t>(pad.slot), report);
    return true;
  }
  *error = "unknown line kind " + verb;
  return false;
}

int PadScript::Slot(int pad) const {
  // Gives -1 for a negative number or one no attached script pad has.
  return pad >= 0 && static_cast<size_t>(pad) < pads_.size() ? pads_[static_cast<size_t>(pad)].slot : -1;
}

}  // namespace platform::input
