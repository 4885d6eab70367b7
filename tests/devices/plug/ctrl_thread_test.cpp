// The game's Ctrl thread filling the XInput pads' queues through the devices' poll
// entry while the main thread fetches (run under ThreadSanitizer).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "core/shell/shell.h"
#include "core/shell/shell_internal.h"
#include "devices/input/ctrl.h"
#include "devices/shell_services.h"
#include "platform/input/scripted_input.h"
#include "platform/midi/scripted_midi.h"
#include "platform/threads.h"
#include "tests/support/test_support.h"

using namespace platform::input;

namespace {

TEST(CtrlThread, PadEventsCrossUnderTheMutexInOrder) {
  testsupport::TempDir dir;
  platform::ClearNamedMutexes();
  platform::MutexHandle mutex = platform::CreateNamedMutex(kCtrlMutexName);
  ScriptedInputBackend in;
  platform::midi::ScriptedMidiBackend midi;
  in.AttachPad(0, 1, 1);  // a gamepad
  in.AttachPad(1, 2, 8);  // a drum kit
  CtrlMain main(true, &in, &midi);
  g_CtrlMain = &main;
  shell::Services services;
  devices::RegisterShellServices(services);
  shell::AttachForTesting(nullptr, services);
  shell::SingletonState made{};
  made.ctrlMain = true;
  shell::SetSingletonsForTesting(made);
  // The thread is stopped before the manager goes, whatever the test ends on.
  struct Detach {
    ~Detach() {
      shell::internal::StopThread(shell::ThreadId::kCtrl);
      shell::SetSingletonsForTesting(shell::SingletonState{});
      shell::AttachForTesting(nullptr, shell::Services());
      g_CtrlMain = nullptr;
    }
  } detach;

  // As at start-up: the thread is started, then the first scan runs and wakes it.
  shell::internal::StartThread(shell::ThreadId::kCtrl);
  services.devices.scanDevices(true);
  shell::internal::NoteDeviceChange();
  ASSERT_TRUE(main.devices[0].DetectXInput());
  ASSERT_TRUE(main.devices[1].DetectXInput());

  constexpr int kPresses = 300;
  std::atomic<int> releasedSoFar{0};  // releases seen on the slower of the two pads
  std::thread pads([&] {
    for (int i = 0; i < kPresses; ++i) {
      XReport r;
      r.buttons = kXA;
      in.AddReport(0, r);
      in.AddReport(1, r);
      r.buttons = 0;
      in.AddReport(0, r);
      in.AddReport(1, r);
      // Keep at most a few presses in flight, so a machine under load (the Ctrl thread
      // starved for a while) never overflows the device's report queue.
      const auto wait = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (releasedSoFar.load() < i - 8 && std::chrono::steady_clock::now() < wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  int pressed[2] = {0, 0}, released[2] = {0, 0};
  bool alternates = true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while ((pressed[0] + released[0] < 2 * kPresses || pressed[1] + released[1] < 2 * kPresses) &&
         std::chrono::steady_clock::now() < deadline) {
    for (int p = 0; p < 2; ++p) {
      InputEvent events[kMaxFetchEvents];
      int32_t count = 0;
      main.devices[p].GetEvents(events, &count);
      for (int32_t i = 0; i < count; ++i) {
        // Presses and releases of green alternate: nothing lost, nothing reordered.
        if (events[i].pressed != (pressed[p] == released[p])) alternates = false;
        (events[i].pressed ? pressed : released)[p]++;
      }
    }
    releasedSoFar.store(std::min(released[0], released[1]));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  pads.join();
  shell::internal::StopThread(shell::ThreadId::kCtrl);
  EXPECT_TRUE(alternates);
  for (int p = 0; p < 2; ++p) {
    EXPECT_EQ(pressed[p], kPresses) << p;
    EXPECT_EQ(released[p], kPresses) << p;
  }
  platform::ClearNamedMutexes();
}

}  // namespace
