// The pad report viewer: the rebuilt report's line and what the game's translator
// decodes from it, per kind; and the program itself, which shows its heading and ends
// at Ctrl+C.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "devices/input/device_files.h"
#include "tests/pad_reports/pad_reports.h"
#include "tests/tools/console_process.h"

using platform::input::XReport;

TEST(PadReports, TheReportLineShowsEveryField) {
  XReport r;
  r.packet = 12;
  r.buttons = 0x1080;
  r.leftTrigger = 5;
  r.rightTrigger = 255;
  r.leftX = -32768;
  r.leftY = 228;
  r.rightX = 32767;
  r.rightY = -1;
  EXPECT_EQ(padprobe::ReportLine(r), "Report:12 Buttons:0x1080 LT:5 RT:255 LX:-32768 LY:228 RX:32767 RY:-1");
  EXPECT_EQ(padprobe::PadLine(1, 0x34301BADu, 0x19), "Pad:1 Device:1bad:3430 Subtype:25 Kind:real guitar");
  EXPECT_EQ(padprobe::PadLine(0, 0x028E045Eu, 0x42), "Pad:0 Device:045e:028e Subtype:66 Kind:unknown");
}

TEST(PadReports, DecodedFieldsPerKind) {
  XPad guitar;
  guitar.kind.store(kind::kRealGuitar);
  XReport r;
  r.packet = 1;
  r.leftTrigger = 7;     // string 1 fret 7
  r.leftY = 0x00E4;      // green, string 1 velocity 100
  const auto lines = padprobe::DecodeReport(guitar, r);
  const std::vector<std::string> want = {"Event:1 Value:128", "Event:41 Value:7", "Event:35 Value:100",
                                         "Frets:7 0 0 0 0 0 Velocities:100 0 0 0 0 0"};
  EXPECT_EQ(lines, want);

  XPad keys;
  keys.kind.store(kind::kKeys);
  XReport chord;
  chord.packet = 1;
  chord.leftTrigger = 0x89;
  const std::vector<std::string> keyLines = {"Event:148 Value:128", "Event:152 Value:128", "Event:155 Value:128",
                                             "Keys: 1 5 8"};
  EXPECT_EQ(padprobe::DecodeReport(keys, chord), keyLines);
  // The next report is compared with this one: releasing one key gives one event.
  chord.packet = 2;
  chord.leftTrigger = 0x88;
  EXPECT_EQ(padprobe::DecodeReport(keys, chord), (std::vector<std::string>{"Event:155 Value:0", "Keys: 1 5"}));

  XPad drums;
  drums.kind.store(kind::kDrums);
  XReport hit;
  hit.packet = 1;
  hit.buttons = 0x1080;  // A with the pad flag
  hit.rightY = 0;
  EXPECT_EQ(padprobe::DecodeReport(drums, hit), (std::vector<std::string>{"Event:9 Value:166"}));
}

// The viewer finds the run folder's subtype table from anywhere and runs until Ctrl+C.
TEST(PadReportsRun, ShowsItsHeadingAndEndsAtCtrlC) {
  toolstest::ConsoleProcess viewer;
  ASSERT_TRUE(viewer.Start(std::string(VELORIN_TEST_RUN_DIR) + "/../programs/pad_reports", {}));
  const std::vector<std::string> lines = viewer.WaitForLines(1, 20000);
  EXPECT_EQ(lines, std::vector<std::string>{"Showing The Reports Of The Pad Driver's Controllers (Ctrl+C Ends)"});
  viewer.Signal(SIGINT);
  EXPECT_EQ(viewer.WaitForExit(20000), 0);
}
