#include "menus/screens/career_menu.h"

#include "core/lang_ids.h"
#include "core/utils.h"
#include "game/level/level_session.h"

namespace menus {
namespace {

constexpr std::array<const char*, CareerMenu::kColumns> kColumnNames{{
    "list_name", "list_value", "list_description", "list_career_drums", "list_career_bass", "list_career_guitar",
    "list_career_keys", "list_career_vocals", "list_career_drums_real", "list_career_bass_real",
    "list_career_guitar_real", "list_career_keys_real", "list_career_vocals_harm", "list_career_dance",
    "list_career_drums_real_vl", "list_career_keys_real_vl", "list_career_guitar_coop", "list_career_rhythm",
}};

// The track whose song total each count column shows. The "_real" columns without
// "_vl" are the advanced drums and keys, as in the song list's difficulty columns.
constexpr std::array<Instrument, CareerMenu::kColumns - 3> kCountColumns{{
    Instrument::drums, Instrument::bass, Instrument::guitar, Instrument::keys, Instrument::vocals,
    Instrument::drums_adv, Instrument::bass_real, Instrument::guitar_real, Instrument::keys_adv,
    Instrument::vocals_harm, Instrument::dance, Instrument::drums_real, Instrument::keys_real,
    Instrument::guitar_coop, Instrument::guitar_rhythm,
}};

constexpr std::array<const char*, 3> kHoverColumns{{"list_name", "list_value", "list_description"}};

// FAULT-FIX: a track without tiers keeps -1 as its song total, which as a count of
// songs would be a plainly wrong text; it has no songs, so it shows 0.
std::u16string TrackTotal(const Career& career, Instrument instrument) {
  const CareerTrack& track = career.tracks[static_cast<size_t>(InstrumentIndex(instrument))];
  return ToWide(std::to_string(std::max(0, track.songTotal)));
}

}  // namespace

CareerMenu::CareerMenu(ScreenHost& host) : Screen(host) { ScanCareers(); }

void CareerMenu::ScanCareers() {
  // The level session may still point at a career of the old list: it is let go here,
  // before the list it points into is replaced.
  LevelSession& level = owner_.session().Level();
  if (level.careerData) {
    for (const auto& c : careers.careers)
      if (c.get() == level.careerData) level.careerData = nullptr;
  }
  chosenCareer = nullptr;
  Career::ScanFolders(careers);
  careers.count = static_cast<int32_t>(careers.careers.size());
  selectedRow = std::clamp(selectedRow, 0, std::max(0, careers.count - 1));
  previousRow = -1;
  BindLists();
}

void CareerMenu::Enter(menu::Id from) {
  // The careers were read once, when the screen was made: the list stays as it is.
  if (from == menu::Id::kMain) owner_.session().Level().career = false;
}

void CareerMenu::ThemeLoaded() {
  previousRow = -1;
  BindLists();
}

void CareerMenu::BindLists() {
  if (!theme_ || careers.count <= 0) return;
  for (size_t k = 0; k < columns_.size(); ++k) {
    columns_[k].assign(static_cast<size_t>(careers.count), ListRow{});
    theme_->SetListItems(kColumnNames[k], columns_[k].data(), &selectedRow, careers.count);
  }
  LoadLabel();
}

void CareerMenu::LoadLabel() {
  if (!theme_ || careers.count <= 0) return;
  const Career& career = *careers.careers[static_cast<size_t>(selectedRow)];
  theme_->SetImage("career_art", owner_.presentation().DecodePicture(career.folder + u"label.png"));
  BuildLists();
}

void CareerMenu::BuildLists() {
  if (!theme_ || careers.count <= 0) return;
  for (int32_t r = 0; r < careers.count; ++r) {
    const Career& career = *careers.careers[static_cast<size_t>(r)];
    const size_t at = static_cast<size_t>(r);
    columns_[0][at].text = career.ShownName();
    columns_[1][at].text.clear();
    columns_[2][at].text = ToWide(career.comment);
    for (size_t k = 0; k < kCountColumns.size(); ++k) columns_[k + 3][at].text = TrackTotal(career, kCountColumns[k]);
  }
  if (selectedRow == previousRow) return;
  for (const char* list : kHoverColumns) {
    if (previousRow >= 0) theme_->TriggerEvent(list, RowName(previousRow), "hover_off");
  }
  for (const char* list : kHoverColumns) theme_->TriggerEvent(list, RowName(selectedRow), "hover_on");
  previousRow = selectedRow;
}

void CareerMenu::Select() {
  if (careers.count <= 0) return;
  owner_.presentation().PlaySound(Sound::kConfirm);
  chosenCareer = careers.careers[static_cast<size_t>(selectedRow)].get();
  chosenCareer->ResolveMissingSongs(owner_.session().Library());
  LevelSession& level = owner_.session().Level();
  level.careerData = chosenCareer;
  level.career = false;
  // The press that chose the career must not act again on the career's saves.
  owner_.devices().ClearAllEvents();
  for (int32_t c = 0; c < std::min(owner_.devices().Count(), kMaxControllers); ++c) owner_.devices().ClearEvents(c);
  Request(menu::Id::kCareerProfile);
}

void CareerMenu::Leave(menu::Id to) {
  if (to == menu::Id::kMain) host_.Hand().reopenMusicFolder = true;
}

void CareerMenu::Update() {
  ForEachPress(owner_, events_, [&](int32_t c, uint32_t, const MenuActions& a) {
    if (a.up || a.down) {
      if (a.up && selectedRow > 0) --selectedRow;
      if (a.down && selectedRow < careers.count - 1) ++selectedRow;
      LoadLabel();
    }
    if (a.confirm) Select();
    if (a.back) {
      owner_.presentation().PlaySound(Sound::kBack);
      Request(menu::Id::kMain);
    }
    if (a.profileBox) owner_.seats[static_cast<size_t>(c)].RequestBox();
    return true;
  });
}

}  // namespace menus
