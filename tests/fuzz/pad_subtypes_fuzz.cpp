// "settings/pad_subtypes.txt" from any bytes: the reader must end, keep only ids and
// subtypes in range, and give a reason for every line it refuses.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/pad_subtypes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  platform::input::PadSubtypeTable table;
  std::vector<std::string> errors;
  const bool whole = table.Parse(text, &errors);
  if (whole != errors.empty()) std::abort();
  size_t lines = 1;
  for (char c : text) lines += c == '\n';
  if (table.size() + errors.size() > lines) std::abort();
  for (const std::string& e : errors)
    if (e.rfind("line ", 0) != 0) std::abort();
  return 0;
}
