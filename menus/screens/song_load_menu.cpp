/*
 * Runs the song-load screen, which two threads share. The load job calls SetLoadState with each
 * step. That copies the current song's phrase, charter and link texts while holding both the named
 * mutex and fallback_. Refresh runs every frame, takes the same two locks in the same order, and
 * writes these values into the theme; it fires the loading or ready events only while changed_ is
 * set. Input turns Back and Start presses into opening the song's two links, and turns a confirm
 * at step 2 into the start flag, which TakeStart reads and clears.
 */
#include "menus/screens/song_load_menu.h"

#include <cctype>

#include "core/lang_ids.h"
#include "core/log.h"
#include "core/menu_ids.h"
#include "core/utils.h"
#include "game/level/level_session.h"
#include "song/song.h"

namespace menus {
namespace {

constexpr const char* kSongLoadMutexName = "Song Load Mutex";
constexpr size_t kMaxUrlBytes = 2048;

// Only s is lowercased, so prefix must already be lowercase; an s shorter than the prefix fails.
bool StartsWithNoCase(const std::string& s, const char* prefix) {
  for (size_t i = 0; prefix[i]; ++i)
    if (i >= s.size() || std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

}  // namespace

bool IsSafeWebAddress(const std::string& url) {
  if (url.empty() || url.size() > kMaxUrlBytes) return false;
  if (!StartsWithNoCase(url, "http://") && !StartsWithNoCase(url, "https://")) return false;
  // Rejects control bytes and DEL; bytes of 0x80 and above still pass.
  for (unsigned char c : url)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}

void SongLoadMenu::ThemeLoaded() {
  // Setting changed_ lets the next Refresh send the loading or ready events to the newly loaded
  // theme.
  changed_ = true;
  Refresh();
}

void SongLoadMenu::Update() { host_.LeaveMenus(menu::ExitCode::kPlaySong); }

platform::MutexHandle SongLoadMenu::OpenMutex() {
  platform::MutexHandle h = platform::OpenNamedMutex(kSongLoadMutexName);
  // Written once per run: the screen refreshes under the mutex every frame, so a mutex
  // that cannot be opened would add this line at every frame for as long as the game
  // runs, a log growing without bound. The process lock below still keeps the two
  // threads apart.
  if (!h && !mutexErrorLogged_.exchange(true)) LogNarrow("Error Opening SongLoad Mutex");
  return h;
}

void SongLoadMenu::SetLoadState(int32_t step) {
  LogNarrow("Load Change:" + std::to_string(step));
  {
    // Takes the named lock before fallback_, the same order as Refresh.
    platform::NamedLock named(OpenMutex());
    std::lock_guard<std::mutex> own(fallback_);
    start_ = false;
    const Song* song = owner_.session().Level().CurrentSong();
    // Without a song or its info, the texts from before are kept.
    if (song && song->info) {
      phrase_ = song->info->loading_phrase;
      author_ = song->info->charter;
      linkNameA_ = song->info->link_name_a;
      linkNameB_ = song->info->link_name_b;
      linkA_ = song->info->banner_link_a;
      linkB_ = song->info->banner_link_b;
    }
    // Step 1 changes the load item text but does not fire the events again.
    if (step == menu::kLoadStarted || step == menu::kLoadFinished) changed_ = true;
    step_.store(step);
  }
  LogNarrow("Load Change End:" + std::to_string(step));
}

void SongLoadMenu::Refresh() {
  // Without a theme, changed_ stays set, so the events fire once a theme exists.
  if (!theme_) return;
  platform::NamedLock named(OpenMutex());
  std::lock_guard<std::mutex> own(fallback_);
  const int32_t step = step_.load();
  int32_t item = -1;
  if (step == menu::kLoadStarted) item = LANG("LANG_GAME_LOAD_STAGE_SONG");
  if (step == menu::kLevelSetUp) item = LANG("LANG_GAME_LOAD_STAGE_LAST_CHECKS");
  if (step == menu::kLoadFinished) item = LANG("LANG_GAME_LOAD_STAGE_BEGIN");
  theme_->SetText("current_load_item", item < 0 ? u"" : owner_.settings().Text(item));
  theme_->SetText("play_state", owner_.settings().Text(step == menu::kLoadFinished ? LANG("LANG_GENERAL_READY") : LANG("LANG_GENERAL_PLEASE_WAIT")));
  theme_->SetText("fretter", ToWide(author_));
  for (int32_t line = 1; line <= kPhraseLines; ++line)
    theme_->SetText("phrase_line_" + std::to_string(line), ToWide(GetWrappedLine(phrase_, kPhraseWidth, line - 1)));
  theme_->SetText("link_name_a", ToWide(linkNameA_));
  theme_->SetText("link_name_b", ToWide(linkNameB_));
  if (changed_) {
    if (step == menu::kLoadFinished) {
      theme_->TriggerEvent("menu_trigger", "", "ready_on");
      theme_->TriggerEvent("menu_trigger", "", "loading_off");
    } else {
      theme_->TriggerEvent("menu_trigger", "", "loading_on");
      theme_->TriggerEvent("menu_trigger", "", "ready_off");
    }
    shownStep_ = step;
    // Clearing the flag here makes each change fire its pair of events only once.
    changed_ = false;
  }
}

void SongLoadMenu::Input() {
  bool confirmed = false;
  std::string openA, openB;
  // Each press only marks which link to open; returning true keeps the loop going over the later
  // presses.
  ForEachPress(owner_, events_, [&](int32_t, uint32_t id, const MenuActions& a) {
    confirmed = confirmed || a.confirm;
    if (id == button::kBack) openA = "a";
    if (id == button::kStart) openB = "b";
    return true;
  });
  std::string urlA, urlB;
  {
    // The links are copied under the lock and opened after it is released.
    std::lock_guard<std::mutex> own(fallback_);
    urlA = openA.empty() ? std::string() : linkA_;
    urlB = openB.empty() ? std::string() : linkB_;
  }
  // A song's links come from downloaded files: only web addresses are opened.
  for (const std::string& url : {urlA, urlB}) {
    if (url.empty()) continue;
    if (IsSafeWebAddress(url)) owner_.session().OpenUrl(url);
    else if (!IsSafeWebAddress(url)) LogNarrow("Song load: not a web address, not opened: " + url.substr(0, 80));
  }
  // A confirm before step 2 is dropped, not kept for later.
  if (confirmed && step_.load() == 2) {
    std::lock_guard<std::mutex> own(fallback_);
    start_ = true;
  }
}

bool SongLoadMenu::TakeStart() {
  std::lock_guard<std::mutex> own(fallback_);
  // Read and cleared under the same lock, so each confirm yields true only once.
  const bool s = start_;
  start_ = false;
  return s;
}

void SongLoadMenu::LoadBanner() {
  const Song* song = owner_.session().Level().CurrentSong();
  // With no current song, banner_ becomes null and the theme's image is cleared.
  banner_ = song ? owner_.presentation().DecodePicture(song->folder + u"banner.png") : nullptr;
  if (theme_) theme_->SetImage("banner_image", banner_);
}

}  // namespace menus
