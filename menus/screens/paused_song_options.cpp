#include "menus/screens/paused_song_options.h"

#include "game/level/level_session.h"
#include "song/song.h"

namespace menus {

void PausedSongOptions::OpenFromPause(const Player* player, int32_t controller) {
  (void)player, (void)controller;  // every player in play steers the song's page
  inGame = true;
  changeRequested = false;
  settings.editing = 0;
  Song* song = owner_.session().Level().CurrentSong();
  SongInfo* info = song && song->info ? song->info.get() : nullptr;
  // No song: there is nothing to show, the list stays.
  shown_ = info != nullptr;
  if (!shown_) {
    Unbind();
    return;
  }
  Bind(info);
  BuildLists();
}

bool PausedSongOptions::PauseDone() {
  if (!CloseOn(changeRequested)) return false;
  Unbind();
  return true;
}

// The page holds the song being played only while it is up: a restart or the next
// song reads the song again and frees the one the page was bound to.
bool PausedSongOptions::StillUp() {
  const Song* song = owner_.session().Level().CurrentSong();
  if (shown_ && bound() != (song ? song->info.get() : nullptr)) {
    // The level read the song again under the page (online the song is restarted, or
    // the next one starts, while a player's pause is open): the record the rows point
    // into is gone, and nothing may be read from it or written back.
    Unbind(false);
    shown_ = false;
  }
  if (StillShown(owner_)) return true;
  if (bound()) Unbind();
  return false;
}

// A theme may be read between songs, where nothing updates the page: a page left up
// when its level went (online, back to the lobby) lets go of a song read again since
// before its rows are built.
void PausedSongOptions::ThemeLoaded() {
  StillUp();
  GameOptionsSongMenu::ThemeLoaded();
}

void PausedSongOptions::Update() {
  if (!StillUp()) return;
  WithoutProfileBoxes(owner_, [this] { GameOptionsSongMenu::Update(); });
}

void PausedSongOptions::Render(float screenWidth, float screenHeight) {
  if (StillUp()) GameOptionsSongMenu::Render(screenWidth, screenHeight);
}

}  // namespace menus
