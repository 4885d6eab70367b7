// The probe reads the machine's devices through evdev, and nothing else.
#include "tools/pad_probe/pad_probe.h"

std::unique_ptr<platform::padprobe::PadSource> padprobe::OpenProbeSource() {
  return platform::padprobe::CreateEvdevPadSource();
}
