/*
 * Implements the menu harness's fakes and builds the harness around them. The settings record is
 * shared by the whole program, and each controller hands out one queued batch of events per fetch.
 * Every recording theme is registered by document under a mutex, and save failures are turned into
 * the player's words through the file layer's sink. The harness makes a temporary music and
 * profiles folder, saves a Guest profile, registers the screens and creates the menu manager. A
 * song is a song.ini, a generated MIDI chart and a score table keyed by that chart's MD5.
 */
#include "tests/menus/menu_harness.h"

#include "core/md5.h"
#include "core/utils.h"
#include "menus/alert_board.h"
#include "platform/file.h"
#include "song/score_table.h"
#include "tests/menus/shipped_columns.h"
#include "theme/menu_theme.h"
#include "tests/support/midi_builder.h"

namespace menustest {

namespace {

// Created on the first call and kept for the process, so pointers to it stay valid after a harness
// is gone.
Settings& SharedRecord() {
  static Settings record;
  return record;
}

}  // namespace

FakeSettings::FakeSettings() : record(SharedRecord()) {
  // Reset to defaults here, so changes an earlier harness made do not carry over into the next
  // test.
  record.SetDefaults();
  record.mixer.MENUMUSIC = 0;
  record.mixer.SONGPREVIEWTYPE = 0;
  record.DEFAULTPROFILE = u"profiles/Guest.dat";
}

std::u16string FakeSettings::Text(int32_t id) const { return u"T" + ToWide(std::to_string(id)); }

void FakeSettings::Save() {
  ++saves;
  record.Save();
}

// Each call consumes one queued frame and copies it into `events`, which must have room for the
// whole batch. It returns 0 when nothing is queued. For example, Press followed by PressTogether
// with two ids answers 1, then 2, then 0.
int32_t FakeDevices::GetEvents(int32_t controller, InputEvent* events) {
  FakeController& c = At(controller);
  if (c.frames.empty()) return 0;
  std::vector<InputEvent> batch = std::move(c.frames.front());
  c.frames.pop_front();
  for (size_t k = 0; k < batch.size(); ++k) events[k] = batch[k];
  return static_cast<int32_t>(batch.size());
}

// anyDown counts the fetches that still report a held button. Join sets it to 1, so the first call
// answers true and later calls answer false.
bool FakeDevices::AnyButtonDown(int32_t controller) {
  FakeController& c = At(controller);
  if (c.anyDown <= 0) return false;
  --c.anyDown;
  return true;
}

int32_t FakeDevices::Kind(int32_t controller) const {
  // Controllers out of range report kind 3, the same as a fresh FakeController's default.
  return controller >= 0 && controller < Count() ? controllers[static_cast<size_t>(controller)].kind : 3;
}

std::u16string FakeDevices::KeyName(uint32_t button) const { return u"K" + ToWide(std::to_string(button)); }

std::u16string RecordingTheme::FitListTail(const std::string& list, const std::u16string& path) const {
  if (shipped) return shipped->FitListTail(list, path);
  auto it = fitChars.find(list);
  // A list with no fitChars entry shows the path whole.
  return it == fitChars.end() ? path : theme::PathTail(path, static_cast<int32_t>(it->second));
}

std::unique_ptr<menus::ScreenTheme> FakePresentation::LoadTheme(const std::string& document,
                                                                const std::u16string& folder) {
  {
    // `loads` is also appended to by LoadFonts, which records the thread it runs on, so both
    // append under themesMutex.
    std::lock_guard<std::mutex> lock(themesMutex);
    loads.push_back(document);
  }
  if (loadTheme) return loadTheme(document, folder);
  return Record(document);
}

std::unique_ptr<menus::ScreenTheme> FakePresentation::Record(const std::string& document) {
  auto t = std::make_unique<RecordingTheme>(document);
  t->drawn = &drawn;
  t->videoJournal = &videoJournal;
  if (shippedColumns) t->shipped = shippedColumns->Document(document);
  std::lock_guard<std::mutex> lock(themesMutex);
  // The caller owns the theme; `themes` keeps a pointer to it, newest last, for Theme to find.
  themes[document].push_back(t.get());
  return t;
}

Language& SaidSaveFailures::Languages() {
  static Language languages;
  return languages;
}

bool SaidSaveFailures::LanguagesLoaded() {
  // A static local, so the languages are read once per process and later calls return that first
  // result.
  static const bool loaded = Languages().LoadAll(ToWide(std::string(VELORIN_TEST_RUN_DIR) + "/data/languages/"));
  return loaded;
}

std::vector<std::string>& SaidSaveFailures::Said() {
  static std::vector<std::string> said;
  return said;
}

SaidSaveFailures::SaidSaveFailures() {
  LanguagesLoaded();
  Languages().index = 0;
  Said().clear();
  platform::SetSaveFailureSink(
      [](const platform::SaveFailureNote& note) { Said().push_back(menus::SaveFailureAlert(note, Languages())); });
}

// Clears the process-wide sink so later failed saves are no longer recorded.
SaidSaveFailures::~SaidSaveFailures() { platform::SetSaveFailureSink(nullptr); }

// ctx takes the addresses of members declared before it. The Guest profile is saved before the
// manager is built, and it matches the settings' DEFAULTPROFILE.
MenuHarness::MenuHarness(int count)
    : devices(count),
      ctx(menus::MenuServices{&settings, &devices, &profiles, &actions, &presentation}) {
  dir.MakeDir("Music");
  dir.MakeDir("profiles");
  dir.MakeDir("settings");
  music = dir.WPath("Music") + u"/";
  session.songs = slots.data();
  actions.level = &session;
  AddProfile("Guest");
  menus::RegisterMenuScreens(registry);
  manager = std::make_unique<menus::MenuManager>(ctx, registry);
}

// The manager is destroyed before the fakes and folders it was given.
MenuHarness::~MenuHarness() { manager.reset(); }

void MenuHarness::Init() { manager->InitMenus(music, u"themes/default/"); }

std::u16string MenuHarness::AddSong(const std::string& rel, const std::string& name, const std::string& artist,
                                    std::vector<int32_t> instruments, int32_t rating) {
  const std::string folder = "Music/" + rel;
  dir.MakeDir(folder);
  dir.WriteBytes(folder + "/song.ini", "[song]\nname = " + name + "\nartist = " + artist +
                                           "\nrating = " + std::to_string(rating) + "\npreview_start_time = 500\n");
  // A real chart with a part for each instrument offered, so that a song read again
  // from its chart (a stale score file) still has something to play; the name makes
  // every song's chart, and so its hash, its own.
  testsupport::MidiFileBuilder midi(480);
  midi.Track("tempo").Tempo(0, 500000).Text(0, name);
  for (int32_t k : instruments) {
    // Instrument 0 is drums, 1 bass, 3 keys and 4 vocals; any other number becomes guitar.
    const char* part = k == 0 ? "PART DRUMS" : k == 1 ? "PART BASS" : k == 3 ? "PART KEYS" : k == 4 ? "PART VOCALS" : "PART GUITAR";
    midi.Track(part).Note(0, 96, 240).Note(480, 97, 240);
  }
  dir.WriteBytes(folder + "/notes.mid", midi.Build());
  const std::u16string path = dir.WPath(folder) + u"/";
  ScoreTable table;
  table.folder = path;
  table.hasAvailability = 1;
  // The hash is read from the chart just written, so the table matches that chart.
  table.chartHash = GetFileMD5(path + u"notes.mid");
  for (int32_t k : instruments) {
    // Instrument numbers index availability directly, so they must lie within its size.
    table.availability[static_cast<size_t>(k)].present = 1;
    table.availability[static_cast<size_t>(k)].difficulty = {1, 1, 1, 1, 1};
  }
  table.Save();
  return path;
}

void MenuHarness::AddProfile(const std::string& name) {
  Profile p;
  p.SetDefaults();
  p.PLAYERNAME = name;
  p.path = dir.WPath("profiles/" + name + ".dat");
  p.Save();
}

// Every Press queues its own frame, so two presses are read on two separate fetches.
void MenuHarness::Press(int32_t controller, uint32_t id) {
  InputEvent e;
  e.id = id;
  e.pressed = true;
  devices.controllers[static_cast<size_t>(controller)].frames.push_back({e});
}

void MenuHarness::PressTogether(int32_t controller, std::initializer_list<uint32_t> ids) {
  std::vector<InputEvent> events;
  for (uint32_t id : ids) {
    InputEvent e;
    e.id = id;
    e.pressed = true;
    events.push_back(e);
  }
  devices.controllers[static_cast<size_t>(controller)].frames.push_back(events);
}

// Sets the count rather than adding to it, so joining twice still gives one true answer.
void MenuHarness::Join(int32_t controller) { devices.controllers[static_cast<size_t>(controller)].anyDown = 1; }

RecordingTheme* MenuHarness::Theme(const std::string& document) const {
  const auto& themes = presentation.themes;
  auto it = themes.find(document);
  // Returns the newest theme loaded for the document, or null when none was loaded.
  return it == themes.end() || it->second.empty() ? nullptr : it->second.back();
}

}  // namespace menustest
