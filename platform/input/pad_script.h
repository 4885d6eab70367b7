// A source of game pads for end-to-end runs: the text file named by the
// environment variable VELORIN_PAD_SCRIPT, followed as it grows, so a test
// script attaches pads before the game starts and presses their buttons on cue
// by appending lines:
//   pad <subtype>                  a pad of that XInput subtype (1 game pad,
//                                  6 guitar, 8 drums...) in the next free slot;
//                                  pads are numbered 0, 1, 2... in the order of
//                                  their lines
//   pad <vendor>:<product>         a wired controller with those USB ids (in
//                                  hexadecimal), of the kind the controller kind
//                                  table gives them, as the pad driver's are
//   press <pad> <button...>        the buttons go down (one report)
//   release <pad> <button...>      the buttons come up (one report)
// Buttons: a b x y start back up down left right lb rb ls rs. '#' starts a
// comment. The game takes pads in at its device scans (at start, and on a
// device change), so a script names its pads before the game starts. A line
// that is not understood is reported on standard error and skipped. Nothing
// reads the variable in normal play.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/input/device_store.h"
#include "platform/input/pad_subtypes.h"

namespace platform::input {

class PadScript {
 public:
  static constexpr const char* kVariable = "VELORIN_PAD_SCRIPT";

  // The script of the variable, its lines so far applied; null when it is not
  // set. `kinds` gives the kind of a pad named by its ids.
  static std::unique_ptr<PadScript> FromEnvironment(DeviceStore* store, PadSubtypeTable kinds = {});
  PadScript(DeviceStore* store, const std::string& path, PadSubtypeTable kinds = {});
  ~PadScript();
  PadScript(const PadScript&) = delete;
  PadScript& operator=(const PadScript&) = delete;

  // Applies the whole lines added to the file since the last call.
  void Poll();
  // One line; false, and the reason, when it is not understood (nothing
  // changes).
  bool Apply(const std::string& line, std::string* error);
  // The store's slot of script pad `pad`; -1 when there is none.
  int Slot(int pad) const;

 private:
  struct Pad {
    int slot = -1;
    uint16_t held = 0;
  };
  DeviceStore* store_;
  std::string path_;
  PadSubtypeTable kinds_;
  std::FILE* file_ = nullptr;
  std::string partial_;  // the end of the file not yet ended by a line break
  int lineNumber_ = 0;
  std::vector<Pad> pads_;
};

}  // namespace platform::input
