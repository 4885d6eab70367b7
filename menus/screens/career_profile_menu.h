// The career profile screen (menu 21): the saves of the career chosen on the career
// screen, with band name, instrument, skill, progress and score, below a first row
// that begins a new career. Choosing a save opens the song list on that save's track;
// the new-career row opens a form (band name, instrument, skill, begin) that writes a
// new save and goes straight to its track. The select button asks to delete the save
// under the cursor; the shared message box shows the question until Confirm deletes
// it or Back keeps it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "menus/screen.h"
#include "menus/screen_input.h"
#include "theme/option_list.h"

class Career;

namespace menus {

class CareerProfileMenu : public Screen {
 public:
  enum Page : int32_t { kChoosing = 0, kNewGame = 1, kConfirmDelete = 2 };
  enum FormRow : int32_t { kBandName = 0, kInstrumentRow = 1, kSkillRow = 2, kBegin = 3, kFormRows = 4 };

  explicit CareerProfileMenu(ScreenHost& host);

  std::string DocumentName() const override { return "menu_career_profile"; }
  void Enter(menu::Id from) override;
  void Leave(menu::Id to) override;
  void Update() override;
  void Legend(LegendHints& hints) const override;
  std::vector<std::u16string> MessageRows() const override;
  void AfterSong() override;

  // Shows `career`'s saves with a fresh form.
  void Open(Career* career);
  void BuildForm();
  bool BuildLists();
  void RefreshLists();
  void Confirm(int32_t controller);

  // The instrument's and the skill's texts; empty outside their ranges.
  std::u16string InstrumentText(int32_t kind) const;
  std::u16string SkillText(int32_t skill) const;

  Career* career = nullptr;
  int32_t saveRow = 0;
  int32_t saveRowCount = 1;
  int32_t previousSaveRow = -1;
  int32_t pageState = kChoosing;
  int32_t lastPageState = -1;
  std::string newBandName;
  int32_t newInstrument = 0;
  int32_t newSkill = 0;
  theme::OptionList form;
  bool typing = false;  // the band name is being typed

 protected:
  void ThemeLoaded() override;

 private:
  // Continues save `index`: its track is selected and the song list opens on it, played
  // by `controller` with its player's profile.
  bool PlaySave(int32_t index, int32_t controller);
  void DeleteSave();

  EventBuffer events_{};
  std::array<std::vector<ListRow>, 5> saveColumns_;
  std::array<std::vector<ListRow>, 3> formColumns_;
  std::array<uint8_t, kFormRows> formEdit_{};
};

}  // namespace menus
