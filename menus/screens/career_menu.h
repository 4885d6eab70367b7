// The career screen (menu 20): every career found in the careers folder, one row each
// with its name, its comment and how many songs each of its fifteen instrument tracks
// holds, and the chosen career's label picture. Confirm resolves the career's moved
// songs against the library and opens the career's saves (menu 21); Back returns to
// the main menu. The career chosen is handed on as the level session's career, so the
// screens after this one and the song flow all read the same record.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "menus/screen.h"
#include "menus/screen_input.h"
#include "song/career.h"

namespace menus {

class CareerMenu : public Screen {
 public:
  // The list elements, in the order their columns are filled.
  static constexpr int32_t kColumns = 18;

  explicit CareerMenu(ScreenHost& host);

  std::string DocumentName() const override { return "menu_career"; }
  void Enter(menu::Id from) override;
  void Leave(menu::Id to) override;
  void Update() override;

  // Reads every career folder; done once, when the screen is made.
  void ScanCareers();
  // Shows the selected career's "label.png" on "career_art" (its own image when the
  // career has none), then refills the rows.
  void LoadLabel();
  // Chooses the selected career: its moved songs are looked up, the input of every
  // controller is dropped and the career's saves are asked for.
  void Select();

  int32_t CareerCount() const { return careers.count; }
  Career* Chosen() const { return chosenCareer; }

  CareerList careers;
  Career* chosenCareer = nullptr;
  int32_t selectedRow = 0;
  int32_t previousRow = -1;

 protected:
  void ThemeLoaded() override;

 private:
  void BindLists();
  void BuildLists();

  EventBuffer events_{};
  std::array<std::vector<ListRow>, kColumns> columns_;
};

}  // namespace menus
