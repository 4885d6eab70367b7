// The menu theme set: registration, reload in order with the fall-back, and the shell
// entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/shell/services.h"
#include "recording_theme.h"
#include "theme/shell_services.h"
#include "theme/theme_set.h"

namespace {

// menu_container has a document only under the default folder and falls back to it, while
// menu_nothing has none. LoadAll returns 2, the themes it built, and calls the callbacks in
// registration order, passing nullptr for the slot without a theme.
TEST(ThemeSet, ReloadsEverySlotThenTheFonts) {
  themetest::RecordingTheme h;
  h.WriteDocument("themes/default/dynamic/menu_container.ini", "<text><english>a</english></text>");
  h.WriteDocument("themes/custom/dynamic/message_box.ini", "<text></text><text></text>");
  h.WriteFont("themes/custom/dynamic/fonts", "default", u"a");
  theme::ThemeSet set;
  std::vector<theme::MenuTheme*> seen;
  set.Register(u"menu_container", [&](theme::MenuTheme* t) { seen.push_back(t); });
  set.Register(u"message_box");
  set.Register(u"menu_nothing", [&](theme::MenuTheme* t) { seen.push_back(t); });
  EXPECT_EQ(set.LoadAll(&h.context, u"themes/custom/"), 2);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], set.ThemeOf(u"MENU_CONTAINER"));
  EXPECT_EQ(seen[1], nullptr) << "a slot without a document is told it has no theme";
  EXPECT_EQ(set.ThemeOf(u"menu_container")->Folder(), u"themes/default/dynamic/");
  EXPECT_EQ(set.ThemeOf(u"message_box")->Texts().size(), 2u);
  EXPECT_NE(h.context.fonts.FindFont(u"default"), nullptr);
  EXPECT_EQ(h.CountLogLines("Font Load Failed!"), 0u);

  // The rewritten document now holds one text, and LoadAll is run again with the same folder.
  h.WriteDocument("themes/custom/dynamic/message_box.ini", "<text></text>");
  const size_t fonts = h.context.fonts.FontCount();
  set.LoadAll(&h.context, u"themes/custom/");
  EXPECT_EQ(set.ThemeOf(u"message_box")->Texts().size(), 1u) << "a reload builds each theme anew";
  EXPECT_EQ(h.context.fonts.FontCount(), fonts) << "the fonts read again replace their copies";
  EXPECT_EQ(h.CountLogLines("Font Load Failed!"), 0u) << "fonts read again are no failure";
  set.Clear();
  EXPECT_EQ(set.SlotCount(), 0u);
}

// A theme may bring no fonts of its own: loading none is no failure.
TEST(ThemeSet, AThemeWithoutFontsIsNoFailure) {
  // The first folder does not exist and the second has only an empty fonts directory; neither adds
  // a font or logs a failure.
  themetest::RecordingTheme h;
  theme::ThemeSet set;
  for (const char16_t* folder : {u"themes/nowhere/", u"themes/bare/"}) {
    h.dir.MakeDir("themes/bare/dynamic/fonts");
    set.LoadAll(&h.context, folder);
  }
  EXPECT_EQ(h.context.fonts.FontCount(), 0u);
  EXPECT_EQ(h.CountLogLines("Font Load Failed!"), 0u);
}

TEST(ThemeSet, TheMenusKeepTheirShellEntriesAndTheSetLoadsWithoutAScene) {
  shell::Services services;
  theme::RegisterShellServices(services);
  EXPECT_FALSE(services.menus.loadMenuThemes) << "the menus own the theme load";
  EXPECT_FALSE(services.menus.controlAllVideos) << "the menus own the video commands";
  EXPECT_FALSE(services.menus.themesLoaded) << "the menus own the count of their documents";
  themetest::RecordingTheme h;
  // MenuThemes is one shared set, so it is cleared before and after this test. LoadAll is given
  // nullptr as its context here.
  theme::MenuThemes().Clear();
  theme::MenuThemes().Register(u"menu_overlay");
  h.WriteDocument("themes/default/dynamic/menu_overlay.ini", "<image></image>");
  theme::MenuThemes().LoadAll(nullptr, u"themes/default/");  // no scene context here: the themes load without one
  ASSERT_NE(theme::MenuThemes().ThemeOf(u"menu_overlay"), nullptr);
  theme::MenuThemes().Clear();
}

}  // namespace
