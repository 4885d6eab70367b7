#include "menus/screens/display_menu.h"

#include <algorithm>

#include "core/lang_ids.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/utils.h"

#define DISPLAY_ROW(key) LANG(key), LANG(key "_DESC")

namespace menus {

DisplayMenu::DisplayMenu(ScreenHost& host) : SettingsMenu(host) { BuildSettings(); }

std::vector<std::pair<int32_t, int32_t>> DisplayMenu::DistinctSizes(
    const std::vector<std::pair<int32_t, int32_t>>& modes) {
  std::vector<std::pair<int32_t, int32_t>> sizes;
  for (const auto& m : modes) {
    // Refresh rates and colour depths make no sizes of their own.
    if (std::find(sizes.begin(), sizes.end(), m) != sizes.end()) continue;
    sizes.push_back(m);
    if (static_cast<int32_t>(sizes.size()) == kMaxSizes) {
      LogNarrow("Too Many Display Modes!");
      break;
    }
  }
  // Ordered by height and then by width: the later order leads, so the sizes run by
  // width and, for equal widths, by height.
  std::stable_sort(sizes.begin(), sizes.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : a.second < b.second;
  });
  return sizes;
}

void DisplayMenu::BuildSettings() {
  Settings& s = owner_.settings().Record();
  const std::u16string off = T(LANG("LANG_GENERAL_DISABLED"));
  SwitchRow(kVsync, DISPLAY_ROW("LANG_OPTIONS_GRAPHICS_VSYNC"), &s.VSYNC);
  SwitchRow(kTripleBuffer, DISPLAY_ROW("LANG_OPTIONS_GRAPHICS_TRIPPLE_BUFFER"), &s.TRIPLEBUFFER);
  SwitchRow(kDisplayMode, DISPLAY_ROW("LANG_OPTIONS_GRAPHICS_DISPLAY_MODE"), &s.WINDOWED);
  // The switch's labels are the two window modes rather than off and on.
  settings.settings[kDisplayMode].choices[0].label = T(LANG("LANG_OPTIONS_GRAPHICS_VALUE_FULL_SCREEN"));
  settings.settings[kDisplayMode].choices[1].label = T(LANG("LANG_OPTIONS_GRAPHICS_VALUE_WINDOWED"));
  ChoiceRow(kAntialiasing, DISPLAY_ROW("LANG_OPTIONS_GRAPHICS_AA"), &s.ANTIALIASING,
            {{off, 0}, {u"2X", 2}, {u"4X", 4}, {u"8X", 8}});
  SwitchRow(kTextureFiltering, DISPLAY_ROW("LANG_OPTIONS_GRAPHICS_TEXTURE_FILTERING"), &s.TEXTUREFILTERING);
  SwitchRow(kParticles, DISPLAY_ROW("LANG_OPTIONS_GRAPHICS_PARTICLE_FX"), &s.PARTICLEFX);

  // The sizes come when the screen is entered.
  BuildSizeRows({});

  ChoiceRow(kMultiDisplay, DISPLAY_ROW("LANG_OPTIONS_GRAPHICS_MULTI_DISPLAY"), &s.MULTIDISPLAY,
            {{T(LANG("LANG_OPTIONS_GRAPHICS_VALUE_SINGLE")), 1},
             {T(LANG("LANG_OPTIONS_GRAPHICS_VALUE_DOUBLE")), 2},
             {T(LANG("LANG_OPTIONS_GRAPHICS_VALUE_TRIPLE")), 3}});
  ChoiceRow(kWindowStyle, DISPLAY_ROW("LANG_OPTIONS_GRAPHICS_WINDOW_STYLE"), &s.WINDOWSTYLE,
            {{T(LANG("LANG_GENERAL_NORMAL")), 0}, {T(LANG("LANG_OPTIONS_GRAPHICS_VALUE_CAPTIONLESS")), 1}});
  ChoiceRow(kStereoMethod, DISPLAY_ROW("LANG_OPTIONS_GRAPHICS_STEREOSCOPIC_METHOD"), &s.STEREOSCOPICMETHOD,
            {{off, 0},
             {T(LANG("LANG_OPTIONS_GRAPHICS_VALUE_SIDE_BY_SIDE")), 1},
             {T(LANG("LANG_OPTIONS_GRAPHICS_VALUE_ANAGLYPH_RED_CYAN")), 2},
             {T(LANG("LANG_OPTIONS_GRAPHICS_VALUE_ANAGLYPH_GREEN_MAGENTA")), 3},
             {T(LANG("LANG_OPTIONS_GRAPHICS_VALUE_ANAGLYPH_BLUE_YELLOW")), 4}});
  ChoiceRow(kStereoDepth, DISPLAY_ROW("LANG_OPTIONS_GRAPHICS_STEREOSCOPIC_DEPTH"), &s.BOARDDEPTH,
            {{T(LANG("LANG_GENERAL_VERY_LOW")), 0},
             {T(LANG("LANG_GENERAL_LOW")), 1},
             {T(LANG("LANG_GENERAL_MEDIUM")), 2},
             {T(LANG("LANG_GENERAL_HIGH")), 3},
             {T(LANG("LANG_GENERAL_VERY_HIGH")), 4}});
  settings.count = kRows;
  settings.SyncFromBindings();
}

void DisplayMenu::BuildSizeRows(const std::vector<std::pair<int32_t, int32_t>>& modes) {
  Settings& s = owner_.settings().Record();
  const auto sizes = DistinctSizes(modes);
  auto sizeRow = [&](int32_t row, int32_t name, int32_t description, int32_t* width, int32_t* height) {
    theme::MenuSetting& setting = ChoiceRow(row, name, description, width, {});
    setting.boundSecondInt = height;
    int32_t n = 0;
    for (const auto& [w, h] : sizes) {
      theme::MenuChoice& c = setting.choices[n++];
      c.label = ToWide(std::to_string(w) + "x" + std::to_string(h));
      c.intValue = w;
      c.secondIntValue = h;
      c.groupId = 0;
    }
    setting.choiceCount = n;
  };
  sizeRow(kWindowedSize, DISPLAY_ROW("LANG_OPTIONS_GRAPHICS_WINDOWED_RES"), &s.XRESWINDOWED, &s.YRESWINDOWED);
  sizeRow(kFullScreenSize, DISPLAY_ROW("LANG_OPTIONS_GRAPHICS_FULL_SCREEN_RES"), &s.XRESFULLSCREEN, &s.YRESFULLSCREEN);
}

void DisplayMenu::Enter(menu::Id from) {
  (void)from;
  // The sizes are asked for once, as the screen is first shown: they are part of the
  // screen's settings, made once, and the display's modes do not change under it. The
  // rows already bound show the new choices by their values; nothing is lit again.
  if (sizesBuilt_) return;
  sizesBuilt_ = true;
  BuildSizeRows(owner_.presentation().DisplayModes());
  settings.SyncFromBindings();
}

void DisplayMenu::HandleInput() {
  if (mode == kList) {
    SettingsMenu::HandleInput();
    return;
  }
  // The prompt is left only by Confirm, which applies the video mode from the
  // settings; the player's box still opens over it as over the list. Every press of
  // the frame acts, each in the mode the presses before it left.
  ForEachPress(owner_, events_, [&](int32_t c, uint32_t, const MenuActions& a) {
    if (mode == kList) {
      ListPress(c, a);
      return true;
    }
    if (a.profileBox) owner_.seats[static_cast<size_t>(c)].RequestBox();
    if (a.confirm) {
      owner_.presentation().PlaySound(Sound::kConfirm);
      changed = false;
      owner_.session().ApplyResolution();
      mode = kList;
      Request(Menu::kOptions);
      return true;
    }
    if (a.back) owner_.presentation().PlaySound(Sound::kBack);
    return true;
  });
}

void DisplayMenu::LeaveList() {
  owner_.settings().Save();
  if (changed) mode = kPrompt;
  else Request(Menu::kOptions);
}

std::vector<std::u16string> DisplayMenu::MessageRows() const {
  if (mode != kPrompt) return {};
  return {T(LANG("LANG_OPTIONS_GRAPHICS_BOX_RESTART_1")), T(LANG("LANG_OPTIONS_GRAPHICS_BOX_RESTART_2")),
          T(LANG("LANG_OPTIONS_GRAPHICS_BOX_RESTART_3")), T(LANG("LANG_OPTIONS_GRAPHICS_BOX_RESTART_4")),
          T(LANG("LANG_OPTIONS_GRAPHICS_BOX_RESTART_5"))};
}

}  // namespace menus
