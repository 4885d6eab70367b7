#include "devices/input/device_files.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "tests/support/test_support.h"

namespace {

std::string Block(const std::string& name, int vid, int pid, const std::string& more = "") {
  return "<DEVICE><NAME>" + name + "</NAME><VID>" + std::to_string(vid) + "</VID><PID>" + std::to_string(pid) +
         "</PID>" + more + "</DEVICE>\n";
}

struct ListResult {
  bool ok;
  int32_t count;
  std::unique_ptr<DeviceDesc[]> d;
};
ListResult Parse(const std::string& text, int vid = 4794, int pid = 528, const std::string& name = "Pad") {
  ListResult r{false, -7, std::make_unique<DeviceDesc[]>(kMaxDeviceMatches)};
  r.ok = ParseDeviceList(text, r.d.get(), &r.count, vid, pid, name);
  return r;
}

TEST(DeviceList, MatchesByVidPidAndExactName) {
  const std::string text = "<!-- controllers > all -->" + Block("Pad", 4794, 528, "<TYPE>0</TYPE><MAGICBUTTON>3</MAGICBUTTON>") +
                           Block("pad", 4794, 528) + Block("Pad", 4794, 529) +
                           Block("Pad", 4794, 528, "<TYPE>1</TYPE><FNAME>Second</FNAME>");
  auto r = Parse(text);
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.count, 2);
  EXPECT_EQ(r.d[0].kind, 0);
  EXPECT_EQ(r.d[0].magicButton, 3);
  EXPECT_EQ(r.d[1].kind, 1);
  EXPECT_EQ(r.d[1].kindCopy, 1);
  EXPECT_EQ(r.d[1].friendlyName, "Second");
  EXPECT_EQ(r.d[1].magicButton, -1);  // reset per block

  auto none = Parse(text, 1, 2);
  EXPECT_FALSE(none.ok);
  EXPECT_EQ(none.count, -7);  // untouched
}

TEST(DeviceList, ButtonValues) {
  struct Case {
    const char* value;
    int32_t code, pressed, released;
  } cases[] = {
      {"48,128,0", 48, 128, 0}, {"48.9,128", 48, 128, 0}, {"-1.5", -1, 0, 0}, {"abc,nan,1e99", 0, 0, 2147483647},
      {"32,9000,-1,77", 32, 9000, -1},
  };
  for (const Case& c : cases) {
    auto r = Parse(Block("Pad", 4794, 528, std::string("<BUTTONS><GREEN>") + c.value + "</GREEN></BUTTONS>"));
    ASSERT_TRUE(r.ok) << c.value;
    const ButtonSlot& s = r.d[0].buttons[slot::kGreen];
    EXPECT_EQ(s.codes[0], c.code) << c.value;
    EXPECT_EQ(s.pressedValue, c.pressed) << c.value;
    EXPECT_EQ(s.releasedValue, c.released) << c.value;
    EXPECT_EQ(s.codes[1], -1);
  }
}

TEST(DeviceList, BoundsHoldForHostileFiles) {
  // More matching blocks than the caller's 40 records.
  std::string many;
  for (int i = 0; i < 50; ++i) many += Block("Pad", 4794, 528, "<TYPE>" + std::to_string(i % 8) + "</TYPE>");
  auto r = Parse(many);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.count, kMaxDeviceMatches);
  EXPECT_EQ(r.d[39].kind, 39 % 8);

  // A name over 279 characters is cut; the match compares what the device reports.
  const std::string longName(600, 'x');
  auto cut = Parse(Block(longName, 1, 1), 1, 1, longName.substr(0, 279));
  ASSERT_TRUE(cut.ok);
  EXPECT_EQ(cut.d[0].name.size(), 279u);

  // Without "/BUTTONS" the list runs to the end of the file, so the block never ends.
  auto swallowed = Parse("<DEVICE><NAME>Pad</NAME><VID>4794</VID><PID>528</PID><BUTTONS><GREEN>1</GREEN></DEVICE>" +
                         Block("Pad", 4794, 528));
  EXPECT_FALSE(swallowed.ok);
  // A block cut off by the end of the file is dropped.
  EXPECT_FALSE(Parse("<DEVICE><NAME>Pad</NAME><VID>4794</VID><PID>528</PID>").ok);
}

// A block without VID and PID keeps the ids its record held: after a block that was not
// taken, that block's; after one that was, the next record's own (the caller's reset).
TEST(DeviceList, ABlockWithoutIdsKeepsTheIdsItsRecordHeld) {
  testsupport::TempDir dir;
  dir.WriteBytes("settings/device_list.ini", Block("Other", 4794, 528) +
                                                 "<DEVICE><NAME>Pad</NAME><TYPE>1</TYPE></DEVICE>\n" +
                                                 Block("Pad", 4794, 528, "<TYPE>5</TYPE>") +
                                                 "<DEVICE><NAME>Pad</NAME><TYPE>7</TYPE></DEVICE>\n");
  platform::InvalidatePathCache();
  auto d = std::make_unique<DeviceDesc[]>(kMaxDeviceMatches);
  int32_t count = -1;
  ASSERT_TRUE(ReadDeviceList(d.get(), &count, 4794, 528, "Pad"));
  ASSERT_EQ(count, 2);
  EXPECT_EQ(d[0].kind, 1);  // the ids of "Other", the block before it
  EXPECT_EQ(d[0].vid, 4794);
  EXPECT_EQ(d[0].pid, 528);
  EXPECT_EQ(d[1].kind, 5);
  EXPECT_EQ(d[2].vid, -1);  // the last block, with no ids of its own, was not taken
  EXPECT_EQ(d[2].kind, 7);
}

TEST(DeviceList, MissingFileFails) {
  testsupport::TempDir dir;
  auto d = std::make_unique<DeviceDesc[]>(kMaxDeviceMatches);
  int32_t count = -1;
  EXPECT_FALSE(ReadDeviceList(d.get(), &count, 1, 2, "Pad"));
  EXPECT_EQ(count, -1);
  dir.WriteBytes("settings/device_list.ini", "\xEF\xBB\xBF" + Block("Pad", 1, 2));
  platform::InvalidatePathCache();
  EXPECT_TRUE(ReadDeviceList(d.get(), &count, 1, 2, "Pad"));
  EXPECT_EQ(count, 1);
}

TEST(KeyboardKeys, TheBlockWithConfigZeroWinsAndInheritsEarlierSlots) {
  const std::string text =
      "<DEVICE><NAME>First</NAME><CONFIG>1</CONFIG><BUTTONS><GREEN>59</GREEN><RED>60</RED></BUTTONS></DEVICE>\r\n"
      "<DEVICE><NAME>Second</NAME><CONFIG>0</CONFIG><BUTTONS><RED>30,31</RED>"
      "<BLUE>1,2,3,4,5,6,7,8,9,10,11</BLUE><YELLOW_2>22</YELLOW_2></BUTTONS></DEVICE>\r\n"
      "<DEVICE><NAME>Third</NAME><CONFIG>0</CONFIG></DEVICE>";
  DeviceDesc d;
  d.kind = 1;
  ASSERT_TRUE(ParseKeyboardKeys(text, d));
  EXPECT_EQ(d.name, "Second");
  EXPECT_EQ(d.kind, 3);
  EXPECT_EQ(d.buttons[slot::kGreen].codes[0], 59);  // left over from the first block
  const ButtonSlot& red = d.buttons[slot::kRed];
  EXPECT_EQ(red.codes[0], 30);
  EXPECT_EQ(red.codes[1], 31);
  EXPECT_EQ(red.codes[2], -1);
  EXPECT_EQ(red.pressedValue, 128);
  EXPECT_EQ(red.releasedValue, 0);
  EXPECT_EQ(d.buttons[slot::kBlue].codes[9], 10);  // ten codes at most
  EXPECT_EQ(d.buttons[slot::kYellowTom].codes[0], 22);

  DeviceDesc untouched;
  untouched.name = "Mine";
  ASSERT_TRUE(ParseKeyboardKeys("<DEVICE><CONFIG>1</CONFIG></DEVICE>", untouched));
  EXPECT_EQ(untouched.name, "Mine");
  testsupport::TempDir dir;
  EXPECT_TRUE(ReadKeyboardKeys(untouched));
  EXPECT_EQ(untouched.name, "Mine");
}

// Whether anything opened `path` since the watch began: a FIFO opened for reading
// wakes whatever waits to write into it.
class OpenWatch {
 public:
  explicit OpenWatch(const std::string& path) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0) watch_ = ::inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_ACCESS);
  }
  ~OpenWatch() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Watching() const { return watch_ >= 0; }
  // The kernel queues the event as the open happens: nothing to wait for.
  bool Opened() const {
    char events[4096];
    return ::read(fd_, events, sizeof events) > 0;
  }

 private:
  int fd_ = -1;
  int watch_ = -1;
};

// Every way the keyboard file can fail to give a layout leaves the description as it
// was, without a word in the log but the file bound's, and neither a FIFO nor a folder
// is ever opened.
TEST(KeyboardKeys, AFileWithoutALayoutChangesNothingAndIsNeverOpenedWhenItIsNoFile) {
  const std::string good = "<DEVICE><NAME>Keys</NAME><CONFIG>0</CONFIG><BUTTONS><GREEN>30</GREEN></BUTTONS></DEVICE>";
  using Form = testsupport::TempDir::Form;
  struct Case {
    const char* what;
    Form form;
    std::string bytes;
    bool layout;
  };
  const Case cases[] = {
      {"missing", Form::kNothing, "", false},
      {"empty", Form::kFile, "", false},
      {"random bytes", Form::kFile, testsupport::DamagedBytes(4096, true), false},
      {"no block chosen", Form::kFile, "<DEVICE><CONFIG>1</CONFIG><BUTTONS><RED>31</RED></BUTTONS></DEVICE>", false},
      {"cut off inside its block", Form::kFile, good.substr(0, good.size() - 9), false},
      {"too large to read", Form::kFile, std::string((size_t(8) << 20) + 1, ' '), false},  // the bound says so
      {"a FIFO", Form::kFifo, "", false},
      {"a folder", Form::kFolder, "", false},
      {"a layout", Form::kFile, good, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    dir.MakeDir("settings");
    ASSERT_TRUE(dir.Make(kKeyboardKeysPath, c.form, c.bytes));
    platform::InvalidatePathCache();
    std::unique_ptr<OpenWatch> watch;
    if (c.form == Form::kFifo || c.form == Form::kFolder) {
      watch = std::make_unique<OpenWatch>(dir.Path(kKeyboardKeysPath));
      ASSERT_TRUE(watch->Watching());
    }
    DeviceDesc d;
    d.name = "Mine";
    EXPECT_TRUE(ReadKeyboardKeys(d));
    if (watch) {
      EXPECT_FALSE(watch->Opened()) << "looked at, never opened";
    }
    std::vector<std::string> log = dir.GameLogTexts();
    if (c.bytes.size() > (size_t(8) << 20)) {
      ASSERT_EQ(log.size(), 1u);
      EXPECT_EQ(log[0].rfind("File too large, not read: settings/keyboard_keys.ini", 0), 0u) << log[0];
      log.clear();
    }
    EXPECT_TRUE(log.empty()) << log.front();
    EXPECT_EQ(d.name, c.layout ? "Keys" : "Mine");
    EXPECT_EQ(d.buttons[slot::kGreen].codes[0], c.layout ? 30 : -1);
  }
}

TEST(KeyNames, NamesAndUnknownCodes) {
  struct Case {
    uint32_t code;
    const char16_t* name;
  } cases[] = {{57, u"Space"}, {83, u"Del"}, {211, u"Delete"}, {84, u"Unknown:84"}, {0, u"Unknown:0"},
               {1, u"Esc"},    {11, u"0"},  {43, u"\\"},      {86, u"\\"},          {88, u"F12"},
               {156, u"Enter"}, {200, u"Up Arrow"}, {55, u"N*"}, {68, u"F10"}, {82, u"N0"}, {255, u"Unknown:255"}};
  for (const Case& c : cases) EXPECT_EQ(KeyNames::Name(c.code), c.name) << c.code;
}

}  // namespace
