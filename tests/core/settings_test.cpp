/*
 * Drives Settings through Load and Save in a temporary folder, with a fake clock fixed on a
 * mid-June date so seasonal choices stay predictable. The fixture writes config files as UTF-16
 * text or raw bytes and reads them back. It then checks both the loaded fields and the game log
 * lines each path produces. Cases cover defaults and key order on save, a round trip of every key,
 * value parsing and clamping, refusal and keeping aside of files without the UTF-16LE mark, failed
 * saves, the seasonal theme and its fallback, and the order in which Load reads language data.
 */
#include "core/settings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include "platform/clock.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "tests/support/test_support.h"

namespace {

// The 88 keys in the order Save writes them. The first test compares the text before the first
// blank of each saved line with the entry at the same index, so a key added to Settings must go
// here at its save position, and the count 88 in that test must rise with it.
const char* const kKeyOrder[] = {
    "MUSICPATH", "XRESWINDOWED", "YRESWINDOWED", "WINDOWEDASPECTRATIO", "XRESFULLSCREEN", "YRESFULLSCREEN",
    "FULLSCREENASPECTRATIO", "MULTIDISPLAY", "AUDIOCALIBRATION", "VIDEOCALIBRATION", "DISPLAYADAPTOR", "BACKGROUND",
    "FORCESTATE", "ANTIALIASING", "STAGEDETAIL", "VSYNC", "TEXTUREFILTERING", "TRIPLEBUFFER", "WINDOWED",
    "SPECULARHIGHLIGHTS", "DEBUGMODE", "DRUNK", "HITACCURACY", "DRAWFPS", "NOFAILMODE", "DEFAULTPROFILE",
    "KEYBOARDDRUMLANECOUNT", "NETNAME", "LASTADDRESS", "LASTPASSWORD", "LASTPORT", "SERVERNAME", "SERVERDESC",
    "LASTPRIVATEHOST", "SHOWAVERAGEDELAY", "USESONGVID", "USESONGIMAGE", "SHOWPROFILEMESSAGE", "DRAWNOTEID", "XINPUT",
    "THEME", "BGIMAGENAME", "ABSTRACTNAME", "BGVIDEONAME", "MENUVIDEOBG", "UPDATECHECK", "SYNCMETHOD", "LANGUAGE",
    "WINDOWSTYLE", "LYRICS", "STEREOSCOPICMETHOD", "BOARDDEPTH", "DRUMMIXVOL", "BASSMIXVOL", "GUITARMIXVOL",
    "KEYSMIXVOL", "VOCALMIXVOL", "SONGMIXVOL", "CROWDMIXVOL", "DRUMSTEM1VOL", "DRUMSTEM2VOL", "DRUMSTEM3VOL",
    "DRUMSTEM4VOL", "VOCALSTEM1VOL", "VOCALSTEM2VOL", "SFXVOL", "MENUMUSICVOL", "GAMEMUSICVOL", "MENUMUSIC",
    "SONGPREVIEWTYPE", "SEASONALTHEMES", "MISSAUDIOCUT", "MISSSFX", "FREESTYLESFX", "CROWD", "DRUMPLAYALONG",
    "PARTICLEFX", "SHOWVERSION", "RECORDGAMEPLAY", "OVERRIDEREMOTEBOARDSPEED", "REMOTEBOARDSPEED", "COWBELL",
    "PLAYERLIMIT", "LOCATION", "PLAYCOUNT", "COMBOALERTS", "REMOTEBOARDSIZE", "VIDEOSCALING"};

class SettingsTest : public ::testing::Test {
 protected:
  // Mid-June lies outside both seasonal windows checked below (October 29 to November 2 and
  // December 18 to 30), so themeFolder keeps the chosen theme unless a test moves the date. The
  // "settings" folder must exist because Save does not create it. themes/default is the folder
  // every missing theme falls back to.
  SettingsTest() {
    fake.clock.local = {2026, 6, 15, 12, 0, 0, 1, 165};  // an ordinary day
    dir.MakeDir("settings");
    dir.MakeDir("themes/default");
  }
  // Reads the UTF-16 file back as narrow text and splits it on '\n', dropping a trailing '\r'.
  // This lets the lines compare equal to plain strings whether the file ends them with CRLF or LF.
  std::vector<std::string> FileLines(const char* rel) {
    std::vector<std::string> out;
    std::istringstream in(dir.ReadUtf16(rel));
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      out.push_back(line);
    }
    return out;
  }
  // Writes with the helper's default form, which Load accepts. The broken-file test passes false
  // to leave the byte-order mark out and get a refusal.
  void WriteConfig(const std::string& body) { dir.WriteUtf16("settings/config.ini", body); }
  testsupport::TempDir dir;
  platform::ScopedFakeClock fake;
};

}  // namespace

// Load returns false for a missing file but still leaves every field at its default. The default
// music path is the test folder plus "/music/".
TEST_F(SettingsTest, MissingFileKeepsDefaultsAndSaveWritesEveryKeyInOrder) {
  Settings s;
  EXPECT_FALSE(s.Load(u"settings/config.ini"));
  EXPECT_EQ(s.MUSICPATH, platform::PathFromNative(dir.path()) + u"/music/");
  EXPECT_EQ(s.themeFolder, u"themes/default/");
  s.PLAYCOUNT += 1;
  ASSERT_TRUE(s.Save());
  auto lines = FileLines("settings/config.ini");
  // Exactly one line per key, with no extra line at either end.
  ASSERT_EQ(lines.size(), 88u);
  for (size_t i = 0; i < 88; ++i) EXPECT_EQ(lines[i].substr(0, lines[i].find(' ')), kKeyOrder[i]);
  EXPECT_EQ(lines[84], "PLAYCOUNT = \"1\"");
  EXPECT_EQ(lines[1], "XRESWINDOWED = \"1280\"");
  EXPECT_EQ(lines[15], "VSYNC = \"TRUE\"");
  EXPECT_EQ(lines[25], "DEFAULTPROFILE = \"profiles/Guest.dat\"");
  EXPECT_EQ(lines[30], "LASTPORT = \"27960\"");
  // FF FE is the UTF-16LE byte-order mark that Load requires of any file it accepts.
  EXPECT_EQ(dir.ReadBytes("settings/config.ini").substr(0, 2), "\xFF\xFE");
}

// Every field gets a value that differs from its default, so a key Save skips or Load ignores
// shows up as a mismatch.
TEST_F(SettingsTest, EveryKeySurvivesARoundTrip) {
  // THEME is set to "neon" below, and a theme whose folder is missing falls back to
  // themes/default/, so the folder must exist for themeFolder to follow.
  dir.MakeDir("themes/neon");
  Settings a;
  a.MUSICPATH = u"/data/Songs/";
  a.XRESWINDOWED = 1920; a.YRESWINDOWED = 1080; a.XRESFULLSCREEN = 2560; a.YRESFULLSCREEN = 1440;
  a.AUDIOCALIBRATION = -12; a.VIDEOCALIBRATION = 33; a.DISPLAYADAPTOR = 1;
  a.VSYNC = false; a.TRIPLEBUFFER = false; a.WINDOWED = false; a.MULTIDISPLAY = 3; a.TEXTUREFILTERING = false;
  a.ANTIALIASING = 8; a.SPECULARHIGHLIGHTS = false; a.BACKGROUND = 4; a.STAGEDETAIL = 1; a.DEBUGMODE = true;
  a.FORCESTATE = 8; a.DRUNK = true; a.WINDOWEDASPECTRATIO = 1; a.FULLSCREENASPECTRATIO = 3; a.HITACCURACY = false;
  a.DRAWFPS = true; a.NOFAILMODE = 2; a.KEYBOARDDRUMLANECOUNT = 4; a.DEFAULTPROFILE = u"profiles/Ann.dat";
  // The password holds a double quote, the same character that delimits values in the file, so
  // this checks that such a value comes back whole.
  a.NETNAME = "Ann"; a.LASTADDRESS = "10.1.2.3"; a.LASTPASSWORD = "pw\"x"; a.LASTPORT = "2000";
  a.SERVERNAME = "Ann's"; a.SERVERDESC = "desc"; a.LASTPRIVATEHOST = true; a.SHOWAVERAGEDELAY = true;
  a.USESONGVID = false; a.USESONGIMAGE = false; a.SHOWPROFILEMESSAGE = false; a.DRAWNOTEID = true; a.XINPUT = false;
  a.THEME = u"neon"; a.BGIMAGENAME = u"a.png"; a.ABSTRACTNAME = u"b"; a.BGVIDEONAME = u"c.avi";
  a.MENUVIDEOBG = true; a.UPDATECHECK = false; a.SYNCMETHOD = 2; a.language.index = 3; a.WINDOWSTYLE = 1;
  a.LYRICS = 0; a.STEREOSCOPICMETHOD = 2; a.BOARDDEPTH = 5;
  for (int i = 0; i < kMixerStemCount; ++i) a.mixer.stemVolume[i] = 10 + i;
  a.mixer.SFXVOL = 11; a.mixer.MENUMUSICVOL = 12; a.mixer.GAMEMUSICVOL = 13; a.mixer.MENUMUSIC = 0;
  a.mixer.SONGPREVIEWTYPE = 2; a.SEASONALTHEMES = false; a.mixer.MISSAUDIOCUT = false; a.mixer.MISSSFX = 2;
  a.mixer.FREESTYLESFX = 2; a.mixer.CROWD = false; a.mixer.DRUMPLAYALONG = true; a.PARTICLEFX = false;
  a.SHOWVERSION = true; a.RECORDGAMEPLAY = true; a.OVERRIDEREMOTEBOARDSPEED = true; a.REMOTEBOARDSPEED = 40;
  a.COWBELL = 1; a.PLAYERLIMIT = 12; a.LOCATION = 77; a.PLAYCOUNT = 99; a.COMBOALERTS = false;
  a.REMOTEBOARDSIZE = 75; a.VIDEOSCALING = 1;
  ASSERT_TRUE(a.Save());

  Settings b;
  ASSERT_TRUE(b.Load(u"settings/config.ini"));
  EXPECT_EQ(b.MUSICPATH, a.MUSICPATH);
  EXPECT_EQ(b.XRESWINDOWED, 1920); EXPECT_EQ(b.YRESWINDOWED, 1080); EXPECT_EQ(b.XRESFULLSCREEN, 2560);
  EXPECT_EQ(b.YRESFULLSCREEN, 1440); EXPECT_EQ(b.AUDIOCALIBRATION, -12); EXPECT_EQ(b.VIDEOCALIBRATION, 33);
  EXPECT_EQ(b.DISPLAYADAPTOR, 1); EXPECT_FALSE(b.VSYNC); EXPECT_FALSE(b.TRIPLEBUFFER); EXPECT_FALSE(b.WINDOWED);
  EXPECT_EQ(b.MULTIDISPLAY, 3); EXPECT_FALSE(b.TEXTUREFILTERING); EXPECT_EQ(b.ANTIALIASING, 8);
  EXPECT_FALSE(b.SPECULARHIGHLIGHTS); EXPECT_EQ(b.BACKGROUND, 4); EXPECT_EQ(b.STAGEDETAIL, 1);
  EXPECT_TRUE(b.DEBUGMODE); EXPECT_EQ(b.FORCESTATE, 8); EXPECT_TRUE(b.DRUNK); EXPECT_EQ(b.WINDOWEDASPECTRATIO, 1);
  EXPECT_EQ(b.FULLSCREENASPECTRATIO, 3); EXPECT_FALSE(b.HITACCURACY); EXPECT_TRUE(b.DRAWFPS);
  EXPECT_EQ(b.NOFAILMODE, 2); EXPECT_EQ(b.KEYBOARDDRUMLANECOUNT, 4); EXPECT_EQ(b.DEFAULTPROFILE, a.DEFAULTPROFILE);
  EXPECT_EQ(b.NETNAME, "Ann"); EXPECT_EQ(b.LASTADDRESS, "10.1.2.3"); EXPECT_EQ(b.LASTPASSWORD, "pw\"x");
  EXPECT_EQ(b.LASTPORT, "2000"); EXPECT_EQ(b.SERVERNAME, "Ann's"); EXPECT_EQ(b.SERVERDESC, "desc");
  EXPECT_TRUE(b.LASTPRIVATEHOST); EXPECT_TRUE(b.SHOWAVERAGEDELAY); EXPECT_FALSE(b.USESONGVID);
  EXPECT_FALSE(b.USESONGIMAGE); EXPECT_FALSE(b.SHOWPROFILEMESSAGE); EXPECT_TRUE(b.DRAWNOTEID); EXPECT_FALSE(b.XINPUT);
  EXPECT_EQ(b.THEME, u"neon"); EXPECT_EQ(b.themeFolder, u"themes/neon/"); EXPECT_EQ(b.BGIMAGENAME, u"a.png");
  EXPECT_EQ(b.ABSTRACTNAME, u"b"); EXPECT_EQ(b.BGVIDEONAME, u"c.avi"); EXPECT_TRUE(b.MENUVIDEOBG);
  EXPECT_FALSE(b.UPDATECHECK); EXPECT_EQ(b.SYNCMETHOD, 2); EXPECT_EQ(b.language.index, 3); EXPECT_EQ(b.WINDOWSTYLE, 1);
  EXPECT_EQ(b.LYRICS, 0); EXPECT_EQ(b.STEREOSCOPICMETHOD, 2); EXPECT_EQ(b.BOARDDEPTH, 5);
  for (int i = 0; i < kMixerStemCount; ++i) EXPECT_EQ(b.mixer.stemVolume[i], 10 + i) << i;
  EXPECT_EQ(b.mixer.SFXVOL, 11); EXPECT_EQ(b.mixer.MENUMUSICVOL, 12); EXPECT_EQ(b.mixer.GAMEMUSICVOL, 13);
  EXPECT_EQ(b.mixer.MENUMUSIC, 0); EXPECT_EQ(b.mixer.SONGPREVIEWTYPE, 2); EXPECT_FALSE(b.SEASONALTHEMES);
  EXPECT_FALSE(b.mixer.MISSAUDIOCUT); EXPECT_EQ(b.mixer.MISSSFX, 2); EXPECT_EQ(b.mixer.FREESTYLESFX, 2);
  EXPECT_FALSE(b.mixer.CROWD); EXPECT_TRUE(b.mixer.DRUMPLAYALONG); EXPECT_FALSE(b.PARTICLEFX);
  EXPECT_TRUE(b.SHOWVERSION); EXPECT_TRUE(b.RECORDGAMEPLAY); EXPECT_TRUE(b.OVERRIDEREMOTEBOARDSPEED);
  EXPECT_EQ(b.REMOTEBOARDSPEED, 40); EXPECT_EQ(b.COWBELL, 1); EXPECT_EQ(b.PLAYERLIMIT, 12); EXPECT_EQ(b.LOCATION, 77);
  EXPECT_EQ(b.PLAYCOUNT, 99); EXPECT_FALSE(b.COMBOALERTS); EXPECT_EQ(b.REMOTEBOARDSIZE, 75);
  EXPECT_EQ(b.VIDEOSCALING, 1);
}

// Backslashes in paths become '/' and MUSICPATH gains a trailing '/'. Booleans read true only in
// the exact upper-case form Save writes, so "true" and "True" load as false. A number's leading
// blank is skipped and trailing text ignored (" 800px" gives 800). A repeated key keeps its last
// value. Only NOTAKEY and "XRESFULLSCREEN " count as unknown keys, so the line with no blanks
// around '=' is dropped without a log line.
TEST_F(SettingsTest, ValueRulesOnLoad) {
  WriteConfig(
      "MUSICPATH = \"D:\\Songs\"\r\n"
      "PLAYERLIMIT = \"40\"\r\n"
      "VSYNC = \"true\"\r\n"
      "XINPUT = \"True\"\r\n"
      "XRESWINDOWED = \" 800px\"\r\n"
      "DEFAULTPROFILE = \"profiles\\Bob.dat\"\r\n"
      "FORCESTATE = \"2\"\r\nFORCESTATE = \"8\"\r\n"
      "SPURIOUS=\"1\"\r\n"
      "NOTAKEY = \"1\"\r\n"
      "XRESFULLSCREEN  = \"1\"\r\n");
  Settings s;
  ASSERT_TRUE(s.Load(u"settings/config.ini"));
  EXPECT_EQ(s.MUSICPATH, u"D:/Songs/");
  EXPECT_EQ(s.PLAYERLIMIT, 15);
  EXPECT_FALSE(s.VSYNC);
  EXPECT_FALSE(s.XINPUT);
  EXPECT_EQ(s.XRESWINDOWED, 800);
  EXPECT_EQ(s.DEFAULTPROFILE, u"profiles/Bob.dat");
  EXPECT_EQ(s.FORCESTATE, 8);
  EXPECT_EQ(s.XRESFULLSCREEN, 1024);  // "XRESFULLSCREEN " is another key
  auto log = dir.GameLogTexts();
  EXPECT_EQ(std::count(log.begin(), log.end(), "Unknown Config Variable!"), 2);  // one per unknown key
  // The value read as false is saved as FALSE, not as the text that was loaded.
  ASSERT_TRUE(s.Save());
  auto lines = FileLines("settings/config.ini");
  EXPECT_EQ(lines[15], "VSYNC = \"FALSE\"");

  // The network screen offers 1 to 15 players; fewer would let nobody in.
  for (const char* limit : {"0", "-3"}) {
    // Each write replaces the whole file, so the reload sees only PLAYERLIMIT. Both 0 and -3 are
    // raised to 1, just as 40 was lowered to 15.
    WriteConfig(std::string("PLAYERLIMIT = \"") + limit + "\"\r\n");
    ASSERT_TRUE(s.Load(u"settings/config.ini"));
    EXPECT_EQ(s.PLAYERLIMIT, 1);
  }
}

// Numbers outside what the game can use are held to the range, on load and on save.
TEST_F(SettingsTest, NumbersAreHeldToTheirRange) {
  // field is a pointer to an int32 member, so one loop can check a different field for each key.
  struct Case {
    const char* key;
    const char* text;
    int32_t Settings::*field;
    int32_t expected;
  };
  // Worked clamps: 2147483647 for AUDIOCALIBRATION becomes 10000, and -99999 becomes -10000.
  // XRESWINDOWED 0 passes through, while 70000 drops to 16384. PLAYCOUNT stops at 2147483646, one
  // below the int32 maximum, so one more play still fits.
  const Case cases[] = {
      {"AUDIOCALIBRATION", "2147483647", &Settings::AUDIOCALIBRATION, 10000},
      {"AUDIOCALIBRATION", "-99999", &Settings::AUDIOCALIBRATION, -10000},
      {"AUDIOCALIBRATION", "-250", &Settings::AUDIOCALIBRATION, -250},
      {"VIDEOCALIBRATION", "-2147483648", &Settings::VIDEOCALIBRATION, -10000},
      {"XRESWINDOWED", "0", &Settings::XRESWINDOWED, 0},  // start-up takes it back to its default
      {"XRESWINDOWED", "70000", &Settings::XRESWINDOWED, 16384},
      {"YRESFULLSCREEN", "99999999", &Settings::YRESFULLSCREEN, 16384},
      {"REMOTEBOARDSPEED", "52", &Settings::REMOTEBOARDSPEED, 50},
      {"REMOTEBOARDSIZE", "-5", &Settings::REMOTEBOARDSIZE, 10},
      {"KEYBOARDDRUMLANECOUNT", "9", &Settings::KEYBOARDDRUMLANECOUNT, 5},
      {"NOFAILMODE", "3", &Settings::NOFAILMODE, 2},
      {"PLAYCOUNT", "2147483647", &Settings::PLAYCOUNT, 2147483646},
      {"FORCESTATE", "2147483647", &Settings::FORCESTATE, 2147483647},  // no range: taken as it is
  };
  // A fresh Settings for each case, so a value left by an earlier case cannot hide a read that
  // failed.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.text);
    WriteConfig(std::string(c.key) + " = \"" + c.text + "\"\r\n");
    Settings s;
    ASSERT_TRUE(s.Load(u"settings/config.ini"));
    EXPECT_EQ(s.*c.field, c.expected);
  }
  auto log = dir.GameLogTexts();
  // Only the first case raises AUDIOCALIBRATION past its upper bound, so exactly one line with
  // this text appears. Clamping at the lower bound writes a different message.
  EXPECT_EQ(std::count(log.begin(), log.end(), "Value out of range, AUDIOCALIBRATION set to 10000"), 1);

  // A value the game itself set out of range is held to it before it is saved.
  Settings s;
  // Save clamps the value held in memory as well as the one written, as the check on s right after
  // Save shows.
  s.AUDIOCALIBRATION = 2147483647;
  s.mixer.SFXVOL = 5000;
  ASSERT_TRUE(s.Save());
  EXPECT_EQ(s.AUDIOCALIBRATION, 10000);
  Settings back;
  ASSERT_TRUE(back.Load(u"settings/config.ini"));
  EXPECT_EQ(back.AUDIOCALIBRATION, 10000);
  EXPECT_EQ(back.mixer.SFXVOL, 200);
}

// A file that is not UTF-16LE after its mark is refused whole, whatever it holds: one
// hand-edited as UTF-8 (with or without UTF-8's mark), noise with or without zero
// bytes, UTF-16 without its mark; so is one too large to be settings. The defaults
// apply, and the first save keeps the old bytes as "config.ini.bad" (then ".bad2"...).
TEST_F(SettingsTest, FilesWithoutTheMarkAreRefusedAndKeptAside) {
  // UTF-8 text of the kind an editor produces, with mixed LF and CRLF endings and non-ASCII
  // letters. XRESWINDOWED 640 differs from the default 1280, so any partial read of the file would
  // show.
  const std::string editor = "XRESWINDOWED = \"640\"\nTHEME = \"caf\xC3\xA9\"\r\nNETNAME = \"Z\xC3\xBC\"\n";
  const struct {
    const char* what;
    std::string bytes;
    bool logged;  // the too-large file is refused by the file layer, which says so itself
  } cases[] = {
      {"UTF-8", editor, true},
      {"UTF-8 with its mark", "\xEF\xBB\xBF" + editor, true},
      {"noise without zero bytes", testsupport::DamagedBytes(200, false), true},
      {"noise with zero bytes", testsupport::DamagedBytes(200, true), true},
      {"UTF-16 without its mark", testsupport::Utf16Bytes(u"XRESWINDOWED = \"640\"\r\n", false), true},
      {"too large", std::string(size_t(5) << 20, 'k'), false},
  };
  // The suffix number of the copy each case expects. Each case saves, so the earlier ".bad" is
  // still there and the next refused file must take ".bad2", then ".bad3", and so on, never
  // overwriting an older copy.
  int copy = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.WriteBytes("settings/config.ini", c.bytes);
    // The log grows across cases in this folder, so refusals are counted before and after each
    // load rather than in total.
    const auto before = dir.GameLogTexts();
    const auto refusals = std::count(before.begin(), before.end(), "Config File Error:settings/config.ini");
    Settings s;
    EXPECT_FALSE(s.Load(u"settings/config.ini"));
    EXPECT_EQ(s.XRESWINDOWED, 1280);
    EXPECT_EQ(s.THEME, u"default");
    auto log = dir.GameLogTexts();
    // The too-large case is refused by the file layer, so Settings itself adds no refusal line for
    // it.
    EXPECT_EQ(std::count(log.begin(), log.end(), "Config File Error:settings/config.ini"), refusals + (c.logged ? 1 : 0));
    ASSERT_TRUE(s.Save());
    // Save moves the refused bytes aside before writing its own file, and the copy matches the
    // original byte for byte.
    const std::string kept = copy == 1 ? "settings/config.ini.bad" : "settings/config.ini.bad" + std::to_string(copy);
    EXPECT_EQ(dir.ReadBytes(kept), c.bytes);
    log = dir.GameLogTexts();
    EXPECT_EQ(std::count(log.begin(), log.end(), "Damaged file kept as: " + kept), 1);
    // The new file is the game's own, and reads.
    EXPECT_EQ(dir.ReadBytes("settings/config.ini").substr(0, 2), "\xFF\xFE");
    Settings back;
    EXPECT_TRUE(back.Load(u"settings/config.ini"));
    ++copy;
  }

  // A second save keeps no further copy: the file is the game's own by then.
  Settings s;
  // After the loop, copy is 7 (six cases plus one). The file now loads, so saving it again must
  // not leave a ".bad7".
  ASSERT_TRUE(s.Load(u"settings/config.ini"));
  ASSERT_TRUE(s.Save());
  EXPECT_FALSE(platform::PathExists(dir.Path("settings/config.ini.bad" + std::to_string(copy))));
}

// An empty MUSICPATH falls back to the default folder. Adding the trailing '/' to an empty path
// would otherwise give the filesystem root.
TEST_F(SettingsTest, EmptyMusicPathNeverBecomesTheRoot) {
  WriteConfig("MUSICPATH = \"\"\r\n");
  Settings s;
  ASSERT_TRUE(s.Load(u"settings/config.ini"));
  EXPECT_EQ(s.MUSICPATH, platform::PathFromNative(dir.path()) + u"/music/");
}

// An empty file and a lone 0xFF byte are each logged as "Empty Config File". UTF-16 without its
// mark is logged as a file error and leaves the defaults in place.
TEST_F(SettingsTest, BrokenFilesKeepDefaults) {
  Settings s;
  dir.WriteBytes("settings/config.ini", "");
  EXPECT_FALSE(s.Load(u"settings/config.ini"));
  dir.WriteBytes("settings/config.ini", "\xFF");
  EXPECT_FALSE(s.Load(u"settings/config.ini"));
  dir.WriteUtf16("settings/config.ini", "XRESWINDOWED = \"640\"\r\n", false);
  EXPECT_FALSE(s.Load(u"settings/config.ini"));
  EXPECT_EQ(s.XRESWINDOWED, 1280);
  // Hand-mangled: truncated mid-line, junk and an odd trailing byte.
  dir.WriteBytes("settings/config.ini",
                 testsupport::Utf16Bytes(u"YRESWINDOWED = \"600\"\r\n\x01\x02 garbage\r\nXRESWINDOWED = \"64") + "\x00");
  // The junk line is skipped. The last line, cut off before its closing quote and followed by an
  // odd byte, still yields 64, and Load counts the file as read.
  EXPECT_TRUE(s.Load(u"settings/config.ini"));
  EXPECT_EQ(s.YRESWINDOWED, 600);
  EXPECT_EQ(s.XRESWINDOWED, 64);
  auto log = dir.GameLogTexts();
  EXPECT_EQ(std::count(log.begin(), log.end(), "Empty Config File:settings/config.ini"), 2);
  EXPECT_EQ(std::count(log.begin(), log.end(), "Config File Error:settings/config.ini"), 1);

  // A byte-order mark alone counts as read.
  dir.WriteUtf16("settings/config.ini", "");
  // YRESWINDOWED was 600 before this load and is 720 after it, so a successful Load starts from
  // the defaults rather than from the previous values.
  EXPECT_TRUE(s.Load(u"settings/config.ini"));
  EXPECT_EQ(s.YRESWINDOWED, 720);
}

// SetDefaults leaves the language index and the mixer alone. mixer.Reset restores stem volumes to
// 100 and clears solo flags but keeps SFXVOL.
TEST_F(SettingsTest, SetDefaultsKeepsLanguageAndMixer) {
  Settings s;
  s.language.index = 2;
  s.mixer.SFXVOL = 5;
  s.XRESWINDOWED = 1;
  s.SetDefaults();
  EXPECT_EQ(s.language.index, 2);
  EXPECT_EQ(s.mixer.SFXVOL, 5);
  EXPECT_EQ(s.XRESWINDOWED, 1280);
  s.mixer.stemVolume[3] = 7;
  s.mixer.stemSolo[3] = true;
  s.mixer.Reset();
  EXPECT_EQ(s.mixer.stemVolume[3], 100);
  EXPECT_FALSE(s.mixer.stemSolo[3]);
  EXPECT_EQ(s.mixer.SFXVOL, 5);
}

// The injected write failure makes the second Save return false, and the earlier file stays byte
// for byte. Injection is switched off with -1 before any file is read back.
TEST_F(SettingsTest, FailedSaveKeepsTheOldFile) {
  Settings s;
  s.PLAYCOUNT = 5;
  ASSERT_TRUE(s.Save());
  const std::string before = dir.ReadBytes("settings/config.ini");
  s.PLAYCOUNT = 6;
  platform::testing::FailWritesAfter(300);
  EXPECT_FALSE(s.Save());
  platform::testing::FailWritesAfter(-1);
  EXPECT_EQ(dir.ReadBytes("settings/config.ini"), before);
  // Save does not create a missing folder, so this path fails.
  s.configPath = u"nofolder/config.ini";
  EXPECT_FALSE(s.Save());
}

// Messages a player can act on: a full disk is called that, and a read-only folder is
// named in one line however many saves fail there; neither touches the old file.
TEST_F(SettingsTest, FailedSavesSayWhy) {
  // A write failure after 10 is reported as a full disk, once. The read-only folder (mode 0555)
  // then fails two Saves and an unrelated atomic write, yet exactly one line mentions "read-only".
  // Both failures leave the existing files unchanged.
  Settings s;
  ASSERT_TRUE(s.Save());
  const std::string before = dir.ReadBytes("settings/config.ini");
  s.PLAYCOUNT = 7;
  platform::testing::FailWritesAfter(10);
  EXPECT_FALSE(s.Save());
  platform::testing::FailWritesAfter(-1);
  EXPECT_EQ(dir.ReadBytes("settings/config.ini"), before);
  const auto count = [this](const std::string& line) {
    const auto log = dir.GameLogTexts();
    return std::count(log.begin(), log.end(), line);
  };
  EXPECT_EQ(count("Disk full, not saved: settings/config.ini"), 1);

  dir.WriteBytes("settings/other.ini", "kept");
  ASSERT_EQ(::chmod(dir.Path("settings").c_str(), 0555), 0);
  EXPECT_FALSE(s.Save());
  EXPECT_FALSE(s.Save());
  EXPECT_FALSE(platform::WriteFileAtomic("settings/other.ini", "new"));
  // Write permission is restored before the files are read back.
  ASSERT_EQ(::chmod(dir.Path("settings").c_str(), 0755), 0);
  EXPECT_EQ(dir.ReadBytes("settings/config.ini"), before);
  EXPECT_EQ(dir.ReadBytes("settings/other.ini"), "kept");
  EXPECT_EQ(count("Folder is read-only, nothing is saved in it: settings"), 1);
  const auto log = dir.GameLogTexts();
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.find("read-only") != l.npos; }),
            1);
}

// The seasonal folder is used only from October 29 to November 2 and from December 18 to 30; the
// dates on either side of each window get the chosen theme. With SEASONALTHEMES false, the chosen
// theme applies even inside a window.
TEST_F(SettingsTest, ThemeFolderFollowsTheSeasonAndFallsBack) {
  dir.MakeDir("data/seasonal/halloween");
  dir.MakeDir("data/seasonal/christmas");
  dir.MakeDir("themes/neon");
  struct Case {
    int month, day;
    bool seasonal;
    const char16_t* folder;
  } cases[] = {
      {10, 28, true, u"themes/neon/"}, {10, 29, true, u"data/seasonal/halloween/"},
      {11, 2, true, u"data/seasonal/halloween/"}, {11, 3, true, u"themes/neon/"},
      {12, 17, true, u"themes/neon/"}, {12, 18, true, u"data/seasonal/christmas/"},
      {12, 30, true, u"data/seasonal/christmas/"}, {12, 31, true, u"themes/neon/"},
      {10, 31, false, u"themes/neon/"}, {12, 24, false, u"themes/neon/"},
  };
  Settings s;
  s.THEME = u"neon";
  for (const Case& c : cases) {
    fake.clock.local.month = c.month;
    fake.clock.local.day = c.day;
    s.SEASONALTHEMES = c.seasonal;
    s.CheckTheme();
    EXPECT_EQ(s.themeFolder, c.folder) << c.month << "/" << c.day;
  }
  // Save runs the theme check too: a theme with no folder falls back to themes/default/ and logs
  // both messages.
  s.THEME = u"gone";
  s.SEASONALTHEMES = false;
  ASSERT_TRUE(s.Save());
  EXPECT_EQ(s.themeFolder, u"themes/default/");
  auto log = dir.GameLogTexts();
  EXPECT_NE(std::find(log.begin(), log.end(), "Theme Missing:themes/gone/"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "Loading Default!"), log.end());
}

// The language file is read before the config. Load's result is ignored because no config file
// exists here, and the first two log lines still belong to language loading.
TEST_F(SettingsTest, LoadReadsTheLanguageFilesFirst) {
  dir.WriteUtf16("data/languages/english.txt", "\"LANG_MENU_MAIN_QUIT\" \"Quit\"");
  Settings s;
  s.Load(u"settings/config.ini");
  EXPECT_EQ(s.language.GetString(LANG("LANG_MENU_MAIN_QUIT")), u"Quit");
  auto log = dir.GameLogTexts();
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[0], "Loading Language Data");
  EXPECT_EQ(log[1], "Loading:" + dir.path() + "/data/languages/english.txt");
}
