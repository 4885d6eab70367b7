// The controller probe's test copy reads its devices from a replay script instead of
// the machine's: the probe's own main over this source, built into the build's
// programs/ folder and never installed. The shipped probe has no such road.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/padprobe/pad_source.h"

namespace padreplay {

// The replay script: lines "device <identity> keyboard|controller <name>",
// "event <device line number from 0> <offset> <data>" and "wait"; '#' starts a
// comment. Events up to the first "wait" are buffered at once; each later group is
// released by a Wait call that finds every buffer empty. Null, and the reason, when
// the file cannot be read or a line is not understood.
std::unique_ptr<platform::padprobe::PadSource> LoadReplayPadSource(std::string_view path, std::string* error);

}  // namespace padreplay
