/*
 * Drives the player select screen, where each local controller or remote player takes a box
 * (PlayerSlot) and steps it through instrument, skill and ready, and the song starts once every
 * box is ready. The boxes are a fixed array of owned slot objects, and the first slotCount of them
 * are in use. Each Update handles the presses, then drops leaving boxes, recounts readiness,
 * withdraws or sends the start, and refreshes the playlist and game type texts. Online, local
 * changes go out as session messages, and server events come back through ApplyNetMessage, which
 * the LevelMenus hooks also reach by building messages. FillSession copies the boxes into the
 * level roster on the way to the song.
 */
#include "menus/screens/player_menu.h"

#include <algorithm>

#include "core/lang_ids.h"
#include "core/utils.h"
#include "devices/input/device_files.h"
#include "game/level/level_session.h"
#include "song/profile.h"
#include "song/song.h"

namespace menus {
namespace {

// Text ids indexed by game type value: RefreshTexts labels game type row i with entry i, so this
// order must match the values GameType() holds.
constexpr std::array<int32_t, PlayerMenu::kGameTypes> kGameTypeNames{
    LANG("LANG_GAME_TYPE_COOP"), LANG("LANG_GAME_TYPE_VERSUS"), LANG("LANG_GAME_TYPE_SPEEDY_120"),
    LANG("LANG_GAME_TYPE_SPEEDY_140"), LANG("LANG_GAME_TYPE_SPEEDY_160"), LANG("LANG_GAME_TYPE_LAST_MAN_STANDING"),
    LANG("LANG_GAME_TYPE_WEAKEST_LINK")};

// ApplyNetMessage drops join, state, info and remote-join messages whose player id lies outside
// 0..49 (ValidPlayerId).
constexpr int32_t kMaxNetPlayerId = 49;
// Width of one player box in the layout units PlaceBox uses, where the screen is 1440 units high.
constexpr int32_t kBoxWidth = 500;

bool ValidPlayerId(int32_t id) { return id >= 0 && id <= kMaxNetPlayerId; }

}  // namespace

// Centres count boxes across the layout width. If they fit, the spare width is split into equal
// gaps on both sides of every box; otherwise every box is shrunk by one scale so that together
// they fill the width exactly. x is a box's centre measured from the screen's middle. Example at
// 16:9: w = 2560, three boxes total 1500, gap = 1060/6 ≈ 176.7, so box 1 lands at 353.3 + 500 +
// 176.7 + 250 − 1280 = 0.
BoxPlacement PlaceBox(int32_t index, int32_t count, float screenWidth, float screenHeight) {
  BoxPlacement p;
  // With no boxes or a zero height, the default placement is returned before anything divides by
  // the height.
  if (count <= 0 || screenHeight <= 0) return p;
  const float w = screenWidth / screenHeight * 1440.0f;
  const float total = static_cast<float>(count * kBoxWidth);
  if (total <= w) {
    const float gap = (w - total) / (2.0f * static_cast<float>(count));
    p.x = 2.0f * gap * static_cast<float>(index) + static_cast<float>(kBoxWidth * index) + gap + kBoxWidth / 2.0f;
  } else {
    // Overflow example: six boxes (3000 units) on w = 2560 give a scale of ≈ 0.853, so box 0 is
    // centred at 213.3 − 1280.
    p.scale = w / total;
    p.x = static_cast<float>(kBoxWidth * index) * p.scale + kBoxWidth / 2.0f * p.scale;
  }
  p.x -= w / 2.0f;
  return p;
}

// Every slot object is made up front and kept for the menu's life; slotCount, not null pointers,
// tells which slots are in use.
PlayerMenu::PlayerMenu(ScreenHost& host) : Screen(host) {
  for (auto& s : slots_) s = std::make_unique<PlayerSlot>(owner_);
}

// Returns a reference into the level session, so a write through it changes the session's game
// type directly.
int32_t& PlayerMenu::GameType() { return owner_.session().Level().gameType; }

// The slot documents are loaded even when the screen's own document fails, and only the screen's
// result is returned.
bool PlayerMenu::LoadTheme(const std::u16string& dynamicFolder) {
  for (auto& s : slots_) s->LoadTheme(dynamicFolder);
  theme_ = owner_.presentation().LoadTheme(DocumentName(), dynamicFolder);
  if (!theme_) return false;
  return BuildLists();
}

// Rebuilding on entry picks up the session's current song count and rebinds the lists to the
// session's values.
void PlayerMenu::Enter(menu::Id from) {
  (void)from;
  BuildLists();
}

void PlayerMenu::Leave(menu::Id to) {
  // Read as the song starts, after this frame's leaving boxes were freed.
  if (to == Menu::kStartSong) FillSession();
}

void PlayerMenu::Legend(LegendHints& hints) const {
  hints[LegendHints::kFunction] = owner_.settings().Text(LANG("LANG_BUTTONS_GAME_TYPE"));
}

// Every box on that controller sends its player info again, whatever changed.
void PlayerMenu::PlayerChanged(int32_t controller, PlayerChange what) {
  (void)what;
  for (int32_t i = 0; i < slotCount; ++i)
    if (slots_[static_cast<size_t>(i)]->controllerIndex == controller) slots_[static_cast<size_t>(i)]->SendPlayerInfo();
}

// There are as many playlist rows as songs, but never fewer than one. The playlist writes its
// chosen row straight into the session's songIndex, and the game type list writes into GameType().
// The names are cleared so that RefreshTexts writes every non-empty name again.
bool PlayerMenu::BuildLists() {
  if (!theme_) return false;
  const int32_t count = owner_.session().Level().songCount;
  playlistRows_.assign(static_cast<size_t>(std::max(1, count)), ListRow());
  playlistNames_.assign(playlistRows_.size(), std::u16string());
  int32_t* songIndex = &owner_.session().Level().songIndex;
  theme_->SetListItems("list_playlist", playlistRows_.data(), songIndex, static_cast<int32_t>(playlistRows_.size()));
  theme_->SetListItems("list_game_type", gameTypeRows_.data(), &GameType(), kGameTypes);
  RefreshTexts();
  return true;
}

void PlayerMenu::RefreshTexts() {
  if (!theme_) return;
  Song* slots = owner_.session().Level().Slots();
  // The rows are refreshed every frame; a row's text is written only when it changes.
  for (size_t i = 0; i < playlistRows_.size(); ++i) {
    const int32_t count = owner_.session().Level().songCount;
    // A row past songCount, or whose song has no info, shows an empty name.
    const bool shown = slots && static_cast<int32_t>(i) < count && slots[i].info;
    std::u16string name = shown ? slots[i].info->ShownName() : std::u16string();
    if (name == playlistNames_[i]) continue;
    playlistRows_[i].text = name;
    playlistNames_[i] = std::move(name);
  }
  theme_->SetText("info", allReady ? owner_.settings().Text(LANG("LANG_PLAYER_ALL_READY")) : u"");
  const LevelSession* s = &owner_.session().Level();
  // The mode label goes by priority: practice, then career, then online, else quickplay.
  int32_t mode = LANG("LANG_MENU_MAIN_QUICKPLAY");
  if (s && s->practice) mode = LANG("LANG_MENU_MAIN_PRACTICE");
  else if (s && s->career) mode = LANG("LANG_MENU_MAIN_CAREER");
  else if (owner_.session().Connected()) mode = LANG("LANG_MENU_MAIN_NETWORK");
  theme_->SetText("game_mode", owner_.settings().Text(mode));
  for (int32_t i = 0; i < kGameTypes; ++i) gameTypeRows_[static_cast<size_t>(i)].text = owner_.settings().Text(kGameTypeNames[static_cast<size_t>(i)]);
}

// Returns the first local box steered by this controller, or null when it has none, in which case
// a confirm adds one.
PlayerSlot* PlayerMenu::SlotOf(int32_t controller) {
  for (int32_t i = 0; i < slotCount; ++i)
    if (slots_[static_cast<size_t>(i)]->controllerIndex == controller && !slots_[static_cast<size_t>(i)]->remote)
      return slots_[static_cast<size_t>(i)].get();
  return nullptr;
}

bool PlayerMenu::CalibrationSong() const {
  const Song* song = owner_.session().Level().CurrentSong();
  return song && song->info && song->info->vl_calibrator;
}

// The order matters: presses first, then leaving boxes are freed (and announced online), then
// readiness is recounted, so the start check below sees the frame's final state.
void PlayerMenu::Update() {
  HandleInput();
  for (int32_t i = 0; i < slotCount; ++i) {
    if (!slots_[static_cast<size_t>(i)]->leaving) continue;
    if (owner_.session().Connected()) {
      NetOut m;
      m.Set(SessionCode::kLeavePlayer);
      m.a2() = slots_[static_cast<size_t>(i)]->playerId;
      owner_.session().Send(m);
    }
    RemoveAt(i);
  }
  for (int32_t i = 0; i < slotCount; ++i) {
    PlayerSlot& s = *slots_[static_cast<size_t>(i)];
    // This is the only place where ready is copied from the state, once a frame; OnStart and the
    // allReady count read this copy.
    s.ready = s.state == SlotState::kReady;
    s.RefreshStates();
  }
  // With no boxes the screen counts as not ready, so an empty screen never starts.
  allReady = slotCount > 0;
  for (int32_t i = 0; i < slotCount; ++i) allReady = allReady && slots_[static_cast<size_t>(i)]->ready;
  // Mends a fault: a press after the start in the same frame (a box taken, or stepped
  // back until it left) would send a box never made ready into the song, with a skill
  // the song may not have, or start a song with no player at all once the last box is
  // freed. The start stands only while every box is ready after the frame's presses.
  if (startPressed_ && !allReady && PendingRequest() == Menu::kStartSong) TakeRequest();
  // Cleared every frame, so only a start pressed in this frame can be withdrawn.
  startPressed_ = false;
  // Each confirm counted this frame sends one load request, but only online and while every box is
  // still ready; the counter is emptied either way.
  for (; loadGameAsks_ > 0; --loadGameAsks_) {
    if (!allReady || !owner_.session().Connected()) continue;
    NetOut m;
    m.Set(SessionCode::kLoadGame);
    owner_.session().Send(m);
  }
  RefreshTexts();
  // The hover moves whenever the game type changed, whether by the extra button or by a network
  // message; a negative shownGameType skips the hover_off.
  if (theme_ && GameType() != shownGameType) {
    if (shownGameType >= 0) theme_->TriggerEvent("list_game_type", RowName(shownGameType), "hover_off");
    theme_->TriggerEvent("list_game_type", RowName(GameType()), "hover_on");
    shownGameType = GameType();
  }
}

// Removes box i by rotating it out of the used range: later boxes move down one place, and the
// reset object lands in slot slotCount−1, which is then unused. Example: with boxes A B C,
// removing 0 leaves B C and the reset A behind them, with slotCount 2.
void PlayerMenu::RemoveAt(int32_t i) {
  if (i < 0 || i >= slotCount) return;
  std::unique_ptr<PlayerSlot> freed = std::move(slots_[static_cast<size_t>(i)]);
  freed->Reset();
  for (int32_t k = i; k + 1 < slotCount; ++k) slots_[static_cast<size_t>(k)] = std::move(slots_[static_cast<size_t>(k + 1)]);
  slots_[static_cast<size_t>(slotCount - 1)] = std::move(freed);
  --slotCount;
}

// The extra button cycles the game type only offline or for the session's leader, and never in
// practice or on a calibration song; otherwise it plays the refusal sound.
void PlayerMenu::HandleInput() {
  ForEachPress(owner_, events_, [&](int32_t c, uint32_t, const MenuActions& a) {
    if (a.up) OnUpDown(c, -1);
    if (a.down) OnUpDown(c, 1);
    if (a.confirm) OnConfirm(c);
    if (a.back) OnBack(c);
    if (a.profileBox) OnStart(c);
    if (a.extra) {
      const bool leader = !owner_.session().Connected() || (owner_.session().Level().leaderId == owner_.session().OwnId());
      if (!CalibrationSong() && !(owner_.session().Level().practice) && leader) {
        owner_.presentation().PlaySound(Sound::kGameType);
        NextGameType();
      } else {
        owner_.presentation().PlaySound(Sound::kRefused);
      }
    }
    return true;
  });
}

// Moves the highlighted row of the box's current step within its list; in any other state only the
// selection is sent again.
void PlayerMenu::OnUpDown(int32_t controller, int32_t step) {
  PlayerSlot* s = SlotOf(controller);
  if (!s) return;
  if (s->state == SlotState::kInstrument) s->instrumentRow = std::clamp(s->instrumentRow + step, 0, s->instrumentCount - 1);
  if (s->state == SlotState::kSkill) s->skillRow = std::clamp(s->skillRow + step, 0, s->skillCount - 1);
  s->SendSelection();
}

void PlayerMenu::OnConfirm(int32_t controller) {
  owner_.presentation().PlaySound(Sound::kConfirm);
  PlayerSlot* s = SlotOf(controller);
  // A confirm from a controller with no box joins it with a new local box.
  if (!s) {
    AddSlot(controller, -1, false);
    return;
  }
  // The start goes by the readiness counted at the end of the last frame. Mends a fault:
  // a box taken, or stepped back until it leaves, earlier in this frame is not in that
  // count, and would go into the song never made ready (a skill the song may not have)
  // or leave a song with no player; so every box must still be ready at this press.
  // Online the server starts every machine on the request without asking again.
  if (!allReady || !EveryBoxReady()) {
    // While not starting, the confirm advances this box one step: instrument to skill (collecting
    // its skills), and skill to ready.
    if (s->state == SlotState::kInstrument) {
      s->state = SlotState::kSkill;
      s->CollectSkills();
    } else if (s->state == SlotState::kSkill) {
      s->state = SlotState::kReady;
    }
    s->SendSelection();
    return;
  }
  if (owner_.session().Connected()) {
    // Sent once the frame's presses are all in (the end of Update), for the fault the
    // offline start's withdrawal mends: the server starts every machine on it without
    // asking again.
    ++loadGameAsks_;
    return;
  }
  // Offline the start is requested at once; startPressed_ lets Update withdraw it if a later press
  // in the same frame unreadies a box.
  startPressed_ = true;
  Request(Menu::kStartSong);
}

// Reads the states directly rather than the per-frame ready copies, so presses earlier in this
// frame count.
bool PlayerMenu::EveryBoxReady() const {
  bool ready = slotCount > 0;
  for (int32_t i = 0; i < slotCount; ++i) ready = ready && slots_[static_cast<size_t>(i)]->state == SlotState::kReady;
  return ready;
}

// Back steps the box back one state. From instrument the box empties and is marked leaving, so the
// next Update frees it. A controller with no box leaves the screen: every box is cleared, the game
// type returns to 0, and the request goes to the lobby online, to calibration when the first song
// is a calibrator, and to song select otherwise.
void PlayerMenu::OnBack(int32_t controller) {
  owner_.presentation().PlaySound(Sound::kBack);
  if (PlayerSlot* s = SlotOf(controller)) {
    switch (s->state) {
      case SlotState::kInstrument: s->state = SlotState::kEmpty; s->leaving = true; break;
      case SlotState::kSkill: s->state = SlotState::kInstrument; break;
      case SlotState::kReady: s->state = SlotState::kSkill; break;
      default: break;
    }
    s->SendSelection();
    return;
  }
  ResetSlots();
  if (owner_.session().Connected()) {
    NetOut m;
    m.Set(SessionCode::kLeavePlayerSelect);
    owner_.session().Send(m);
  }
  GameType() = 0;
  Song* first = owner_.session().Level().Slots();
  const bool calibration = first && first->info && first->info->vl_calibrator;
  Request(owner_.session().Connected() ? Menu::kLobby : calibration ? Menu::kCalibration : Menu::kSongSelect);
}

// Every ready local box on this controller steps its state back one SlotState value and, online,
// sends its new state and rows. The controller's seat then asks for its profile box whether or not
// a box changed.
void PlayerMenu::OnStart(int32_t controller) {
  for (int32_t i = 0; i < slotCount; ++i) {
    PlayerSlot& s = *slots_[static_cast<size_t>(i)];
    if (s.remote || s.controllerIndex != controller || !s.ready) continue;
    s.state = static_cast<SlotState>(static_cast<int32_t>(s.state) - 1);
    if (owner_.session().Connected()) {
      NetOut m;
      m.Set(GameCode::kSlotState);
      m.a2() = s.playerId;
      m.a3() = static_cast<int32_t>(s.state);
      m.a4() = s.instrumentRow;
      m.a5() = s.skillRow;
      owner_.session().Send(m);
    }
  }
  if (controller >= 0 && controller < kMaxControllers) owner_.seats[static_cast<size_t>(controller)].RequestBox();
}

void PlayerMenu::NextGameType() {
  // Cycles through the game types, wrapping the last back to 0, and sends the new type when
  // online.
  GameType() = GameType() >= kGameTypes - 1 ? 0 : GameType() + 1;
  if (owner_.session().Connected()) {
    NetOut m;
    m.Set(SessionCode::kGameType);
    m.a3() = GameType();
    owner_.session().Send(m);
  }
}

// Fills the next free slot, and a full table ignores the join. Remote boxes get controller −1. A
// local join online sends the slot index the box will take, and its server id is set later through
// grantPlayerId.
void PlayerMenu::AddSlot(int32_t controller, int32_t playerId, bool remote) {
  if (slotCount >= kSlots) return;
  PlayerSlot& s = *slots_[static_cast<size_t>(slotCount)];
  s.Reset();
  s.controllerIndex = remote ? -1 : controller;
  s.hasController = true;
  s.playerId = playerId;
  s.remote = remote;
  s.state = SlotState::kInstrument;
  s.CollectInstruments();
  if (!remote && owner_.session().Connected() && !s.leaving) {
    NetOut m;
    m.Set(SessionCode::kJoinPlayer);
    m.a3() = slotCount;
    owner_.session().Send(m);
  }
  ++slotCount;
}

void PlayerMenu::ResetSlots() {
  for (auto& s : slots_) s->Reset();
  slotCount = 0;
}

// i steps back after each removal because RemoveAt shifts the next box into place i, so every box
// with that id goes.
void PlayerMenu::RemovePlayer(int32_t playerId) {
  for (int32_t i = 0; i < slotCount; ++i) {
    if (slots_[static_cast<size_t>(i)]->playerId != playerId) continue;
    RemoveAt(i);
    --i;
  }
}

// Applies one server message by its code. Only 31 and 32 return a screen to go to, and 32 also
// clears every box; every other code returns nothing.
std::optional<menu::Id> PlayerMenu::ApplyNetMessage(const GameMessage& m) {
  switch (m.code) {
    case 16: RemovePlayer(m.a2); break;
    case 17:
      // Gives server id a2 to local box a3, and only when that box has a controller.
      if (m.a3 < 0 || m.a3 >= slotCount || !ValidPlayerId(m.a2)) break;
      if (slots_[static_cast<size_t>(m.a3)]->hasController) {
        slots_[static_cast<size_t>(m.a3)]->playerId = m.a2;
        slots_[static_cast<size_t>(m.a3)]->SendPlayerInfo();
      }
      break;
    case 19:
      if (!ValidPlayerId(m.a2)) break;
      for (int32_t i = 0; i < slotCount; ++i) {
        PlayerSlot& s = *slots_[static_cast<size_t>(i)];
        if (s.playerId != m.a2) continue;
        // Skills are collected again only when the remote state differs; the state is clamped to
        // 0..3 and the rows to the box's lists.
        if (static_cast<int32_t>(s.state) != m.a3) s.CollectSkills();
        s.state = static_cast<SlotState>(std::clamp(m.a3, 0, 3));
        s.instrumentRow = std::clamp(m.a4, 0, s.instrumentCount - 1);
        s.skillRow = std::clamp(m.a5, 0, s.skillCount - 1);
      }
      break;
    case 20:
    case 21:
      Request(Menu::kStartSong);
      break;
    case 27:
      if (!ValidPlayerId(m.a2)) break;
      AddSlot(-1, m.a2, true);
      break;
    case 31: return Menu::kPlayerSelect;
    case 32: ResetSlots(); return Menu::kLobby;
    case 33: {
      if (!ValidPlayerId(m.a2)) break;
      for (int32_t i = 0; i < slotCount; ++i) {
        PlayerSlot& s = *slots_[static_cast<size_t>(i)];
        if (s.playerId != m.a2) continue;
        Profile* p = s.PlayerProfile();
        if (!p) continue;
        // a4 packs the device kind in its low byte, the neck angle and whammy effect in the next
        // two bytes, and the flags in the top byte (1 five-lane drums, 2 lefty, 4 lefty drums, 8
        // freestyle). a3 holds the four assists, one byte each. Example: a4 = 0x0A000002 gives
        // kind 2 with lefty and freestyle set.
        const int32_t kind = m.a4 & 0xff;
        const int32_t flags = (m.a4 >> 24) & 0xff;
        // A remote device kind above the dance pad value falls back to gamepad.
        if (s.remote) s.remoteKind = kind <= ::kind::kDancePad ? kind : ::kind::kGamepad;
        p->PLAYERNAME = m.str1;
        p->LEFTY = (flags & 2) != 0;
        p->LEFTYDRUMS = (flags & 4) != 0;
        p->NECKSPEED = m.a5;
        p->drumLaneSwitch = (flags & 1) != 0 ? 1 : 0;
        p->DRUMSASSIST = m.a3 & 0xff;
        p->GUITARASSIST = (m.a3 >> 8) & 0xff;
        p->KEYSASSIST = (m.a3 >> 16) & 0xff;
        p->DANCEASSIST = (m.a3 >> 24) & 0xff;
        p->NECKANGLE = (m.a4 >> 8) & 0xff;
        p->WHAMMYFX = (m.a4 >> 16) & 0xff;
        p->FOURLANEFREESTYLETYPE = (flags & 8) ? 1 : 0;
        s.CollectInstruments();
      }
      break;
    }
    case 36:
      // Game types from the network outside the valid range are ignored.
      if (m.a3 < 0 || m.a3 >= kGameTypes) break;
      GameType() = m.a3;
      owner_.presentation().PlaySound(Sound::kGameType);
      break;
    default: break;
  }
  return std::nullopt;
}

// Copies at most kMaxLevelPlayers boxes, in box order, into the session roster. Each entry starts
// from a default LevelSlot, so nothing from an earlier roster survives, and remote boxes get no
// controller.
void PlayerMenu::FillSession() {
  LevelSession* s = &owner_.session().Level();
  if (!s) return;
  s->rosterCount = std::min(slotCount, kMaxLevelPlayers);
  for (int32_t i = 0; i < s->rosterCount; ++i) {
    PlayerSlot& slot = *slots_[static_cast<size_t>(i)];
    LevelSlot& out = s->roster[static_cast<size_t>(i)];
    out = LevelSlot();
    out.profile = slot.PlayerProfile();
    out.kind = slot.ChosenInstrument();
    out.difficulty = slot.ChosenSkill();
    out.remote = slot.remote;
    out.netSlot = slot.playerId;
    out.controller = slot.remote ? nullptr : owner_.devices().ControllerFor(slot.controllerIndex);
    out.guest = out.profile && IsGuestProfilePath(out.profile->path);
  }
}

void PlayerMenu::Render(float screenWidth, float screenHeight) {
  if (theme_) theme_->Render(0, 0, 1);
  // The boxes stand in front of the screen, whatever depth its document gives it.
  owner_.presentation().ClearDepth();
  // Draws the used boxes plus the first unused one, capped at kSlots, and places all of them for
  // that count.
  const int32_t n = std::min(slotCount + 1, kSlots);
  for (int32_t i = 0; i < n; ++i) {
    ScreenTheme* t = slots_[static_cast<size_t>(i)]->theme();
    if (!t) continue;
    const BoxPlacement p = PlaceBox(i, n, screenWidth, screenHeight);
    t->Render(p.x, 0, p.scale);
  }
}

// Wires the level's player select hooks to whatever PlayerMenu the getter returns at call time,
// and each hook does nothing, or returns 0 or false, when there is none. The server events are
// built into GameMessages and run through ApplyNetMessage, so they take the same path as direct
// messages.
void FillPlayerSelectEntries(LevelMenus& m, std::function<PlayerMenu*()> players) {
  m.resetSlots = [players] { if (PlayerMenu* p = players()) p->ResetSlots(); };
  m.removePlayer = [players](int32_t id) { if (PlayerMenu* p = players()) p->RemovePlayer(id); };
  m.getSlotCount = [players] { PlayerMenu* p = players(); return p ? p->slotCount : 0; };
  // The server's number for a box this machine took: without it the box's choices
  // reach the others under no number, and its player never joins their game.
  m.slotHasController = [players](int32_t slot) {
    PlayerMenu* p = players();
    return p && slot >= 0 && slot < p->slotCount && p->Slot(slot).hasController;
  };
  m.grantPlayerId = [players](int32_t slot, int32_t id) {
    PlayerMenu* p = players();
    if (!p) return;
    GameMessage msg;
    msg.Set(GameCode::kYourPlayerJoined);
    msg.a2 = id;
    msg.a3 = slot;
    p->ApplyNetMessage(msg);
  };
  m.applyRemoteSlot = [players](const GameMessage& msg) { if (PlayerMenu* p = players()) p->ApplyNetMessage(msg); };
  // The server's load order (2/20 to the others, 2/21 to the sender) starts the song
  // load from player select, as the confirm does offline.
  m.startGame = [players] {
    PlayerMenu* p = players();
    if (!p) return;
    GameMessage msg;
    msg.Set(GameCode::kLoadingSender);
    p->ApplyNetMessage(msg);
  };
  m.addRemoteSlot = [players](int32_t id) {
    PlayerMenu* p = players();
    if (!p) return;
    GameMessage msg;
    msg.Set(GameCode::kOtherPlayerJoined);
    msg.a2 = id;
    p->ApplyNetMessage(msg);
  };
  // A remote player's name, device and preferences, packed again as they crossed the
  // wire.
  m.applyRemotePlayer = [players](int32_t id, int32_t neckSpeed, bool lefty, bool leftyDrums, bool fiveLaneDrums,
                                  const uint8_t (&assists)[4], const uint8_t (&device)[3], bool freestyle,
                                  const std::string& name) {
    PlayerMenu* p = players();
    if (!p) return;
    GameMessage msg;
    msg.Set(GameCode::kPlayerInfo);
    msg.a2 = id;
    // The assists are packed from the low byte up in the order ApplyNetMessage unpacks them:
    // drums, guitar, keys, dance.
    msg.a3 = static_cast<int32_t>(static_cast<uint32_t>(assists[0]) | static_cast<uint32_t>(assists[1]) << 8 |
                                  static_cast<uint32_t>(assists[2]) << 16 | static_cast<uint32_t>(assists[3]) << 24);
    const uint32_t flags = (fiveLaneDrums ? 1u : 0u) | (lefty ? 2u : 0u) | (leftyDrums ? 4u : 0u) | (freestyle ? 8u : 0u);
    // The device bytes fill the low three bytes of a4 and the flags fill its top byte, matching
    // the unpacking in ApplyNetMessage.
    msg.a4 = static_cast<int32_t>(static_cast<uint32_t>(device[0]) | static_cast<uint32_t>(device[1]) << 8 |
                                  static_cast<uint32_t>(device[2]) << 16 | flags << 24);
    msg.a5 = neckSpeed;
    msg.str1 = name;
    p->ApplyNetMessage(msg);
  };
}

}  // namespace menus
