/*
 * Shows one Career's saves as five parallel theme lists, plus a four-row form for starting a new
 * career. pageState switches the screen between the choosing, new-game and delete-question pages.
 * Open resets the cursor and defaults and calls BuildForm, which binds the form rows to
 * newBandName, newInstrument and newSkill and then calls BuildLists. BuildLists sizes the column
 * vectors and registers their buffers with the theme. RefreshLists writes their texts and sends
 * hover, edit and active events only when a tracked value has changed. Update polls text entry,
 * caps the skill and routes each press to cursor moves, Confirm or page changes; PlaySave fills
 * the level session's career slot and requests the song list.
 */
#include "menus/screens/career_profile_menu.h"

#include <cstdio>

#include "core/lang_ids.h"
#include "core/log.h"
#include "core/utils.h"
#include "game/level/level_session.h"
#include "platform/paths.h"
#include "song/career.h"
#include "song/profile.h"

namespace menus {
namespace {

// Column k of saveColumns_ is registered under name k here, so the order must stay name,
// instrument, skill, progress, score to match what RefreshLists writes.
constexpr std::array<const char*, 5> kSaveColumns{{"list_name", "list_instrument", "list_skill", "list_progress",
                                                    "list_score"}};
// Each form row gets three cells: its name, its value text and its description.
constexpr std::array<const char*, 3> kFormColumns{{"list_new_name", "list_new_value", "list_new_description"}};

// InstrumentText adds the kind to the drums text id, so kind kInstrumentCount - 1 must land on the
// real keys text.
static_assert(LANG("LANG_INSTRUMENT_KEYS_REAL") - LANG("LANG_INSTRUMENT_DRUMS") == kInstrumentCount - 1,
              "the instrument texts follow the instrument numbers");
// SkillText adds 0..4 to the easy text id.
static_assert(LANG("LANG_SKILL_EXPERT_PLUS") - LANG("LANG_SKILL_EASY") == 4, "the skill texts follow the skills");
// MessageRows adds 0..4 to the first question row's id.
static_assert(LANG("LANG_CAREER_PROFILE_DELETE_5") - LANG("LANG_CAREER_PROFILE_DELETE_1") == 4, "the question rows follow one another");

// Kinds that keep Expert+ in a new career: the drums and the five-fret parts.
bool KeepsExpertPlus(int32_t kind) {
  // Any other kind makes Update step a skill of 4 back down.
  return kind == Instrument::drums || kind == Instrument::drums_adv || kind == Instrument::drums_real ||
         kind == Instrument::bass || kind == Instrument::guitar || kind == Instrument::guitar_rhythm ||
         kind == Instrument::guitar_coop;
}

}  // namespace

CareerProfileMenu::CareerProfileMenu(ScreenHost& host) : Screen(host) { form.Allocate(45, 80); }

std::u16string CareerProfileMenu::InstrumentText(int32_t kind) const {
  // Keeps the text id inside the range the assert above checks.
  if (!IsInstrumentIndex(kind)) return {};
  return owner_.settings().Text(LANG("LANG_INSTRUMENT_DRUMS") + kind);
}

std::u16string CareerProfileMenu::SkillText(int32_t skill) const {
  if (skill < 0 || skill > 4) return {};
  return owner_.settings().Text(LANG("LANG_SKILL_EASY") + skill);
}

void CareerProfileMenu::Enter(menu::Id from) {
  // Only arrival from the career screen opens the career the level session holds, on the choosing
  // page. Any other arrival keeps the current career and page.
  if (from == menu::Id::kCareer) {
    pageState = kChoosing;
    Open(owner_.session().Level().careerData);
    return;
  }
  // Back from the career's song list: the progress shown may have changed.
  BuildLists();
}

void CareerProfileMenu::Leave(menu::Id to) {
  // Back on the career screen the careers may be read again from disk: the career
  // shown here is not kept past it.
  if (to == menu::Id::kCareer) {
    // With no career, BuildLists, RefreshLists, Confirm and AfterSong do nothing until Enter opens
    // one again.
    career = nullptr;
    pageState = kChoosing;
  }
}

void CareerProfileMenu::AfterSong() {
  // Only a song played as a career changes progress and score, so only then are the rows rebuilt.
  if (career && owner_.session().Level().career) BuildLists();
}

void CareerProfileMenu::ThemeLoaded() {
  // Setting both trackers to -1 makes RefreshLists send the hover and active events again to the
  // freshly loaded theme.
  previousSaveRow = -1;
  lastPageState = -1;
  BuildLists();
}

void CareerProfileMenu::Open(Career* chosen) {
  career = chosen;
  form.cursor = 0;
  form.editing = 0;
  // One row per save plus the new-game row at 0, e.g. 3 saves give 4 rows.
  saveRowCount = (career ? static_cast<int32_t>(career->users.size()) : 0) + 1;
  newBandName = ToNarrow(owner_.settings().Text(LANG("LANG_CAREER_PROFILE_NEW_BAND")));
  newInstrument = 0;
  newSkill = 0;
  // The cursor starts on the first save if one exists, otherwise on the new-game row.
  saveRow = saveRowCount > 1 ? 1 : 0;
  BuildForm();
  form.settings[kInstrumentRow].Apply();
}

void CareerProfileMenu::BuildForm() {
  // Fills a row's name and description from text ids and clears its group and lock, then returns
  // the row for its kind-specific fields.
  auto named = [&](int32_t row, int32_t name, int32_t description) -> theme::MenuSetting& {
    theme::MenuSetting& s = form.settings[row];
    s.name = owner_.settings().Text(name);
    s.description = owner_.settings().Text(description);
    s.groupId = 0;
    s.locked = 0;
    return s;
  };
  theme::MenuSetting& band =
      named(kBandName, LANG("LANG_CAREER_PROFILE_BAND_NAME"), LANG("LANG_CAREER_PROFILE_BAND_NAME_DESC"));
  band.kind = theme::SettingKind::kDisplay;
  // The row only shows newBandName; Confirm edits it through text entry.
  band.boundNarrow = &newBandName;

  theme::MenuSetting& instrument =
      named(kInstrumentRow, LANG("LANG_CAREER_PROFILE_INSTRUMENT"), LANG("LANG_CAREER_PROFILE_INSTRUMENT_DESC"));
  instrument.kind = theme::SettingKind::kChoice;
  instrument.boundInt = &newInstrument;
  instrument.choiceCount = 0;
  // Only tracks marked loaded become choices, in instrument order, each carrying its kind. With no
  // career the row has no choices, which locks Begin below.
  for (int32_t kind = 0; career && kind < kInstrumentCount; ++kind) {
    if (!career->tracks[static_cast<size_t>(kind)].loaded) continue;
    theme::MenuChoice& c = instrument.choices[instrument.choiceCount++];
    c.label = InstrumentText(kind);
    c.intValue = kind;
    c.groupId = 0;
  }

  theme::MenuSetting& skill = named(kSkillRow, LANG("LANG_CAREER_PROFILE_SKILL"), LANG("LANG_CAREER_PROFILE_SKILL_DESC"));
  skill.kind = theme::SettingKind::kChoice;
  skill.boundInt = &newSkill;
  for (int32_t k = 0; k < 5; ++k) {
    theme::MenuChoice& c = skill.choices[k];
    c.label = SkillText(k);
    c.intValue = k;
    c.groupId = 0;
  }
  skill.choiceCount = 5;

  theme::MenuSetting& begin = named(kBegin, LANG("LANG_CAREER_PROFILE_BEGIN"), LANG("LANG_CAREER_PROFILE_BEGIN_DESC"));
  begin.kind = theme::SettingKind::kDisplay;
  // A career without a single track offers no instrument: beginning would make a save
  // for a track that does not exist.
  begin.locked = instrument.choiceCount == 0 ? 1 : 0;
  form.count = kFormRows;
  // Lines each row's current choice up with the value it is bound to.
  form.SyncFromBindings();
  BuildLists();
}

bool CareerProfileMenu::BuildLists() {
  // Returns false without a theme or a career; the columns then keep their old sizes.
  if (!theme_ || !career) return false;
  saveRowCount = static_cast<int32_t>(career->users.size()) + 1;
  // Keeps the cursor inside a shrunken list, e.g. saveRow 5 with 3 saves (4 rows) becomes 3.
  saveRow = std::clamp(saveRow, 0, saveRowCount - 1);
  for (size_t k = 0; k < saveColumns_.size(); ++k) {
    // Each column is refilled with blank rows and registered with the theme together with
    // saveRow's address, so all five lists share one selection.
    saveColumns_[k].assign(static_cast<size_t>(saveRowCount), ListRow{});
    theme_->SetListItems(kSaveColumns[k], saveColumns_[k].data(), &saveRow, saveRowCount);
  }
  for (size_t k = 0; k < formColumns_.size(); ++k) {
    formColumns_[k].assign(kFormRows, ListRow{});
    theme_->SetListItems(kFormColumns[k], formColumns_[k].data(), &form.cursor, kFormRows);
  }
  // Clearing the edit flags and both previous cursors makes RefreshLists resend every state to the
  // new lists.
  formEdit_.fill(0);
  previousSaveRow = -1;
  form.previousCursor = -1;
  RefreshLists();
  return true;
}

void CareerProfileMenu::RefreshLists() {
  // Skips when the columns were not sized for the current row count, e.g. after Open ran while no
  // theme was loaded.
  if (!theme_ || !career || saveColumns_[0].size() != static_cast<size_t>(saveRowCount)) return;
  saveColumns_[0][0].text = owner_.settings().Text(LANG("LANG_CAREER_PROFILE_NEW_GAME"));
  for (int32_t r = 1; r < saveRowCount; ++r) {
    // Row r shows save r - 1, because row 0 is the new-game row.
    const CareerUser& user = career->users[static_cast<size_t>(r - 1)];
    const size_t at = static_cast<size_t>(r);
    saveColumns_[0][at].text = ToWide(user.name);
    saveColumns_[1][at].text = InstrumentText(user.instrument);
    saveColumns_[2][at].text = SkillText(user.skill);
    // Progress is shown as a whole number with a percent sign, e.g. 42 becomes "42%".
    saveColumns_[3][at].text = ToWide(std::to_string(user.progress)) + u"%";
    saveColumns_[4][at].text = GroupDigits(user.score);
  }
  // On a change, the old row gets hover_off on every column, then the new row gets hover_on. With
  // -1 (nothing lit yet) only hover_on is sent.
  if (saveRow != previousSaveRow) {
    for (const char* list : kSaveColumns)
      if (previousSaveRow >= 0) theme_->TriggerEvent(list, RowName(previousSaveRow), "hover_off");
    for (const char* list : kSaveColumns) theme_->TriggerEvent(list, RowName(saveRow), "hover_on");
    previousSaveRow = saveRow;
  }
  // new_career is switched on when the new-game page is entered and off only when it is left.
  // Moving between choosing and the delete question sends nothing.
  if (pageState != lastPageState) {
    if (pageState == kNewGame) theme_->TriggerEvent("new_career", "", "active_on");
    else if (lastPageState == kNewGame) theme_->TriggerEvent("new_career", "", "active_off");
    lastPageState = pageState;
  }
  for (int32_t i = 0; i < kFormRows; ++i) {
    const theme::MenuSetting& s = form.settings[i];
    formColumns_[0][static_cast<size_t>(i)].text = s.name;
    formColumns_[1][static_cast<size_t>(i)].text = s.GetValueText();
    formColumns_[2][static_cast<size_t>(i)].text = s.description;
  }
  const size_t at = static_cast<size_t>(form.cursor);
  const uint8_t editing = form.editing ? 1 : 0;
  // The edit event is sent only when the cursor row's editing flag differs from the flag last sent
  // for that row.
  if (formEdit_[at] != editing) {
    theme_->TriggerEvent("list_new_value", RowName(form.cursor), editing ? "edit_on" : "edit_off");
    formEdit_[at] = editing;
  }
  if (form.cursor != form.previousCursor) {
    for (const char* list : kFormColumns)
      if (form.previousCursor >= 0) theme_->TriggerEvent(list, RowName(form.previousCursor), "hover_off");
    for (const char* list : kFormColumns) theme_->TriggerEvent(list, RowName(form.cursor), "hover_on");
    form.previousCursor = form.cursor;
  }
}

bool CareerProfileMenu::PlaySave(int32_t index, int32_t controller) {
  // The existing comment gives the reason for a refusal: the save's instrument has no track. On
  // success, the lines below read the career's selectedUser.
  if (!career || !career->SelectTrack(index)) {
    // A save for an instrument the career has no track for cannot be played.
    owner_.presentation().PlaySound(Sound::kRefused);
    LogNarrow("Career save has no track to play: " + std::to_string(index));
    return false;
  }
  owner_.presentation().PlaySound(Sound::kConfirm);
  LevelSession& level = owner_.session().Level();
  Seat& seat = owner_.seats[static_cast<size_t>(controller)];
  level.career = true;
  level.careerData = career;
  level.careerSlot = LevelSlot();
  // The slot plays with the profile of the seat that pressed; it is a guest slot when that
  // profile's path is a guest path.
  level.careerSlot.profile = &seat.profile;
  level.careerSlot.guest = IsGuestProfilePath(seat.profile.path);
  level.careerSlot.kind = career->selectedUser->instrument;
  // Clamped into the five skills, e.g. a stored 7 plays as 4.
  level.careerSlot.difficulty = std::clamp(career->selectedUser->skill, 0, 4);
  level.careerSlot.controller = owner_.devices().ControllerFor(controller);
  host_.Hand().chooser = controller;
  Request(menu::Id::kSongSelect);
  return true;
}

void CareerProfileMenu::DeleteSave() {
  // Every call returns to the choosing page, even when nothing is deleted.
  pageState = kChoosing;
  // Row 0 is the new-game row, and rows past the save count hold no save.
  if (!career || saveRow < 1 || saveRow > static_cast<int32_t>(career->users.size())) return;
  // The file name is copied before LoadUserFiles replaces the users.
  const std::u16string file = career->users[static_cast<size_t>(saveRow - 1)].file;
  // std::remove returns nonzero on failure. A failure is only logged, and the saves are still read
  // again.
  if (std::remove(platform::ResolvePath(platform::PathToNative(file)).c_str()) != 0)
    LogNarrow("Could not delete the career save: " + ToNarrow(file));
  // The saves are read again from disk, and Open then resets the rows and the cursor.
  career->LoadUserFiles();
  Open(career);
}

void CareerProfileMenu::Confirm(int32_t controller) {
  if (!career) return;
  switch (pageState) {
    case kChoosing:
      // Row 0 opens the form through Open, which also resets its values; any other row plays save
      // saveRow - 1.
      if (saveRow == 0) {
        pageState = kNewGame;
        Open(career);
      } else {
        PlaySave(saveRow - 1, controller);
      }
      break;
    case kNewGame: {
      // When ToggleEdit returns true, the press was spent on the row's own editing, and nothing
      // else acts.
      if (form.ToggleEdit()) break;
      if (form.cursor == kBandName) {
        // The band's name is a name: no period, no symbols.
        typing = owner_.devices().BeginTextEntry(&newBandName, kFieldMaxLength, TextCharacters{});
        // The row counts as editing only when the text entry actually began.
        if (typing) form.editing = 1;
      } else if (form.cursor == kBegin && !form.settings[kBegin].locked) {
        // The page changes before the save is made, so both success and failure leave the form.
        pageState = kChoosing;
        if (!career->CreateUserProgress(newInstrument, newSkill, newBandName)) {
          owner_.presentation().PlaySound(Sound::kRefused);
          Open(career);
          break;
        }
        // Open rebuilds the rows, so the new save's row is found again by its address. For
        // example, if it is the third of three saves, saveRow becomes 3 and save 2 is played.
        const CareerUser* made = career->selectedUser;
        Open(career);
        for (size_t i = 0; i < career->users.size(); ++i)
          if (made && &career->users[i] == made) saveRow = static_cast<int32_t>(i) + 1;
        PlaySave(saveRow - 1, controller);
      }
      break;
    }
    case kConfirmDelete: DeleteSave(); break;
    default: break;
  }
}

void CareerProfileMenu::Update() {
  // The end of text entry also ends the band row's editing.
  if (typing && owner_.devices().TextEntryFinished()) {
    typing = false;
    form.editing = 0;
  }
  // Expert+ is offered only to the drums and the five-fret parts.
  theme::MenuSetting& skill = form.settings[kSkillRow];
  // Checked every frame, so changing from drums to keys drops a skill of 4 to 3.
  if (!KeepsExpertPlus(newInstrument) && skill.current == 4) skill.Previous();
  RefreshLists();
  // While the name is being typed, presses are left to the text entry.
  if (typing) return;
  // Once a press raised a request (or started the name entry), no later press of the
  // frame acts, whichever controller it came from.
  ForEachPressUntilStopped(owner_, events_, [&](int32_t c, uint32_t, const MenuActions& a) {
    if (a.up || a.down) {
      if (pageState == kChoosing) {
        // The cursor stops at the ends, e.g. up on row 0 stays on 0.
        saveRow = std::clamp(saveRow + (a.up ? -1 : 1), 0, saveRowCount - 1);
      } else if (pageState == kNewGame) {
        if (a.up) form.Up();
        else form.Down();
      }
    }
    if (a.confirm) Confirm(c);
    // Back leaves for the career screen from the choosing page and ends editing on the form. From
    // the form without editing, or from the delete question, it returns to choosing, which keeps
    // the save.
    if (a.back) {
      if (pageState == kChoosing) {
        owner_.presentation().PlaySound(Sound::kBack);
        Request(menu::Id::kCareer);
      } else if (pageState == kNewGame && form.editing) {
        form.editing = 0;
      } else {
        pageState = kChoosing;
      }
    }
    if (a.profileBox) owner_.seats[static_cast<size_t>(c)].RequestBox();
    // The new-game row has no save, so extra asks nothing there.
    if (a.extra && saveRow > 0) pageState = kConfirmDelete;
    RefreshLists();
    // Returning false stops the frame's remaining presses.
    return !PendingRequest().has_value() && !typing;
  });
}

void CareerProfileMenu::Legend(LegendHints& hints) const {
  hints[LegendHints::kFunction] = owner_.settings().Text(LANG("LANG_BUTTONS_DELETE"));
}

std::vector<std::u16string> CareerProfileMenu::MessageRows() const {
  // The question's five rows come only on the delete page, in text-id order.
  if (pageState != kConfirmDelete) return {};
  std::vector<std::u16string> rows;
  for (int32_t i = 0; i < 5; ++i) rows.push_back(owner_.settings().Text(LANG("LANG_CAREER_PROFILE_DELETE_1") + i));
  return rows;
}

}  // namespace menus
