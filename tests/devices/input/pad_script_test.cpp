// The end-to-end runs' scripted pads: a file that attaches pads before the scan
// and presses their buttons as lines are appended, read the way the Ctrl thread
// reads every pad source, and lines it does not understand skipped without
// harm.
#include "platform/input/pad_script.h"

#include <fstream>

#include "tests/devices/input/ctrl_fixture.h"

using platform::input::PadScript;

namespace {

class PadScriptTest : public CtrlFixture {
 protected:
  void Append(const std::string& text) {
    std::ofstream out(dir.Path("pads.txt"), std::ios::app | std::ios::binary);
    out << text;
  }
  // What the game sees of pad slot `slot` after the Ctrl thread's next pass.
  std::vector<InputEvent> Pass(int slot) {
    main->XInputPoll();
    return Fetch(main->devices[slot]);
  }
};

TEST_F(PadScriptTest, PadsNamedFirstAreThereAtTheScanAndTheirPressesArriveAsAppended) {
  Append("# two pads: a game pad and a guitar\npad 1\npad 6\n");
  PadScript script(&in, dir.Path("pads.txt"));
  in.AddSourcePoller([&script] { script.Poll(); });
  Make(true);
  ASSERT_EQ(script.Slot(0), 0);
  ASSERT_EQ(script.Slot(1), 1);
  ASSERT_TRUE(main->devices[0].DetectXInput());
  ASSERT_TRUE(main->devices[1].DetectXInput());
  EXPECT_EQ(main->devices[0].desc.kind, kind::kGamepad);
  EXPECT_EQ(main->devices[1].desc.kind, kind::kGuitar);

  // A line without its line break yet waits for the rest.
  Append("press 1 a");
  EXPECT_TRUE(Pass(1).empty());
  Append("\n");
  ExpectEvents(Pass(1), {{button::kGreen, true, 128}});
  // A press and its release appended together are both seen, in order.
  Append("release 1 a\npress 0 down\nrelease 0 down\n");
  ExpectEvents(Pass(1), {{button::kGreen, false, 0}});
  const auto pad = Pass(0);
  ASSERT_EQ(pad.size(), 2u);
  EXPECT_TRUE(pad[0].pressed);
  EXPECT_FALSE(pad[1].pressed);
  EXPECT_EQ(pad[0].id, pad[1].id);
}

// A pad named by its USB ids is the kind the controller kind table gives those ids,
// as a wired controller of the pad driver is; ids it does not list are a game pad.
TEST_F(PadScriptTest, APadNamedByItsIdsIsTheKindTheTableGivesThem) {
  platform::input::PadSubtypeTable kinds;
  ASSERT_TRUE(kinds.Parse("1bad:0003 8 drum kit\n1430:4748 7 guitar\n", nullptr));
  Append("pad 1bad:0003\npad 1430:4748\npad 1234:abcd\n");
  PadScript script(&in, dir.Path("pads.txt"), kinds);
  Make(true);
  for (int slot = 0; slot < 3; ++slot) ASSERT_TRUE(main->devices[slot].DetectXInput()) << slot;
  EXPECT_EQ(main->devices[0].desc.kind, kind::kDrums);
  EXPECT_EQ(main->devices[1].desc.kind, kind::kGuitar);
  EXPECT_EQ(main->devices[2].desc.kind, kind::kGamepad);
  std::string error;
  for (const char* line : {"pad 1bad:", "pad :0003", "pad 1bad:00003", "pad 1bad:00g3", "pad 1bad:0003 8"}) {
    SCOPED_TRACE(line);
    EXPECT_FALSE(script.Apply(line, &error));
  }
}

TEST_F(PadScriptTest, LinesItDoesNotUnderstandChangeNothing) {
  Append("pad 1\n");
  PadScript script(&in, dir.Path("pads.txt"));
  Make(true);
  std::string error;
  const char* bad[] = {"pad",       "pad 0",     "pad 256",   "pad x",        "press",    "press 0",
                       "press 1 a", "press 0 z", "press 9 a", "release -1 a", "hold 0 a", "press 0 a b q"};
  for (const char* line : bad) {
    SCOPED_TRACE(line);
    error.clear();
    EXPECT_FALSE(script.Apply(line, &error));
    EXPECT_FALSE(error.empty());
  }
  main->XInputPoll();
  EXPECT_TRUE(Fetch(main->devices[0]).empty()) << "no report from a refused line";
  EXPECT_TRUE(script.Apply("  # a comment", &error));
  EXPECT_TRUE(script.Apply("", &error));
  // A fifth pad finds no slot.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(script.Apply("pad 1", &error));
  EXPECT_FALSE(script.Apply("pad 1", &error));
  EXPECT_EQ(error, "all four pad slots are taken");
}

TEST_F(PadScriptTest, AMissingFileGivesNoPads) {
  PadScript script(&in, dir.Path("no such file.txt"));
  script.Poll();
  Make(true);
  EXPECT_EQ(script.Slot(0), -1);
  EXPECT_EQ(main->devices[0].connected.load(), 0);
}

}  // namespace
