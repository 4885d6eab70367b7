// Instruments of the pad driver, from their event stream to the game's events: the
// event-device source reads the stream (a pipe here, a virtual device where
// /dev/uinput may be written), its kind comes from the subtype table, and the Ctrl
// thread's poll translates the rebuilt reports.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/input/evdev_pads.h"
#include "platform/input/virtual_pad.h"
#include "tests/devices/input/ctrl_fixture.h"

using namespace platform::input;

namespace {

// The kernel's event numbering (linux/input-event-codes.h; a stable interface).
constexpr uint16_t kEvKey = 1, kEvAbs = 3;
constexpr uint16_t kBtnA = 0x130, kBtnB = 0x131, kBtnThumbR = 0x13e;
constexpr uint16_t kAbsX = 0, kAbsY = 1, kAbsZ = 2, kAbsRX = 3, kAbsRY = 4, kAbsRZ = 5;
const KernelEvent kSync{0, 0, 0};

constexpr const char* kTable =
    "# test table\n"
    "1bad:0003 8 drum kit\n"
    "1bad:3330 0x0F keys\n"
    "1bad:3430 0x19 real guitar\n";

PadSubtypeTable Table() {
  PadSubtypeTable t;
  std::vector<std::string> errors;
  EXPECT_TRUE(t.Parse(kTable, &errors));
  return t;
}

}  // namespace

class PadStreamTest : public CtrlFixture {
 protected:
  PadStreamTest() : source(&in, Table(), dir.Path("no-input-here"), dir.Path("no-sys-here")) {
    in.AddSourcePoller([this] { source.Poll(); });
    in.AddSourceRescan([this] { source.RescanNow(); });
  }
  ~PadStreamTest() override {
    for (int fd : writers) close(fd);
  }
  // A device on a pipe; the test writes its events.
  int Plug(uint16_t vendor, uint16_t product) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    std::string error;
    EXPECT_TRUE(source.AttachStream(fds[0], PadLayout(), vendor, product, &error)) << error;
    writers.push_back(fds[1]);
    return fds[1];
  }
  // The frames reach the game through one pass of the Ctrl thread.
  std::vector<InputEvent> Play(int fd, const std::vector<KernelEvent>& events) {
    EXPECT_TRUE(WriteKernelEvents(fd, events));
    main->XInputPoll();
    return Fetch(main->devices[0]);
  }

  EvdevPadSource source;
  std::vector<int> writers;
};

TEST_F(PadStreamTest, ADrumHitAtThreeVelocitiesThroughTheInvertedAxis) {
  const int fd = Plug(0x1bad, 0x0003);
  Make(true);
  ASSERT_EQ(main->devices[0].connected.load(), 1);
  ASSERT_TRUE(main->devices[0].DetectXInput());
  EXPECT_EQ(main->devices[0].desc.kind, kind::kDrums);
  EXPECT_EQ(LogCount("XInput Basic 4 Lane Drums Detected Successfully"), 1);
  // Green pad (A with the pad flag, the right thumb): its velocity is right stick Y,
  // which the driver sends inverted: 32767 is the bottom, -32768 the top.
  struct Hit {
    int32_t kernelRy;
    int32_t velocity;
  } hits[] = {{32767, 24}, {-1, 166}, {-32768, 332}};
  for (const Hit& h : hits) {
    ExpectEvents(Play(fd, {{kEvKey, kBtnThumbR, 1}, {kEvAbs, kAbsRY, h.kernelRy}, {kEvKey, kBtnA, 1}, kSync}),
                 {{button::kGreenTom, true, h.velocity}});
    // The pad lets go of green while the pad flag is still down: the tom's release.
    ExpectEvents(Play(fd, {{kEvKey, kBtnA, 0}, kSync}), {{button::kGreenTom, false, 0}});
    EXPECT_TRUE(Play(fd, {{kEvKey, kBtnThumbR, 0}, kSync}).empty());
  }
  // Red pad: velocity from left stick X, not inverted (32768 - X).
  ExpectEvents(Play(fd, {{kEvKey, kBtnThumbR, 1}, {kEvAbs, kAbsX, 0}, {kEvKey, kBtnB, 1}, kSync}),
               {{button::kRed, true, 166}});
  // A stick that moves alone gives nothing on drums.
  EXPECT_TRUE(Play(fd, {{kEvAbs, kAbsX, 500}, kSync}).empty());
}

TEST_F(PadStreamTest, AKeyChordAndTheTiltBit) {
  const int fd = Plug(0x1bad, 0x3330);
  Make(true);
  ASSERT_TRUE(main->devices[0].DetectXInput());
  EXPECT_EQ(main->devices[0].desc.kind, kind::kKeys);
  // Keys 1, 5 and 8 in the left trigger (bits 7, 3, 0), key 9 in the right trigger's
  // bit 7, key 17 in bit 7 of left stick X's low byte and key 25 in bit 7 of its
  // high byte: X = 0x8080.
  ExpectEvents(Play(fd, {{kEvAbs, kAbsZ, 0x89}, {kEvAbs, kAbsRZ, 0x80}, {kEvAbs, kAbsX, -32640}, kSync}),
               {{148, true, 128}, {152, true, 128}, {155, true, 128}, {156, true, 128}, {164, true, 128},
                {172, true, 128}});
  // One key of the chord up; the tilt bit (bit 7 of right stick Y's low byte: Y =
  // 0x0080, sent inverted as -129).
  auto got = Play(fd, {{kEvAbs, kAbsZ, 0x88}, {kEvAbs, kAbsRY, -129}, kSync});
  ExpectEvents(got, {{155, false, 0}, {button::kYGyro, true, 128}});
  EXPECT_EQ(got[1].range, 128);
  ExpectEvents(Play(fd, {{kEvAbs, kAbsZ, 0}, {kEvAbs, kAbsRZ, 0}, {kEvAbs, kAbsX, 0}, {kEvAbs, kAbsRY, -1}, kSync}),
               {{148, false, 0}, {152, false, 0}, {156, false, 0}, {164, false, 0}, {172, false, 0},
                {button::kYGyro, false, 0}});
}

TEST_F(PadStreamTest, ARealGuitarFretChangeAndAnAllZeroReport) {
  const int fd = Plug(0x1bad, 0x3430);
  Make(true);
  ASSERT_TRUE(main->devices[0].DetectXInput());
  EXPECT_EQ(main->devices[0].desc.kind, kind::kRealGuitar);
  // String 1 at fret 5 (left trigger), string 4 at fret 3 (left stick X low byte);
  // string 1 struck at velocity 100 with green held (left stick Y low byte 0xE4,
  // sent inverted: ~0x00E4 = -229).
  ExpectEvents(Play(fd, {{kEvAbs, kAbsZ, 5}, {kEvAbs, kAbsX, 3}, {kEvAbs, kAbsY, -229}, kSync}),
               {{button::kGreen, true, 128},
                {button::kStringFret1, true, 5},
                {button::kStringFret1 + 3, true, 3},
                {button::kStringVelocity1, true, 100}});
  // The fret changes from 5 to 7: one event.
  ExpectEvents(Play(fd, {{kEvAbs, kAbsZ, 7}, kSync}), {{button::kStringFret1, true, 7}});
  // Fret 6 of string 6 sits in the high byte of left stick X (bits 2-6): 6 << 10.
  ExpectEvents(Play(fd, {{kEvAbs, kAbsX, 3 | 6 << 10}, kSync}), {{button::kStringFret1 + 5, true, 6}});
  // An all-zero report carries nothing: no events, and the frets stay.
  EXPECT_TRUE(Play(fd, {{kEvAbs, kAbsZ, 0}, {kEvAbs, kAbsX, 0}, {kEvAbs, kAbsY, -1}, kSync}).empty());
  EXPECT_EQ(main->devices[0].xpad.guitar.fret[0], 7u);
  EXPECT_EQ(main->devices[0].xpad.guitar.velocity[0], 100u);
  // The same state again after it: still nothing new.
  EXPECT_TRUE(Play(fd, {{kEvAbs, kAbsZ, 7}, {kEvAbs, kAbsX, 3 | 6 << 10}, {kEvAbs, kAbsY, -229}, kSync}).empty());
  // A velocity of string 3 in right stick X's low byte.
  ExpectEvents(Play(fd, {{kEvAbs, kAbsRX, 64}, kSync}), {{button::kStringVelocity1 + 2, true, 64}});
}

TEST_F(PadStreamTest, UnlistedDevicesArePadsAndUnpluggingFreesTheSlot) {
  const int fd = Plug(0x045e, 0x028e);
  Make(true);
  ASSERT_TRUE(main->devices[0].DetectXInput());
  EXPECT_EQ(main->devices[0].desc.kind, kind::kGamepad);
  ExpectEvents(Play(fd, {{kEvKey, kBtnA, 1}, kSync}), {{button::kGreen, true, 128}});
  EXPECT_EQ(source.ServedCount(), 1);
  EXPECT_TRUE(source.Claims("", 0x045e, 0x028e));
  EXPECT_TRUE(source.Claims("", 0x1bad, 0x3430));  // listed: the table's devices are this source's
  EXPECT_FALSE(source.Claims("", 0x054c, 0x0268));
  // The stream ends (unplugged): the pad slot is free again and the game sees it gone.
  close(fd);
  writers.clear();
  main->XInputPoll();
  EXPECT_EQ(source.ServedCount(), 0);
  EXPECT_FALSE(in.PadAttached(0));
  EXPECT_EQ(main->devices[0].connected.load(), 0);
  EXPECT_TRUE(in.TakeDeviceChange());
}

TEST(PadSubtypeTable, ReadsIdsAndSubtypesAndRefusesBadLinesClearly) {
  PadSubtypeTable t;
  std::vector<std::string> errors;
  EXPECT_FALSE(t.Parse("# comment only\n"
                       "1BAD:3430 0x19 real guitar # trailing comment\n"
                       "  1430:4748   7\n"
                       "1bad:0003 8\r\n"
                       "bogus 8\n"
                       "1bad:zz 8\n"
                       "12345:0001 8\n"
                       "1bad:0002\n"
                       "1bad:0002 256\n"
                       "1bad:0002 0x\n"
                       "1430:4748 0x0B bass: a later line wins\n",
                       &errors));
  EXPECT_EQ(t.size(), 3u);
  EXPECT_EQ(t.Subtype(0x1bad, 0x3430), 0x19);
  EXPECT_EQ(t.Subtype(0x1430, 0x4748), 0x0B);
  EXPECT_EQ(t.Subtype(0x1bad, 0x0003), 8);
  EXPECT_FALSE(t.Has(0x1bad, 0x0002));
  EXPECT_EQ(t.Subtype(0x1bad, 0x0002), kSubtypeGamepad);
  ASSERT_EQ(errors.size(), 6u);
  EXPECT_EQ(errors[0], "line 5: expected <vendor>:<product> in hexadecimal, found \"bogus\"");
  EXPECT_EQ(errors[3], "line 8: expected a subtype from 0 to 255, found \"\"");
  EXPECT_EQ(errors[4], "line 9: expected a subtype from 0 to 255, found \"256\"");

  PadSubtypeTable missing;
  errors.clear();
  EXPECT_FALSE(missing.Load("/nonexistent/pad_subtypes.txt", &errors));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(missing.size(), 0u);
}

TEST(PadSubtypeTable, TheShippedTableReadsWhole) {
  const char* run = std::getenv("VELORIN_RUN_DIR");
  const std::string path = std::string(run ? run : VELORIN_BUILD_RUN_DIR) + "/" + kPadSubtypesPath;
  PadSubtypeTable t;
  std::vector<std::string> errors;
  ASSERT_TRUE(t.Load(path, &errors)) << path;
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_GE(t.size(), 4u);
  // Every kind the game tells apart has an entry.
  bool drums = false, guitar = false, keys = false, real = false;
  for (uint32_t vid : {0x1bad, 0x1430})
    for (uint32_t pid = 0; pid <= 0xFFFF; ++pid) {
      if (!t.Has(static_cast<uint16_t>(vid), static_cast<uint16_t>(pid))) continue;
      const uint8_t s = t.Subtype(static_cast<uint16_t>(vid), static_cast<uint16_t>(pid));
      drums |= s == 8;
      guitar |= s == 6 || s == 7 || s == 0x0B;
      keys |= s == 0x0F;
      real |= s == 0x19;
    }
  EXPECT_TRUE(drums && guitar && keys && real);
}

// The whole path on a real event device: a virtual device shaped as the pad driver
// makes them (including its stick smoothing), read by the source from its node.
TEST_F(PadStreamTest, AVirtualDeviceOfThePadDriverReachesTheGame) {
  if (access("/dev/uinput", W_OK) != 0)
    GTEST_SKIP() << "/dev/uinput cannot be written here (no uinput device or no permission): "
                    "the virtual-device test needs it";
  std::string error;
  auto pad = VirtualPad::Create(0x1bad, 0x3430, "virtual real guitar", PadLayout(), &error);
  if (!pad) GTEST_SKIP() << "no virtual device could be made: " << error;
  ASSERT_TRUE(source.OpenNode(pad->Node(), &error)) << error;
  Make(true);
  CtrlDevice& d = main->devices[0];
  ASSERT_TRUE(d.DetectXInput());
  ASSERT_EQ(d.desc.kind, kind::kRealGuitar);

  // Wait (hang guard only) until the game has seen as many events as expected.
  auto collect = [&](size_t want) {
    std::vector<InputEvent> got;
    for (int i = 0; i < 2000 && got.size() < want; ++i) {
      main->XInputPoll();
      auto more = Fetch(d);
      got.insert(got.end(), more.begin(), more.end());
      if (got.size() < want) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return got;
  };
  XReport r;
  r.leftTrigger = 5;               // string 1, fret 5
  r.leftY = 0x00E4;                // green, string 1 velocity 100
  ASSERT_TRUE(pad->SendReport(r));
  ExpectEvents(collect(3), {{button::kGreen, true, 128}, {button::kStringFret1, true, 5},
                            {button::kStringVelocity1, true, 100}});
  // A change of one unit in a stick: below the driver's smoothing, which would keep
  // it from the game unless the source switched that off.
  r.leftY = 0x00E5;
  ASSERT_TRUE(pad->SendReport(r));
  ExpectEvents(collect(1), {{button::kStringVelocity1, true, 101}});
  // A button press and release in quick succession are two reports.
  r.buttons = kXStart;
  ASSERT_TRUE(pad->SendReport(r));
  r.buttons = 0;
  ASSERT_TRUE(pad->SendReport(r));
  ExpectEvents(collect(2), {{button::kStart, true, 128}, {button::kStart, false, 0}});
}
