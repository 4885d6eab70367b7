// Profiles from any bytes: a profile that reads saves to a file that reads back the
// same, every number as it was read, and a file that could not be read is kept whole
// beside the one that replaces it.
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/log.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "song/profile.h"
#include "tests/fuzz/scratch_folder.h"
#include "tests/support/profile_numbers.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = [] {
    const std::string f = fuzzsupport::ScratchFolder("profilefuzz");
    SetLogFolder(u"/dev/null/velorin_profile_fuzz");  // no log file: the runs stay fast
    std::freopen("/dev/null", "w", stdout);
    return f;
  }();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string file = folder + "/p.dat";
  std::remove(file.c_str());
  std::remove((file + ".bad").c_str());
  if (!platform::WriteFileAtomic(file, bytes)) return 0;

  Profile p;
  const bool read = p.Load(platform::PathFromNative(file));
  if (!p.Save()) return 0;
  if (!read && size >= 2) {
    std::string kept;
    // A file of two bytes or more that was not read is never lost.
    Check(platform::ReadWholeFile(file + ".bad", kept) && kept == bytes);
  }
  Profile again;
  Check(again.Load(platform::PathFromNative(file)));
  for (int32_t Profile::*field : testsupport::kProfileNumbers) Check(again.*field == p.*field);
  Check(again.PLAYERNAME == p.PLAYERNAME);
  std::string first, second;
  platform::ReadWholeFile(file, first);
  Check(again.Save());
  platform::ReadWholeFile(file, second);
  Check(first == second);
  return 0;
}
