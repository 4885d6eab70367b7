// The pad report rebuilt from the pad driver's event-device events: each field and
// bit against the kernel's own numbering (written out here as numbers, so a wrong
// table in the code cannot agree with itself), every byte surviving a round trip,
// frames the kernel dropped, and the wire form of the report.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/input/pad_report.h"

using namespace platform::input;

namespace {

// The kernel's event numbering (linux/input-event-codes.h; a stable interface).
constexpr uint16_t kEvSyn = 0, kEvKey = 1, kEvAbs = 3;
constexpr uint16_t kSynReport = 0, kSynDropped = 3;
constexpr uint16_t kBtnA = 0x130, kBtnB = 0x131, kBtnX = 0x133, kBtnY = 0x134, kBtnTL = 0x136, kBtnTR = 0x137;
constexpr uint16_t kBtnTL2 = 0x138, kBtnTR2 = 0x139;
constexpr uint16_t kBtnSelect = 0x13a, kBtnStart = 0x13b, kBtnMode = 0x13c, kBtnThumbL = 0x13d, kBtnThumbR = 0x13e;
constexpr uint16_t kBtnHappy1 = 0x2c0, kBtnHappy2 = 0x2c1, kBtnHappy3 = 0x2c2, kBtnHappy4 = 0x2c3;
constexpr uint16_t kAbsX = 0, kAbsY = 1, kAbsZ = 2, kAbsRX = 3, kAbsRY = 4, kAbsRZ = 5, kAbsHat0X = 0x10,
                   kAbsHat0Y = 0x11;
const KernelEvent kSync{kEvSyn, kSynReport, 0};

bool SameFields(const XReport& a, const XReport& b) { return WireOfReport(a) == WireOfReport(b); }

XReport Feed(PadReportBuilder& b, const std::vector<KernelEvent>& events, int* reports = nullptr) {
  for (const KernelEvent& e : events) {
    XReport r;
    if (b.Feed(e, &r) && reports) ++*reports;
  }
  return b.Current();
}

}  // namespace

TEST(PadReport, EachFieldAndBitHasTheDriversCodeAndValue) {
  struct Case {
    const char* what;
    XReport report;
    KernelEvent event;
  };
  auto buttons = [](uint16_t b) {
    XReport r;
    r.buttons = b;
    return r;
  };
  auto with = [](auto set) {
    XReport r;
    set(r);
    return r;
  };
  const Case cases[] = {
      {"A", buttons(kXA), {kEvKey, kBtnA, 1}},
      {"B", buttons(kXB), {kEvKey, kBtnB, 1}},
      {"X", buttons(kXX), {kEvKey, kBtnX, 1}},
      {"Y", buttons(kXY), {kEvKey, kBtnY, 1}},
      {"left shoulder", buttons(kXLeftShoulder), {kEvKey, kBtnTL, 1}},
      {"right shoulder", buttons(kXRightShoulder), {kEvKey, kBtnTR, 1}},
      {"back", buttons(kXBack), {kEvKey, kBtnSelect, 1}},
      {"start", buttons(kXStart), {kEvKey, kBtnStart, 1}},
      {"guide", buttons(kXGuide), {kEvKey, kBtnMode, 1}},
      {"left thumb", buttons(kXLeftThumb), {kEvKey, kBtnThumbL, 1}},
      {"right thumb", buttons(kXRightThumb), {kEvKey, kBtnThumbR, 1}},
      {"d-pad left", buttons(kXDpadLeft), {kEvKey, kBtnHappy1, 1}},
      {"d-pad right", buttons(kXDpadRight), {kEvKey, kBtnHappy2, 1}},
      {"d-pad up", buttons(kXDpadUp), {kEvKey, kBtnHappy3, 1}},
      {"d-pad down", buttons(kXDpadDown), {kEvKey, kBtnHappy4, 1}},
      {"left stick X", with([](XReport& r) { r.leftX = 1234; }), {kEvAbs, kAbsX, 1234}},
      // Both Y axes are bit-inverted by the driver: ~v = -v - 1.
      {"left stick Y", with([](XReport& r) { r.leftY = 1234; }), {kEvAbs, kAbsY, -1235}},
      {"left stick Y bottom", with([](XReport& r) { r.leftY = -32768; }), {kEvAbs, kAbsY, 32767}},
      {"right stick X", with([](XReport& r) { r.rightX = -32768; }), {kEvAbs, kAbsRX, -32768}},
      {"right stick Y top", with([](XReport& r) { r.rightY = 32767; }), {kEvAbs, kAbsRY, -32768}},
      {"left trigger", with([](XReport& r) { r.leftTrigger = 0x89; }), {kEvAbs, kAbsZ, 0x89}},
      {"right trigger", with([](XReport& r) { r.rightTrigger = 255; }), {kEvAbs, kAbsRZ, 255}},
  };
  const PadLayout layout;  // instruments: d-pad buttons, trigger axes
  for (const Case& c : cases) {
    // The rest state of the Y axes is the inverse of 0, so a fresh report from rest
    // sends only the field that moved.
    const std::vector<KernelEvent> want = {c.event, kSync};
    EXPECT_EQ(KernelEventsOfReport(XReport(), c.report, layout), want) << c.what;
    PadReportBuilder b(layout);
    int reports = 0;
    EXPECT_TRUE(SameFields(Feed(b, want, &reports), c.report)) << c.what;
    EXPECT_EQ(reports, 1) << c.what;
  }
  // Nothing changed: nothing is sent (the kernel drops unchanged values and empty frames).
  EXPECT_TRUE(KernelEventsOfReport(cases[0].report, cases[0].report, layout).empty());
}

TEST(PadReport, EveryByteSurvivesTheRoundTripThroughKernelEvents) {
  std::mt19937 rng(44);
  auto stick = [&]() -> int16_t {
    // Mostly arbitrary bit patterns (instruments pack bits), sometimes the extremes.
    switch (rng() % 8) {
      case 0: return -32768;
      case 1: return 32767;
      case 2: return 0;
      case 3: return -1;
      default: return static_cast<int16_t>(rng() & 0xFFFF);
    }
  };
  PadLayout layout;
  PadReportBuilder b(layout);
  XReport before;
  int reports = 0, changes = 0;
  for (int i = 0; i < 5000; ++i) {
    XReport r = before;
    // Change a few fields at a time, as a player does, sometimes one bit only.
    const unsigned what = rng();
    if (what & 1) r.buttons = static_cast<uint16_t>(rng() & ~0x0800u);  // 0x0800 has no button
    if (what & 2) r.leftTrigger = static_cast<uint8_t>(rng());
    if (what & 4) r.rightTrigger = static_cast<uint8_t>(rng());
    if (what & 8) r.leftX = stick();
    if (what & 16) r.leftY = stick();
    if (what & 32) r.rightX = stick();
    if (what & 64) r.rightY = stick();
    if (what & 128) r.leftX = static_cast<int16_t>(r.leftX ^ (1 << (rng() % 16)));
    if (what & 256) r.rightY = static_cast<int16_t>(r.rightY ^ (1 << (rng() % 16)));
    const auto events = KernelEventsOfReport(before, r, layout);
    if (!SameFields(before, r)) ++changes;
    Feed(b, events, &reports);
    ASSERT_EQ(WireOfReport(b.Current()), WireOfReport(r)) << "report " << i;
    before = r;
  }
  EXPECT_EQ(reports, changes);  // one report per changed report, none for unchanged ones
}

TEST(PadReport, HatAndTriggerButtonLayoutsKeepWhatTheyCan) {
  PadLayout hat;
  hat.dpadButtons = false;
  PadReportBuilder b(hat);
  // The hat: up and left together.
  XReport upLeft;
  upLeft.buttons = kXDpadUp | kXDpadLeft | kXA;
  auto events = KernelEventsOfReport(XReport(), upLeft, hat);
  EXPECT_EQ(events[0], (KernelEvent{kEvAbs, kAbsHat0X, -1}));
  EXPECT_EQ(events[1], (KernelEvent{kEvAbs, kAbsHat0Y, -1}));
  EXPECT_EQ(Feed(b, events).buttons, upLeft.buttons);
  XReport down;
  down.buttons = kXDpadDown;
  EXPECT_EQ(Feed(b, KernelEventsOfReport(upLeft, down, hat)).buttons, kXDpadDown);
  // Opposite directions cancel in the hat: the kernel itself cannot tell them apart
  // from none. Documented loss of that layout; instruments have d-pad buttons.
  XReport both;
  both.buttons = kXDpadLeft | kXDpadRight;
  EXPECT_EQ(Feed(b, KernelEventsOfReport(down, both, hat)).buttons, 0);

  // A device with d-pad buttons that sends the hat too: the buttons count.
  PadReportBuilder exact{PadLayout()};
  Feed(exact, {{kEvKey, kBtnHappy1, 1}, {kEvKey, kBtnHappy2, 1}, {kEvAbs, kAbsHat0X, 0}, kSync});
  EXPECT_EQ(exact.Current().buttons, kXDpadLeft | kXDpadRight);

  // Triggers as buttons: pulled reads full.
  PadLayout pulls;
  pulls.triggerButtons = true;
  PadReportBuilder t(pulls);
  Feed(t, {{kEvKey, kBtnTL2, 1}, kSync});
  EXPECT_EQ(t.Current().leftTrigger, 255);
  EXPECT_EQ(t.Current().rightTrigger, 0);
  Feed(t, {{kEvKey, kBtnTL2, 0}, {kEvKey, kBtnTR2, 1}, kSync});
  EXPECT_EQ(t.Current().leftTrigger, 0);
  EXPECT_EQ(t.Current().rightTrigger, 255);

  // Triggers of another resolution are scaled to the byte both ways.
  PadLayout wide;
  wide.triggerMax = 1023;
  PadReportBuilder w(wide);
  XReport half;
  half.leftTrigger = 128;
  half.rightTrigger = 255;
  EXPECT_TRUE(SameFields(Feed(w, KernelEventsOfReport(XReport(), half, wide)), half));
}

TEST(PadReport, AFrameWithDroppedEventsIsSkippedAndTheDeviceStateReadAgain) {
  PadReportBuilder b;
  Feed(b, {{kEvKey, kBtnA, 1}, kSync});
  ASSERT_EQ(b.Current().buttons, kXA);
  int reports = 0;
  // Half a frame, then the kernel says it dropped events: nothing of it is used.
  Feed(b, {{kEvKey, kBtnB, 1}, {kEvSyn, kSynDropped, 0}, {kEvKey, kBtnX, 1}, kSync}, &reports);
  EXPECT_EQ(reports, 0);
  EXPECT_EQ(b.Current().buttons, kXA);
  EXPECT_TRUE(b.NeedsResync());
  // The device's whole state: A up, B and Y down, left stick Y at its rest value.
  XReport out;
  EXPECT_TRUE(b.Resync({kBtnB, kBtnY}, {{kEvAbs, kAbsY, -1}, {kEvAbs, kAbsRX, 300}}, &out));
  EXPECT_FALSE(b.NeedsResync());
  EXPECT_EQ(out.buttons, kXB | kXY);
  EXPECT_EQ(out.leftY, 0);
  EXPECT_EQ(out.rightX, 300);
  // Frames after the resync apply as usual.
  Feed(b, {{kEvKey, kBtnY, 0}, kSync}, &reports);
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(b.Current().buttons, kXB);
  // Events of unknown codes and types change nothing.
  reports = 0;
  Feed(b, {{kEvKey, 0x100, 1}, {2, 0, 5}, {kEvAbs, 0x28, 7}, kSync}, &reports);
  EXPECT_EQ(reports, 0);
}

TEST(PadReport, WireFormsDecodeAndOtherMessagesAreRefused) {
  XReport r;
  r.buttons = kXA | kXDpadDown | kXGuide;
  r.leftTrigger = 0x12;
  r.rightTrigger = 0xFE;
  r.leftX = -2;
  r.leftY = 0x1234;
  r.rightX = -32768;
  r.rightY = 32767;
  const std::vector<uint8_t> wired = WireOfReport(r);
  ASSERT_EQ(wired.size(), 20u);
  EXPECT_EQ(wired[2], 0x02);  // d-pad down in the low byte
  EXPECT_EQ(wired[3], 0x14);  // guide and A in the high byte
  EXPECT_EQ(wired[6], 0xFE);  // sticks little-endian
  EXPECT_EQ(wired[7], 0xFF);
  XReport got;
  got.packet = 77;
  ASSERT_TRUE(ReportFromWire(wired.data(), wired.size(), &got));
  EXPECT_TRUE(SameFields(got, r));
  EXPECT_EQ(got.packet, 77u);  // the packet number is the caller's

  // The wireless receiver's frame: a four-byte header, then the report.
  std::vector<uint8_t> wireless = {0x00, 0x01, 0x00, 0xF0};
  wireless.insert(wireless.end(), wired.begin(), wired.end());
  wireless[5] = 0x13;
  XReport air;
  ASSERT_TRUE(ReportFromWire(wireless.data(), wireless.size(), &air));
  EXPECT_TRUE(SameFields(air, r));

  const std::vector<std::vector<uint8_t>> refused = {
      {},
      {0x00, 0x14, 0x01},                              // cut short
      {0x01, 0x03, 0x0E},                              // light status
      {0x08, 0x80},                                    // receiver: controller linked
      {0x00, 0x00, 0x00, 0xF0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // receiver frame without data
  };
  for (const auto& m : refused) {
    XReport untouched;
    untouched.buttons = 0x5555;
    EXPECT_FALSE(ReportFromWire(m.data(), m.size(), &untouched));
    EXPECT_EQ(untouched.buttons, 0x5555);
  }
  EXPECT_FALSE(ReportFromWire(nullptr, 20, &got));
}
