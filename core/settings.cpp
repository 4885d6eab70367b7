/*
 * Holds the process-wide settings record g_Settings and moves it to and from its config file. The
 * kKeys table names each saved key with its kind and a function giving the field's address, and
 * Load and Save both walk it. Integer values pass through kSettingRanges on both reading and
 * writing. Load resets the defaults and reloads the language files before reading the file. When
 * Load finds a file it must refuse, it records the path so Save keeps those bytes before
 * overwriting them. A successful Load or Save ends with CheckTheme, which picks the theme folder.
 */
#include "core/settings.h"

#include <climits>

#include "core/kvfile.h"
#include "core/log.h"
#include "core/utils.h"
#include "platform/paths.h"
#include "platform/text.h"

Settings g_Settings;

// Sets the same stem values as Reset. The other mixer fields take their member initializers.
MixerSettings::MixerSettings() {
  for (int i = 0; i < kMixerStemCount; ++i) {
    stemVolume[i] = 100;
    stemMute[i] = false;
    stemSolo[i] = false;
  }
}

void MixerSettings::Reset() {
  for (int i = 0; i < kMixerStemCount; ++i) {
    stemVolume[i] = 100;
    stemMute[i] = false;
    stemSolo[i] = false;
  }
}

namespace {

// Decides how a value is parsed and written. kNarrow fields are std::string in memory but UTF-16
// text in the file, converted with ToNarrow and ToWide.
enum class Kind { kInt, kBool, kWide, kNarrow };

// field is a function returning an address rather than a member pointer, because it must also
// reach array elements and nested members such as mixer.stemVolume[3] and language.index.
struct Key {
  const char16_t* name;
  Kind kind;
  void* (*field)(Settings&);
};

// The lambda captures nothing, so it converts to the plain function pointer Key::field holds.
#define VL_FIELD(expr) [](Settings& s) -> void* { return &(expr); }

// Every saved key, in the order the file is written.
const Key kKeys[] = {
    {u"MUSICPATH", Kind::kWide, VL_FIELD(s.MUSICPATH)},
    {u"XRESWINDOWED", Kind::kInt, VL_FIELD(s.XRESWINDOWED)},
    {u"YRESWINDOWED", Kind::kInt, VL_FIELD(s.YRESWINDOWED)},
    {u"WINDOWEDASPECTRATIO", Kind::kInt, VL_FIELD(s.WINDOWEDASPECTRATIO)},
    {u"XRESFULLSCREEN", Kind::kInt, VL_FIELD(s.XRESFULLSCREEN)},
    {u"YRESFULLSCREEN", Kind::kInt, VL_FIELD(s.YRESFULLSCREEN)},
    {u"FULLSCREENASPECTRATIO", Kind::kInt, VL_FIELD(s.FULLSCREENASPECTRATIO)},
    {u"MULTIDISPLAY", Kind::kInt, VL_FIELD(s.MULTIDISPLAY)},
    {u"AUDIOCALIBRATION", Kind::kInt, VL_FIELD(s.AUDIOCALIBRATION)},
    {u"VIDEOCALIBRATION", Kind::kInt, VL_FIELD(s.VIDEOCALIBRATION)},
    {u"DISPLAYADAPTOR", Kind::kInt, VL_FIELD(s.DISPLAYADAPTOR)},
    {u"BACKGROUND", Kind::kInt, VL_FIELD(s.BACKGROUND)},
    {u"FORCESTATE", Kind::kInt, VL_FIELD(s.FORCESTATE)},
    {u"ANTIALIASING", Kind::kInt, VL_FIELD(s.ANTIALIASING)},
    {u"STAGEDETAIL", Kind::kInt, VL_FIELD(s.STAGEDETAIL)},
    {u"VSYNC", Kind::kBool, VL_FIELD(s.VSYNC)},
    {u"TEXTUREFILTERING", Kind::kBool, VL_FIELD(s.TEXTUREFILTERING)},
    {u"TRIPLEBUFFER", Kind::kBool, VL_FIELD(s.TRIPLEBUFFER)},
    {u"WINDOWED", Kind::kBool, VL_FIELD(s.WINDOWED)},
    {u"SPECULARHIGHLIGHTS", Kind::kBool, VL_FIELD(s.SPECULARHIGHLIGHTS)},
    {u"DEBUGMODE", Kind::kBool, VL_FIELD(s.DEBUGMODE)},
    {u"DRUNK", Kind::kBool, VL_FIELD(s.DRUNK)},
    {u"HITACCURACY", Kind::kBool, VL_FIELD(s.HITACCURACY)},
    {u"DRAWFPS", Kind::kBool, VL_FIELD(s.DRAWFPS)},
    {u"NOFAILMODE", Kind::kInt, VL_FIELD(s.NOFAILMODE)},
    {u"DEFAULTPROFILE", Kind::kWide, VL_FIELD(s.DEFAULTPROFILE)},
    {u"KEYBOARDDRUMLANECOUNT", Kind::kInt, VL_FIELD(s.KEYBOARDDRUMLANECOUNT)},
    {u"NETNAME", Kind::kNarrow, VL_FIELD(s.NETNAME)},
    {u"LASTADDRESS", Kind::kNarrow, VL_FIELD(s.LASTADDRESS)},
    {u"LASTPASSWORD", Kind::kNarrow, VL_FIELD(s.LASTPASSWORD)},
    {u"LASTPORT", Kind::kNarrow, VL_FIELD(s.LASTPORT)},
    {u"SERVERNAME", Kind::kNarrow, VL_FIELD(s.SERVERNAME)},
    {u"SERVERDESC", Kind::kNarrow, VL_FIELD(s.SERVERDESC)},
    {u"LASTPRIVATEHOST", Kind::kBool, VL_FIELD(s.LASTPRIVATEHOST)},
    {u"SHOWAVERAGEDELAY", Kind::kBool, VL_FIELD(s.SHOWAVERAGEDELAY)},
    {u"USESONGVID", Kind::kBool, VL_FIELD(s.USESONGVID)},
    {u"USESONGIMAGE", Kind::kBool, VL_FIELD(s.USESONGIMAGE)},
    {u"SHOWPROFILEMESSAGE", Kind::kBool, VL_FIELD(s.SHOWPROFILEMESSAGE)},
    {u"DRAWNOTEID", Kind::kBool, VL_FIELD(s.DRAWNOTEID)},
    {u"XINPUT", Kind::kBool, VL_FIELD(s.XINPUT)},
    {u"THEME", Kind::kWide, VL_FIELD(s.THEME)},
    {u"BGIMAGENAME", Kind::kWide, VL_FIELD(s.BGIMAGENAME)},
    {u"ABSTRACTNAME", Kind::kWide, VL_FIELD(s.ABSTRACTNAME)},
    {u"BGVIDEONAME", Kind::kWide, VL_FIELD(s.BGVIDEONAME)},
    {u"MENUVIDEOBG", Kind::kBool, VL_FIELD(s.MENUVIDEOBG)},
    {u"UPDATECHECK", Kind::kBool, VL_FIELD(s.UPDATECHECK)},
    {u"SYNCMETHOD", Kind::kInt, VL_FIELD(s.SYNCMETHOD)},
    {u"LANGUAGE", Kind::kInt, VL_FIELD(s.language.index)},
    {u"WINDOWSTYLE", Kind::kInt, VL_FIELD(s.WINDOWSTYLE)},
    {u"LYRICS", Kind::kInt, VL_FIELD(s.LYRICS)},
    {u"STEREOSCOPICMETHOD", Kind::kInt, VL_FIELD(s.STEREOSCOPICMETHOD)},
    {u"BOARDDEPTH", Kind::kInt, VL_FIELD(s.BOARDDEPTH)},
    {u"DRUMMIXVOL", Kind::kInt, VL_FIELD(s.mixer.stemVolume[0])},
    {u"BASSMIXVOL", Kind::kInt, VL_FIELD(s.mixer.stemVolume[1])},
    {u"GUITARMIXVOL", Kind::kInt, VL_FIELD(s.mixer.stemVolume[2])},
    {u"KEYSMIXVOL", Kind::kInt, VL_FIELD(s.mixer.stemVolume[3])},
    {u"VOCALMIXVOL", Kind::kInt, VL_FIELD(s.mixer.stemVolume[4])},
    {u"SONGMIXVOL", Kind::kInt, VL_FIELD(s.mixer.stemVolume[11])},
    {u"CROWDMIXVOL", Kind::kInt, VL_FIELD(s.mixer.stemVolume[12])},
    {u"DRUMSTEM1VOL", Kind::kInt, VL_FIELD(s.mixer.stemVolume[7])},
    {u"DRUMSTEM2VOL", Kind::kInt, VL_FIELD(s.mixer.stemVolume[8])},
    {u"DRUMSTEM3VOL", Kind::kInt, VL_FIELD(s.mixer.stemVolume[9])},
    {u"DRUMSTEM4VOL", Kind::kInt, VL_FIELD(s.mixer.stemVolume[10])},
    {u"VOCALSTEM1VOL", Kind::kInt, VL_FIELD(s.mixer.stemVolume[5])},
    {u"VOCALSTEM2VOL", Kind::kInt, VL_FIELD(s.mixer.stemVolume[6])},
    {u"SFXVOL", Kind::kInt, VL_FIELD(s.mixer.SFXVOL)},
    {u"MENUMUSICVOL", Kind::kInt, VL_FIELD(s.mixer.MENUMUSICVOL)},
    {u"GAMEMUSICVOL", Kind::kInt, VL_FIELD(s.mixer.GAMEMUSICVOL)},
    {u"MENUMUSIC", Kind::kInt, VL_FIELD(s.mixer.MENUMUSIC)},
    {u"SONGPREVIEWTYPE", Kind::kInt, VL_FIELD(s.mixer.SONGPREVIEWTYPE)},
    {u"SEASONALTHEMES", Kind::kBool, VL_FIELD(s.SEASONALTHEMES)},
    {u"MISSAUDIOCUT", Kind::kBool, VL_FIELD(s.mixer.MISSAUDIOCUT)},
    {u"MISSSFX", Kind::kInt, VL_FIELD(s.mixer.MISSSFX)},
    {u"FREESTYLESFX", Kind::kInt, VL_FIELD(s.mixer.FREESTYLESFX)},
    {u"CROWD", Kind::kBool, VL_FIELD(s.mixer.CROWD)},
    {u"DRUMPLAYALONG", Kind::kBool, VL_FIELD(s.mixer.DRUMPLAYALONG)},
    {u"PARTICLEFX", Kind::kBool, VL_FIELD(s.PARTICLEFX)},
    {u"SHOWVERSION", Kind::kBool, VL_FIELD(s.SHOWVERSION)},
    {u"RECORDGAMEPLAY", Kind::kBool, VL_FIELD(s.RECORDGAMEPLAY)},
    {u"OVERRIDEREMOTEBOARDSPEED", Kind::kBool, VL_FIELD(s.OVERRIDEREMOTEBOARDSPEED)},
    {u"REMOTEBOARDSPEED", Kind::kInt, VL_FIELD(s.REMOTEBOARDSPEED)},
    {u"COWBELL", Kind::kInt, VL_FIELD(s.COWBELL)},
    {u"PLAYERLIMIT", Kind::kInt, VL_FIELD(s.PLAYERLIMIT)},
    {u"LOCATION", Kind::kInt, VL_FIELD(s.LOCATION)},
    {u"PLAYCOUNT", Kind::kInt, VL_FIELD(s.PLAYCOUNT)},
    {u"COMBOALERTS", Kind::kBool, VL_FIELD(s.COMBOALERTS)},
    {u"REMOTEBOARDSIZE", Kind::kInt, VL_FIELD(s.REMOTEBOARDSIZE)},
    {u"VIDEOSCALING", Kind::kInt, VL_FIELD(s.VIDEOSCALING)},
};
#undef VL_FIELD

// Adding or removing a key means changing this count too, so a row cannot be added or lost by
// accident.
static_assert(sizeof(kKeys) / sizeof(kKeys[0]) == 88, "config.ini holds 88 keys");

// The numbers the game can use, as its option screens offer them; keys whose other
// values already have a meaning (an "any other" case) have no row.
const ValueRange kSettingRanges[] = {
    // Sizes below 1 are taken back to their defaults (with a line) at start-up.
    {u"XRESWINDOWED", INT32_MIN, 16384},
    {u"YRESWINDOWED", INT32_MIN, 16384},
    {u"XRESFULLSCREEN", INT32_MIN, 16384},
    {u"YRESFULLSCREEN", INT32_MIN, 16384},
    {u"AUDIOCALIBRATION", -10000, 10000},  // ms
    {u"VIDEOCALIBRATION", -10000, 10000},  // ms
    {u"NOFAILMODE", 0, 2},
    {u"KEYBOARDDRUMLANECOUNT", 4, 5},
    {u"DRUMMIXVOL", 0, 200},
    {u"BASSMIXVOL", 0, 200},
    {u"GUITARMIXVOL", 0, 200},
    {u"KEYSMIXVOL", 0, 200},
    {u"VOCALMIXVOL", 0, 200},
    {u"SONGMIXVOL", 0, 200},
    {u"CROWDMIXVOL", 0, 200},
    {u"DRUMSTEM1VOL", 0, 200},
    {u"DRUMSTEM2VOL", 0, 200},
    {u"DRUMSTEM3VOL", 0, 200},
    {u"DRUMSTEM4VOL", 0, 200},
    {u"VOCALSTEM1VOL", 0, 200},
    {u"VOCALSTEM2VOL", 0, 200},
    {u"SFXVOL", 0, 200},
    {u"MENUMUSICVOL", 0, 200},
    {u"GAMEMUSICVOL", 0, 200},
    {u"REMOTEBOARDSPEED", 2, 50},  // the board's speed factor divides by 52 - speed
    {u"REMOTEBOARDSIZE", 10, 100},  // percent
    {u"PLAYERLIMIT", 1, 15},
    {u"PLAYCOUNT", 0, 2147483646},  // raised by one at every start
    // HARDENING: any other index reads every text of the game as the lookup's overflow
    // text, the language menu that would mend it included.
    {u"LANGUAGE", 0, Language::kLanguageCount - 1},
};

// Ends in a slash, as Load requires of every MUSICPATH it keeps.
std::u16string DefaultMusicPath() { return GetCurrentFolder() + u"/music/"; }

}  // namespace

Settings::Settings() { SetDefaults(); }

// Leaves the mixer and the language alone. loadRefused_ is cleared here, so each Load starts out
// not refused.
void Settings::SetDefaults() {
  loadRefused_ = false;
  XRESWINDOWED = 1280;
  YRESWINDOWED = 720;
  XRESFULLSCREEN = 1024;
  YRESFULLSCREEN = 768;
  MUSICPATH = DefaultMusicPath();
  AUDIOCALIBRATION = 45;
  VIDEOCALIBRATION = 0;
  DISPLAYADAPTOR = 0;
  VSYNC = true;
  TRIPLEBUFFER = true;
  WINDOWED = true;
  MULTIDISPLAY = 1;
  TEXTUREFILTERING = true;
  ANTIALIASING = 2;
  SPECULARHIGHLIGHTS = true;
  BACKGROUND = 1;
  STAGEDETAIL = 3;
  DEBUGMODE = false;
  FORCESTATE = 0;
  DRUNK = false;
  WINDOWEDASPECTRATIO = 2;
  FULLSCREENASPECTRATIO = 0;
  HITACCURACY = true;
  DRAWFPS = false;
  NOFAILMODE = 0;
  KEYBOARDDRUMLANECOUNT = 5;
  DEFAULTPROFILE = u"profiles/Guest.dat";
  configPath = u"settings/config.ini";
  NETNAME = "Anon";
  LASTADDRESS = "192.168.0.1";
  LASTPASSWORD.clear();
  LASTPORT = "27960";
  SERVERNAME = "Unnamed Server";
  SERVERDESC.clear();
  LASTPRIVATEHOST = false;
  publicAddress.clear();
  SHOWAVERAGEDELAY = false;
  USESONGVID = true;
  USESONGIMAGE = true;
  SHOWPROFILEMESSAGE = true;
  DRAWNOTEID = false;
  XINPUT = true;
  THEME = u"default";
  // Matches THEME's default until CheckTheme resolves the real folder.
  themeFolder = u"themes/default/";
  BGIMAGENAME = u"[Random]";
  ABSTRACTNAME = u"[Random]";
  BGVIDEONAME = u"[Random]";
  MENUVIDEOBG = false;
  UPDATECHECK = true;
  WINDOWSTYLE = 0;
  SYNCMETHOD = 0;
  PARTICLEFX = true;
  SHOWVERSION = false;
  RECORDGAMEPLAY = false;
  LYRICS = 1;
  STEREOSCOPICMETHOD = 0;
  cameraValue1 = 27.5f;
  cameraValue2 = 0.7f;
  BOARDDEPTH = 2;
  OVERRIDEREMOTEBOARDSPEED = false;
  REMOTEBOARDSPEED = 32;
  COWBELL = 2;
  PLAYERLIMIT = 5;
  LOCATION = 0;
  PLAYCOUNT = 0;
  SEASONALTHEMES = true;
  COMBOALERTS = true;
  REMOTEBOARDSIZE = 50;
  VIDEOSCALING = 2;
  songVideoBackgroundOn = false;
  songImageBackgroundOn = false;
  averageStemClock = true;
  remoteBoardFactor = 1.0f;
}

bool Settings::Load(std::u16string path) {
  // Defaults come first, so a key missing from the file gets its default rather than the value
  // from an earlier load.
  SetDefaults();
  Log(0, u"Loading Language Data");
  // The language files load before the config file, whose LANGUAGE key then sets language.index.
  language.LoadAll(GetCurrentFolder() + u"/data/languages/");
  Log(0, u"Language Loading Complete");
  configPath = path;
  // Clearing this keeps an earlier refusal from making Save keep a file that this load read.
  unreadPath_.clear();

  // Called once per key and value in the file. The key is matched by a linear search of kKeys. If
  // a key appears twice, the later value wins.
  const KeyValueRead result = ReadKeyValueFile(path, [this](const std::u16string& key, const std::u16string& value) {
    for (const Key& k : kKeys) {
      if (key != k.name) continue;
      void* field = k.field(*this);
      switch (k.kind) {
        case Kind::kInt:
          *static_cast<int32_t*>(field) = ClampToRange(kSettingRanges, key, platform::AtoI(value));
          break;
        case Kind::kBool:
          *static_cast<bool*>(field) = value == u"TRUE";
          break;
        case Kind::kWide:
          *static_cast<std::u16string*>(field) = value;
          break;
        case Kind::kNarrow:
          *static_cast<std::string*>(field) = ToNarrow(value);
          break;
      }
      // The field's address tells which key was just stored, so these fix-ups apply only to their
      // own keys.
      if (field == &MUSICPATH) {
        // FAULT-FIX: an empty folder would make every start scan the whole disk from "/".
        if (MUSICPATH.empty()) MUSICPATH = DefaultMusicPath();
        MUSICPATH = platform::ToSlashes(MUSICPATH);
        // Example: "D:/songs" becomes "D:/songs/", so paths can be appended to it directly.
        if (MUSICPATH.back() != u'/') MUSICPATH += u'/';
      } else if (field == &DEFAULTPROFILE) {
        DEFAULTPROFILE = platform::ToSlashes(DEFAULTPROFILE);
      } else if (field == &PLAYERLIMIT && PLAYERLIMIT > 15) {
        PLAYERLIMIT = 15;
      }
      // The first match ends the search. The line below is reached only when no entry matched.
      return;
    }
    // The line does not name the key, and it is written once for each unknown key.
    Log(0, u"Unknown Config Variable!");
  }, KeyValueText::kMarkedUtf16);

  switch (result) {
    case KeyValueRead::kCannotOpen:
      // There but not readable (too large, a folder): kept before a save replaces it.
      if (platform::PathExists(platform::PathToNative(path))) {
        Log(0, u"Config File Unreadable:" + path);
        unreadPath_ = path;
        loadRefused_ = true;
      }
      return false;
    // An empty file is not refused, so the next Save overwrites it without keeping it.
    case KeyValueRead::kEmpty:
      Log(0, u"Empty Config File:" + path);
      return false;
    // A file without the UTF-16 mark is refused. Its path is recorded so Save keeps its bytes.
    case KeyValueRead::kNoByteOrderMark:
      Log(0, u"Config File Error:" + path);
      unreadPath_ = path;
      loadRefused_ = true;
      return false;
    case KeyValueRead::kOk:
      break;
  }
  // Reached only on kOk. On the other results themeFolder keeps SetDefaults' value.
  CheckTheme();
  return true;
}

bool Settings::Save() {
  // A file the last load could not read keeps its bytes beside the new one.
  if (!unreadPath_.empty() && unreadPath_ == configPath && !KeepUnreadFile(configPath)) return false;
  KeyValueWriter w;
  // If the file cannot be opened, false is returned and nothing is written.
  if (!w.Open(configPath)) return false;
  for (const Key& k : kKeys) {
    void* field = k.field(*this);
    switch (k.kind) {
      case Kind::kInt: {
        // A value the game set out of its range is held to it before it is kept. Only
        // a value that changes is written back: the Music thread reads the volumes
        // while the menus save.
        int32_t& number = *static_cast<int32_t*>(field);
        const int32_t held = ClampToRange(kSettingRanges, k.name, number);
        if (held != number) number = held;
        w.Int(k.name, held);
        break;
      }
      case Kind::kBool:
        w.Bool(k.name, *static_cast<bool*>(field));
        break;
      case Kind::kWide:
        w.Line(k.name, *static_cast<std::u16string*>(field));
        break;
      case Kind::kNarrow:
        // Narrow fields are widened so that every line of the file is UTF-16.
        w.Line(k.name, ToWide(*static_cast<std::string*>(field)));
        break;
    }
  }
  // A failed Close keeps unreadPath_, so a later Save tries to keep the file again.
  if (!w.Close()) return false;
  // Cleared only after a full write, so the next Save does not copy the file just written.
  if (unreadPath_ == configPath) unreadPath_.clear();
  CheckTheme();
  return true;
}

void Settings::CheckTheme() {
  // Holiday ids 1 and 4 pick the seasonal folders. Any other id, or SEASONALTHEMES off, uses
  // THEME's folder.
  const int holiday = SEASONALTHEMES ? GetHolidayId() : 0;
  if (holiday == 1) themeFolder = u"data/seasonal/halloween/";
  else if (holiday == 4) themeFolder = u"data/seasonal/christmas/";
  else themeFolder = u"themes/" + THEME + u"/";
  // themes/default/ is taken on trust: whether that folder exists is not checked.
  if (!platform::IsDirectory(platform::PathToNative(themeFolder))) {
    Log(0, u"Theme Missing:" + themeFolder);
    Log(0, u"Loading Default!");
    themeFolder = u"themes/default/";
  }
}
