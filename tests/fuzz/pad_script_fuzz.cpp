// The end-to-end runs' pad script from any bytes: the reader must end, attach
// at most the four pads the store has, and refuse every line it does not
// understand with a reason.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/input/pad_script.h"
#include "platform/input/scripted_input.h"
#include "tests/fuzz/scratch_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzzsupport::ScratchFolder("pad_script") + "/pads.txt";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  platform::input::ScriptedInputBackend store;
  // A kind table, for pads the script names by their ids.
  platform::input::PadSubtypeTable kinds;
  kinds.Parse("1bad:0003 8\n1430:4748 7\n", nullptr);
  platform::input::PadScript script(&store, path, kinds);
  script.Poll();
  for (int pad = 0; pad < 8; ++pad) {
    const int slot = script.Slot(pad);
    if (slot >= 4 || (pad >= 4 && slot != -1)) std::abort();
  }
  std::string error;
  const std::string line(reinterpret_cast<const char*>(data), size);
  if (!script.Apply(line, &error) && error.empty()) std::abort();
  return 0;
}
