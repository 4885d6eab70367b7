/*
 * Creates a Linux uinput device that poses as a wired pad with the given USB ids and button
 * layout, then feeds it reports. Create declares the event types, buttons and axis ranges the
 * layout calls for, registers the device and waits for its /dev/input event node. SendReport turns
 * the difference from the last report into kernel events and writes them. The destructor
 * unregisters the device and closes its descriptor.
 */
#include "platform/input/virtual_pad.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/input.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/input/evdev_pads.h"

namespace platform::input {

namespace {

// An axis must be enabled with UI_SET_ABSBIT before UI_ABS_SETUP gives its range, fuzz, flat and
// resting value.
bool SetAbs(int fd, uint16_t code, int32_t min, int32_t max, int32_t fuzz, int32_t flat, int32_t value) {
  uinput_abs_setup a{};
  a.code = code;
  a.absinfo.minimum = min;
  a.absinfo.maximum = max;
  a.absinfo.fuzz = fuzz;
  a.absinfo.flat = flat;
  a.absinfo.value = value;
  return ioctl(fd, UI_SET_ABSBIT, code) == 0 && ioctl(fd, UI_ABS_SETUP, &a) == 0;
}

}  // namespace

std::unique_ptr<VirtualPad> VirtualPad::Create(uint16_t vendor, uint16_t product, const std::string& name,
                                               const PadLayout& layout, std::string* error) {
  // Appends the text for errno as it stands at the moment of the call. Every early return drops
  // pad, whose destructor closes the descriptor.
  auto fail = [&](const std::string& why) -> std::unique_ptr<VirtualPad> {
    if (error) *error = why + ": " + std::strerror(errno);
    return nullptr;
  };
  std::unique_ptr<VirtualPad> pad(new VirtualPad());
  pad->layout_ = layout;
  pad->fd_ = open("/dev/uinput", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (pad->fd_ < 0) return fail("cannot open /dev/uinput");
  const int fd = pad->fd_;
  if (ioctl(fd, UI_SET_EVBIT, EV_KEY) < 0 || ioctl(fd, UI_SET_EVBIT, EV_ABS) < 0 || ioctl(fd, UI_SET_EVBIT, EV_SYN) < 0)
    return fail("cannot set the event types");
  // The layout decides the buttons: trigger buttons take the place of the trigger axes, and d-pad
  // buttons take the place of the hat.
  for (const PadButtonCode& b : PadButtonCodes(layout))
    if (ioctl(fd, UI_SET_KEYBIT, b.code) < 0) return fail("cannot add a button");
  if (layout.triggerButtons && (ioctl(fd, UI_SET_KEYBIT, BTN_TL2) < 0 || ioctl(fd, UI_SET_KEYBIT, BTN_TR2) < 0))
    return fail("cannot add the trigger buttons");
  // The driver's ranges: sticks -32768..32767 with fuzz 16 and flat 128, triggers
  // 0..255, hat -1..1. Both Y axes rest at the inverse of 0.
  bool ok = SetAbs(fd, ABS_X, -32768, 32767, 16, 128, 0) && SetAbs(fd, ABS_Y, -32768, 32767, 16, 128, -1) &&
            SetAbs(fd, ABS_RX, -32768, 32767, 16, 128, 0) && SetAbs(fd, ABS_RY, -32768, 32767, 16, 128, -1);
  // Trigger axes run from 0 to the layout's triggerMax.
  if (ok && !layout.triggerButtons)
    ok = SetAbs(fd, ABS_Z, 0, layout.triggerMax, 0, 0, 0) && SetAbs(fd, ABS_RZ, 0, layout.triggerMax, 0, 0, 0);
  if (ok && !layout.dpadButtons) ok = SetAbs(fd, ABS_HAT0X, -1, 1, 0, 0, 0) && SetAbs(fd, ABS_HAT0Y, -1, 1, 0, 0, 0);
  if (!ok) return fail("cannot set up the axes");
  uinput_setup setup{};
  setup.id.bustype = BUS_USB;
  setup.id.vendor = vendor;
  setup.id.product = product;
  // setup was zeroed, so a name cut to UINPUT_MAX_NAME_SIZE - 1 bytes still ends in a terminator.
  std::strncpy(setup.name, name.c_str(), UINPUT_MAX_NAME_SIZE - 1);
  if (ioctl(fd, UI_DEV_SETUP, &setup) < 0 || ioctl(fd, UI_DEV_CREATE) < 0) return fail("cannot create the device");

  char sysname[64] = {};
  // The kernel's name for the device locates its folder under /sys/devices/virtual/input.
  if (ioctl(fd, UI_GET_SYSNAME(sizeof sysname), sysname) < 0) return fail("cannot name the device");
  // The event node appears once the device is registered; give it a moment.
  const std::string sys = std::string("/sys/devices/virtual/input/") + sysname;
  // Makes up to 200 tries 10 ms apart, about two seconds, to find an event entry in that folder
  // whose node can be read; a node that cannot be read yet is cleared and tried again.
  for (int tries = 0; tries < 200 && pad->node_.empty(); ++tries) {
    if (DIR* dir = opendir(sys.c_str())) {
      while (const dirent* e = readdir(dir))
        if (std::strncmp(e->d_name, "event", 5) == 0) pad->node_ = std::string("/dev/input/") + e->d_name;
      closedir(dir);
    }
    if (pad->node_.empty() || access(pad->node_.c_str(), R_OK) != 0) {
      pad->node_.clear();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  if (pad->node_.empty()) {
    // errno is set so the message ends with a reason that fits, not with one left over from an
    // earlier call.
    errno = ENOENT;
    return fail("the device's event node did not appear");
  }
  return pad;
}

VirtualPad::~VirtualPad() {
  if (fd_ >= 0) {
    ioctl(fd_, UI_DEV_DESTROY);
    close(fd_);
  }
}

bool VirtualPad::Send(const std::vector<KernelEvent>& events) { return WriteKernelEvents(fd_, events); }

bool VirtualPad::SendReport(const XReport& report) {
  // last_ takes the new report whether or not the write succeeded, so the next report is sent as
  // changes from this one.
  const bool ok = Send(KernelEventsOfReport(last_, report, layout_));
  last_ = report;
  return ok;
}

}  // namespace platform::input
